// The instrument image as IDwlArbMem: each operation picks the object that owns the
// addressed memory and hands the call over.
#include <atomic>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"

namespace {
constexpr std::uint16_t kRowNotImplemented = 116;
constexpr std::uint16_t kRowIllegalArgument = 123;

// Operations whose target objects do not exist in this build answer row 116 and say so
// once per operation.
void logNotBuiltOnce(std::atomic<bool>& logged, const char* op, const char* what) {
  if (!logged.exchange(true)) {
    LOG_WRN("CImageInstr::%s(): %s do not exist yet: not implemented.\n", op, what);
  }
}
std::atomic<bool> gLoggedPrepareSeg{false};
std::atomic<bool> gLoggedBlock{false};
std::atomic<bool> gLoggedDigitalBlock{false};
std::atomic<bool> gLoggedEnd{false};
std::atomic<bool> gLoggedSeqTable{false};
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
  } catch (const std::exception& e) {
    LOG_ERR_AT("CImageInstr::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CImageInstr::", "unknown exception.\n");
  }
  return row;
}

std::uint16_t CImageInstr::prepareDownloadSeg(std::uint16_t, std::uint16_t, std::uint32_t, std::uint16_t) {
  logNotBuiltOnce(gLoggedPrepareSeg, __func__, "the segment writers");
  return kRowNotImplemented;
}

std::uint16_t CImageInstr::downloadBlock(std::uint16_t, std::uint32_t, const std::uint16_t*, const std::uint16_t*) {
  logNotBuiltOnce(gLoggedBlock, __func__, "the segment writers");
  return kRowNotImplemented;
}

std::uint16_t CImageInstr::downloadDigitalBlock(std::uint16_t, std::uint32_t, const std::uint32_t*) {
  logNotBuiltOnce(gLoggedDigitalBlock, __func__, "the segment writers");
  return kRowNotImplemented;
}

void CImageInstr::endDownload(std::uint16_t, std::uint16_t) {
  logNotBuiltOnce(gLoggedEnd, __func__, "the segment writers");
}

std::uint16_t CImageInstr::writeSeqTable(std::uint16_t, std::uint16_t, const DWL_SEQ_TBL_INF*, std::uint32_t) {
  logNotBuiltOnce(gLoggedSeqTable, __func__, "the sequence writers");
  return kRowNotImplemented;
}
