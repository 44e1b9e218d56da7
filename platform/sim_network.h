#pragma once
// The network of the simulated board: "/sim/net.conf" under the instrument root lists
// the stations that answer on it, as "stations=ADDR[,ADDR...]". On a PC a `ping` is
// answered from this list and never leaves the machine.
#include <string>

namespace platform {

// True when the address is one of the listed stations.
bool simStationAnswers(const std::string& address);

}  // namespace platform
