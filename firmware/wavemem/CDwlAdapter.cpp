// The download adapter's operations: starting a download, taking the stream in any
// block sizes, ending it with its word-count checks, abandoning it, and reading a
// segment back.
#include "firmware/wavemem/CDwlAdapter.h"

#include <algorithm>
#include <array>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"

namespace {

// Set in the mode word, this bit doubles the points: each received word fills two points, as
// PointsOf and prepareDownloadSeg both apply.
constexpr std::uint16_t kResFlag = 0x1000;
// Upper nibble of the mode word; StartWrArbMem keeps these bits, less kDwmArbMemInFlash, in
// dwlFlags for converter selection.
constexpr std::uint16_t kFlagBits = 0xF000;

// Points per channel of a download of `len` stream words (channel 5: 16-bit halves of
// the digital words).
std::uint32_t PointsOf(std::uint16_t chan, std::uint32_t mode, std::uint32_t len, bool res) {
  // Channel 5 counts 16-bit halves: DWM_DUPLICATE spreads each stream word over two halves, so len
  // 100 gives 200 halves, or 400 with the doubling bit.
  if (chan == 5) {
    const std::uint32_t halves = mode == DWM_DUPLICATE ? 2 * len : len;
    return res ? 2 * halves : halves;
  }
  // A combined stream interleaves both channels of a pair, so len 100 yields 50 points per
  // channel, or 100 when each word fills two points.
  if (mode == DWM_COMBINED) return res ? len : len / 2;
  return res ? 2 * len : len;
}

}  // namespace

const char* CDwlAdapter::DwlStateToStr(std::uint32_t state) {
  switch (state) {
    case DWL_STATE_OFF: return "DWL_STATE_OFF";
    case DWL_STATE_ON: return "DWL_STATE_ON";
    case DWL_STATE_ERR: return "DWL_STATE_ERR";
    default: return "??";
  }
}

// The download state is reset here as well, so a rebound adapter never carries a half-finished
// download.
void CDwlAdapter::Init(CImageInstr* image) {
  m_pimage = image;
  datFormat = 0;
  ResetTmpInfo();
}

// m_pimage and datFormat are left alone: they outlive single downloads.
void CDwlAdapter::ResetTmpInfo() {
  wavBuff.Free();
  digBuff.Free();
  dwlState = DWL_STATE_OFF;
  dwlMode = DWM_MAX;
  dwlFlags = 0;
  chanNo = 0;
  segNo = 0;
  dwlDatLen = 0;
  wavDatCount = 0;
  digDatCount = 0;
  digHalfIdx = 0;
  hwWrExpected = 0;
  hwWrCount = 0;
  resCount = 0;
  wrWavBlock = nullptr;
  addToWavBuff = nullptr;
  wrDigBlock = nullptr;
  addToDigBuff = nullptr;
}

// Returns 2 for a format other than 0 or 1, 0 when it is unchanged and 1 when it changed.
std::uint16_t CDwlAdapter::SetDataFormat(std::uint32_t format) {
  if (format > 1) return 2;
  if (format == datFormat) return 0;
  datFormat = format;
  return 1;
}

// ---- IDwlArbMem ------------------------------------------------------------------------

std::uint16_t CDwlAdapter::prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                           std::uint16_t firstSeg, const std::uint32_t* lengths) {
  // Table writes go straight to the image and do not touch the streaming state.
  if (!m_pimage) return kRowAssertionFailed;
  return m_pimage->prepareSegTable(chan, mode, numSegs, firstSeg, lengths);
}

std::uint16_t CDwlAdapter::writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                                         std::uint32_t count) {
  if (!m_pimage) return kRowAssertionFailed;
  return m_pimage->writeSeqTable(chan, seqNo, table, count);
}

