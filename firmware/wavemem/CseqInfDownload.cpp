// The sequence table of the active sequence as a chunked download target. The steps go
// into a stage; the list changes only when the download ends complete, as a whole-table
// write would change it.
#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/CseqInf.h"

namespace {

void logDownloadFailure(const char* op, std::uint16_t row, int atLine) {
  LOG_WRN("CseqInf::%s() (line %d): %s (at line %d).\n", op, __LINE__, GetErrMsgStr(row), atLine);
}

bool isSeqTableContext(const IDwlDatManag::DwlContext* ctx) { return ctx != nullptr && ctx->dataType == DDT_SEQ_TBL; }

}  // namespace

std::uint16_t CseqInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  m_stage.drop();
  std::uint16_t row = 0;
  int atLine = 0;
  if (!isSeqTableContext(ctx)) {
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
      m_stage.start(ctx, activeSequencer, n);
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
  int atLine = __LINE__;
  if (!isSeqTableContext(ctx) || !m_stage.owns(ctx) || (data == nullptr && count > 0)) {
    row = kRowAssertion;
  } else {
    const std::uint16_t seqIdx = m_stage.seqIdx();
    row = m_stage.addChunk(data, count, firstItem, *ctx, 2,
                           [this, seqIdx](std::uint32_t step, std::uint32_t seg, std::uint32_t rep, std::uint8_t jump) {
                             return ValidateStepParams(seqIdx, step, seg, rep, jump);
                           });
    atLine = __LINE__;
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
  if (!isSeqTableContext(ctx) || !m_stage.owns(ctx)) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else {
    const std::uint16_t seqIdx = m_stage.seqIdx();
    const bool complete = m_stage.complete();
    const std::vector<CRAMSeqEntry> steps = m_stage.take();
    if (!complete) {
      row = kRowDataSize;
      atLine = __LINE__;
    } else if (checkRoom(seqIdx, static_cast<std::uint32_t>(steps.size())) != 0) {
      row = kRowTooManySteps;
      atLine = __LINE__;
    } else {
      row = commitList(seqIdx, steps);
      atLine = __LINE__;
    }
    if (ctx->progress != 0) ctx->progress = row == 0 ? 1 : 2;
  }
  if (row != 0) logDownloadFailure(__func__, row, atLine);
  return row;
}

std::uint16_t CseqInf::AbortDownload(DwlContext* ctx, bool /*discard*/) {
  if (!isSeqTableContext(ctx)) {
    logDownloadFailure(__func__, kRowAssertion, __LINE__);
    return kRowAssertion;
  }
  // The list keeps what it held before the download, with or without discard.
  if (m_stage.owns(ctx)) m_stage.drop();
  return 0;
}
