// System sequences of the generator units, written straight into the hardware
// sequence table just below line 0xBFFE.
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CseqInf.h"

namespace {

// The system sequences end just below this line; longer tables cannot be placed.
constexpr std::uint32_t kSysSeqEndLine = 0xBFFE;

}  // namespace

// Checks the arguments and every step, then places the table so it ends at kSysSeqEndLine; for
// example, count 100 starts at 49050. It writes to the part's table and, for part 0, also to table
// 2. Any failure is logged with the line that set it.
std::uint16_t CseqInf::WriteSysSeqDirect(std::uint16_t part, CImageInstr* image, std::uint16_t seqIdx,
                                         const DWL_SEQ_TBL_INF* table, std::uint32_t count) {
  std::uint16_t row = 0;
  int errLine = 0;
  // Only part 0 or 1, and only indices from kPatternSeqIdx up to kNumSeqs - 1.
  if (image == nullptr || part > 1 || seqIdx < kPatternSeqIdx || seqIdx >= kNumSeqs ||
      (table == nullptr && count > 0)) {
    row = kRowIllegalArgument;
    errLine = __LINE__;
  } else if (count < kMinSteps) {
    row = kRowTooFewSteps;
    errLine = __LINE__;
  } else if (count > kSysSeqEndLine) {
    row = kRowTooManySteps;
    errLine = __LINE__;
  } else {
    for (std::uint32_t i = 0; i < count; ++i) {
      const DWL_SEQ_TBL_INF& r = table[i];
      // Steps are checked with 0-based indices; the log shows them 1-based.
      if (!ValidateStepParams(seqIdx, i, r.segment(), r.repeatCount(), r.jump())) {
        LOG_WRN_AT("CseqInf::", "invalid step (seqNb=%u, stepNb=%lu, segNb=%u, repeats=%lu, jump=%d)\n",
                   static_cast<unsigned>(seqIdx), static_cast<unsigned long>(i + 1),
                   static_cast<unsigned>(r.segment()), static_cast<unsigned long>(r.repeatCount()),
                   static_cast<int>(r.jump()));
        row = kRowIllegalArgument;
        errLine = __LINE__;
        break;
      }
    }
  }
  if (row == 0) {
    const std::uint16_t start = static_cast<std::uint16_t>(kSysSeqEndLine - count);
    // User sequences placed above the start lose their place.
    if (start < nextFreeLine) resetwriteStatus();
    // The modulation sync step reads channel 3 for part 1 and channel 1 for part 0.
    hwSyncStep = seqIdx == kModulationSeqIdx ? modulationSyncStep(part, part == 1 ? 3 : 1, image) : 1;
    CSeqStatus& st = m_status[seqIdx];
    st.setMaxLines(static_cast<std::uint16_t>(count));
    st.setLineNb(static_cast<std::uint16_t>(count));
    st.setStartAdd(start);
    // If either write fails, the sequence's lines are cleared and it becomes SEQ_NOT_DEFINED.
    if (WriteSeqDirect(part, start, image, table, count) != 0 ||
        (part == 0 && WriteSeqDirect(2, start, image, table, count) != 0)) {
      row = kRowUndefined;
      errLine = __LINE__;
      st.setMaxLines(0);
      st.setLineNb(0);
      st.setStartAdd(0);
      st.setStatus(SEQ_NOT_DEFINED);
    } else {
      // mustWriteExtMem is set only after both writes succeed.
      mustWriteExtMem = 1;
      st.setStatus(SEQ_WRITTEN);
    }
  }
  if (row != 0) {
    LOG_ERR("CseqInf::%s() (at line %d): %s (actPart=%u, seqNb=%u, tableLen=%lu).\n", __func__, errLine,
            GetErrMsgStr(row), static_cast<unsigned>(part), static_cast<unsigned>(seqIdx),
            static_cast<unsigned long>(count));
  }
  return row;
}
