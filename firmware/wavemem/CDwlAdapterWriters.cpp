// The download adapter's segment preparation, prefix writers, block writers and port
// primitives. A segment of P points per channel reaches the data port as P + 16 points:
// a 16-point lead-in that repeats each channel's first sample, then the samples, in
// 32-word groups (16 points of pair index 1, then the same points of pair index 0); a
// digital segment as an 8-word lead-in of 32-bit words, then its words, each as two port
// writes, half 0 first. The writers receive whole 32-word groups of the stream, except
// in the last call of a download.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CDwlAdapter.h"

namespace {

// A writer's failure: its row and the text of its log line.
struct BlockFault {
  // The error row that Guarded hands back to the writer's caller and looks up with GetErrMsgStr
  // for the log line.
  std::uint16_t row;
  std::string text;
};
// Every throw inside a writer's steps reaches Guarded, so the row becomes the writer's return
// value; the log text is the prefix followed by the line number.
[[noreturn]] void Fail(std::uint16_t row, int line, const char* what = "assertion failed at line ") {
  throw BlockFault{row, what + std::to_string(line)};
}

constexpr std::uint16_t kMarkers = kDwmMarkers;
// The status bits 0xF800 down to 0x0800 that an already defined entry keeps when it is prepared
// again; the in-flash and marker bits among them are then cleared or set per download.
constexpr std::uint16_t kFlagsKept = 0xF800;
constexpr std::uint16_t kDigitalInFlash = 0x0800;

}  // namespace

// How the block writers differ (the rest of their steps is common).
struct CDwlAdapter::BlockRules {
  enum Kind { Duplicate, Zeroed, Merge, Combined, Digital, DigitalSingle };
  const char* name;
  Kind kind;
  int takeLine;   // the converter took more than offered (digital: or nothing)
  int checkLine;  // the check before a flush failed
};

// part & 1 maps any part number onto one of the two segment tables.
CsegInf& CDwlAdapter::SegTable(std::uint16_t part) const { return m_pimage->m_segInf[part & 1]; }

// Mode 1 opens the window before a read-back with RdDataFromHw, mode 2 before a write with
// WrDatBlockToHw.
bool CDwlAdapter::OpenWindow(std::uint16_t part, std::uint16_t seg, std::uint16_t rwMode) const {
  return m_pimage->m_userExtWave.prepareHW4write(part, seg, rwMode, m_pimage);
}

// ---- port primitives ---------------------------------------------------------------------

std::uint16_t CDwlAdapter::WrDatBlockToHw(std::uint16_t port, const std::uint16_t* words, std::uint32_t n) {
  // One run of register writes for the whole flush.
  CCntrlReg::writeWordBuffer(port, words, 2 * n, CCntrlReg::kStepSource);
  // 2 x n port writes are issued, but hwWrCount advances by n only.
  hwWrCount += n;
  return 0;
}

std::uint16_t CDwlAdapter::WrStamPtsToHw(std::uint16_t port) {
  // Called after every read-back, and after every merge write that does not end the download.
  CCntrlReg::write_stam(port);
  return 0;
}

// Each word costs two port reads, and only the second is kept; dst must hold n words.
std::uint16_t CDwlAdapter::RdDataFromHw(std::uint16_t port, std::uint16_t n, std::uint16_t* dst) {
  SYSPORT_HANDLE io = CCntrlReg::getSysPortHandle();
  for (std::uint16_t k = 0; k < n; ++k) {
    (void)sysport_inw(io, port);  // the first read of a word is not valid
    dst[k] = sysport_inw(io, port);
  }
  return 0;
}

// Channels 1 and 2 share the port of part 0, and channels 3 and 4 share the port of part 1. Any
// other value except 5 is logged and answered with kNoPort.
std::uint16_t CDwlAdapter::GetHwCsAddr(std::uint16_t chan) {
  switch (chan) {
    case 1:
    case 2: return kPortPart0;
    case 3:
    case 4: return kPortPart1;
    case 5: return kPortDigital;
    default:
      LOG_ERR("CDwlAdapter::%s() (line=%d): %s.\n", __func__, __LINE__, GetErrMsgStr(kRowAssertionFailed));
      return kNoPort;
  }
}