std::uint16_t CDwlAdapter::prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                              std::uint16_t modeWord) {
  // The segment length in points becomes stream words. For example, DWM_SINGLE with the doubling
  // bit and len 1000 gives 500 words, and PointsOf turns 500 back into 1000.
  const std::uint32_t mode = modeWord & kDwmModeMask;
  const bool res = (modeWord & kResFlag) != 0;
  std::uint32_t words = len;
  if (chan == 5) {
    if (mode == DWM_DUPLICATE) words = len / 2;
  } else if (mode == DWM_SINGLE || mode == DWM_DUPLICATE || mode == DWM_ZEROED) {
    if (res) words = len / 2;
  } else if (mode == DWM_COMBINED || mode == DWM_DOUBLE) {
    if (!res) words = 2 * len;
  }
  // Calling through the interface reference dispatches virtually to StartWrArbMem.
  IDwlAdapter& self = *this;
  const std::uint16_t row = self.StartWrArbMem(words, modeWord, chan, seg);
  if (row != 0) LOG_ERR_AT("CDwlAdapter::", "%s.\n", GetErrMsgStr(row));
  return row;
}

std::uint16_t CDwlAdapter::downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                                         const std::uint16_t* bufB) {
  // Once a download has failed, every block is refused with 119 without logging again, until the
  // download is ended or aborted.
  if (dwlState == DWL_STATE_ERR) return kRowRejected;
  std::uint16_t row = 0;
  int line = 0;
  // Wave blocks must name channel 1 to 4 and the channel the download was started on. A failure
  // here puts the download into the error state, so EndWrArbMem later reports 119.
  if (!m_pimage || (n > 0 && !bufA && !bufB) || chan == 0 || chan > 4 || chan != chanNo) {
    row = kRowAssertionFailed;
    line = __LINE__;
    dwlState = DWL_STATE_ERR;
  } else if (n > 0) {
    const std::uint16_t* words = nullptr;
    // Combined mode and pair index 0 prefer bufA, pair index 1 prefers bufB; either falls back to
    // the other when its preferred buffer is null.
    if (dwlMode == DWM_COMBINED || ActChanPairIdx() == 0) {
      words = bufA ? bufA : bufB;
    } else {
      words = bufB ? bufB : bufA;
    }
    IDwlAdapter& self = *this;
    row = self.WrArbMemBlock(words, n);
    line = __LINE__;
  }
  if (row != 0) LOG_ERR("CDwlAdapter::%s(): %s (failed at line: %d).\n", __func__, GetErrMsgStr(row), line);
  return row;
}

std::uint16_t CDwlAdapter::downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) {
  if (dwlState == DWL_STATE_ERR) return kRowRejected;
  std::uint16_t row = 0;
  int line = 0;
  // wrDigBlock and addToDigBuff are set only by a channel 5 start in DWM_DUPLICATE or DWM_DOUBLE,
  // so this also rejects blocks without such a start.
  if (!m_pimage || !wrDigBlock || !addToDigBuff || (n > 0 && !words) || chan != 5 || chanNo != 5) {
    row = kRowAssertionFailed;
    line = __LINE__;
    dwlState = DWL_STATE_ERR;
  } else if (m_pimage->m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) {
    row = kRowNotImplemented;
    line = __LINE__;
    dwlState = DWL_STATE_ERR;
  } else if (n > 0) {
    // The stream words of the 32-bit digital words, low half first, copied out in
    // chunks. In DWM_DUPLICATE the stream is the first n of those halves.
    const std::uint32_t total = dwlMode == DWM_DOUBLE ? 2 * n : n;
    // Stream words are built 1024 at a time on the stack instead of in one allocation the size of
    // the block.
    std::array<std::uint16_t, 1024> chunk{};
    IDwlAdapter& self = *this;
    // The loop stops at the first failing chunk; the chunks already sent stay written.
    for (std::uint32_t done = 0; done < total && row == 0;) {
      const std::uint32_t k = std::min<std::uint32_t>(total - done, chunk.size());
      for (std::uint32_t j = 0; j < k; ++j) {
        const std::uint32_t h = done + j;
        // Even stream index h takes the low half of words[h/2], odd h the high half. With n 3 in
        // DWM_DOUBLE, six words go out: low and high of words[0], words[1], words[2].
        chunk[j] = static_cast<std::uint16_t>((h % 2 == 0) ? (words[h / 2] & 0xFFFF) : (words[h / 2] >> 16));
      }
      row = self.WrArbMemBlock(chunk.data(), k);
      line = __LINE__;
      done += k;
    }
  }
  if (row != 0) LOG_ERR("CDwlAdapter::%s(): %s (failed at line: %d).\n", __func__, GetErrMsgStr(row), line);
  return row;
}

