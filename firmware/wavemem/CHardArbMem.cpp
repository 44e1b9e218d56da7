// Write buffers in the FPGA's group format, marker words, the 14-bit shift and the
// port routines.
#include "firmware/wavemem/CHardArbMem.h"

#include <algorithm>

namespace {
// One half of a group: samples of a source, or a constant.
struct Half {
  // A null src makes every index read as `value`, so one Half can stand for either a sample source
  // or a constant channel.
  const std::uint16_t* src;
  std::uint16_t value;
  std::uint16_t at(std::size_t i) const { return src != nullptr ? src[i] : value; }
};
// The value a null sample source reads as in every prepareWriteBuf form that takes channel
// pointers.
constexpr std::uint16_t kMidScale = 0x0800;

// The groups of a write buffer through `word(group, index)`: the prefix group with
// kWithPrefix, then len / 16 data groups. Returns the number of groups written.
template <typename WordAt>
std::uint32_t buildGroups(Half first, Half second, std::uint16_t flags, std::uint32_t len, WordAt word) {
  // Counts every group written, the prefix included, so the caller can size the shift and the
  // marker range.
  std::uint32_t g = 0;
  // The prefix group holds kHalf copies of each half's sample 0.
  if ((flags & CHardArbMem::kWithPrefix) != 0) {
    for (std::size_t k = 0; k < _SWAVEWRITEBUF_::kHalf; ++k) {
      word(g, k) = first.at(0);
      word(g, _SWAVEWRITEBUF_::kHalf + k) = second.at(0);
    }
    ++g;
  }
  // Only whole groups are built and a partial group's points are dropped: with 16 points per
  // group, len 40 gives 2 data groups, or 3 groups with the prefix.
  for (std::uint32_t d = 0; d < len / _SWAVEWRITEBUF_::kPoints; ++d, ++g) {
    const std::size_t base = std::size_t{d} * _SWAVEWRITEBUF_::kPoints;
    for (std::size_t k = 0; k < _SWAVEWRITEBUF_::kHalf; ++k) {
      // Words 0..kHalf-1 of a group come from the first source and the next kHalf words from the
      // second, both at the same point offsets.
      word(g, k) = first.at(base + k);
      word(g, _SWAVEWRITEBUF_::kHalf + k) = second.at(base + k);
    }
  }
  return g;
}

void buildBuffer(Half first, Half second, const _SHW_CONTROLS_BITS_PARAM_* params, _SWAVEWRITEBUF_* buf,
                 std::uint16_t flags, std::uint32_t len) {
  const std::uint32_t groups = buildGroups(
      first, second, flags, len, [buf](std::uint32_t g, std::size_t k) -> std::uint16_t& { return buf[g].w[k]; });
  // The shift runs before the markers are set, so it covers the prefix but leaves the marker bits
  // set afterwards unshifted.
  if ((flags & CHardArbMem::kShift14Bit) != 0) CHardArbMem::shiftWaveValues(buf, groups);
  if (params == nullptr) return;
  // The records count data units from the first data group, which follows the prefix.
  const std::uint32_t skip = flags == CHardArbMem::kWithPrefix ? 1 : 0;
  // A buffer holding only the prefix has no data group to mark.
  if (groups <= skip) return;
  for (std::size_t m = 0; m < 2; ++m) {
    const _SHW_CONTROLS_BITS_PARAM_& r = params[m];
    // A record whose start lies past the data groups is skipped: with 5 groups and a prefix,
    // startUnit 4 or more is ignored.
    if (r.startUnit >= groups - skip) continue;
    // The remaining group count limits the marking to the end of the buffer.
    CHardArbMem::setHWControlBits(buf + skip + r.startUnit, r, 1, CHardArbMem::marker_mask[m],
                                  groups - skip - r.startUnit);
  }
}
}  // namespace

// Ties the data port register to port 0x1404 for part 0 or 0x1804 for any other part.
CHardArbMem::CHardArbMem(std::uint16_t part) { dataPort.initCntrlRegParam(dataPortOf(part), 0); }

void CHardArbMem::prepareWriteBuf(const std::uint16_t* ch1, const std::uint16_t* ch2,
                                  const _SHW_CONTROLS_BITS_PARAM_* params, _SWAVEWRITEBUF_* buf, std::uint16_t flags,
                                  std::uint32_t len) {
  if (buf == nullptr) return;
  // A null channel pointer yields kMidScale in its half instead of being read.
  buildBuffer({ch1, kMidScale}, {ch2, kMidScale}, params, buf, flags, len);
}

void CHardArbMem::prepareWriteBuf(const std::uint16_t* ch, const _SHW_CONTROLS_BITS_PARAM_* params,
                                  _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len) {
  if (buf == nullptr) return;
  buildBuffer({ch, kMidScale}, {ch, kMidScale}, params, buf, flags, len);
}

void CHardArbMem::prepareWriteBuf(const std::uint16_t* ch, std::uint16_t value, const _SHW_CONTROLS_BITS_PARAM_* params,
                                  _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len) {
  if (buf == nullptr) return;
  // The second half is filled with `value` in every group, the prefix included.
  buildBuffer({ch, kMidScale}, {nullptr, value}, params, buf, flags, len);
}

