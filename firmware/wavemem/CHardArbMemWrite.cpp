// The memory window of a segment and the writers that stream whole segments into it.
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/BankReg.h"
#include "firmware/wavemem/CHardArbMem.h"

namespace {
// Bank 2 has no segment table of its own: prepareHW4write looks its segments up in part 0's table.
// openWindow writes its segment info through the writeSegInf overload that takes no part.
constexpr std::uint16_t kDigitalPart = 2;
constexpr std::uint16_t kR08WindowBit = 0x4000;  // B+0x08 bit 14, cleared for the access
constexpr std::uint16_t kR28WindowBit = 0x4000;  // B+0x28 bit 14, set for the access
constexpr std::uint16_t kR08Latch = 0x0010;      // B+0x08 bit 4, pulsed to latch the window
// writeArbMemory1 uses this as a one-sample source for a channel given as null or with length 0,
// so that half of every group is filled with it.
constexpr std::uint16_t kMidScale = 0x0800;

// Sixteen samples of a source repeated cyclically, from its read index.
void cyclicHalf(std::uint16_t* dst, const std::uint16_t* src, std::uint32_t len, std::uint32_t& index) {
  // When kPoints samples from index fit before len, they are copied in one memcpy. Otherwise each
  // sample is taken modulo len. With kPoints 16, len 20 and index 12, dst gets src[12..19] then
  // src[0..7], and index becomes 8. len must not be zero.
  if (index + _SWAVEWRITEBUF_::kPoints <= len) {
    std::memcpy(dst, src + index, _SWAVEWRITEBUF_::kPoints * sizeof *dst);
  } else {
    for (std::uint32_t k = 0; k < _SWAVEWRITEBUF_::kPoints; ++k) dst[k] = src[(index + k) % len];
  }
  // The sum is formed in 64 bits so that an index near the top of the 32-bit range cannot wrap
  // before the modulo.
  index = static_cast<std::uint32_t>((std::uint64_t{index} + _SWAVEWRITEBUF_::kPoints) % len);
}

}  // namespace

// Touches the bank only after prepHw4Settings has set m_mustWrite[part]; otherwise it logs under
// prepareHW4write's name and returns false. img must not be null, and both callers check it. The
// order is: trigger and segment-jump settings, read/write mode, window bits, segment info, address
// flip-flop, a latch pulse on bit 4 of register 0x08, then a plain write of register 0x2C.
bool CHardArbMem::openWindow(std::uint16_t part, std::uint32_t start, std::uint32_t len, std::uint16_t rwMode,
                             CImageInstr* img) {
  Csettings& settings = img->m_settings;
  settings.prepHw4Settings(part, img);
  if (!settings.m_mustWrite[part]) {
    LOG_ERR("CHardArbMem::%s() (line %d): bank %u could not be stopped for the access.\n", "prepareHW4write",
            __LINE__, static_cast<unsigned>(part));
    return false;
  }
  CparalleleInfProg& bank = img->m_parallel;
  bank.setHwTrgAddrFF(part, 1, 1);
  bank.setHwSegmJumpMode(part, 0, 1);
  bank.setHwReadWriteMode(part, 0, 1);
  // The read/write mode is written as 0 first and then as rwMode, so every open passes through
  // mode 0 even when rwMode is unchanged.
  bank.setHwReadWriteMode(part, rwMode, 1);
  CCntrlReg& r08 = bankReg(img->m_parallel, part, 0x08);
  r08.clearBits(kR08WindowBit);
  r08.writeWord();
  CCntrlReg& r28 = bankReg(img->m_parallel, part, 0x28);
  r28.setBits(kR28WindowBit);
  r28.writeWord();
  if (part == kDigitalPart) {
    CsegInf::writeSegInf(start, len, 0u, img);
  } else {
    CsegInf::writeSegInf(part, start, len, 0u, img);
  }
  bank.setHwAddrFF(part, 1, 1);
  // Set and then cleared, with a register write after each, so the hardware sees one pulse after
  // the segment info and the address flip-flop are in place.
  r08.setBits(kR08Latch);
  r08.writeWord();
  r08.clearBits(kR08Latch);
  r08.writeWord();
  bankReg(img->m_parallel, part, 0x2C).writeWord();
  return true;
}

