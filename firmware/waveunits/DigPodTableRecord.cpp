/*
 * Converts between the 17-byte table record and a dwell entry, field by field at fixed offsets.
 * The two floats are always assembled and split byte by byte in little-endian order, whatever the
 * host. Only the double depends on the order argument: it is copied as raw bytes for the
 * instrument order and passed through xchg_win_arm for the remote one.
 */
#include "firmware/waveunits/DigPodTableRecord.h"

#include <bit>
#include <cstring>

#include "firmware/foundation/ke_util.h"

namespace dig_pod_record {
namespace {

float readFloatLe(const std::uint8_t* p) {
  // The value is built from single bytes, so neither host byte order nor the record's unaligned
  // offsets matter.
  const std::uint32_t bits =
      std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return std::bit_cast<float>(bits);
}

void writeFloatLe(float v, std::uint8_t* p) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

S_DigPodDwellEntry decode(const std::uint8_t* record, DoubleOrder order) {
  S_DigPodDwellEntry e;
  e.state = record[kStateOffset];
  if (order == DoubleOrder::Remote) {
    e.delay = xchg_win_arm(record + kDelayOffset);
  } else {
    // memcpy rather than a typed read, since the double sits at byte 1 with no alignment.
    std::memcpy(&e.delay, record + kDelayOffset, sizeof e.delay);
  }
  e.low = readFloatLe(record + kLowOffset);
  e.high = readFloatLe(record + kHighOffset);
  return e;
}

void encode(const S_DigPodDwellEntry& entry, DoubleOrder order, std::uint8_t* record) {
  record[kStateOffset] = entry.state;
  double delay = entry.delay;
  // The conversion runs either way: native bytes in, the other order out.
  if (order == DoubleOrder::Remote) delay = xchg_win_arm(&entry.delay);
  std::memcpy(record + kDelayOffset, &delay, sizeof delay);
  writeFloatLe(entry.low, record + kLowOffset);
  writeFloatLe(entry.high, record + kHighOffset);
}

}  // namespace dig_pod_record