// A failure here is only logged, because this interface method returns nothing; EndWrArbMem has
// already reset the adapter.
void CDwlAdapter::endDownload(std::uint16_t, std::uint16_t) {
  IDwlAdapter& self = *this;
  const std::uint16_t row = self.EndWrArbMem();
  if (row != 0) LOG_ERR_AT("CDwlAdapter::", "%s.\n", GetErrMsgStr(row));
}

// ---- the stream --------------------------------------------------------------------------

std::uint16_t CDwlAdapter::StartWrArbMem(std::uint32_t len, std::uint16_t modeWord, std::uint16_t chan,
                                         std::uint16_t seg) {
  std::uint16_t row = 0;
  int line = 0;
  const std::uint32_t mode = modeWord & kDwmModeMask;
  // A failed check still falls through to the state warning below, and then to the common error
  // exit.
  if (!m_pimage) {
    LOG_ERR("CDwlAdapter::%s() (line=%d): EC_ASSERTION_FAILED m_pimage is NULL \n", __func__, __LINE__);
    row = kRowAssertionFailed;
    line = __LINE__;
  } else if (!IsValidChanNo(chan)) {
    LOG_ERR_AT("CDwlAdapter::", "EC_ILLEGAL_ARG chanNo is illegal\n");
    row = kRowIllegalArgument;
    line = __LINE__;
  } else if (chan != 5 && mode == DWM_DOUBLE) {
    LOG_ERR_AT("CDwlAdapter::", "EC_DWL_SETTINGS_CONFLICT chanNo is illegal\n");
    row = kRowDwlSettingsConflict;
    line = __LINE__;
  }
  // A download still running or failed is not refused: the reset below discards its state.
  if (dwlState != DWL_STATE_OFF) LOG_WRN_AT("CDwlAdapter::", "dwlState=%s.\n", DwlStateToStr(dwlState));

  if (row == 0) {
    ResetTmpInfo();
    dwlState = DWL_STATE_ON;
    dwlMode = mode;
    dwlFlags = static_cast<std::uint16_t>(modeWord & kFlagBits & ~kDwmArbMemInFlash);
    chanNo = chan;
    segNo = seg;
    dwlDatLen = len;
    const bool res = (modeWord & kResFlag) != 0;
    const std::uint32_t points = PointsOf(chan, mode, len, res);
    const bool digitalOption = m_pimage->m_devOpts.GetDigDatOpt() == CDevOpts::DIG_OPT_YES;

    // Channel 5 accepts only DWM_DUPLICATE and DWM_DOUBLE, and only when the digital data option
    // is present.
    if (chan == 5) {
      if (!digitalOption) {
        row = kRowNotImplemented;
        line = __LINE__;
      } else if (mode == DWM_DUPLICATE || mode == DWM_DOUBLE) {
        wrDigBlock = &CDwlAdapter::WrDigPrefix;
        addToDigBuff = mode == DWM_DUPLICATE ? &CDwlAdapter::AddToDigBuff1 : &CDwlAdapter::AddToDigBuff2;
        digBuff.Alloc(kBuffCapacity, WavBuff::DT_DIGITAL);
        // EndWrArbMem requires hwWrCount to reach exactly this value: the points plus 16 further
        // words.
        hwWrExpected = points + 16;
        row = DoPrepareDwlDigSeg(seg, points, DWM_COMBINED, false);
        line = __LINE__;
      } else {
        row = kRowIllegalArgument;
        line = __LINE__;
      }
    } else {
      // DWM_SINGLE keeps the partner channel only when the segment already holds data. Otherwise
      // the mode becomes DWM_ZEROED, and the partner's half is filled with a constant instead.
      if (dwlMode == DWM_SINGLE) {
        // Without data in the segment there is no partner channel to keep.
        const CRAMSegEntry* entry = SegTable(DevActPart()).GetRamSegEntry(seg);
        if (entry && entry->isDefined()) {
          wrWavBlock = &CDwlAdapter::WrSegPrefix4;
        } else {
          dwlMode = DWM_ZEROED;
        }
      }
      // Any mode that is not one of these four, including DWM_DOUBLE, fails with 123 here.
      switch (dwlMode) {
        case DWM_SINGLE: break;
        case DWM_DUPLICATE: wrWavBlock = &CDwlAdapter::WrSegPrefix1; break;
        case DWM_ZEROED: wrWavBlock = &CDwlAdapter::WrSegPrefix2; break;
        case DWM_COMBINED: wrWavBlock = &CDwlAdapter::WrSegPrefix5; break;
        default:
          row = kRowIllegalArgument;
          line = __LINE__;
          break;
      }
      if (row == 0) {
        wavBuff.Alloc(kBuffCapacity, WavBuff::DT_COMBINED);
        // Both parts are prefilled for the partner index, since SwitchPart resets only the fill
        // counts and not the data.
        if (dwlMode == DWM_ZEROED) {
          for (std::uint16_t part = 0; part < 2; ++part) {
            ResetWavBuffDat(wavBuff, part, DualChanPairIdx(), 0x0800, wavBuff.capacity);
          }
        }
        row = SelectAddToWavBuffFunc(dwlFlags, dwlMode, res);
        line = __LINE__;
      }
      if (row == 0) {
        // Each combined group carries both channels, so the hardware gets two words per point,
        // plus 32.
        hwWrExpected = 2 * points + 32;
        row = DoPrepareDwlWavSeg(seg, points, DWM_COMBINED, true);
        line = __LINE__;
      }
      // Data format 1 on channel 1 or 2 writes a second segment into the digital memory. Without
      // the digital option this is a settings conflict.
      if (row == 0 && IsActDwlWavToDig()) {
        if (!digitalOption) {
          row = kRowSettingsConflict;
          line = __LINE__;
        } else {
          digBuff.Alloc(kBuffCapacity, WavBuff::DT_DIGITAL);
          switch (dwlMode) {
            case DWM_SINGLE:
              digHalfIdx = ActChanPairIdx();
              wrDigBlock = &CDwlAdapter::WrDigPrefix3;
              break;
            case DWM_DUPLICATE:
              digHalfIdx = 0;
              wrDigBlock = &CDwlAdapter::WrDigPrefix1;
              break;
            case DWM_ZEROED:
              digHalfIdx = ActChanPairIdx();
              for (std::uint16_t part = 0; part < 2; ++part) {
                // The half not used by this channel is prefilled in both parts, as with the wave
                // buffer above.
                ResetWavBuffDat(digBuff, part, static_cast<std::uint16_t>(1 - digHalfIdx), 0x2000, digBuff.capacity);
              }
              wrDigBlock = &CDwlAdapter::WrDigPrefix2;
              break;
            default:
              digHalfIdx = 0;
              wrDigBlock = &CDwlAdapter::WrDigPrefix5;
              break;
          }
          row = SelectAddWavToDigBuffFunc(res);
          line = __LINE__;
          if (row == 0) {
            // The digital copy adds its own points plus 16 to the total EndWrArbMem checks.
            hwWrExpected += points + 16;
            row = DoPrepareDwlDigSeg(seg, points, DWM_COMBINED, false);
            line = __LINE__;
          }
        }
      }
    }
  }
  // Any failure overrides the ON state set above, so later blocks and EndWrArbMem return 119.
  if (row != 0) {
    dwlState = DWL_STATE_ERR;
    LOG_ERR("CDwlAdapter::%s(): %s (failed at line %d).\n", __func__, GetErrMsgStr(row), line);
  }
  return row;
}

