// Whole sequence tables: one sequence from records, all sequences from the
// all-sequences form, and deleting them all.
#include <exception>
#include <vector>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/wavemem/CseqInf.h"

namespace {

constexpr std::uint32_t kMaxTableRecords = 65535;

// The segment-table number a record names (user segment + 2 when asked), kept in 32
// bits so that a number past the table does not wrap into it.
std::uint32_t tableSegNb(const DWL_SEQ_TBL_INF& r, std::uint8_t userSegs) {
  return r.segment() + (userSegs != 0 ? 2u : 0u);
}

// Runs the body of a table operation: an exception is logged in the operation's name and
// gives row 115 unless a row was set already.
template <class Body>
void guarded(const char* op, std::uint16_t& row, Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    LOG_ERR("CseqInf::%s() (line %d): %s.\n", op, __LINE__, e.what());
    if (row == 0) row = CseqInf::kRowUndefined;
  } catch (...) {
    LOG_ERR("CseqInf::%s() (line %d): unknown exception.\n", op, __LINE__);
    if (row == 0) row = CseqInf::kRowUndefined;
  }
}

}  // namespace

std::uint16_t CseqInf::writeSeqTable(std::uint16_t n, const DWL_SEQ_TBL_INF* table, std::uint32_t count) {
  if (count < kMinSteps || count > kMaxTableRecords || table == nullptr || n == 0 || n > kNumSeqs) {
    return kRowOutOfRange;
  }
  const std::uint16_t seqIdx = static_cast<std::uint16_t>(n - 1);
  // The valid records must find nodes, counting those the old steps give back.
  std::uint32_t valid = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const DWL_SEQ_TBL_INF& r = table[i];
    if (isValidStep(seqIdx, i + 1, r.segment(), r.repeatCount(), r.jump())) ++valid;
  }
  if (valid > nodesAvailableFor(seqIdx)) {
    LOG_ERR_AT("CseqInf::", "%s (seqNb=%u, tableSize=%lu, freeNodes=%lu).\n", GetErrMsgStr(kRowNoMemory),
               static_cast<unsigned>(n), static_cast<unsigned long>(count),
               static_cast<unsigned long>(nodesAvailableFor(seqIdx)));
    return kRowNoMemory;
  }
  m_lists[seqIdx].Clear();
  m_status[seqIdx].onTableReplaced();
  bool anyInvalid = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const DWL_SEQ_TBL_INF& r = table[i];
    const std::uint16_t row =
        defineNewEntry(seqIdx, static_cast<std::uint16_t>(i + 1), r.segment(), r.repeatCount(), r.jump());
    if (row == 2) anyInvalid = true;
  }
  return anyInvalid ? kRowIllegalValue : 0;
}

std::uint16_t CseqInf::WriteSeqTable(std::uint16_t seqIdx, const DWL_SEQ_TBL_INF* table, std::uint32_t count,
                                     std::uint8_t userSegs) {
  std::uint16_t row = 0;
  int errLine = 0;
  guarded(__func__, row, [&] {
    if ((table == nullptr && count > 0) || seqIdx >= kNumSeqs) {
      row = kRowIllegalArgument;
      errLine = __LINE__;
    } else {
      // Check every record before anything changes.
      std::vector<CRAMSeqEntry> steps;
      for (std::uint32_t i = 0; i < count && row == 0; ++i) {
        const DWL_SEQ_TBL_INF& r = table[i];
        if (r.repeatCount() == 0) continue;
        const std::uint32_t n = static_cast<std::uint32_t>(steps.size());
        const std::uint32_t seg = tableSegNb(r, userSegs);
        const std::uint8_t jump = r.jump() & DWL_SEQ_TBL_INF::kJumpFlag;
        if (!ValidateStepParams(seqIdx, n, seg, r.repeatCount(), jump)) {
          row = kRowIllegalArgument;
          errLine = __LINE__;
        } else {
          steps.emplace_back(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(seg), r.repeatCount(), jump);
        }
      }
      if (row == 0 && count > 0) {
        if (steps.size() < kMinSteps) {
          row = kRowTooFewSteps;
          errLine = __LINE__;
        } else if (steps.size() > kMaxSteps || checkRoom(seqIdx, static_cast<std::uint32_t>(steps.size())) != 0) {
          row = kRowTooManySteps;
          errLine = __LINE__;
        }
      }
      if (row == 0) {
        row = commitList(seqIdx, steps);
        if (row != 0) errLine = __LINE__;
      }
    }
  });
  if (row != 0) {
    LOG_ERR_AT("CseqInf::", "%s (errLine=%d, seqNb=%d, tableSize=%lu).\n", GetErrMsgStr(row), errLine,
               static_cast<int>(seqIdx), static_cast<unsigned long>(count));
  }
  return row;
}

