#pragma once
// Setting the system clock. The instrument's board sets its clock; a PC's clock belongs
// to its owner and is never changed: the PC form only logs what would be set.
#include <ctime>
#include <vector>

namespace platform {

// Sets the system time; on a PC an "INF: " line on standard output tells what would be
// set. True when done.
bool setSystemTime(std::time_t when);

// The times asked for so far (tests).
std::vector<std::time_t> systemTimeRequests();
void clearSystemTimeRequests();

}  // namespace platform
