/*
 * Streams user samples into one arbitrary-memory segment through a small state machine.
 * prepareDownloadSeg checks the segment and the mode word, stores the download context and opens
 * the hardware window. downloadBlock packs each block into hardware groups according to the stored
 * mode and writes them to the part's data port. endDownload closes the burst and, for the active
 * user segment, deletes its marker entries. The status runs prepared, first block, later blocks,
 * ended, and blocks are refused outside that window.
 */
#include "firmware/waveunits/CUserExtWave.h"

#include <exception>
#include <new>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

constexpr std::uint16_t kMidScale = 0x0800;
constexpr std::uint16_t kRowUndefined = 115;

// Segment numbers a download may write: the user segments and the modulation segments.
bool IsWritableSegment(std::uint16_t seg) {
  return (seg >= 3 && seg <= 32003) || (seg >= CsegInf::kFirstModSeg && seg <= CsegInf::kLastModTableSeg);
}

void SendWords(std::uint16_t port, const std::uint16_t* words, std::uint32_t count) {
  CCntrlReg::writeWordBuffer(port, words, 2 * count, CCntrlReg::kStepSource);
}

}  // namespace

// init(3) returns at once, so the member initialisers (mode 1, empty context) are what a new
// object holds.
CUserExtWave::CUserExtWave() : CHardArbMem(0) { init(3); }

void CUserExtWave::init(std::uint16_t kind) {
  if (kind == 3) return;
  m_userDownloadMode = DWM_DUPLICATE;
  resetTempInf();
}

std::uint16_t CUserExtWave::setUserDownloadMode(std::uint32_t mode) {
  // A mode of DWM_MAX or above is rejected with 2, and nothing is stored.
  if (mode >= DWM_MAX) return 2;
  if (mode == m_userDownloadMode) return 0;
  m_userDownloadMode = mode;
  return 1;
}

std::uint16_t CUserExtWave::SetWaveResolution(std::uint32_t value) {
  if (value > 1) return 2;
  if (value == m_waveResolution) return 0;
  m_waveResolution = value;
  return 1;
}

void CUserExtWave::resetTempInf() {
  m_dwlFlags = 0;
  m_dwlMode = 0;
  m_segNo = 0;
  m_downloadStatus = kIdle;
  m_part = 0;
}

std::uint16_t CUserExtWave::prepareDownloadSeg(std::uint16_t part, std::uint16_t seg, std::uint32_t len,
                                               std::uint16_t modeWord, CImageInstr* img) {
  // Once a block has been sent, a new prepare is refused. A prepared or ended context may be
  // prepared again.
  if (m_downloadStatus == kFirstBlock || m_downloadStatus == kLaterBlocks) return kRowReceiveFault;
  // The status is set to idle first, so any rejection below leaves no prepared context for
  // downloadBlock to stream into.
  m_downloadStatus = kIdle;
  if (!IsWritableSegment(seg)) return kRowIllegalArgument;
  const CRAMSegEntry* entry = img->m_segInf[part & 1].GetRamSegEntry(seg);
  if (!entry) return kRowIllegalArgument;
  // An undefined entry has no memory of its own (its start is unit 0, the standard
  // wave's); a deleted one keeps its start and length.
  if (entry->getStatus() == CRAMSegEntry::kUndefined) return kRowIllegalArgument;
  // Only a defined entry's length limits len. A deleted entry passes without a length check.
  if (entry->isDefined() && entry->getLength() < len) return kRowMemory;
  const std::uint16_t mode = modeWord & kDwmModeMask;
  // Only modes up to DWM_COMBINED, and DWM_DOUBLE, pass.
  if (mode > DWM_COMBINED && mode != DWM_DOUBLE) return kRowIllegalArgument;
  // The top four bits are kept as flags; each block later ORs its prefix bit into them.
  m_dwlFlags = static_cast<std::uint16_t>(modeWord & 0xF000);
  m_dwlMode = mode;
  m_segNo = seg;
  m_part = part;
  if (!prepareHW4write(part, seg, kWrite, img)) {
    // No window: nothing may be streamed into the one latched last.
    m_downloadStatus = kIdle;
    return kRowUndefined;
  }
  m_downloadStatus = kPrepared;
  return 0;
}

std::uint16_t CUserExtWave::nextPrefix() {
  // Returns 1 exactly once after a prepare; every later call returns 0.
  const std::uint16_t prefix = m_downloadStatus == kPrepared ? 1 : 0;
  m_downloadStatus = prefix ? kFirstBlock : kLaterBlocks;
  return prefix;
}

