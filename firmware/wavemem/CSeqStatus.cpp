/*
 * Holds one sequence's write status and its place in the hardware table. reset zeroes status,
 * lines and start address, and each event handler maps the current status to the next one, which
 * the write manager reads to decide whether the sequence needs writing.
 */
#include "firmware/wavemem/CSeqStatus.h"

void CSeqStatus::reset(std::uint8_t keepSync) {
  status = SEQ_NOT_DEFINED;
  maxLines = 0;
  lineNb = 0;
  startAdd = 0;
  // A full reset brings back 1, the lowest sync step setSyncStep accepts.
  if (keepSync == 0) syncStep = 1;
}

std::uint16_t CSeqStatus::setSyncStep(std::uint16_t v) {
  if (v == 0 || v > kMaxSyncStep) return 2;
  if (v == syncStep) return 0;
  syncStep = v;
  return 1;
}

void CSeqStatus::onTableLoaded() {
  status = (status == SEQ_NOT_DEFINED || status == SEQ_NEVER_WRITE) ? SEQ_NEVER_WRITE : SEQ_MUST_WRITE;
}

void CSeqStatus::onTableReplaced() { status = status == SEQ_WRITTEN ? SEQ_MUST_WRITE : SEQ_NEVER_WRITE; }

void CSeqStatus::onStepEdited() {
  status = (status == SEQ_DELETED || status == SEQ_WRITTEN || status == SEQ_MUST_WRITE) ? SEQ_MUST_WRITE
                                                                                        : SEQ_NEVER_WRITE;
}

void CSeqStatus::onSequenceDeleted() {
  status = (status == SEQ_MUST_WRITE || status == SEQ_MUST_WRITE2) ? SEQ_DELETED : SEQ_NOT_DEFINED;
}

void CSeqStatus::invalidatePlace() {
  // SEQ_NEVER_WRITE maps to itself, while SEQ_DELETED and SEQ_NOT_DEFINED stay as they are.
  if (status >= SEQ_WRITTEN) status = SEQ_NEVER_WRITE;
}
