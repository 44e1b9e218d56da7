// Reading the sequence tables back: records of one sequence, the all-sequences form and
// the text line of one step.
#include "firmware/wavemem/CseqInf.h"

// itemSize is always kRecordSize, and the room in records is bufBytes divided by it, rounded down.
// A null buffer is accepted only with zero bytes. A nonzero userSegs passes segment offset 2.
std::uint16_t CseqInf::ReadSeqTable(std::uint16_t seqIdx, DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes,
                                    std::uint32_t& count, std::uint32_t& itemSize, std::uint8_t userSegs) const {
  if (seqIdx >= kNumSeqs || (buf == nullptr && bufBytes != 0)) return kRowIllegalArgument;
  itemSize = kRecordSize;
  return readStepRecords(m_lists[seqIdx], buf, bufBytes / kRecordSize, count, userSegs != 0 ? 2 : 0);
}

// Builds one stream of the defined user sequences, with kEndOfSequence added to each one's last
// record. Each empty sequence before a defined one gives one record (0, 0, kEndOfSequence), and
// trailing empties give none. For example, sequence 0 empty and sequence 1 with 3 steps give count
// 4.
std::uint16_t CseqInf::ReadAllSeqTables(DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes, std::uint32_t& count,
                                        std::uint32_t& itemSize, std::uint8_t userSegs) const {
  if (buf == nullptr && bufBytes != 0) return kRowIllegalArgument;
  itemSize = kRecordSize;
  const std::uint32_t room = bufBytes / kRecordSize;
  const std::uint16_t segOffset = userSegs != 0 ? 2 : 0;
  std::uint32_t n = 0;            // records of the form so far
  std::uint32_t emptyBefore = 0;  // empty sequences since the last defined one
  std::uint16_t row = 0;
  for (std::uint16_t s = 0; s < kNumUserSeqs && row == 0; ++s) {
    const SeqStepList& list = m_lists[s];
    if (list.GetSize() == 0) {
      ++emptyBefore;
      continue;
    }
    for (; emptyBefore > 0; --emptyBefore, ++n) {
      if (n < room) buf[n] = DWL_SEQ_TBL_INF::make(0, 0, DWL_SEQ_TBL_INF::kEndOfSequence);
    }
    std::uint32_t size = 0;
    // Once the buffer is full, passes null and zero room and still adds the returned size to n, so
    // count can exceed the room.
    row = readStepRecords(list, n < room ? buf + n : nullptr, n < room ? room - n : 0, size, segOffset);
    const std::uint32_t last = n + size - 1;
    // Marks the end only when that record was stored.
    if (row == 0 && last < room) buf[last].setJump(static_cast<std::uint8_t>(buf[last].jump() | DWL_SEQ_TBL_INF::kEndOfSequence));
    n += size;
  }
  count = n;
  return row;
}

// An index out of range leaves an empty string when the buffer allows one; the segment offset here
// is always 2.
std::uint16_t CseqInf::GetSeqLineStr(std::uint16_t seqIdx, std::uint32_t line, char* buf, std::uint32_t bufLen) const {
  if (seqIdx >= kNumSeqs) {
    if (buf != nullptr && bufLen > 0) buf[0] = '\0';
    return kRowIllegalArgument;
  }
  return stepLineStr(m_lists[seqIdx], line, buf, bufLen, 2);
}