std::uint32_t CDwlAdapter::ResetWavBuffDat(WavBuff& buffer, std::uint16_t part, std::uint16_t idx,
                                           std::uint16_t value, std::uint32_t count) {
  // The count is clipped to the capacity. The result is 0 for an unallocated buffer and the
  // clipped count otherwise.
  count = std::min(count, buffer.capacity);
  std::uint16_t* start = buffer.GetDatStart(part, idx);
  if (!start || count == 0) return start ? count : 0;
  switch (buffer.datType) {
    case WavBuff::DT_SEPARATE:
      std::fill(start, start + count, value);
      return count;
    case WavBuff::DT_COMBINED:
      // Point p skips one 32-word group per 16 points: for index 0, whose start is already 16
      // words in, p = 20 lands 16 + 32 + 4 = 52 words into the part.
      for (std::uint32_t p = 0; p < count; ++p) start[32 * (p / 16) + p % 16] = value;
      return count;
    case WavBuff::DT_DIGITAL:
      // For digital data the start is the entry array itself, and idx & 1 selects the half of
      // entry e.
      for (std::uint32_t e = 0; e < count; ++e) start[2 * e + (idx & 1)] = value;
      return count;
    default:
      return 0;
  }
}

// ---- segment preparation -----------------------------------------------------------------

std::uint16_t CDwlAdapter::DoPrepareDwlWavSeg(std::uint16_t seg, std::uint32_t points, std::uint16_t writeMode,
                                              bool prepSegTbl) {
  std::uint16_t row = 0;
  int line = 0;
  CsegInf& table = SegTable(DevActPart());
  CRAMSegEntry* entry = table.GetRamSegEntry(seg);
  // Only the wave channels 1 to 4 can be prepared here; channel 5 goes through DoPrepareDwlDigSeg.
  if (!entry || chanNo < 1 || chanNo > 4) {
    row = kRowAssertionFailed;
    line = __LINE__;
  } else {
    // Flags of the entry to keep, with the in-flash and marker bits of the channels
    // written: pair index 0 owns 0x1000 and 0x4000, pair index 1 0x2000 and 0x8000.
    std::uint16_t keep = entry->isDefined() ? static_cast<std::uint16_t>(entry->getStatus1() & kFlagsKept) : 0;
    // Outside DWM_SINGLE both pairs are written, so both pairs' bits change. In single mode with
    // pair index 1 only 0x2000 and 0x8000 are affected.
    std::uint16_t inFlash = 0x3000, markers = 0xC000;
    if (dwlMode == DWM_SINGLE) {
      inFlash = ActChanPairIdx() == 0 ? 0x1000 : 0x2000;
      markers = ActChanPairIdx() == 0 ? 0x4000 : 0x8000;
    }
    keep = static_cast<std::uint16_t>(keep & ~inFlash);
    // The in-flash bits of the channels written are always cleared. Their marker bits follow
    // kMarkers of the download flags.
    keep = static_cast<std::uint16_t>((dwlFlags & kMarkers) ? (keep | markers) : (keep & ~markers));
    // points goes by address, so prepareDownloadSeg receives whatever value prepareSegTable leaves
    // in it.
    if (prepSegTbl || !entry->isDefined() || entry->getLength() != points) {
      // A length the table refuses outright fails the start; other answers show in the
      // entry's state below.
      const std::uint16_t tableRow = m_pimage->prepareSegTable(chanNo, 0, 1, seg, &points);
      if (tableRow == CsegInf::kRowPointsDivisible) {
        row = tableRow;
        line = __LINE__;
      }
    }
    if (row == 0) {
      // The temporary state is reset before the writer prepares the segment.
      m_pimage->m_userExtWave.resetTempInf();
      const std::uint16_t writerRow = m_pimage->prepareDownloadSeg(chanNo, seg, points, writeMode);
      // Checked after both preparation calls, so either of them may have defined the entry.
      if (!entry->isDefined()) {
        row = kRowAssertionFailed;
        line = __LINE__;
      } else {
        // The status is replaced outright by kDefined plus the kept flags computed above. line is
        // recorded for the log, which is written only when writerRow is nonzero.
        entry->setStatus(static_cast<std::uint16_t>(CRAMSegEntry::kDefined | keep));
        // A writer that refused the segment opened no window: nothing may stream.
        row = writerRow;
        line = __LINE__;
      }
    }
  }
  if (row != 0) {
    LOG_ERR("CDwlAdapter::%s(): %s (at line: %d) - segNo=%u, segLen=%lu, dwlMode=%u, prepSegTbl=%d.\n", __func__,
            GetErrMsgStr(row), line, static_cast<unsigned>(seg), static_cast<unsigned long>(points),
            static_cast<unsigned>(writeMode), prepSegTbl ? 1 : 0);
  }
  return row;
}

