#include "firmware/wavemem/SeqDownloadStage.h"

#include <cstring>
#include <utility>

#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"

void SeqDownloadStage::start(const IDwlDatManag::DwlContext* ctx, std::uint16_t seqIdx, std::uint32_t expected) {
  m_active = true;
  m_ctx = ctx;
  m_seqIdx = seqIdx;
  m_expected = expected;
  m_steps.clear();
  m_steps.reserve(expected);
}

void SeqDownloadStage::drop() {
  m_active = false;
  m_ctx = nullptr;
  m_steps.clear();
  m_steps.shrink_to_fit();
}

std::uint16_t SeqDownloadStage::addChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                         IDwlDatManag::DwlContext& ctx, std::uint16_t segAdd,
                                         const Validator& valid) {
  if (count == 0) return 0;
  if (m_steps.size() != firstItem) return 117;
  if (firstItem + static_cast<std::uint64_t>(count) > m_expected) return 122;
  std::uint16_t row = 0;
  bool stored = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    DWL_SEQ_TBL_INF r;
    std::memcpy(&r, data + static_cast<std::size_t>(i) * DWL_SEQ_TBL_INF::kSize, DWL_SEQ_TBL_INF::kSize);
    const std::uint32_t step = static_cast<std::uint32_t>(m_steps.size());
    const std::uint16_t seg = static_cast<std::uint16_t>(r.segment() + segAdd);
    if (!valid(step, seg, r.repeatCount(), r.jump())) {
      row = 18;
      break;
    }
    m_steps.emplace_back(static_cast<std::uint16_t>(step), seg, r.repeatCount(), r.jump());
    stored = true;
  }
  if (stored && ctx.progress == 0) ctx.progress = 1;
  return row;
}

std::vector<CRAMSeqEntry> SeqDownloadStage::take() {
  std::vector<CRAMSeqEntry> steps = std::move(m_steps);
  drop();
  return steps;
}