std::uint16_t CseqInf::WriteAllSeqTables(const DWL_SEQ_TBL_INF* table, std::uint32_t count, std::uint8_t userSegs) {
  std::uint16_t row = 0;
  int errLine = 0;
  std::uint32_t i = 0;  // record index
  std::uint32_t s = 0;  // sequence index
  std::uint32_t k = 0;  // steps in sequence s
  guarded(__func__, row, [&] {
    if (table == nullptr && count > 0) {
      row = kRowIllegalArgument;
      errLine = __LINE__;
    } else {
      // The whole stream is checked first; the sequences are replaced only when it
      // passed. Each sequence's steps are kept with the index of its list.
      struct Run {
        std::uint16_t seqIdx;
        std::size_t first;
        std::size_t count;
      };
      std::vector<CRAMSeqEntry> steps;
      std::vector<Run> runs;
      std::uint32_t total = 0;
      std::size_t runFirst = 0;
      for (i = 0; i < count; ++i) {
        const DWL_SEQ_TBL_INF& r = table[i];
        if (r.repeatCount() != 0) {
          const std::uint32_t seg = tableSegNb(r, userSegs);
          const std::uint8_t jump = r.jump() & DWL_SEQ_TBL_INF::kJumpFlag;
          if (!ValidateStepParams(s, k, seg, r.repeatCount(), jump)) {
            row = kRowIllegalArgument;
            errLine = __LINE__;
            break;
          }
          steps.emplace_back(static_cast<std::uint16_t>(k), static_cast<std::uint16_t>(seg), r.repeatCount(), jump);
          ++k;
        }
        const bool last = i + 1 == count;
        if (!r.endOfSequence() && !last) continue;
        // A sequence ends. One without steps stays empty (the read-back form writes
        // such a record for an empty sequence between defined ones).
        if (k != 0 && k < kMinSteps) {
          row = kRowTooFewSteps;
          errLine = __LINE__;
          break;
        }
        if (total + k > kMaxSteps) {
          row = kRowTooManySteps;
          errLine = __LINE__;
          break;
        }
        if (k != 0) runs.push_back({static_cast<std::uint16_t>(s), runFirst, k});
        total += k;
        if (!last) {
          if (s >= kNumUserSeqs - 1) {
            row = kRowTooMuchData;
            errLine = __LINE__;
            break;
          }
          ++s;
          k = 0;
          runFirst = steps.size();
        }
      }
      if (row == 0 && m_pool != nullptr && total > m_pool->capacity()) {
        row = kRowTooManySteps;
        errLine = __LINE__;
      } else if (row == 0 && m_pool == nullptr && total > 0) {
        row = kRowNoMemory;
        errLine = __LINE__;
      }
      if (row == 0) {
        DeleteAllSeqTables(1);
        for (const Run& run : runs) {
          SeqStepList& list = m_lists[run.seqIdx];
          for (std::size_t j = 0; j < run.count && row == 0; ++j) row = list.InsertItemAtEnd(steps[run.first + j]);
          if (row != 0) {
            list.Clear();
            errLine = __LINE__;
            break;
          }
          m_status[run.seqIdx].setStatus(SEQ_NEVER_WRITE);
        }
        if (row == 0) mustWriteExtMem = 1;
      }
    }
  });
  if (row != 0) {
    LOG_WRN_AT("CseqInf::", "%s, errLine=%d, numLines=%lu, iStep=%lu, seqIdx=%u, iSeqStep=%lu.\n",
               GetErrMsgStr(row), errLine, static_cast<unsigned long>(count), static_cast<unsigned long>(i),
               static_cast<unsigned>(s), static_cast<unsigned long>(k));
  }
  return row;
}

void CseqInf::DeleteAllSeqTables(std::uint8_t keepSync) {
  if (m_pool != nullptr) m_pool->Reset();
  for (auto& list : m_lists) list.Clear();
  for (std::uint16_t s = 0; s < kNumUserSeqs; ++s) m_status[s].reset(keepSync);
  nextFreeLine = 0;
  lastWriteSeq = 0;
  mustWriteExtMem = 0;
}
