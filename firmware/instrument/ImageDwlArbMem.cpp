// The instrument image as IDwlArbMem: each operation picks the object that owns the
// addressed memory and hands the call over.
#include <vector>

#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {
using instrument_rows::kRowNotImplemented;
using instrument_rows::kRowIllegalArgument;
using instrument_rows::kRowUndefined;
using settings_steps::kDigitalBank;

// Inside a catch block: the failure logged as the operation's; the row it held, or
// "undefined error" when none was set yet, so a failed download never reads as success.
std::uint16_t caught(const char* op, int line, std::uint16_t row) {
  reportCaughtException("CImageInstr", op, line, nullptr);
  return row != 0 ? row : kRowUndefined;
}

// The part whose user-wave context a channel uses: 0 for channels 1 and 2, 1 for any
// other.
std::uint16_t userWavePart(std::uint16_t chan) { return (chan == 1 || chan == 2) ? 0 : 1; }
}  // namespace

std::uint16_t CImageInstr::prepareSegTable(std::uint16_t chan, std::uint16_t mode, std::uint16_t numSegs,
                                           std::uint16_t firstSeg, const std::uint32_t* lengths) {
  std::uint16_t row = 0;
  try {
    // Channels 1, 2 and the digital data (5) use part 0's table, 3 and 4 part 1's.
    std::uint16_t part = 0;
    if (chan == 3 || chan == 4) {
      part = 1;
    } else if (chan != 1 && chan != 2 && chan != 5) {
      return kRowIllegalArgument;
    }
    CsegInf& table = m_segInf[part];
    row = table.prepareSegTable(mode, numSegs, firstSeg, lengths);
    if (row == 0) table.setMustWriteExtMem(1);
  } catch (...) {
    row = caught("prepareSegTable", __LINE__, row);
  }
  return row;
}

std::uint16_t CImageInstr::prepareDownloadSeg(std::uint16_t chan, std::uint16_t seg, std::uint32_t len,
                                              std::uint16_t mode) {
  std::uint16_t row = 0;
  try {
    if (chan == 5) {
      if (m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) return kRowNotImplemented;
      row = m_digitalWave.prepareDownloadSeg(kDigitalBank, seg, len, mode, this);
    } else {
      row = m_userExtWave.prepareDownloadSeg(userWavePart(chan), seg, len, mode, this);
    }
  } catch (...) {
    row = caught("prepareDownloadSeg", __LINE__, row);
  }
  return row;
}

std::uint16_t CImageInstr::downloadBlock(std::uint16_t chan, std::uint32_t n, const std::uint16_t* bufA,
                                         const std::uint16_t* bufB) {
  std::uint16_t row = 0;
  try {
    if (chan == 5) {
      if (m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) return kRowNotImplemented;
      if (!bufA) return kRowIllegalArgument;
      // The samples are 32-bit digital words, low half first: copied out, not cast.
      std::vector<std::uint32_t> words(n);
      for (std::uint32_t k = 0; k < n; ++k) {
        words[k] = static_cast<std::uint32_t>(bufA[2 * std::size_t{k}]) |
                   (static_cast<std::uint32_t>(bufA[2 * std::size_t{k} + 1]) << 16);
      }
      return m_digitalWave.downloadBlock(kDigitalBank, n, words.data(), this);
    }
    // bufA holds the odd user channel (1 or 3), bufB the even one (2 or 4); a caller
    // writing one channel may pass it in either.
    const std::uint16_t* first = bufA;
    const std::uint16_t* second = bufB;
    switch (m_userExtWave.getActDownloadMode()) {
      case DWM_ZEROED:
        if (!second && (chan == 2 || chan == 4)) {
          second = first;
          first = nullptr;
        } else if (!first && (chan == 1 || chan == 3)) {
          first = second;
          second = nullptr;
        }
        break;
      case DWM_DUPLICATE:
      case DWM_COMBINED:
        if (!first) first = second;
        break;
      default:
        break;
    }
    // The writer takes the pair's channel 0 (the even user channel) first.
    row = m_userExtWave.downloadBlock(userWavePart(chan), n, second, first, this);
  } catch (...) {
    row = caught("downloadBlock", __LINE__, row);
  }
  return row;
}

std::uint16_t CImageInstr::downloadDigitalBlock(std::uint16_t chan, std::uint32_t n, const std::uint32_t* words) {
  std::uint16_t row = 0;
  try {
    if (m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_YES) return kRowNotImplemented;
    if (chan != 5) return kRowIllegalArgument;
    if (n == 0) return 0;
    if (!words) return kRowIllegalArgument;
    row = m_digitalWave.downloadBlock(kDigitalBank, n, words, this);
  } catch (...) {
    row = caught("downloadDigitalBlock", __LINE__, row);
  }
  return row;
}

void CImageInstr::endDownload(std::uint16_t chan, std::uint16_t code) {
  try {
    if (chan == 5) {
      if (m_devOpts.GetDigDatOpt() == CDevOpts::DIG_OPT_YES) m_digitalWave.endDownload(this);
    } else {
      m_userExtWave.endDownload(userWavePart(chan), this);
    }
    if (code == DWL_END_CLOSE) {
      m_userExtWave.setdownloadStatus(CUserExtWave::kIdle);
      // Channels 1 and 2 look at part 0's table, every other channel (5 included) at
      // part 1's.
      const std::uint16_t part = userWavePart(chan);
      CsegInf& table = m_segInf[part];
      if (table.getMustWriteExtMem() == 1 && m_operatingMode[part].getFuncMode() == 1 &&
          table.getJumpSource() == 1) {
        table.writeExtJumpInf(part, this);
        table.setMustWriteExtMem(0);
      }
    }
  } catch (...) {
    caught("endDownload", __LINE__, 0);
  }
}

