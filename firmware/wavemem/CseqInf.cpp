// Settings, single steps and the bookkeeping of the sequence tables.
#include "firmware/wavemem/CseqInf.h"

#include "firmware/foundation/Log.h"
#include "firmware/hardware/SettingResult.h"

// Lists are attached to no pool until init is called again with one.
CseqInf::CseqInf() { init(0, nullptr); }

CseqInf::~CseqInf() = default;

void CseqInf::init(std::uint8_t /*part*/, SeqNodesPool* pool) {
  activeSequencer = 0;
  advanceMode = 0;
  onceCount = 1;
  controlSource = 0;
  controlTiming = 1;
  nextFreeLine = 0;
  lastWriteSeq = 0;
  mustWriteExtMem = 0;
  // Dropping the stage keeps an unfinished download from surviving the reset.
  m_stage.drop();
  m_pool = pool;
  for (auto& list : m_lists) list.init(pool);
  for (auto& status : m_status) status.init();
}

// The user number n is stored 0-based, so n = 5 stores 4. The check uses the 1-based value and is
// passed along with it.
std::uint16_t CseqInf::setActiveSequencer(std::uint16_t n) {
  const bool valid = n >= 1 && n <= kNumUserSeqs;
  return storeSetting(activeSequencer, static_cast<std::uint16_t>(n - 1), valid);
}

std::uint16_t CseqInf::setAdvanceMode(std::uint16_t mode) {
  return storeInRange<std::uint16_t>(advanceMode, mode, 0, 3);
}

std::uint16_t CseqInf::setOnceCount(std::uint32_t count) {
  return storeInRange<std::uint32_t>(onceCount, count, 1, kMaxOnceCount);
}

std::uint16_t CseqInf::setControlSource(std::uint16_t source) {
  return storeInRange<std::uint16_t>(controlSource, source, 0, 1);
}

std::uint16_t CseqInf::setControlTiming(std::uint16_t timing) {
  return storeInRange<std::uint16_t>(controlTiming, timing, 0, 1);
}

bool CseqInf::isValidStep(std::uint32_t seqIdx, std::uint32_t step, std::uint32_t segNb, std::uint32_t repeats,
                          std::uint8_t jumpFlag) {
  // List 1002 may name only 32010..33009; every other list may name 3..32003.
  const bool segOk = seqIdx == kModulationSeqIdx ? (segNb >= kFirstModSegNb && segNb <= kLastModSegNb)
                                                 : (segNb >= kFirstUserSegNb && segNb <= kLastUserSegNb);
  return seqIdx < kNumSeqs && step <= kMaxStepNb && jumpFlag <= 1 && repeats >= 1 && repeats <= kMaxRepeats && segOk;
}

bool CseqInf::ValidateStepParams(std::uint32_t seqIdx, std::uint32_t step, std::uint32_t segNb, std::uint32_t repeats,
                                 std::uint8_t jumpFlag) const {
  if (isValidStep(seqIdx, step, segNb, repeats, jumpFlag)) return true;
  LOG_WRN_AT("CseqInf::", "illegal StepParams (seqNo=%lu, iStep=%lu, segNb=%lu, numRepeats=%lu, jumpFlag=%u).\n",
             static_cast<unsigned long>(seqIdx), static_cast<unsigned long>(step), static_cast<unsigned long>(segNb),
             static_cast<unsigned long>(repeats), static_cast<unsigned>(jumpFlag));
  return false;
}

std::uint16_t CseqInf::defineNewEntry(std::uint16_t step, std::uint16_t segNb, std::uint32_t repeats,
                                      std::uint8_t jumpFlag) {
  // This step is checked against these limits, not against isValidStep. An accepted step returns 1
  // when insertStepSorted gives 0, or its row otherwise.
  if (step > kMaxStepNb || segNb == 0 || segNb > kMaxSingleStepSegNb || repeats == 0 || repeats > kMaxRepeats ||
      jumpFlag > 1) {
    return 2;
  }
  const std::uint16_t row = insertStepSorted(m_lists.at(activeSequencer), CRAMSeqEntry(step, segNb, repeats, jumpFlag));
  return row == 0 ? 1 : row;
}

