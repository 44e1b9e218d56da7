// The sequence table of the active sequence as a chunked download target. The steps go
// into a stage; the list changes only when the download ends complete, as a whole-table
// write would change it.
#include <cstring>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/CseqInf.h"

namespace {

void logDownloadFailure(const char* op, std::uint16_t row, int atLine) {
  LOG_WRN("CseqInf::%s() (line %d): %s (at line %d).\n", op, __LINE__, GetErrMsgStr(row), atLine);
}

}  // namespace

bool CseqInf::isStagedContext(const DwlContext* ctx) const {
  return ctx != nullptr && ctx->dataType == DDT_SEQ_TBL && m_stage && m_stage->ctx == ctx;
}

std::uint16_t CseqInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  m_stage.reset();
  std::uint16_t row = 0;
  int atLine = 0;
  if (ctx == nullptr || ctx->dataType != DDT_SEQ_TBL) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else {
    ctx->progress = 0;
    ctx->target = activeSequencer;
    itemSize = kRecordSize;
    itemsPerChunk = 1;
    const std::uint32_t n = ctx->totalLength / kRecordSize;
    if (ctx->totalLength % kRecordSize != 0) {
      row = kRowDataSize;
      atLine = __LINE__;
    } else if (n == 1 || n == 2) {
      row = kRowTooFewSteps;
      atLine = __LINE__;
    } else if (n > kMaxSteps || checkRoom(activeSequencer, n) != 0) {
      row = kRowTooManySteps;
      atLine = __LINE__;
    } else {
      m_stage.emplace();
      m_stage->ctx = ctx;
      m_stage->seqIdx = activeSequencer;
      m_stage->expected = n;
      m_stage->steps.reserve(n);
      // The target list will be replaced when the download ends.
      if (m_lists[activeSequencer].GetSize() != 0) ctx->progress = 1;
    }
  }
  if (row != 0) logDownloadFailure(__func__, row, atLine);
  return row;
}

std::uint16_t CseqInf::DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                          DwlContext* ctx) {
  std::uint16_t row = 0;
  int atLine = 0;
  if (!isStagedContext(ctx) || (data == nullptr && count > 0)) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else if (count == 0) {
    return 0;
  } else if (m_stage->steps.size() != firstItem) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else if (firstItem + static_cast<std::uint64_t>(count) > m_stage->expected) {
    row = kRowDataSize;
    atLine = __LINE__;
  } else {
    bool stored = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      DWL_SEQ_TBL_INF r;
      std::memcpy(&r, data + static_cast<std::size_t>(i) * kRecordSize, kRecordSize);
      const std::uint32_t step = static_cast<std::uint32_t>(m_stage->steps.size());
      const std::uint16_t seg = static_cast<std::uint16_t>(r.segment() + 2);
      if (!ValidateStepParams(m_stage->seqIdx, step, seg, r.repeatCount(), r.jump())) {
        row = kRowIllegalValue;
        atLine = __LINE__;
        break;
      }
      m_stage->steps.emplace_back(static_cast<std::uint16_t>(step), seg, r.repeatCount(), r.jump());
      stored = true;
    }
    if (stored && ctx->progress == 0) ctx->progress = 1;
  }
  if (row != 0) {
    if (ctx != nullptr && ctx->progress != 0) ctx->progress = 2;
    logDownloadFailure(__func__, row, atLine);
  }
  return row;
}

std::uint16_t CseqInf::EndDownload(DwlContext* ctx) {
  std::uint16_t row = 0;
  int atLine = 0;
  if (!isStagedContext(ctx)) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else {
    const DownloadStage stage = std::move(*m_stage);
    m_stage.reset();
    if (stage.steps.size() != stage.expected) {
      row = kRowDataSize;
      atLine = __LINE__;
    } else if (checkRoom(stage.seqIdx, stage.expected) != 0) {
      row = kRowTooManySteps;
      atLine = __LINE__;
    } else {
      row = commitList(stage.seqIdx, stage.steps);
      atLine = __LINE__;
    }
    if (ctx->progress != 0) ctx->progress = row == 0 ? 1 : 2;
  }
  if (row != 0) logDownloadFailure(__func__, row, atLine);
  return row;
}

std::uint16_t CseqInf::AbortDownload(DwlContext* ctx, bool /*discard*/) {
  if (ctx == nullptr || ctx->dataType != DDT_SEQ_TBL) {
    logDownloadFailure(__func__, kRowAssertion, __LINE__);
    return kRowAssertion;
  }
  // The list keeps what it held before the download, with or without discard.
  if (m_stage && m_stage->ctx == ctx) m_stage.reset();
  return 0;
}
