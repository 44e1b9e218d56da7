// The instrument image's sequence-table write (IDwlArbMem): user sequences go to the
// part's sequence tables, to be written by the next hardware update; system sequences
// of the generator units are written to the sequencer at once.
#include "firmware/instrument/ErrorRows.h"
#include "firmware/instrument/CImageInstr.h"

namespace {
using instrument_rows::kRowOutOfRange;
using instrument_rows::kRowIllegalArgument;
constexpr std::uint16_t kFirstSystemSequence = 1000;
using instrument_rows::kRowUndefined;
}  // namespace

std::uint16_t CImageInstr::writeSeqTable(std::uint16_t chan, std::uint16_t seqNo, const DWL_SEQ_TBL_INF* table,
                                         std::uint32_t count) {
  std::uint16_t row = 0;
  try {
    if (chan == 0 || chan > 4) return kRowIllegalArgument;
    const std::uint16_t part = (chan == 3 || chan == 4) ? 1 : 0;
    // Sequence 0 would name the list before the first one.
    if (seqNo == 0) return kRowOutOfRange;
    CseqInf& tables = m_seqInf[part];
    if (seqNo < kFirstSystemSequence) {
      row = tables.writeSeqTable(seqNo, table, count);
      if (row == 0) tables.setMustWriteExtMem(1);
      return row;
    }
    row = tables.WriteSysSeqDirect(part, this, seqNo, table, count);
  } catch (...) {
    // A failed write is never reported as success.
    reportCaughtException("CImageInstr", "writeSeqTable", __LINE__, nullptr);
    if (row == 0) row = kRowUndefined;
  }
  return row;
}