std::uint16_t CDwlAdapter::DoPrepareDwlDigSeg(std::uint16_t seg, std::uint32_t points, std::uint16_t writeMode,
                                              bool prepSegTbl) {
  std::uint16_t row = 0;
  int line = 0;
  // Digital segments are always looked up in table 0, whatever part the device has active.
  CRAMSegEntry* entry = SegTable(0).GetRamSegEntry(seg);
  if (!entry) {
    row = kRowAssertionFailed;
    line = __LINE__;
  } else {
    // The digital in-flash bit is never kept.
    const std::uint16_t keep =
        entry->isDefined() ? static_cast<std::uint16_t>(entry->getStatus1() & kFlagsKept & ~kDigitalInFlash) : 0;
    // Unlike a wave entry, a digital entry is re-prepared only when it is shorter than points, not
    // when its length merely differs. prepareSegTable's row is ignored, and isDefined below
    // decides.
    if (prepSegTbl || !entry->isDefined() || entry->getLength() < points) {
      m_pimage->prepareSegTable(5, 0, 1, seg, &points);
    }
    if (!entry->isDefined()) {
      row = kRowAssertionFailed;
      line = __LINE__;
    } else {
      // The status is set before the digital writer prepares the segment, whereas the wave path
      // sets it after.
      entry->setStatus(static_cast<std::uint16_t>(CRAMSegEntry::kDefined | keep));
      m_pimage->m_digitalWave.ResetTempInf();
      row = m_pimage->m_digitalWave.prepareDownloadSeg(2, seg, points, writeMode, m_pimage);
      line = __LINE__;
    }
  }
  if (row != 0) LOG_ERR("CDwlAdapter::%s(): %s (at line: %u).\n", __func__, GetErrMsgStr(row), line);
  return row;
}

// ---- prefix writers ----------------------------------------------------------------------

std::uint16_t CDwlAdapter::WaveLeadIn(std::uint16_t v) const {
  // Mirrors the converters' word transform, so the lead-in matches the samples that follow. For a
  // 14-bit word without markers, 0xFFFC becomes 0x3FFF and then 0x0FFF.
  if (dwlFlags & kDwm14Bit) v = static_cast<std::uint16_t>(v >> 2);
  if (!(dwlFlags & kMarkers)) v &= 0x0FFF;
  return v;
}

std::uint16_t CDwlAdapter::DigLeadIn(std::uint16_t v) const {
  // Mirrors the converters' digital value: a 12-bit 0x0FFF becomes 0x3FFC, while a 14-bit word is
  // only masked.
  if (!(dwlFlags & kDwm14Bit)) v = static_cast<std::uint16_t>(v << 2);
  return static_cast<std::uint16_t>(v & 0x3FFF);
}

std::uint16_t CDwlAdapter::WrSegPrefix1(const std::uint16_t* words, std::uint32_t n) {
  // Runs once per segment: it installs WrWavBlock1 in wrWavBlock, so later calls of the segment
  // skip the lead-in.
  const std::uint16_t v = WaveLeadIn(words[0]);
  ResetWavBuffDat(wavBuff, wavBuff.actPart, 0, v, 16);
  ResetWavBuffDat(wavBuff, wavBuff.actPart, 1, v, 16);
  // The lead-in occupies points 0 to 15 of both indices, so the converter continues at point 16.
  wavBuff.fill = {16, 16};
  wrWavBlock = &CDwlAdapter::WrWavBlock1;
  return WrWavBlock1(words, n);
}