std::uint16_t CDwlAdapter::PassToWriters(const std::uint16_t* words, std::uint32_t n) {
  std::uint16_t row = 0;
  // The digital writer runs only if the wave writer succeeded, and both see the same words.
  if (wrWavBlock) row = (this->*wrWavBlock)(words, n);
  if (row == 0 && wrDigBlock) row = (this->*wrDigBlock)(words, n);
  return row;
}

std::uint16_t CDwlAdapter::WrArbMemBlock(const std::uint16_t* data, std::uint32_t n) {
  // Blocks after a failure are refused silently with 119.
  if (dwlState == DWL_STATE_ERR) return kRowRejected;
  std::uint16_t row = 0;
  int line = 0;
  std::uint32_t left = n;
  // Only a running download passes; wave downloads also need a selected wave converter.
  if (dwlState != DWL_STATE_ON || !m_pimage || (chanNo != 5 && !addToWavBuff)) {
    row = kRowAssertionFailed;
    line = __LINE__;
  } else if (n == 0) {
    // An empty block is accepted before data is checked, so a null pointer with n 0 succeeds.
    return 0;
  } else if (!data || std::uint64_t{std::max(wavDatCount, digDatCount)} + resCount + n > dwlDatLen) {
    // More words than announced, counting those still held in the residual group.
    row = kRowIllegalArgument;
    line = __LINE__;
  } else if (resCount > resGroup.size()) {
    row = kRowAssertionFailed;
    line = __LINE__;
  } else {
    // The writers are fed only whole 32-word groups except at the end. With 20 words held and n
    // 50, 12 complete the group, 32 go through directly and 6 stay held.
    if (resCount > 0) {
      const std::uint32_t take = std::min<std::uint32_t>(left, resGroup.size() - resCount);
      std::copy(data, data + take, resGroup.begin() + resCount);
      resCount = static_cast<std::uint16_t>(resCount + take);
      data += take;
      left -= take;
      if (resCount == resGroup.size()) {
        row = PassToWriters(resGroup.data(), resCount);
        line = __LINE__;
        resCount = 0;
      }
    }
    if (row == 0 && left >= 32) {
      const std::uint32_t whole = left / 32 * 32;
      row = PassToWriters(data, whole);
      line = __LINE__;
      data += whole;
      left -= whole;
    }
    if (row == 0 && left > 0) {
      // The remainder is always under 32 and resCount is 0 here, so it fits the group.
      std::copy(data, data + left, resGroup.begin() + resCount);
      resCount = static_cast<std::uint16_t>(resCount + left);
      left = 0;
    }
  }
  // Any failure leaves the error state; the log's size is the count of words not yet placed.
  if (row != 0) {
    dwlState = DWL_STATE_ERR;
    LOG_ERR("CDwlAdapter::%s() (line %d): %s\"  size=%lu, dwlMode=%s, dwlDatLen=%lu, wavDatCount=%lu, "
            "digDatCount=%lu.\n",
            __func__, line, GetErrMsgStr(row), static_cast<unsigned long>(left), DwlModeToStr(dwlMode),
            static_cast<unsigned long>(dwlDatLen), static_cast<unsigned long>(wavDatCount),
            static_cast<unsigned long>(digDatCount));
  }
  return row;
}

