// The sequence table of the active sequence as a chunked download target. The steps go
// into a stage; the list changes only when the download ends complete, as a whole-table
// write would change it.
#include "firmware/wavemem/CseqInf.h"

std::uint16_t CseqInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  if (m_stage.accepts(ctx)) ctx->target = activeSequencer;
  return m_stage.open(ctx, itemSize, itemsPerChunk, activeSequencer, m_lists[activeSequencer].GetSize() != 0,
                      [this](std::uint32_t n) { return checkRoom(activeSequencer, n) == 0; });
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