std::uint16_t CDwlAdapter::WrSegPrefix2(const std::uint16_t* words, std::uint32_t n) {
  const std::uint16_t idx = ActChanPairIdx();
  // Only the active pair index gets a lead-in and a fill of 16; the other index's fill is left as
  // it is.
  ResetWavBuffDat(wavBuff, wavBuff.actPart, idx, WaveLeadIn(words[0]), 16);
  wavBuff.fill[idx] = 16;
  wrWavBlock = &CDwlAdapter::WrWavBlock2;
  return WrWavBlock2(words, n);
}

std::uint16_t CDwlAdapter::WrSegPrefix4(const std::uint16_t* words, std::uint32_t n) {
  const std::uint16_t idx = ActChanPairIdx();
  const std::uint16_t part = DevActPart();
  // Both channels' lead-in and first points as the memory holds them: the partner's are
  // written back unchanged.
  CsegInf& table = SegTable(part);
  const CRAMSegEntry* entry = table.GetRamSegEntry(segNo);
  CRAMSegEntry* scratch = table.GetRamSegEntry(CsegInf::kScratchSeg);
  if (entry && scratch) {
    const std::uint32_t length = std::min(entry->getLength(), wavBuff.capacity - 16);
    scratch->defineEntry(length, entry->getStartAdd());
    const std::uint16_t port = GetHwCsAddr(chanNo);
    if (OpenWindow(part, CsegInf::kScratchSeg, 1)) {
      RdDataFromHw(port, static_cast<std::uint16_t>(2 * length + 32), wavBuff.ActSubBuff());
      WrStamPtsToHw(port);
    }
  }
  // The lead-in then overwrites only the addressed index's first 16 points of what was read.
  ResetWavBuffDat(wavBuff, wavBuff.actPart, idx, WaveLeadIn(words[0]), 16);
  wavBuff.fill[idx] = 16;
  wrWavBlock = &CDwlAdapter::WrWavBlock4;
  return WrWavBlock4(words, n);
}

std::uint16_t CDwlAdapter::WrSegPrefix5(const std::uint16_t* words, std::uint32_t n) {
  ResetWavBuffDat(wavBuff, wavBuff.actPart, 1, WaveLeadIn(words[0]), 16);
  // Index 1 takes words 0 to 15 of each group and index 0 words 16 to 31, so index 0's first
  // sample is words[16]. With 16 words or fewer it is 0.
  ResetWavBuffDat(wavBuff, wavBuff.actPart, 0, WaveLeadIn(n > 16 ? words[16] : 0), 16);
  wavBuff.fill = {16, 16};
  wrWavBlock = &CDwlAdapter::WrWavBlock5;
  return WrWavBlock5(words, n);
}

std::uint16_t CDwlAdapter::WrDigPrefix(const std::uint16_t* words, std::uint32_t n) {
  const std::uint16_t low = words[0];
  // These are raw data words, without DigLeadIn. DWM_DOUBLE fills half 1 from the second word;
  // otherwise both halves repeat the first word.
  const std::uint16_t high = dwlMode == DWM_DOUBLE ? (n > 1 ? words[1] : 0) : words[0];
  // The digital lead-in is 8 entries, so fill starts at 8 in both halves.
  ResetWavBuffDat(digBuff, digBuff.actPart, 0, low, 8);
  ResetWavBuffDat(digBuff, digBuff.actPart, 1, high, 8);
  digBuff.fill = {8, 8};
  wrDigBlock = &CDwlAdapter::WrDigBlock1;
  return WrDigBlock1(words, n);
}

std::uint16_t CDwlAdapter::WrDigPrefix1(const std::uint16_t* words, std::uint32_t n) {
  const std::uint16_t v = DigLeadIn(words[0]);
  ResetWavBuffDat(digBuff, digBuff.actPart, 0, v, 8);
  ResetWavBuffDat(digBuff, digBuff.actPart, 1, v, 8);
  digBuff.fill = {8, 8};
  wrDigBlock = &CDwlAdapter::WrDigBlock1;
  return WrDigBlock1(words, n);
}