void CDwlAdapter::CloseSegments(std::uint16_t waveCode, std::uint16_t digCode) {
  if (!m_pimage) return;
  // The digital segment on channel 5 is closed before the wave segment.
  if (wrDigBlock) m_pimage->endDownload(5, digCode);
  if (wrWavBlock) m_pimage->endDownload(chanNo, waveCode);
}

std::uint16_t CDwlAdapter::EndWrArbMem() {
  std::uint16_t row = 0;
  int line = 0;
  // A failed download still falls through to freeing the buffers and closing its segments as
  // failed.
  if (dwlState == DWL_STATE_ERR) {
    row = kRowRejected;
    line = __LINE__;
  } else if (dwlState != DWL_STATE_ON || !m_pimage) {
    row = kRowAssertionFailed;
    line = __LINE__;
  } else {
    // The held partial group is the only time the writers get fewer than 32 words.
    if (resCount > 0) {
      row = PassToWriters(resGroup.data(), resCount);
      line = __LINE__;
      resCount = 0;
    }
    if (row == 0) {
      // Either count reaching the announced length is enough, as wave-only, digital-only and
      // copying downloads each fill a different counter.
      if (wavDatCount != dwlDatLen && digDatCount != dwlDatLen) {
        row = kRowReceiveFault;  // fewer words than announced
        line = __LINE__;
      } else if (hwWrCount != hwWrExpected) {
        row = kRowAssertionFailed;
        line = __LINE__;
      }
    }
  }
  wavBuff.Free();
  digBuff.Free();
  if (dwlState != DWL_STATE_OFF) {
    const std::uint16_t ok = row == 0 ? DWL_END_LAST : DWL_END_FAILED;
    // The digital code carries the verdict only when no wave writer is set, that is, for a channel
    // 5 download.
    CloseSegments(ok, wrWavBlock ? std::uint16_t{DWL_END_FAILED} : ok);
  }
  if (row != 0) LOG_ERR("CDwlAdapter::%s(): %s (at line %d).\n", __func__, GetErrMsgStr(row), line);
  // The adapter is idle after every call, whatever the result.
  ResetTmpInfo();
  return row;
}

