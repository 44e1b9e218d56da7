// The sequence table of the active sequence as a chunked download target. The steps go
// into a stage; the list changes only when the download ends complete, as a whole-table
// write would change it.
#include "firmware/wavemem/CseqInf.h"

std::uint16_t CseqInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  m_stage.drop();
  std::uint16_t row = 0;
  int atLine = 0;
  if (!m_stage.accepts(ctx)) {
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
  if (row != 0) m_stage.logFailure(__func__, row, atLine);
  return row;
}

std::uint16_t CseqInf::DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                          DwlContext* ctx) {
  const std::uint16_t seqIdx = m_stage.seqIdx();
  return m_stage.receive(data, count, firstItem, ctx,
                         [this, seqIdx](std::uint32_t step, std::uint32_t seg, std::uint32_t rep, std::uint8_t jump) {
                           return ValidateStepParams(seqIdx, step, seg, rep, jump);
                         });
}

std::uint16_t CseqInf::EndDownload(DwlContext* ctx) {
  return m_stage.finish(ctx, [this](std::uint16_t seqIdx, const std::vector<CRAMSeqEntry>& steps) {
    if (checkRoom(seqIdx, static_cast<std::uint32_t>(steps.size())) != 0) return kRowTooManySteps;
    return commitList(seqIdx, steps);
  });
}

std::uint16_t CseqInf::AbortDownload(DwlContext* ctx, bool /*discard*/) { return m_stage.abort(ctx); }
