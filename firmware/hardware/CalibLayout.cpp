/*
 * Builds and reads the 148-byte calibration block, whose 16-bit values are little-endian.
 * defaultBlock fills the defaults. entryOfChannel maps a channel to an entry offset by layout
 * kind. clkxCompOfBlock reads eleven stored compensation values per part and turns each into basis
 * plus scaled correction through setClkcComp.
 */
#include "firmware/hardware/CalibLayout.h"

#include "firmware/hardware/NumericConvert.h"

namespace calib_layout {

namespace {
void put16(std::array<std::uint8_t, 148>& b, std::size_t at, std::int16_t v) {
  // A negative value is stored in two's complement, e.g. -1 becomes bytes 0xFF, 0xFF.
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}
}  // namespace

std::array<std::uint8_t, 148> defaultBlock(std::uint8_t f) {
  std::array<std::uint8_t, 148> b{};
  // The fill byte f goes into bytes 0-52, 116 and 117; every other byte is zero or a fixed
  // default.
  for (std::size_t i = 0; i <= 52; ++i) b[i] = f;
  for (std::size_t i = 53; i <= 104; ++i) b[i] = 0;
  put16(b, 105, 60);
  put16(b, 107, 60);
  b[109] = 122;
  put16(b, 110, 112);
  put16(b, 112, 300);
  put16(b, 114, 400);
  b[116] = f;
  b[117] = f;
  for (std::size_t i = 118; i <= 145; ++i) b[i] = 0;
  put16(b, 146, 1000);
  return b;
}

std::optional<std::uint16_t> entryOfChannel(const SCalibPointLayout& l, std::uint16_t c) {
  switch (l.kind) {
    case kKindSingle: return l.offset;
    // Channels 0 and 1 share the first entry; every other channel number takes the second.
    case kKindPerPart: return static_cast<std::uint16_t>(c <= 1 ? l.offset : l.offset + l.step);
    case kKindPerChannel:
      // Only channels 0-3 exist here, so larger numbers give no entry.
      if (c > 3) return std::nullopt;
      return static_cast<std::uint16_t>(l.offset + l.step * c);
    default: return std::nullopt;
  }
}

std::array<std::int16_t, 12> clkxCompOfBlock(const std::array<std::uint8_t, 148>& block, std::uint16_t p) {
  std::array<std::int16_t, 12> out{};
  p &= 1;
  // Entry 0 comes straight from the basis table; only entries 1-11 are read from the block.
  out[0] = clkxCompValBasis[12u * p];
  for (std::uint16_t i = 1; i < 12; ++i) {
    // Part 0 reads bytes 59-80 and part 1 bytes 83-104, two per entry.
    const std::size_t at = 57u + 24u * p + 2u * i;
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8)));
    out[i] = setClkcComp(v, clkxCompValBasis[12u * p + i], calibFactor[i]);
  }
  return out;
}

std::int16_t roundHalfAway(double x) { return truncToSigned<std::int16_t>(x < 0 ? x - 0.5 : x + 0.5); }

std::int16_t setClkcComp(std::int16_t v, std::int16_t base, double factor) {
  if (v == 0) return base;
  // A stored 0 keeps the basis; otherwise e.g. v 10 with factor 4 adds round(2.5) = 3, and -2.5
  // rounds to -3.
  return static_cast<std::int16_t>(base + roundHalfAway(v / factor));
}

}  // namespace calib_layout
