/*
 * Stages the records of one chunked sequence-table download: open checks the announced length and
 * resets the stage, receive validates records and appends them in order, finish hands a complete
 * set to the caller's commit, and abort or drop discards it. A download belongs to the context
 * pointer given to open, and receive and finish act only for that same pointer while the stage is
 * active. The context's progress field moves from 0 to 1 once something is started or staged, and
 * to 2 after a failure.
 */
#include "firmware/wavemem/SeqDownloadStage.h"

#include <cstring>
#include <utility>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"

namespace {
constexpr std::uint16_t kRowIllegalValue = 18;
constexpr std::uint16_t kRowTooFewSteps = 72;
constexpr std::uint16_t kRowTooManySteps = 73;
constexpr std::uint32_t kMaxSteps = 0xC000;
constexpr std::uint16_t kRowAssertion = 117;
constexpr std::uint16_t kRowDataSize = 122;
}  // namespace

void SeqDownloadStage::start(const IDwlDatManag::DwlContext* ctx, std::uint16_t seqIdx, std::uint32_t expected) {
  m_active = true;
  m_ctx = ctx;
  m_seqIdx = seqIdx;
  m_expected = expected;
  m_steps.clear();
  // Reserves the announced count so that appending the records does not reallocate.
  m_steps.reserve(expected);
}

std::uint16_t SeqDownloadStage::open(IDwlDatManag::DwlContext* ctx, std::uint32_t& itemSize,
                                     std::uint32_t& itemsPerChunk, std::uint16_t seqIdx, bool listHasSteps,
                                     const std::function<bool(std::uint32_t)>& fits) {
  // Dropped first, so a failed open also leaves no earlier download active.
  drop();
  std::uint16_t row = 0;
  int atLine = 0;
  if (!accepts(ctx)) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else {
    ctx->progress = 0;
    itemSize = DWL_SEQ_TBL_INF::kSize;
    itemsPerChunk = 1;
    const std::uint32_t n = ctx->totalLength / DWL_SEQ_TBL_INF::kSize;
    if (ctx->totalLength % DWL_SEQ_TBL_INF::kSize != 0) {
      row = kRowDataSize;
      atLine = __LINE__;
    } else if (n == 1 || n == 2) {
      row = kRowTooFewSteps;
      atLine = __LINE__;
    } else if (n > kMaxSteps || !fits(n)) {
      row = kRowTooManySteps;
      atLine = __LINE__;
    } else {
      start(ctx, seqIdx, n);
      // Progress stays 0 for an empty list until receive stages a step.
      if (listHasSteps) ctx->progress = 1;
    }
  }
  if (row != 0) logFailure("PreDownload", row, atLine);
  return row;
}

void SeqDownloadStage::drop() {
  m_active = false;
  m_ctx = nullptr;
  m_steps.clear();
  m_steps.shrink_to_fit();
}

void SeqDownloadStage::logFailure(const char* op, std::uint16_t row, int atLine) const {
  // The message carries both this logging line and the caller's failing line; m_owner is printed
  // directly before the operation name.
  LOG_WRN("%s%s() (line %d): %s (at line %d).\n", m_owner, op, __LINE__, GetErrMsgStr(row), atLine);
}

std::uint16_t SeqDownloadStage::receive(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                        IDwlDatManag::DwlContext* ctx, const Validator& valid) {
  std::uint16_t row = 0;
  int atLine = 0;
  bool stored = false;
  if (!owns(ctx) || (data == nullptr && count > 0)) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else if (count == 0) {
    // An empty chunk returns before the order check, so it is accepted at any firstItem and
    // changes nothing.
    return 0;
  } else if (m_steps.size() != firstItem) {
    row = kRowAssertion;
    atLine = __LINE__;
  } else if (firstItem + static_cast<std::uint64_t>(count) > m_expected) {
    row = kRowDataSize;
    atLine = __LINE__;
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      DWL_SEQ_TBL_INF r;
      std::memcpy(&r, data + static_cast<std::size_t>(i) * DWL_SEQ_TBL_INF::kSize, DWL_SEQ_TBL_INF::kSize);
      const std::uint32_t step = static_cast<std::uint32_t>(m_steps.size());
      // The validator and the stored step see the shifted segment number, truncated to 16 bits.
      const std::uint16_t seg = static_cast<std::uint16_t>(r.segment() + m_segAdd);
      if (!valid(step, seg, r.repeatCount(), r.jump())) {
        row = kRowIllegalValue;
        atLine = __LINE__;
        break;
      }
      m_steps.emplace_back(static_cast<std::uint16_t>(step), seg, r.repeatCount(), r.jump());
      stored = true;
    }
    if (stored && ctx->progress == 0) ctx->progress = 1;
  }
  if (row != 0) {
    // The stage is not dropped on failure: records before the refused one stay staged, and a later
    // chunk must start at the staged count.
    if (ctx != nullptr && ctx->progress != 0) ctx->progress = 2;
    logFailure("DwonloadItemsChunk", row, atLine);
  }
  return row;
}

std::uint16_t SeqDownloadStage::finish(IDwlDatManag::DwlContext* ctx, const Commit& commit) {
  if (!owns(ctx)) {
    logFailure("EndDownload", kRowAssertion, __LINE__);
    return kRowAssertion;
  }
  const bool complete = m_steps.size() == m_expected;
  const std::uint16_t seqIdx = m_seqIdx;
  // Moved out before drop, whose clear and shrink would otherwise lose them; commit runs with the
  // stage already idle.
  const std::vector<CRAMSeqEntry> steps = std::move(m_steps);
  drop();
  // An incomplete download is 122 and commit is never called, so the list keeps its old steps.
  std::uint16_t row = kRowDataSize;
  int atLine = __LINE__;
  if (complete) {
    row = commit(seqIdx, steps);
    atLine = __LINE__;
  }
  if (ctx->progress != 0) ctx->progress = row == 0 ? 1 : 2;
  if (row != 0) logFailure("EndDownload", row, atLine);
  return row;
}

std::uint16_t SeqDownloadStage::abort(IDwlDatManag::DwlContext* ctx) {
  if (!accepts(ctx)) {
    logFailure("AbortDownload", kRowAssertion, __LINE__);
    return kRowAssertion;
  }
  // Another context of the same type gets 0 and leaves the active download untouched.
  if (owns(ctx)) drop();
  return 0;
}