std::uint16_t CseqInf::defineNewEntry(std::uint16_t seqIdx, std::uint16_t step, std::uint16_t segNb,
                                      std::uint32_t repeats, std::uint8_t jumpFlag) {
  if (!ValidateStepParams(seqIdx, step, segNb, repeats, jumpFlag)) return 2;
  // The step is appended without sorting, so the caller gives steps in order.
  return m_lists[seqIdx].InsertItemAtEnd(CRAMSeqEntry(step, segNb, repeats, jumpFlag));
}

std::uint16_t CseqInf::deleteStep(std::uint16_t seqIdx, std::uint16_t step) {
  SeqStepList& list = m_lists.at(seqIdx);
  // The lookup comes first so that a step number the list lacks deletes nothing.
  if (findStep(list, step) != nullptr) list.Delete(step);
  return list.GetSize();
}

void CseqInf::deleteUserSeqs() {
  bool systemSteps = false;
  // Lists 1000..1002 are checked; the pool is reset only when all of them are empty.
  for (std::uint16_t s = kNumUserSeqs; s < kNumSeqs; ++s) systemSteps = systemSteps || m_lists[s].GetSize() != 0;
  if (m_pool != nullptr && !systemSteps) m_pool->Reset();
  for (std::uint16_t s = 0; s < kNumUserSeqs; ++s) {
    m_lists[s].Clear();
    m_status[s].onSequenceDeleted();
  }
}

void CseqInf::resetwriteStatus() {
  for (auto& status : m_status) status.invalidatePlace();
  nextFreeLine = 0;
  lastWriteSeq = 0;
}

void CseqInf::resetwriteStatus(std::uint16_t seqIdx) {
  if (seqIdx < kNumSeqs) m_status[seqIdx].invalidatePlace();
}

bool CseqInf::checkSequencersStatus() const {
  for (const auto& status : m_status) {
    if (status.getStatus() > SEQ_WRITTEN) return true;
  }
  return false;
}

std::uint32_t CseqInf::totalSteps() const {
  std::uint32_t total = 0;
  for (const auto& list : m_lists) total += list.GetSize();
  return total;
}

int CseqInf::checkSequencersSize() const {
  const std::uint32_t total = totalSteps();
  // Example: 0 steps give -2, 0xC000 give 0, and 0xC001 give -1.
  if (total == 0) return -2;
  return total <= kMaxSteps ? 0 : -1;
}

std::uint32_t CseqInf::nodesAvailableFor(std::uint16_t seqIdx) const {
  const SeqStepList& list = m_lists[seqIdx];
  SeqNodesPool* pool = list.NodesPoolPtr();
  if (pool == nullptr) return 0;
  // The list's own steps count because replacing the list gives its nodes back. A list with no
  // pool gets 0.
  return pool->availableNodes() + list.GetSize();
}

std::uint16_t CseqInf::checkRoom(std::uint16_t seqIdx, std::uint32_t n) const {
  // Example: 0xBF00 steps in total, 0x100 of them in this list, and n = 0x200 give 0xBE00 + 0x200
  // = 0xC000, which is accepted.
  const std::uint32_t others = totalSteps() - m_lists[seqIdx].GetSize();
  if (others + n > kMaxSteps || n > nodesAvailableFor(seqIdx)) return kRowTooManySteps;
  return 0;
}

std::uint16_t CseqInf::commitList(std::uint16_t seqIdx, std::span<const CRAMSeqEntry> steps) {
  SeqStepList& list = m_lists[seqIdx];
  CSeqStatus& status = m_status[seqIdx];
  // The old steps go first, so a table of 0 steps leaves the list empty, marked SEQ_DELETED if it
  // had steps, and the jump-table flag untouched.
  if (list.GetSize() != 0) {
    list.Clear();
    status.setStatus(SEQ_DELETED);
  }
  if (steps.empty()) return 0;
  for (const CRAMSeqEntry& e : steps) {
    if (list.InsertItemAtEnd(e) != 0) {
      // A failed insert leaves the list empty; its status stays SEQ_DELETED or as it was.
      list.Clear();
      return kRowUndefined;
    }
  }
  status.onTableLoaded();
  // The jump table must be written again because the start line of a loaded sequence may change.
  mustWriteExtMem = 1;
  return 0;
}
