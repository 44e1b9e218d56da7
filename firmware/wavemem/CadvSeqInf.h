#pragma once
// The advanced sequence of one channel pair ("part"): a sequence of the part's
// sequences. Each step names a sequence (1..1003: the user sequences, then the system
// sequences of the pattern, digital-pulse and modulation generators) and how often to
// play it; the advanced sequencer jumps to the first hardware line of each. Steps are
// defined one by one, as a whole table (staged: a refused table leaves the old one), or
// chunk by chunk as a table-download target; the hardware update decides whether the
// table must be written.
//
// Used on the main thread only (command execution and the hardware update); no lock.
#include <cstdint>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/CHardSeqMem.h"
#include "firmware/wavemem/CSeqStatus.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "firmware/wavemem/SeqDownloadStage.h"
#include "firmware/wavemem/SeqStepList.h"

class CImageInstr;

class CadvSeqInf : public CHardSeqMem, public IDwlDatManag {
 public:
  static constexpr std::uint32_t kMaxSteps = 0xC000;
  static constexpr std::uint32_t kMaxStepNb = 0xBFFF;
  static constexpr std::uint32_t kMinSteps = 3;
  static constexpr std::uint32_t kMaxSeqNb = 1003;
  static constexpr std::uint32_t kMaxRepeats = 1000000;
  static constexpr std::uint32_t kMaxOnceCount = 1000000;
  static constexpr std::uint32_t kRecordSize = DWL_SEQ_TBL_INF::kSize;

  static constexpr std::uint16_t kRowTooFewSteps = 72;
  static constexpr std::uint16_t kRowTooManySteps = 73;
  static constexpr std::uint16_t kRowUndefined = 115;
  static constexpr std::uint16_t kRowAssertion = 117;
  static constexpr std::uint16_t kRowDataSize = 122;
  static constexpr std::uint16_t kRowIllegalArgument = 123;

  CadvSeqInf();
  ~CadvSeqInf() override;
  CadvSeqInf(const CadvSeqInf&) = delete;
  CadvSeqInf& operator=(const CadvSeqInf&) = delete;

  // Advance mode 0, once count 1, the list emptied and attached to `pool`, the status
  // initialised. The part number is not kept.
  void init(std::uint8_t part, SeqNodesPool* pool);

  // Setters: 0 unchanged, 1 changed, 2 out of range (nothing stored).
  std::uint16_t setAdvanceMode(std::uint16_t mode);  // 0..3
  std::uint16_t setOnceCount(std::uint32_t count);   // 1..1,000,000
  std::uint16_t getAdvanceMode() const { return advanceMode; }
  std::uint32_t getOnceCount() const { return onceCount; }

  const SeqStepList& getList() const { return m_list; }
  CSeqStatus& getStatus() { return m_status; }
  const CSeqStatus& getStatus() const { return m_status; }

  // True for step <= 0xBFFF, sequence 1..1003, jump flag 0/1 and repeats 1..1,000,000;
  // otherwise logs the step and returns false.
  bool ValidateAdvStepParams(std::uint32_t step, std::uint32_t seqNb, std::uint32_t repeats,
                             std::uint8_t jumpFlag) const;
  // One step, inserted by step number (replacing an equal one): 2 when invalid, else 1
  // or the list's row (28, 117). The status is left to the caller.
  std::uint16_t defineNewEntry(std::uint16_t step, std::uint16_t seqNb, std::uint32_t repeats,
                               std::uint8_t jumpFlag);

  // The node pool reset, the list emptied, the status SEQ_NOT_DEFINED.
  void deleteAll();
  // The table from records whose segment field carries the sequence number. 123 for no
  // table with count > 0, a count of 1, 2 or above 0xC000, or an invalid record; the old
  // table and status then stay. A count of 0 empties the list. Success: SEQ_NEVER_WRITE.
  std::uint16_t WriteAdvSeqTable(const DWL_SEQ_TBL_INF* table, std::uint32_t count);
  // The steps as records {repeats, sequence number, jump flag}, as many as fit.
  std::uint16_t ReadAdvSeqTable(DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes, std::uint32_t& count,
                                std::uint32_t& itemSize) const;
  // Line 0 "%u" (the step count), line k "%u,%lu,%u" (sequence, repeats, jump flag).
  std::uint16_t GetAdvSeqLineStr(std::uint32_t line, char* buf, std::uint32_t bufLen) const;

  // --- chunked table download (data type 3) ---
  std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) override;
  std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                   DwlContext* ctx) override;
  std::uint16_t EndDownload(DwlContext* ctx) override;
  std::uint16_t AbortDownload(DwlContext* ctx, bool discard) override;

  // Brings the part's sequences up to date, then writes the advanced table when its
  // status asks for it: 1 written, 0 not, or a negated error row.
  int seqWriteManager(std::uint16_t part, CImageInstr* image);

 private:
  // Replaces the list by the checked steps (SEQ_DELETED on the way when it had steps;
  // SEQ_NEVER_WRITE when steps were loaded). 0, or 115 when the pool cannot hold them
  // (nothing changes then).
  std::uint16_t commitList(const std::vector<CRAMSeqEntry>& steps);

  SeqStepList m_list;
  CSeqStatus m_status;
  std::uint16_t advanceMode = 0;
  std::uint32_t onceCount = 1;
  SeqDownloadStage m_stage{"CadvSeqInf::", DDT_ASEQ_TBL, 0};
};