void CHardArbMem::prepareWriteBuf(std::uint16_t value, const std::uint16_t* ch, const _SHW_CONTROLS_BITS_PARAM_* params,
                                  _SWAVEWRITEBUF_* buf, std::uint16_t flags, std::uint32_t len) {
  if (buf == nullptr) return;
  buildBuffer({nullptr, value}, {ch, kMidScale}, params, buf, flags, len);
}

void CHardArbMem::prepareWriteBuf(const std::uint16_t* ch1, const std::uint16_t* ch2, std::int32_t /*extra*/,
                                  std::uint16_t* out, std::uint16_t flags, std::uint32_t len) {
  if (out == nullptr) return;
  const std::uint32_t groups =
      buildGroups({ch1, kMidScale}, {ch2, kMidScale}, flags, len, [out](std::uint32_t g, std::size_t k) -> std::uint16_t& {
        // Group g occupies words g * kWords onward of the flat output.
        return out[std::size_t{g} * _SWAVEWRITEBUF_::kWords + k];
      });
  // Shifts exactly the words built; nothing past the last group is touched.
  if ((flags & kShift14Bit) != 0) shiftWaveValues(out, groups * static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kWords));
}

void CHardArbMem::setHWControlBits(_SWAVEWRITEBUF_* group, const _SHW_CONTROLS_BITS_PARAM_& record,
                                   std::uint16_t set, std::uint16_t mask, std::uint32_t groups) {
  if (group == nullptr) return;
  // Marker word j of the record lies at word 24 + (first + j) % 8 of group (first + j) / 8,
  // counted from the record's own unit; the words past the last group are left out.
  const std::uint64_t first = record.firstWord & 7u;
  // With firstWord 13 and wordCount 10, s runs from 5 to 14: group 0 words 29..31, then group 1
  // words 24..30; with groups 1, end clamps to 8 and only the first three are marked.
  const std::uint64_t end = std::min<std::uint64_t>(first + record.wordCount, std::uint64_t{groups} * 8);
  for (std::uint64_t s = first; s < end; ++s) {
    std::uint16_t& w = group[s / 8].w[_SWAVEWRITEBUF_::kFirstMarkerWord + s % 8];
    // Only the mask bit changes, so sample bits and the other marker's bit are kept.
    w = static_cast<std::uint16_t>(set == 1 ? (w | mask) : (w & ~mask));
  }
}

void CHardArbMem::setHWControlBits1(std::uint16_t* words, std::uint32_t count, std::uint32_t base,
                                    std::uint32_t& remaining, std::uint32_t& pos, std::uint16_t set,
                                    std::uint16_t mask) {
  if (words == nullptr) return;
  constexpr std::uint32_t kUnit = _SWAVEWRITEBUF_::kWords;
  // Moves pos into the first unit's second half.
  if (base == 0) pos += static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kHalf);
  while (remaining != 0) {
    // At a unit boundary pos jumps to that unit's first marker word, word 24 of 32.
    if (pos % kUnit == 0) pos += static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kFirstMarkerWord);
    // When pos leaves the words held, the call stops with remaining and pos kept for the next
    // buffer of the stream.
    if (pos < base || std::uint64_t{pos} >= std::uint64_t{base} + count) return;
    // The rest of this unit's marker words, within the words held.
    const std::uint32_t n = std::min({kUnit - pos % kUnit, remaining, base + count - pos});
    for (std::uint32_t k = 0; k < n; ++k) {
      std::uint16_t& w = words[pos - base + k];
      w = static_cast<std::uint16_t>(set == 1 ? (w | mask) : (w & ~mask));
    }
    // Both references advance so the next call resumes where this one stopped.
    remaining -= n;
    pos += n;
  }
}

void CHardArbMem::shiftWaveValues(_SWAVEWRITEBUF_* buf, std::uint32_t groups) {
  if (buf == nullptr) return;
  for (std::uint32_t g = 0; g < groups; ++g) shiftWaveValues(buf[g].w, static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kWords));
}

void CHardArbMem::shiftWaveValues(std::uint16_t* words, std::uint32_t n) {
  if (words == nullptr) return;
  // The low two bits are dropped, e.g. 0x0800 becomes 0x0200.
  for (std::uint32_t i = 0; i < n; ++i) words[i] = static_cast<std::uint16_t>(words[i] >> 2);
}

void CHardArbMem::shiftWaveValues(const std::uint16_t* src, std::uint16_t* dst, std::uint32_t n) {
  if (src == nullptr || dst == nullptr) return;
  for (std::uint32_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint16_t>(src[i] >> 2);
}

void CHardArbMem::WrDatBlockToHw(std::uint16_t port, const std::uint16_t* words, std::uint32_t n) {
  // A null or empty block sends nothing to the port.
  if (words == nullptr || n == 0) return;
  // The length argument is twice the word count, with the kStepSource mode.
  CCntrlReg::writeWordBuffer(port, words, n * 2, CCntrlReg::kStepSource);
}

void CHardArbMem::WrStamPtsToHw(std::uint16_t port) { CCntrlReg::write_stam(port); }