std::uint16_t CDwlAdapter::WrDigPrefix2(const std::uint16_t* words, std::uint32_t n) {
  // Only half digHalfIdx gets a lead-in, yet both fills are set to 8 because the flush checks
  // require equal fills.
  ResetWavBuffDat(digBuff, digBuff.actPart, static_cast<std::uint16_t>(digHalfIdx), DigLeadIn(words[0]), 8);
  digBuff.fill = {8, 8};
  wrDigBlock = &CDwlAdapter::WrDigBlock1;
  return WrDigBlock1(words, n);
}

std::uint16_t CDwlAdapter::WrDigPrefix3(const std::uint16_t* words, std::uint32_t n) {
  // The digital memory is not read back: the partner half is 0.
  const auto other = static_cast<std::uint16_t>(1 - digHalfIdx);
  // The partner half is cleared across the whole capacity in both parts, so every flush carries
  // zeros there.
  ResetWavBuffDat(digBuff, 0, other, 0, digBuff.capacity);
  ResetWavBuffDat(digBuff, 1, other, 0, digBuff.capacity);
  ResetWavBuffDat(digBuff, digBuff.actPart, static_cast<std::uint16_t>(digHalfIdx), DigLeadIn(words[0]), 8);
  digBuff.fill = {8, 8};
  wrDigBlock = &CDwlAdapter::WrDigBlock3;
  return WrDigBlock3(words, n);
}

std::uint16_t CDwlAdapter::WrDigPrefix5(const std::uint16_t* words, std::uint32_t n) {
  ResetWavBuffDat(digBuff, digBuff.actPart, 1, DigLeadIn(words[0]), 8);
  ResetWavBuffDat(digBuff, digBuff.actPart, 0, DigLeadIn(n > 16 ? words[16] : 0), 8);
  digBuff.fill = {8, 8};
  wrDigBlock = &CDwlAdapter::WrDigBlock1;
  return WrDigBlock1(words, n);
}

// ---- block writers -----------------------------------------------------------------------

namespace {

// Runs a writer's steps and turns its failure into the row and the log line.
template <typename Steps>
std::uint16_t Guarded(const char* name, Steps&& steps) {
  // A BlockFault returns its own row. A converter's std::runtime_error or any other exception
  // becomes kRowUndefined, and a run without exceptions returns 0.
  try {
    steps();
    return 0;
  } catch (const BlockFault& f) {
    LOG_ERR("CDwlAdapter::%s(): %s (%s).\n", name, GetErrMsgStr(f.row), f.text.c_str());
    return f.row;
  } catch (const std::exception& e) {
    LOG_ERR("CDwlAdapter::%s(): %s (%s).\n", name, GetErrMsgStr(CDwlAdapter::kRowUndefined), e.what());
    return CDwlAdapter::kRowUndefined;
  } catch (...) {
    LOG_ERR("CDwlAdapter::%s(): %s (unknown exception).\n", name, GetErrMsgStr(CDwlAdapter::kRowUndefined));
    return CDwlAdapter::kRowUndefined;
  }
}
}  // namespace

std::uint16_t CDwlAdapter::WrWavBlock1(const std::uint16_t* words, std::uint32_t n) {
  // The two numbers only label the log text of a take failure and of a check failure.
  static constexpr BlockRules kRules{"WrWavBlock1", BlockRules::Duplicate, 2669, 2679};
  return RunWavBlock(kRules, words, n);
}
std::uint16_t CDwlAdapter::WrWavBlock2(const std::uint16_t* words, std::uint32_t n) {
  static constexpr BlockRules kRules{"WrWavBlock2", BlockRules::Zeroed, 2769, 2777};
  return RunWavBlock(kRules, words, n);
}
std::uint16_t CDwlAdapter::WrWavBlock4(const std::uint16_t* words, std::uint32_t n) {
  static constexpr BlockRules kRules{"WrWavBlock4", BlockRules::Merge, 2983, 2991};
  return RunWavBlock(kRules, words, n);
}
std::uint16_t CDwlAdapter::WrWavBlock5(const std::uint16_t* words, std::uint32_t n) {
  static constexpr BlockRules kRules{"WrWavBlock5", BlockRules::Combined, 3104, 3117};
  return RunWavBlock(kRules, words, n);
}
std::uint16_t CDwlAdapter::WrDigBlock1(const std::uint16_t* words, std::uint32_t n) {
  static constexpr BlockRules kRules{"WrDigBlock1", BlockRules::Digital, 3206, 3225};
  return RunDigBlock(kRules, words, n);
}
std::uint16_t CDwlAdapter::WrDigBlock3(const std::uint16_t* words, std::uint32_t n) {
  static constexpr BlockRules kRules{"WrDigBlock3", BlockRules::DigitalSingle, 3311, 3321};
  return RunDigBlock(kRules, words, n);
}

