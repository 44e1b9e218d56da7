#pragma once
// Allocations that fail on request, for the tests of what code does without memory. This
// header replaces the global operator new and delete (every form: the sanitizer replaces
// each of them on its own, and the library pairs the nothrow forms with the plain delete),
// so exactly one source file of a test program includes it.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "firmware/foundation/GccWarnings.h"

namespace failing_allocations {

inline std::atomic<std::size_t> gFailFrom{0};  // 0: none
inline std::atomic<std::size_t> gFailSize{0};  // 0: none

// Every allocation of at least `bytes` fails while it lives (0: none).
struct FailFrom {
  explicit FailFrom(std::size_t bytes) { gFailFrom = bytes; }
  ~FailFrom() { gFailFrom = 0; }
  FailFrom(const FailFrom&) = delete;
  FailFrom& operator=(const FailFrom&) = delete;
};

// Every allocation of exactly `bytes` fails while it lives: the one buffer a test is
// about, and nothing the test's own tools allocate meanwhile.
struct FailSize {
  explicit FailSize(std::size_t bytes) { gFailSize = bytes; }
  ~FailSize() { gFailSize = 0; }
  FailSize(const FailSize&) = delete;
  FailSize& operator=(const FailSize&) = delete;
};

inline bool Fails(std::size_t size) {
  const std::size_t from = gFailFrom.load(std::memory_order_relaxed);
  const std::size_t exact = gFailSize.load(std::memory_order_relaxed);
  return (from != 0 && size >= from) || (exact != 0 && size == exact);
}

}  // namespace failing_allocations

void* operator new(std::size_t size) {
  if (failing_allocations::Fails(size)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
ARB_GCC_IGNORE_BEGIN("-Wmismatched-new-delete")  // g++ 12 false positive: the new above uses malloc
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
ARB_GCC_IGNORE_END
