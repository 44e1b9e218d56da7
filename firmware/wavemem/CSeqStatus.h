#pragma once
// The write status of one sequence: what the sequence manager must do with it, where it
// lies in the part's hardware sequence table and at which step it gives its sync pulse.
#include <cstdint>

// The status values (CHardSeqMem::ESeqStatusToStr names them).
enum ESeqStatus : std::uint8_t {
  SEQ_NOT_DEFINED = 0,  // never defined
  SEQ_DELETED = 1,      // the list was emptied
  SEQ_WRITTEN = 2,      // in the hardware table at startAdd, maxLines lines reserved
  SEQ_NEVER_WRITE = 3,  // must be written at a new place
  SEQ_MUST_WRITE = 4,   // changed after it was written; may go back to its old place
  SEQ_MUST_WRITE2 = 5,  // chosen in the first pass of an all-sequences write
};

class CSeqStatus {
 public:
  static constexpr std::uint16_t kMaxSyncStep = 0xC000;

  CSeqStatus() = default;
  virtual ~CSeqStatus() = default;
  CSeqStatus(const CSeqStatus&) = default;
  CSeqStatus& operator=(const CSeqStatus&) = default;

  // Status, lines and start 0, sync step 1.
  void init() { reset(0); }
  // The same, keeping the sync step when keepSync is non-zero.
  void reset(std::uint8_t keepSync);

  void setStatus(std::uint8_t s) { status = s; }

  // The status moves of the table operations and of the command executor:
  // a table download or whole-table write ends: never defined or never written gives
  // SEQ_NEVER_WRITE, anything else SEQ_MUST_WRITE;
  void onTableLoaded();
  // the sequence is replaced through the image's sequence-table write: SEQ_WRITTEN
  // gives SEQ_MUST_WRITE, anything else SEQ_NEVER_WRITE;
  void onTableReplaced();
  // a single step is defined or deleted, or the sync step changes: SEQ_DELETED,
  // SEQ_WRITTEN and SEQ_MUST_WRITE give SEQ_MUST_WRITE, the others SEQ_NEVER_WRITE;
  void onStepEdited();
  // the executor deletes the whole sequence: SEQ_MUST_WRITE and SEQ_MUST_WRITE2 give
  // SEQ_DELETED, the others SEQ_NOT_DEFINED;
  void onSequenceDeleted();
  // the hardware table is invalidated: SEQ_WRITTEN or above gives SEQ_NEVER_WRITE.
  void invalidatePlace();
  std::uint16_t getStatus() const { return status; }
  // 2 for 0 or above 0xC000 (nothing stored), 0 for the stored value, else 1.
  std::uint16_t setSyncStep(std::uint16_t v);
  std::uint16_t getSyncStep() const { return syncStep; }
  void setStartAdd(std::uint16_t v) { startAdd = v; }
  std::uint16_t getStartAdd() const { return startAdd; }
  void setLineNb(std::uint16_t v) { lineNb = v; }
  std::uint16_t getLineNb() const { return lineNb; }
  void setMaxLines(std::uint16_t v) { maxLines = v; }
  std::uint16_t getMaxLines() const { return maxLines; }

 private:
  std::uint16_t status = SEQ_NOT_DEFINED;
  std::uint16_t maxLines = 0;
  std::uint16_t lineNb = 0;
  std::uint16_t startAdd = 0;
  std::uint16_t syncStep = 1;
};