std::uint16_t CDwlAdapter::RunWavBlock(const BlockRules& rules, const std::uint16_t* words, std::uint32_t n) {
  return Guarded(rules.name, [&] {
    const bool combined = rules.kind == BlockRules::Combined;
    // The combined converters place words by stream position, so index 0 stands in for both.
    const std::uint16_t idx = combined ? 0 : ActChanPairIdx();
    const std::uint16_t port = GetHwCsAddr(chanNo);
    if (rules.kind == BlockRules::Merge) {
      const CRAMSegEntry* scratch = SegTable(DevActPart()).GetRamSegEntry(CsegInf::kScratchSeg);
      // Merge needs the scratch entry that WrSegPrefix4 defined for the read-back.
      if (!scratch || !scratch->isDefined()) Fail(kRowAssertionFailed, 2972, "failed at line ");
    }
    const std::uint32_t c = wavBuff.capacity;
    std::uint32_t remaining = n;
    while (remaining > 0) {
      std::uint32_t consumed = 0;
      // p is what a flush sends: usually the active part, but words itself when a converter takes
      // a whole empty part without copying.
      const std::uint16_t* p = (this->*addToWavBuff)(idx, words, remaining, consumed);
      if (consumed > remaining) Fail(kRowUndefined, rules.takeLine);
      auto& fill = wavBuff.fill;
      // An empty buffer that still takes nothing can only mean fewer than 32 words are offered,
      // i.e. a partial group.
      if (combined && consumed == 0 && fill[0] == 0 && fill[1] == 0) {
        Fail(kRowAssertionFailed, 3155, "failed at line ");  // a partial group ends the stream
      }
      words += consumed;
      remaining -= consumed;
      wavDatCount += consumed;
      // wavDatCount counts across calls, so only the call that reaches dwlDatLen sees end.
      const bool end = wavDatCount == dwlDatLen;
      // A combined stream flushes when either index has less than one more 16-point group of room,
      // or when the converter stalls with words left. The other kinds flush when the addressed
      // index is full.
      const bool flush = combined ? end || (consumed == 0 && remaining > 0) || fill[0] + 16 > c || fill[1] + 16 > c
                                  : end || wavBuff.IsFull(idx);
      if (!flush) {
        // Without a flush and without progress the loop would never end, so this is treated as a
        // failure.
        if (consumed == 0) Fail(kRowUndefined, rules.takeLine);  // no progress: never loop
        continue;
      }
      std::uint32_t hwWords = 0;
      bool ok = true;
      switch (rules.kind) {
        case BlockRules::Duplicate:
          // Both indices must be equal and hold whole 16-point groups. 2 x fill covers both halves
          // of each group.
          ok = fill[0] == fill[1] && fill[0] <= c && fill[0] % 16 == 0;
          hwWords = 2 * fill[0];
          break;
        case BlockRules::Combined:
          ok = fill[0] == fill[1] && fill[0] <= c && fill[0] % 16 == 0 && wavDatCount % 32 == 0;
          hwWords = fill[0] + fill[1];
          break;
        default:
          // Only the addressed index is checked, but 2 x fill[idx] sends both indices' words up to
          // that point.
          ok = fill[idx] <= c && fill[idx] % 16 == 0;
          hwWords = 2 * fill[idx];
          break;
      }
      if (!ok) Fail(kRowUndefined, rules.checkLine);
      if (rules.kind == BlockRules::Merge) {
        // MergeFlush switches the part itself, after it has read the next stretch back.
        MergeFlush(idx, port);
      } else {
        WrDatBlockToHw(port, p, hwWords);
        // The part is switched after the write, so the next conversion fills the other part.
        wavBuff.SwitchPart();
      }
    }
  });
}