std::uint16_t CUserExtWave::downloadBlock(std::uint16_t part, std::uint32_t n, const std::uint16_t* first,
                                          const std::uint16_t* second, CImageInstr*) {
  if (m_downloadStatus == kIdle || m_downloadStatus == kEnded) {
    LOG_ERR_AT("CUserExtWave::", "downloadStatus=%d.\n", m_downloadStatus);
    return kRowReceiveFault;
  }
  // n must be whole groups of 16 points (n = 40 is refused), at least one pointer must be given,
  // and the part must be the prepared one.
  if (n % 16 != 0 || (!first && !second) || part != m_part) {
    LOG_ERR_AT("CUserExtWave::", "length=%lu, part=%d, dwlPart=%d, ptr1%c=NULL, ptr2%c=NULL.\n",
               static_cast<unsigned long>(n), part, m_part, first ? '!' : '=', second ? '!' : '=');
    return kRowReceiveFault;
  }
  const std::uint16_t port = dataPortOf(part);
  std::uint16_t row = 0;
  int line = 0;
  try {
    // A buffer of the prefix group (first block only) and n / 16 data groups, filled
    // by `fill`, then sent whole.
    const auto sendBuilt = [&](auto&& fill) {
      const std::uint16_t prefix = nextPrefix();
      // For example, n = 64 on the first block gives 1 + 4 = 5 groups; later blocks get 4.
      std::vector<_SWAVEWRITEBUF_> groups(prefix + n / 16);
      const auto flags = static_cast<std::uint16_t>(m_dwlFlags | prefix);
      fill(groups.data(), flags);
      // Each group holds 32 words, 16 per channel. So n = 64 with a prefix sends (16 + 64) * 2 =
      // 160 words, exactly 5 groups.
      SendWords(port, groups.front().w, (16 * prefix + n) * 2);
    };
    switch (m_dwlMode) {
      case DWM_DUPLICATE:
        // A missing `second` is recorded as a receive fault, with the line number logged below.
        if (!second) {
          row = kRowReceiveFault;
          line = __LINE__;
          break;
        }
        sendBuilt([&](_SWAVEWRITEBUF_* buf, std::uint16_t flags) { prepareWriteBuf(second, nullptr, buf, flags, n); });
        break;
      case DWM_ZEROED:
        // Whichever pointer is given fills its own channel, and the other channel is filled with
        // kMidScale.
        if (first) {
          sendBuilt([&](_SWAVEWRITEBUF_* buf, std::uint16_t flags) {
            prepareWriteBuf(first, kMidScale, nullptr, buf, flags, n);
          });
        } else {
          sendBuilt([&](_SWAVEWRITEBUF_* buf, std::uint16_t flags) {
            prepareWriteBuf(kMidScale, second, nullptr, buf, flags, n);
          });
        }
        break;
      case DWM_DOUBLE:
        if (!first || !second) {
          row = kRowReceiveFault;
          line = __LINE__;
          break;
        }
        sendBuilt([&](_SWAVEWRITEBUF_* buf, std::uint16_t flags) {
          prepareWriteBuf(first, second, nullptr, buf, flags, n);
        });
        break;
      case DWM_COMBINED:
        if (!second) {
          row = kRowReceiveFault;
          line = __LINE__;
          break;
        }
        // The stream already holds hardware groups: 2 x n words, no prefix group.
        nextPrefix();
        // Only when the flags equal kDwm14Bit exactly are the samples shifted, into a copy; the
        // caller's buffer is left unchanged.
        if (m_dwlFlags == kDwm14Bit) {
          std::vector<std::uint16_t> shifted(2 * std::size_t{n});
          shiftWaveValues(second, shifted.data(), 2 * n);
          SendWords(port, shifted.data(), 2 * n);
        } else {
          SendWords(port, second, 2 * n);
        }
        break;
      default:
        break;  // DWM_SINGLE: nothing is written here
    }
  } catch (const std::bad_alloc&) {
    row = kRowAllocation;
    line = __LINE__;
  }
  if (row != 0) {
    LOG_ERR("CUserExtWave::%s() (line=%d, downloadMode=0x%02x): %s.\n", __func__, line, m_dwlMode,
            GetErrMsgStr(row));
  }
  return row;
}

void CUserExtWave::endDownload(std::uint16_t part, CImageInstr* img) {
  // Ending before the status check means a later downloadBlock is refused even if this part
  // differs from the stored one.
  CCntrlReg::write_stam(dataPortOf(part));
  m_downloadStatus = kEnded;
  CsegInf& table = img->m_segInf[m_part & 1];
  // The stored part picks the table. Only an active segment below the modulation range has its
  // marker entries deleted.
  if (m_segNo < CsegInf::kFirstModSeg && m_segNo == table.getActiveUserSegment()) {
    // The markers of the active user segment are placed anew on the new data.
    for (std::uint16_t entry : {CsegInf::kMarkerCtlUser, static_cast<std::uint16_t>(CsegInf::kMarkerCtlUser + 1)}) {
      if (CRAMSegEntry* e = table.GetRamSegEntry(entry)) e->deleteEntry();
    }
  }
}
