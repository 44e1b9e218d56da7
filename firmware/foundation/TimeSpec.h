#pragma once
// Absolute deadlines (POSIX timespec on the real-time clock) from millisecond time-outs,
// for the timed waits of the thread and semaphore classes.
#include <ctime>

extern "C" {
// Reads CLOCK_REALTIME; if that fails, the processor time of clock(). Null: ignored.
void GetCurrTimeSpec(struct timespec* ts);
// Adds ms milliseconds (negative: moves back; a result at or before time 0 gives 0, 0).
// Null or ms 0: nothing changes.
void IncrementTimeSpec(struct timespec* ts, long ms);
// The current time advanced by ms milliseconds.
struct timespec GetFutureTimeSpec(long ms);
}