void CDwlAdapter::MergeFlush(std::uint16_t idx, std::uint16_t port) {
  const std::uint16_t part = DevActPart();
  CRAMSegEntry* scratch = SegTable(part).GetRamSegEntry(CsegInf::kScratchSeg);
  if (!scratch || !scratch->isDefined()) Fail(kRowAssertionFailed, 2972, "failed at line ");
  // An entry of n points spans n + 16 points of memory.
  const auto window = [](std::uint32_t points) { return points > 16 ? points - 16 : points; };
  const std::uint32_t f = wavBuff.fill[idx];
  std::uint32_t cursor = scratch->getStartAdd();
  scratch->defineEntry(window(f), cursor);
  if (!OpenWindow(part, CsegInf::kScratchSeg, 2)) Fail(kRowAssertionFailed, __LINE__, "window not opened at line ");
  WrDatBlockToHw(port, wavBuff.ActSubBuff(), 2 * f);
  const bool end = wavDatCount == dwlDatLen;
  // The burst that reaches the announced length is closed by the segment's end.
  if (!end) WrStamPtsToHw(port);
  // The start address advances by f / 16, e.g. by 64 for 1024 points written.
  cursor += f / 16;
  wavBuff.SwitchPart();
  if (end) {
    scratch->deleteEntry();
    return;
  }
  // The next part's points of both channels as the memory holds them; the converter
  // overwrites the addressed channel's, the partner's go back unchanged.
  const std::uint32_t wordsLeft = dwlDatLen - wavDatCount;
  // With bit 0x1000 of the download flags set, each remaining word counts as two points.
  const std::uint32_t pointsLeft = (dwlFlags & 0x1000) ? 2 * wordsLeft : wordsLeft;
  // Rounded down to whole groups plus one more group, capped at the capacity: 40 words left
  // without the bit give 48 points, read as 96 words.
  const std::uint32_t r = std::min(pointsLeft / 16 * 16 + 16, wavBuff.capacity);
  scratch->defineEntry(window(r), cursor);
  if (!OpenWindow(part, CsegInf::kScratchSeg, 1)) Fail(kRowAssertionFailed, __LINE__, "window not opened at line ");
  // The read fills the part that SwitchPart just made active, before the next converter call
  // overwrites the addressed index there.
  RdDataFromHw(port, static_cast<std::uint16_t>(2 * r), wavBuff.ActSubBuff());
  WrStamPtsToHw(port);
}

std::uint16_t CDwlAdapter::RunDigBlock(const BlockRules& rules, const std::uint16_t* words, std::uint32_t n) {
  return Guarded(rules.name, [&] {
    const auto idx = static_cast<std::uint16_t>(digHalfIdx);
    const std::uint32_t c = digBuff.capacity;
    std::uint32_t remaining = n;
    while (remaining > 0) {
      std::uint32_t consumed = 0;
      const std::uint16_t* p = (this->*addToDigBuff)(idx, words, remaining, consumed);
      // Unlike the wave loop, a digital call that takes nothing fails at once.
      if (consumed == 0 || consumed > remaining) Fail(kRowUndefined, rules.takeLine);
      words += consumed;
      remaining -= consumed;
      digDatCount += consumed;
      auto& fill = digBuff.fill;
      const bool end = digDatCount == dwlDatLen;
      bool flush = false;
      if (rules.kind == BlockRules::DigitalSingle) {
        // A single half waits until both halves are full. DigOneChannel keeps both fills equal, so
        // they fill together.
        flush = end || (digBuff.IsFull(0) && digBuff.IsFull(1));
      } else {
        flush = end || digBuff.IsFull(0) || digBuff.IsFull(1) ||
                (dwlMode == DWM_COMBINED && (fill[0] + 16 > c || fill[1] + 16 > c));
      }
      if (!flush) continue;
      // The fills must be equal and in whole multiples of 8, the size of the lead-in.
      if (fill[0] != fill[1] || fill[0] > c || fill[0] % 8 != 0) Fail(kRowUndefined, rules.checkLine);
      // fill[0] + fill[1] is the number of 16-bit halves: 16 when only the lead-in is present.
      WrDatBlockToHw(kPortDigital, p, fill[0] + fill[1]);
      digBuff.SwitchPart();
    }
  });
}
