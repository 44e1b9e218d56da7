#pragma once
// The 17-byte record of a digital-pod parameter table, the exchange format of table
// downloads and read-back: byte 0 the output state, bytes 1 .. 8 the delay (double),
// bytes 9 .. 12 the low and 13 .. 16 the high level (IEEE single, little-endian). The
// double is in a remote computer's order (little-endian) or in the instrument's own.
#include <cstddef>
#include <cstdint>

#include "firmware/waveunits/S_DigPodDwellEntry.h"

namespace dig_pod_record {

inline constexpr std::size_t kStateOffset = 0;
inline constexpr std::size_t kDelayOffset = 1;
inline constexpr std::size_t kLowOffset = 9;
inline constexpr std::size_t kHighOffset = 13;
inline constexpr std::size_t kSize = 17;
static_assert(kDelayOffset == kStateOffset + 1 && kLowOffset == kDelayOffset + 8 &&
              kHighOffset == kLowOffset + 4 && kSize == kHighOffset + 4);

// The order of the record's double.
enum class DoubleOrder : std::uint8_t { Instrument, Remote };

S_DigPodDwellEntry decode(const std::uint8_t* record, DoubleOrder order);
void encode(const S_DigPodDwellEntry& entry, DoubleOrder order, std::uint8_t* record);

}  // namespace dig_pod_record
