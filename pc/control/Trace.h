#pragma once
// The trace output of the PC control: every log line of the instrument link and of the
// programs around it. A line is formatted into 512 bytes; one that does not fit is
// dropped, any other non-empty one goes to the sink (standard error unless set), when the
// verbosity lets its kind pass: above 0 errors and warnings ("ERR: ", "WRN: "), above 1
// everything else.
#include <functional>
#include <string_view>

namespace pc {

inline constexpr int kTraceDefaultVerbosity = 1;

void write_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetTraceVerbosity(int level);
int GetTraceVerbosity();

// The sink that receives the lines; an empty function restores standard error.
using TraceSink = std::function<void(std::string_view line)>;
void SetTraceSink(TraceSink sink);

}  // namespace pc
