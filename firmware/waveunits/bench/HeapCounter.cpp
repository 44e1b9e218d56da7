/*
 * Replaces the program's global operator new and delete so that, while counting is on, each
 * allocation adds its requested size to a running total and its usable size to a held balance
 * whose highest value is kept as the peak; each free subtracts its usable size again. start()
 * zeroes all figures before it turns counting on, and stop() turns counting off before it reads
 * them, so figures cover only the calls in between.
 */
#include "firmware/waveunits/bench/HeapCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocated{0};
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};

// Raises the peak with a compare-exchange loop: a failed exchange reloads the current peak, and
// the loop ends once the peak is at least `now`.
void held(long long delta) {
  const long long now = g_held.fetch_add(delta, std::memory_order_relaxed) + delta;
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocated.fetch_add(size, std::memory_order_relaxed);
    // The usable size, not the requested one, so that the matching delete subtracts exactly what
    // was added.
    held(static_cast<long long>(malloc_usable_size(p)));
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p != nullptr && g_counting.load(std::memory_order_relaxed)) {
    held(-static_cast<long long>(malloc_usable_size(p)));
  }
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The nothrow forms go through the same pair (the library frees them with the plain delete).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace heap_counter {

void start() {
  g_allocated = 0;
  g_held = 0;
  g_peak = 0;
  g_counting = true;
}

Figures stop() {
  g_counting = false;
  // The peak can be negative when blocks allocated before start() are freed while counting, so it
  // is clamped to 0.
  return Figures{g_allocated.load(), static_cast<std::size_t>(std::max(0LL, g_peak.load()))};
}

}  // namespace heap_counter
