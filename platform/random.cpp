/*
 * Keeps one Mersenne Twister behind a mutex, built and clock-seeded on first use, and hands out
 * its draws shifted down to 31 bits.
 */
#include "platform/random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace platform {
namespace {

struct Source {
  std::mutex mutex;
  std::mt19937 engine;
  Source() {
    using namespace std::chrono;
    const auto wall = system_clock::now().time_since_epoch().count();
    const auto steady = steady_clock::now().time_since_epoch().count();
    // Both clock counts are split into 32-bit halves so no bits of either are lost to the seed.
    std::seed_seq seq{static_cast<std::uint32_t>(wall), static_cast<std::uint32_t>(wall >> 32),
                      static_cast<std::uint32_t>(steady), static_cast<std::uint32_t>(steady >> 32)};
    engine.seed(seq);
  }
};

Source& source() {
  static Source s;
  return s;
}

}  // namespace

std::uint32_t randomValue() {
  Source& s = source();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Dropping the low bit gives 0 .. 2^31-1.
  return static_cast<std::uint32_t>(s.engine() >> 1);  // 31 bits
}

void seedRandom(std::uint32_t seed) {
  Source& s = source();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.engine.seed(seed);
}

}  // namespace platform
