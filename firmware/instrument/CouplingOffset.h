#pragma once
// The offset rule shared by the channel coupling and the inter-instrument coupling: an
// offset in points whose magnitude is at most the arbitrary-memory capacity, the replaced
// offset kept as the previous one, and the 16-bit range of the hardware step counts.
#include <cstdint>
#include <limits>

namespace coupling_offset {

// 2 beyond the capacity (nothing stored), 0 unchanged, else 1 with the old offset in prev.
std::uint16_t store(std::int32_t& offset, std::int32_t& prev, std::int32_t value);

inline bool fits16(std::int64_t v) {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace coupling_offset
