// The write decision of the advanced table, run by the hardware update in the
// advanced-sequence function mode.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/wavemem/CadvSeqInf.h"

int CadvSeqInf::seqWriteManager(std::uint16_t part, CImageInstr* image) {
  if (image == nullptr || part > 1) return -static_cast<int>(kRowIllegalArgument);
  // The sequences first: when any moved, the start lines the table names may have too.
  const int written = image->m_seqInf[part].seqManager(part, WRITE_ALL_SEQUENCERS, image);
  if (written < 0) return written;
  if (written == 1) m_status.setStatus(SEQ_MUST_WRITE);
  if (m_list.GetSize() > kMaxSteps) return -static_cast<int>(kRowTooManySteps);
  const std::uint16_t st = m_status.getStatus();
  if (st != SEQ_NEVER_WRITE && st != SEQ_MUST_WRITE) return 0;
  if (m_list.GetSize() < kMinSteps) return 0;
  // The advanced lines mark the step this table's own sync step names.
  hwSyncStep = m_status.getSyncStep();
  writeAdvSequencer(part, image);
  if (part == 0) writeAdvSequencer(2, image);
  m_status.setStatus(SEQ_WRITTEN);
  return 1;
}
