#pragma once
// Sample arithmetic shared by the wave shapes: a shape writes unsigned 16-bit words whose
// bits 11..0 hold a 12-bit DAC code (0 lowest, 0x0800 mid-scale, 0x0FFF highest).
#include <cstdint>
#include <span>

inline constexpr std::uint16_t kShapeCodeMask = 0x0FFF;
inline constexpr std::uint16_t kShapeCodeLow = 0x0000;
inline constexpr std::uint16_t kShapeCodeMid = 0x0800;
inline constexpr std::uint16_t kShapeCodeHigh = 0x0FFF;

// A level converted to an unsigned integer as the instrument converts it: the fraction
// dropped; negative levels (and NaN) give 0, levels beyond 32 bits the largest value.
constexpr std::uint32_t shapeTruncate(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967296.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

// A level in code units (0 .. 4095) as a sample word.
constexpr std::uint16_t shapeLevel(double codeUnits) {
  return static_cast<std::uint16_t>(shapeTruncate(codeUnits) & kShapeCodeMask);
}

// A normalised value -1 .. 1 as a sample word: -1 gives 1, 0 gives 2048, 1 gives 4095.
constexpr std::uint16_t shapeCode(double v) { return shapeLevel(v * 2047 + 2048); }

// Writes `period` floor(len / period size) times from buf[0]; the last len mod period
// samples are left as they were.
inline void writeRepeatedPeriod(std::uint32_t len, std::uint16_t* buf,
                                std::span<const std::uint16_t> period) {
  if (buf == nullptr || period.empty()) return;
  const std::uint32_t whole = len / period.size() * period.size();
  for (std::uint32_t i = 0; i < whole; ++i) buf[i] = period[i % period.size()];
}