std::uint16_t CDwlAdapter::AbortWrArbMem() {
  if (dwlState == DWL_STATE_OFF) return 0;
  // Words still in the residual group count as received for the warning.
  const unsigned long received = static_cast<unsigned long>(std::max(wavDatCount, digDatCount)) + resCount;
  const unsigned long announced = dwlDatLen;
  resCount = 0;
  wavBuff.Free();
  digBuff.Free();
  // Segments at the image are always closed as failed, whatever arrived.
  CloseSegments(DWL_END_FAILED, DWL_END_FAILED);
  ResetTmpInfo();
  LOG_WRN_AT("CDwlAdapter::", "download abandoned after %lu of %lu words.\n", received, announced);
  return 0;
}

// ---- read-back ---------------------------------------------------------------------------

std::uint16_t CDwlAdapter::ReadArbMemory(std::uint16_t part, std::uint16_t seg, std::uint32_t start,
                                         std::uint32_t count, std::uint16_t* dst) {
  // The flash holds no waveforms on this instrument: that read always answers "data not
  // applicable", and the memory itself is read.
  return ReadArbMemFromHw(part, seg, start, count, dst);
}

std::uint16_t CDwlAdapter::ReadArbMemFromHw(std::uint16_t part, std::uint16_t seg, std::uint32_t start,
                                            std::uint32_t count, std::uint16_t* dst) {
  if (!m_pimage) return kRowAssertionFailed;
  // Start and count must be whole 16-point groups.
  if ((count > 0 && !dst) || start % 16 != 0 || count % 16 != 0) return kRowIllegalArgument;
  if (count == 0) return 0;
  // Part 2 uses part 0's segment table but reads nothing.
  if (part > 2) return kRowAssertionFailed;
  CsegInf& table = SegTable(part == 2 ? 0 : part);
  const CRAMSegEntry* entry = table.GetRamSegEntry(seg);
  CRAMSegEntry* scratch = table.GetRamSegEntry(CsegInf::kScratchSeg);
  if (!entry || !scratch) return kRowAssertionFailed;
  // The range check is done in 64 bits so start plus count cannot wrap.
  if (!entry->isDefined() || std::uint64_t{start} + count > entry->getLength()) return kRowIllegalArgument;
  // The scratch entry spans the points asked for (+ 1 skips the segment's lead-in).
  scratch->defineEntry(count, entry->getStartAdd() + 1 + start / 16);
  // The read moves two words per point, because each combined group carries both channels.
  const std::uint64_t words = 2 * std::uint64_t{count};
  // The scratch entry is still redefined for part 2, but the hardware is not touched.
  if (part == 2) {
    std::fill(dst, dst + words, 0);
    return 0;
  }
  if (!OpenWindow(part, CsegInf::kScratchSeg, 1)) return kRowAssertionFailed;
  const std::uint16_t port = part == 0 ? kPortPart0 : kPortPart1;
  for (std::uint64_t done = 0; done < words;) {
    // RdDataFromHw takes a 16-bit count, so large reads go in chunks of up to 0xFFFF words.
    const auto k = static_cast<std::uint16_t>(std::min<std::uint64_t>(words - done, 0xFFFF));
    RdDataFromHw(port, k, dst + done);
    done += k;
  }
  // The burst ends with the six uncounted zero words.
  WrStamPtsToHw(port);
  return 0;
}
