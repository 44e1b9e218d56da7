// The advanced sequence of a part: settings, steps, whole tables (staged), read-back,
// text lines and the chunked download target.
#include "firmware/wavemem/CadvSeqInf.h"

#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/SettingResult.h"

// init gets no pool here, so until init is called again with one, commitList refuses any non-empty
// table with 115.
CadvSeqInf::CadvSeqInf() { init(0, nullptr); }

CadvSeqInf::~CadvSeqInf() = default;

void CadvSeqInf::init(std::uint8_t /*part*/, SeqNodesPool* pool) {
  advanceMode = 0;
  onceCount = 1;
  // Any download still being staged is dropped along with the list.
  m_stage.drop();
  m_list.init(pool);
  m_status.init();
}

std::uint16_t CadvSeqInf::setAdvanceMode(std::uint16_t mode) {
  return storeInRange<std::uint16_t>(advanceMode, mode, 0, 3);
}

std::uint16_t CadvSeqInf::setOnceCount(std::uint32_t count) {
  return storeInRange<std::uint32_t>(onceCount, count, 1, kMaxOnceCount);
}

bool CadvSeqInf::ValidateAdvStepParams(std::uint32_t step, std::uint32_t seqNb, std::uint32_t repeats,
                                       std::uint8_t jumpFlag) const {
  // Every bound is inclusive, so step 0xBFFF, sequence 1003 and 1,000,000 repeats all pass.
  if (step <= kMaxStepNb && seqNb >= 1 && seqNb <= kMaxSeqNb && jumpFlag <= 1 && repeats >= 1 &&
      repeats <= kMaxRepeats) {
    return true;
  }
  LOG_WRN_AT("CadvSeqInf::", "illegal AdvStepParams (iStep=%lu, iSeq=%lu, numRepeats=%lu, jumpFlag=%u).\n",
             static_cast<unsigned long>(step), static_cast<unsigned long>(seqNb), static_cast<unsigned long>(repeats),
             static_cast<unsigned>(jumpFlag));
  return false;
}

std::uint16_t CadvSeqInf::defineNewEntry(std::uint16_t step, std::uint16_t seqNb, std::uint32_t repeats,
                                         std::uint8_t jumpFlag) {
  if (!ValidateAdvStepParams(step, seqNb, repeats, jumpFlag)) return 2;
  // The step number is the sort key, so defining step 5 twice leaves one entry with the second
  // call's values.
  const std::uint16_t row = insertStepSorted(m_list, CRAMSeqEntry(step, seqNb, repeats, jumpFlag));
  // The insert gives 0 on success, which is turned into 1, so this method never returns 0; any
  // other row passes through unchanged.
  return row == 0 ? 1 : row;
}

void CadvSeqInf::deleteAll() {
  // The pool serves this list alone.
  if (SeqNodesPool* pool = m_list.NodesPoolPtr()) pool->Reset();
  // Resetting the pool reclaims every node at once, and the list is then cleared so that it no
  // longer refers to them.
  m_list.Clear();
  m_status.setStatus(SEQ_NOT_DEFINED);
}

std::uint16_t CadvSeqInf::commitList(const std::vector<CRAMSeqEntry>& steps) {
  // The pool must hold the new steps, counting those the old ones give back.
  const SeqNodesPool* pool = m_list.NodesPoolPtr();
  // The capacity check runs before anything is touched. For example, 4 free nodes and 5 old steps
  // admit a table of up to 9 steps. An empty table passes even without a pool.
  if (!steps.empty() && (pool == nullptr || steps.size() > pool->availableNodes() + m_list.GetSize())) {
    return kRowUndefined;
  }
  if (m_list.GetSize() != 0) {
    m_list.Clear();
    // With steps to replace, the status becomes SEQ_DELETED, which is where an empty table leaves
    // it. An empty list with an empty table keeps its status.
    m_status.setStatus(SEQ_DELETED);
  }
  if (steps.empty()) return 0;
  for (const CRAMSeqEntry& e : steps) {
    if (m_list.InsertItemAtEnd(e) != 0) {
      // A failed append empties the list rather than keep part of a table, and the status keeps
      // the value set above.
      m_list.Clear();
      return kRowUndefined;
    }
  }
  m_status.setStatus(SEQ_NEVER_WRITE);
  return 0;
}

std::uint16_t CadvSeqInf::WriteAdvSeqTable(const DWL_SEQ_TBL_INF* table, std::uint32_t count) {
  // A table of 1 or 2 steps is refused because the write manager needs at least 3 steps. A count
  // of 0 stays legal and empties the list.
  if ((table == nullptr && count > 0) || count == 1 || count == 2 || count > kMaxSteps) return kRowIllegalArgument;
  std::vector<CRAMSeqEntry> steps;
  steps.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const DWL_SEQ_TBL_INF& r = table[i];
    // The record index is the step number, so steps run 0..count-1, and every record is checked
    // before commitList runs. A bad record at any index therefore leaves the old list.
    if (!ValidateAdvStepParams(i, r.segment(), r.repeatCount(), r.jump())) return kRowIllegalArgument;
    steps.emplace_back(static_cast<std::uint16_t>(i), r.segment(), r.repeatCount(), r.jump());
  }
  return commitList(steps);
}

std::uint16_t CadvSeqInf::ReadAdvSeqTable(DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes, std::uint32_t& count,
                                          std::uint32_t& itemSize) const {
  if (buf == nullptr && bufBytes != 0) return kRowIllegalArgument;
  itemSize = kRecordSize;
  // bufBytes is rounded down to whole records, so the bytes of a trailing partial record stay
  // unused.
  return readStepRecords(m_list, buf, bufBytes / kRecordSize, count, 0);
}

std::uint16_t CadvSeqInf::GetAdvSeqLineStr(std::uint32_t line, char* buf, std::uint32_t bufLen) const {
  return stepLineStr(m_list, line, buf, bufLen, 0);
}

std::uint16_t CadvSeqInf::PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) {
  // The list itself changes only when EndDownload hands the collected steps to commitList.
  return m_stage.open(ctx, itemSize, itemsPerChunk, 0, m_list.GetSize() != 0, [](std::uint32_t) { return true; });
}

std::uint16_t CadvSeqInf::DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                             DwlContext* ctx) {
  // Each chunk's records are checked against the same rules as a single step.
  return m_stage.receive(data, count, firstItem, ctx,
                         [this](std::uint32_t step, std::uint32_t seqNb, std::uint32_t rep, std::uint8_t jump) {
                           return ValidateAdvStepParams(step, seqNb, rep, jump);
                         });
}

std::uint16_t CadvSeqInf::EndDownload(DwlContext* ctx) {
  // The callback ignores its first argument and commits the steps exactly as WriteAdvSeqTable
  // does.
  return m_stage.finish(ctx, [this](std::uint16_t, const std::vector<CRAMSeqEntry>& steps) { return commitList(steps); });
}

// The discard argument is ignored, and the stage alone handles the abort.
std::uint16_t CadvSeqInf::AbortDownload(DwlContext* ctx, bool /*discard*/) { return m_stage.abort(ctx); }
