#pragma once
// The step list of a sequence or an advanced sequence, and the editing rule that both
// share: single steps are kept sorted ascending by step number and unique.
#include <cstdint>

#include "firmware/wavemem/CRAMSeqEntry.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/TCLIST.h"

using SeqStepList = TCLIST<CRAMSeqEntry>;
using SeqNodesPool = SeqStepList::NodesPool;

// Inserts the entry at the place of its step number, or replaces the entry that has the
// same number. Returns the list's row (0, 28, 117).
std::uint16_t insertStepSorted(SeqStepList& list, const CRAMSeqEntry& entry);

// The entry of the step with that number, null when the list has none.
const CRAMSeqEntry* findStep(const SeqStepList& list, std::uint16_t step);

// The steps of a list as records {repeats, segment number - segOffset, jump flag}, as
// many as `room` records; the count of steps in `count`. 0, or 115 when the list ends
// before its count.
std::uint16_t readStepRecords(const SeqStepList& list, DWL_SEQ_TBL_INF* buf, std::uint32_t room, std::uint32_t& count,
                              std::uint16_t segOffset);

// The text of one step for queries: line 0 "%u" (the step count), line k "%u,%lu,%u"
// (segment number - segOffset, repeats, jump flag) of the k-th step. A null buffer counts
// as length 0; a non-empty buffer is emptied first. 121 for a line above the count, 117
// when the list ends early, 120 when the text does not fit, else 0.
std::uint16_t stepLineStr(const SeqStepList& list, std::uint32_t line, char* buf, std::uint32_t bufLen,
                          std::uint16_t segOffset);