bool CHardArbMem::prepareHW4write(std::uint16_t part, std::uint16_t seg, std::uint16_t rwMode, CImageInstr* img) {
  try {
    // Rejects a null img, a part above 2 and any mode but kRead or kWrite. A segment missing from
    // the table is logged. Exceptions are logged. Each of these cases returns false.
    if (img == nullptr || part > kDigitalPart || (rwMode != kRead && rwMode != kWrite)) return false;
    // The digital data keeps its segments in part 0's table.
    const CRAMSegEntry* e = img->m_segInf[part == kDigitalPart ? 0 : part].GetRamSegEntry(seg);
    if (e == nullptr) {
      LOG_ERR_AT("CHardArbMem::", "segment %u does not exist.\n", static_cast<unsigned>(seg));
      return false;
    }
    return openWindow(part, e->getStartAdd(), e->getLength(), rwMode, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
  return false;
}

bool CHardArbMem::prepareHW4write(std::uint16_t part, std::uint32_t start, std::uint32_t len, std::uint16_t rwMode,
                                  CImageInstr* img) {
  try {
    // Same checks as the segment overload, but the window is given directly and no table is
    // consulted.
    if (img == nullptr || part > kDigitalPart || (rwMode != kRead && rwMode != kWrite)) return false;
    return openWindow(part, start, len, rwMode, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
  return false;
}

void CHardArbMem::computeMarkerParams(std::uint16_t part, std::uint16_t seg, std::uint32_t len, CImageInstr* img) {
  // For the digital bank (or any part above 1), markerParams is reset to zero. Every record then
  // has wordCount 0, and writeArbMemory1 skips all of them.
  if (part > 1) {
    markerParams = {};
    return;
  }
  // Each marker of the part fills its own record in markerParams from seg and len.
  for (std::size_t m = 0; m < markerParams.size(); ++m) img->m_markers[part][m].setControlParams(seg, len, markerParams[m]);
}

void CHardArbMem::applyDeviceSettings(std::uint16_t part, CImageInstr* img) { img->m_settings.setDevice(img, part); }

void CHardArbMem::writeArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* ch1,
                                 const std::uint16_t* ch2, CImageInstr* img) {
  try {
    if (img == nullptr) return;
    const std::uint32_t groups = groupsFor(len);
    std::vector<_SWAVEWRITEBUF_> buf(groups);
    computeMarkerParams(part, seg, len, img);
    // The group buffer, prefix included, is built before the window is opened. If the open fails,
    // the built buffer is simply dropped.
    prepareWriteBuf(ch1, ch2, markerParams.data(), buf.data(), kWithPrefix, len);
    if (!prepareHW4write(part, seg, kWrite, img)) {
      LOG_ERR_AT("CHardArbMem::", "the window of segment %u did not open: nothing written.\n",
                 static_cast<unsigned>(seg));
      return;
    }
    // writeWordBuffer takes a byte length here: groups times the size of one group.
    CCntrlReg::writeWordBuffer(dataPortOf(part), buf[0].w, groups * static_cast<std::uint32_t>(sizeof buf[0]),
                               CCntrlReg::kStepSource | CCntrlReg::kTrailingZeros);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}

void CHardArbMem::writeArbMemory1(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* ch1,
                                  std::uint32_t len1, const std::uint16_t* ch2, std::uint32_t len2,
                                  CImageInstr* img) {
  try {
    // len 0 writes nothing, not even the prefix. Channel lengths len1 and len2 need not equal len,
    // because cyclicHalf repeats each source.
    if (img == nullptr || len == 0) return;
    static const std::uint16_t kMid[1] = {kMidScale};
    if (ch1 == nullptr || len1 == 0) {
      ch1 = kMid;
      len1 = 1;
    }
    if (ch2 == nullptr || len2 == 0) {
      ch2 = kMid;
      len2 = 1;
    }
    computeMarkerParams(part, seg, len, img);
    if (!prepareHW4write(part, seg, kWrite, img)) {
      LOG_ERR_AT("CHardArbMem::", "the window of segment %u did not open: nothing written.\n",
                 static_cast<unsigned>(seg));
      return;
    }
    const std::uint16_t port = dataPortOf(part);
    std::array<_SWAVEWRITEBUF_, kBlockGroups> block{};
    std::uint32_t index1 = 0, index2 = 0;
    // Whole groups only: a partial last group would reach into the next segment's prefix.
    const std::uint32_t dataGroups = len / static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kPoints);
    std::uint32_t done = 0;
    bool first = true;
    // The loop runs at least once, so the prefix group is written even when len is below kPoints
    // and dataGroups is 0.
    while (first || done < dataGroups) {
      // The first block starts with the prefix group.
      std::uint32_t g = 0;
      if (first) {
        std::fill_n(block[0].w, _SWAVEWRITEBUF_::kHalf, ch1[0]);
        std::fill_n(block[0].w + _SWAVEWRITEBUF_::kHalf, _SWAVEWRITEBUF_::kHalf, ch2[0]);
        g = 1;
      }
      // The first block holds the prefix and at most kBlockGroups - 1 data groups. Later blocks
      // hold up to kBlockGroups data groups.
      const std::uint32_t n = std::min(kBlockGroups - g, dataGroups - done);
      for (std::uint32_t k = 0; k < n; ++k) {
        cyclicHalf(block[g + k].w, ch1, len1, index1);
        cyclicHalf(block[g + k].w + _SWAVEWRITEBUF_::kHalf, ch2, len2, index2);
      }
      // The markers of this block: the part of each record's stream that lies in it.
      for (std::size_t m = 0; m < markerParams.size(); ++m) {
        const _SHW_CONTROLS_BITS_PARAM_& r = markerParams[m];
        _SHW_CONTROLS_BITS_PARAM_ cut = r;
        // Positions are counted in words at 8 per data group, and the block covers [done*8,
        // (done+n)*8). For example, with startUnit 3, firstWord 10, wordCount 20, done 2 and n 4:
        // s0 is 26, lo 16, hi 48. The cut gets startUnit 26/8 - 2 = 1, firstWord 10 and wordCount
        // 20.
        const std::uint64_t s0 = std::uint64_t{r.startUnit} * 8 + (r.firstWord & 7u);
        const std::uint64_t lo = std::uint64_t{done} * 8;
        const std::uint64_t hi = std::uint64_t{done + n} * 8;
        const std::uint64_t s1 = s0 + r.wordCount;
        if (r.wordCount == 0 || s1 <= lo || s0 >= hi) continue;
        const std::uint64_t from = std::max(s0, lo);
        cut.startUnit = static_cast<std::uint32_t>(from / 8 - done);
        cut.firstWord = static_cast<std::uint8_t>(8 + from % 8);
        cut.wordCount = static_cast<std::uint32_t>(std::min(s1, hi) - from);
        // Indexing from &block[g] keeps the prefix group out of the count, so startUnit is
        // relative to the first data group of the block.
        setHWControlBits(&block[g] + cut.startUnit, cut, 1, marker_mask[m], n - cut.startUnit);
      }
      // g + n groups are sent, kWords words each: the prefix counts only in the first block.
      WrDatBlockToHw(port, block[0].w, (g + n) * static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kWords));
      done += n;
      first = false;
    }
    // The closing WrStamPtsToHw is issued once, after every block has been written.
    WrStamPtsToHw(port);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}

void CHardArbMem::writePartArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len,
                                     std::uint8_t applyDevice, const std::uint16_t* words, CImageInstr* img) {
  try {
    // Only whole groups are sent: the remainder of len / kPoints is dropped. words may be null
    // only when len is below one group.
    const std::uint32_t groups = len / static_cast<std::uint32_t>(_SWAVEWRITEBUF_::kPoints);
    if (img == nullptr || (words == nullptr && groups > 0)) return;
    if (!prepareHW4write(part, seg, kWrite, img)) {
      LOG_ERR_AT("CHardArbMem::", "the window of segment %u did not open: nothing written.\n",
                 static_cast<unsigned>(seg));
      return;
    }
    CCntrlReg::writeWordBuffer(dataPortOf(part), words, groups * static_cast<std::uint32_t>(sizeof(_SWAVEWRITEBUF_)),
                               CCntrlReg::kStepSource | CCntrlReg::kTrailingZeros);
    // Device settings are applied only when the caller asks. updateControlBits1 passes its
    // applyDevice through for each window it writes back.
    if (applyDevice != 0) applyDeviceSettings(part, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}

void CHardArbMem::writeArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t len, const std::uint16_t* words,
                                 CImageInstr* img) {
  try {
    if (img == nullptr || words == nullptr) return;
    if (!prepareHW4write(part, seg, kWrite, img)) {
      LOG_ERR_AT("CHardArbMem::", "the window of segment %u did not open: nothing written.\n",
                 static_cast<unsigned>(seg));
      return;
    }
    // Unlike writePartArbMemory, the length here goes through groupsFor, and device settings are
    // always applied after the write.
    CCntrlReg::writeWordBuffer(dataPortOf(part), words, groupsFor(len) * static_cast<std::uint32_t>(sizeof(_SWAVEWRITEBUF_)),
                               CCntrlReg::kStepSource | CCntrlReg::kTrailingZeros);
    applyDeviceSettings(part, img);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CHardArbMem::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CHardArbMem::", "unknown exception.\n");
  }
}
