#pragma once
// The process's one source of pseudo-random numbers (noise waveforms and the like),
// beside the clock seam. It is seeded once, from the clock, when it is first used, and
// never again, so two draws in the same second still differ; tests seed it to get a
// repeatable sequence. Safe on any thread.
#include <cstdint>

namespace platform {

// The largest value the source gives (the range of the C library's rand()).
inline constexpr std::uint32_t kRandomMax = 2147483647u;

// The next value, 0 .. kRandomMax.
std::uint32_t randomValue();

// Restarts the sequence from a seed (tests).
void seedRandom(std::uint32_t seed);

}  // namespace platform
