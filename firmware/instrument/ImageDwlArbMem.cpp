// The instrument image as IDwlArbMem: each operation picks the object that owns the
// addressed memory and hands the call over.
#include <atomic>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"

namespace {
constexpr std::uint16_t kRowNotImplemented = 116;

// Operations whose target objects do not exist in this build answer row 116 and say so
// once per operation.
void logNotBuiltOnce(std::atomic<bool>& logged, const char* op, const char* what) {
  if (!logged.exchange(true)) {
    LOG_WRN("CImageInstr::%s(): %s do not exist yet: not implemented.\n", op, what);
  }
}
std::atomic<bool> gLoggedSegTable{false};
std::atomic<bool> gLoggedPrepareSeg{false};
std::atomic<bool> gLoggedBlock{false};
std::atomic<bool> gLoggedDigitalBlock{false};
std::atomic<bool> gLoggedEnd{false};
std::atomic<bool> gLoggedSeqTable{false};
}  // namespace

std::uint16_t CImageInstr::prepareSegTable(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                           const std::uint32_t*) {
  logNotBuiltOnce(gLoggedSegTable, __func__, "the segment tables");
  return kRowNotImplemented;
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
