#pragma once
// The sequence tables of one channel pair ("part"): 1000 user sequences (lists 0..999)
// and the system sequences of the pattern (1000), digital-pulse (1001) and modulation
// (1002) generators, each a list of steps with its write status, and the sequencer
// settings of the part. Sequences are defined step by step, table by table, all at
// once in the all-sequences form, or chunk by chunk as a table-download target; they
// are read back as records or text lines. The bookkeeping fields describe where each
// sequence lies in the part's hardware sequence table.
//
// Whole-table loads are staged: every record, the step counts and the nodes are checked
// first, and a refused table leaves the lists and statuses as they were.
//
// Used on the main thread only (command execution and the hardware update); no lock.
#include <array>
#include <cstdint>
#include <span>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/CHardSeqMem.h"
#include "firmware/wavemem/CSeqStatus.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "firmware/wavemem/SeqDownloadStage.h"
#include "firmware/wavemem/SeqStepList.h"

class CImageInstr;

class CseqInf : public CHardSeqMem, public IDwlDatManag {
 public:
  static constexpr std::uint16_t kNumSeqs = 1003;
  static constexpr std::uint16_t kNumUserSeqs = 1000;
  static constexpr std::uint16_t kPatternSeqIdx = 1000;
  static constexpr std::uint16_t kDPulseSeqIdx = 1001;
  static constexpr std::uint16_t kModulationSeqIdx = 1002;
  // Steps of all lists of a part that the hardware table holds.
  static constexpr std::uint32_t kMaxSteps = 0xC000;
  static constexpr std::uint32_t kMaxStepNb = 0xBFFF;
  static constexpr std::uint32_t kMinSteps = 3;
  static constexpr std::uint32_t kMaxRepeats = 16000000;
  static constexpr std::uint32_t kMaxOnceCount = 1000000;
  // Segment-table numbers a step may name: user segments 1..32001 (system sequences of
  // the pattern and pulse generators too), the modulation area for list 1002.
  static constexpr std::uint32_t kFirstUserSegNb = 3;
  static constexpr std::uint32_t kLastUserSegNb = 32003;
  static constexpr std::uint32_t kFirstModSegNb = 32010;
  static constexpr std::uint32_t kLastModSegNb = 33009;
  // Single-step editing accepts table numbers up to this one.
  static constexpr std::uint16_t kMaxSingleStepSegNb = 32000;
  static constexpr std::uint32_t kRecordSize = DWL_SEQ_TBL_INF::kSize;

  // Error rows.
  static constexpr std::uint16_t kRowOutOfRange = 17;
  static constexpr std::uint16_t kRowIllegalValue = 18;
  static constexpr std::uint16_t kRowNoMemory = 28;
  static constexpr std::uint16_t kRowTooMuchData = 66;
  static constexpr std::uint16_t kRowTooFewSteps = 72;
  static constexpr std::uint16_t kRowTooManySteps = 73;
  static constexpr std::uint16_t kRowUndefined = 115;
  static constexpr std::uint16_t kRowAssertion = 117;
  static constexpr std::uint16_t kRowBufferOverflow = 120;
  static constexpr std::uint16_t kRowNotApplicable = 121;
  static constexpr std::uint16_t kRowDataSize = 122;
  static constexpr std::uint16_t kRowIllegalArgument = 123;

  CseqInf();
  ~CseqInf() override;
  CseqInf(const CseqInf&) = delete;
  CseqInf& operator=(const CseqInf&) = delete;

  // Settings to their power-up values, every list emptied and attached to `pool`,
  // every status initialised. The part number is not kept: operations that write the
  // hardware are told their part.
  void init(std::uint8_t part, SeqNodesPool* pool);

  // --- settings (setters: 0 unchanged, 1 changed, 2 out of range) ---
  std::uint16_t setActiveSequencer(std::uint16_t n);  // user number 1..1000
  void setActiveSequencerDirect(std::uint16_t index) { activeSequencer = index; }
  std::uint16_t setAdvanceMode(std::uint16_t mode);      // 0..3
  std::uint16_t setOnceCount(std::uint32_t count);       // 1..1,000,000
  std::uint16_t setControlSource(std::uint16_t source);  // 0, 1
  std::uint16_t setControlTiming(std::uint16_t timing);  // 0, 1
  void setMustWriteExtMem(std::uint8_t flag) { mustWriteExtMem = flag; }
  std::uint16_t getActiveSequencer() const { return activeSequencer; }
  std::uint16_t getUserActiveSequencer() const { return static_cast<std::uint16_t>(activeSequencer + 1); }
  std::uint16_t getAdvanceMode() const { return advanceMode; }
  std::uint32_t getOnceCount() const { return onceCount; }
  std::uint16_t getControlSource() const { return controlSource; }
  std::uint16_t getControlTiming() const { return controlTiming; }
  std::uint8_t getMustWriteExtMem() const { return mustWriteExtMem; }
  std::uint16_t getLastWriteSeq() const { return lastWriteSeq; }
  std::uint16_t getNextFreeLine() const { return nextFreeLine; }

  // The lists and statuses by 0-based index (out of range throws std::out_of_range).
  const SeqStepList& getSeqList(std::uint16_t seqIdx) const { return m_lists.at(seqIdx); }
  CSeqStatus& getSeqStatus(std::uint16_t seqIdx) { return m_status.at(seqIdx); }
  const CSeqStatus& getSeqStatus(std::uint16_t seqIdx) const { return m_status.at(seqIdx); }

  // --- steps ---
  // True when the step fits list seqIdx; otherwise logs the step and returns false.
  bool ValidateStepParams(std::uint32_t seqIdx, std::uint32_t step, std::uint32_t segNb, std::uint32_t repeats,
                          std::uint8_t jumpFlag) const;
  // One step of the active user sequence, inserted by step number (replacing an equal
  // one). 2 for a step above 0xBFFF, a table number of 0 or above 32000, repeats of 0 or
  // above 16,000,000 or a jump flag other than 0/1; else 1 or the list's row (28, 117).
  // The status is left to the caller.
  std::uint16_t defineNewEntry(std::uint16_t step, std::uint16_t segNb, std::uint32_t repeats, std::uint8_t jumpFlag);
  // One step appended to list seqIdx after ValidateStepParams: 2 when invalid (not
  // stored), else 0 or the list's row.
  std::uint16_t defineNewEntry(std::uint16_t seqIdx, std::uint16_t step, std::uint16_t segNb, std::uint32_t repeats,
                               std::uint8_t jumpFlag);

  // --- editing of single sequences (the executor sets the statuses) ---
  // The step with that number removed from list seqIdx (nothing when it has none); the
  // steps left.
  std::uint16_t deleteStep(std::uint16_t seqIdx, std::uint16_t step);
  // List seqIdx emptied.
  void clearList(std::uint16_t seqIdx) { m_lists.at(seqIdx).Clear(); }
  // Every user sequence emptied and given the status of a deleted sequence; the pool is
  // reset first. While a system sequence holds steps the pool keeps its nodes (they are
  // in use) and the user lists give theirs back one by one.
  void deleteUserSeqs();

  // --- whole tables ---
  // User sequence n (1-based) from records that name segment-table numbers, steps
  // numbered 1..count. 17 for count below 3 or above 65535, no table, n 0 or above 1003;
  // 28 when the pool cannot hold the valid records (nothing changes); 18 when a record
  // was invalid (the valid ones are stored); else 0.
  std::uint16_t writeSeqTable(std::uint16_t n, const DWL_SEQ_TBL_INF* table, std::uint32_t count);
  // List seqIdx from a downloaded table, steps numbered 0, 1, 2 ...; records with
  // repeat count 0 are skipped; with `userSegs` the records name user segments. 0, or
  // 123, 72, 73 with the list and status unchanged. A table of 0 records empties the
  // list.
  std::uint16_t WriteSeqTable(std::uint16_t seqIdx, const DWL_SEQ_TBL_INF* table, std::uint32_t count,
                              std::uint8_t userSegs);
  // All user sequences from the all-sequences form (bit 7 of the jump byte ends a
  // sequence). 0, or 123, 72, 73, 66, 115 with every sequence unchanged.
  std::uint16_t WriteAllSeqTables(const DWL_SEQ_TBL_INF* table, std::uint32_t count, std::uint8_t userSegs);
  // Resets the pool and empties every list; the user statuses are reset (sync steps
  // kept when keepSync is non-zero); next free line, last written and the jump-table
  // mark become 0.
  void DeleteAllSeqTables(std::uint8_t keepSync);

  // --- read-back ---
  // The steps of list seqIdx as records, as many as fit in bufBytes; `count` is the
  // number of steps. 123 for seqIdx above 1002 or no buffer with bufBytes > 0, 115 when
  // the list ends before its count.
  std::uint16_t ReadSeqTable(std::uint16_t seqIdx, DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes,
                             std::uint32_t& count, std::uint32_t& itemSize, std::uint8_t userSegs) const;
  // The all-sequences form of the user sequences; `count` is its full record count.
  std::uint16_t ReadAllSeqTables(DWL_SEQ_TBL_INF* buf, std::uint32_t bufBytes, std::uint32_t& count,
                                 std::uint32_t& itemSize, std::uint8_t userSegs) const;
  // Line 0: "%u" (the step count); line k: "%u,%lu,%u" (user segment, repeats, jump
  // flag) of the k-th step. 123, 121 (line above the count), 120 (does not fit), 117.
  std::uint16_t GetSeqLineStr(std::uint16_t seqIdx, std::uint32_t line, char* buf, std::uint32_t bufLen) const;

  // --- chunked table download (data type 2, the active sequence) ---
  std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) override;
  std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                   DwlContext* ctx) override;
  std::uint16_t EndDownload(DwlContext* ctx) override;
  std::uint16_t AbortDownload(DwlContext* ctx, bool discard) override;

  // --- bookkeeping of the hardware table ---
  // Every status above SEQ_DELETED becomes SEQ_NEVER_WRITE; next free line and last
  // written become 0.
  void resetwriteStatus();
  // Only that sequence's status, by the same rule.
  void resetwriteStatus(std::uint16_t seqIdx);
  // True when any status is above SEQ_WRITTEN.
  bool checkSequencersStatus() const;
  // The steps of all lists: none -2, at most 0xC000 0, more -1.
  int checkSequencersSize() const;
  // The steps of all lists together.
  std::uint32_t totalSteps() const;

  // --- the hardware sequence table ---
  // Writes what must be written: mode 1 the active sequence, mode 2 every sequence that
  // changed (placements decided first, lines written after), modes 3-5 the system
  // sequence of the modulation, pattern or pulse generator. 1 when something was
  // written, 0 when not; -73 above 0xC000 steps in all lists, -18 for mode 0 or above 5.
  int seqManager(std::uint16_t part, std::uint16_t mode, CImageInstr* image);
  // Where sequence seqIdx must go, from its status, its size and the used lines.
  ESeqWrMode2 seqWriteManager(std::uint16_t seqIdx, CImageInstr* image) const;
  // The external-jump table of the bank: the start lines of sequences 1 to 255 (a
  // sequence not written points at sequence 1's line).
  void writeExtJumpInf(std::uint16_t bank, CImageInstr* image);
  // System sequence seqIdx (1000..1002) of the part, checked and written at once just
  // below line 0xBFFE (for part 0 also to the digital bank). 0, or 123, 72, 73, 115.
  std::uint16_t WriteSysSeqDirect(std::uint16_t part, CImageInstr* image, std::uint16_t seqIdx,
                                  const DWL_SEQ_TBL_INF* table, std::uint32_t count);

 protected:
  // The check of ValidateStepParams, without the log line.
  static bool isValidStep(std::uint32_t seqIdx, std::uint32_t step, std::uint32_t segNb, std::uint32_t repeats,
                          std::uint8_t jumpFlag);
  // Replaces list seqIdx by the steps (already checked): a non-empty list is emptied
  // and marked SEQ_DELETED; with steps the table is loaded (status by onTableLoaded,
  // jump table marked). 0, or 115 when a node could not be had.
  std::uint16_t commitList(std::uint16_t seqIdx, std::span<const CRAMSeqEntry> steps);
  // 0 when list seqIdx can take n steps in place of its own (the part's limit and the
  // pool's free nodes), else 73.
  std::uint16_t checkRoom(std::uint16_t seqIdx, std::uint32_t n) const;
  // Nodes the pool can give list seqIdx, counting those its own steps give back.
  std::uint32_t nodesAvailableFor(std::uint16_t seqIdx) const;
  // The bookkeeping of a decision for sequence s (no write).
  void place(std::uint16_t s, ESeqWrMode2 decision);
  // Sequence s written to the part and, for part 0, to the digital bank.
  void writeToPart(std::uint16_t part, std::uint16_t s, CImageInstr* image);
  // Mode 1 (and 3-5 on a system list): decision, placement and write of sequence s.
  int writeOneSequence(std::uint16_t part, std::uint16_t s, CImageInstr* image);
  // Mode 2.
  int writeAllSequences(std::uint16_t part, CImageInstr* image);
  // The sync step that the part's modulation unit gives its sequence: marked step + 1,
  // else 1.
  static std::uint16_t modulationSyncStep(std::uint16_t part, std::uint16_t channel, CImageInstr* image);

  std::array<SeqStepList, kNumSeqs> m_lists;
  std::array<CSeqStatus, kNumSeqs> m_status;
  SeqNodesPool* m_pool = nullptr;

  std::uint16_t activeSequencer = 0;
  std::uint16_t advanceMode = 0;
  std::uint32_t onceCount = 1;
  std::uint16_t controlSource = 0;
  std::uint16_t controlTiming = 1;
  std::uint16_t nextFreeLine = 0;
  std::uint16_t lastWriteSeq = 0;
  std::uint8_t mustWriteExtMem = 0;

 private:
  // A chunked download in progress: its steps wait here until EndDownload.
  SeqDownloadStage m_stage{"CseqInf::", DDT_SEQ_TBL, 2 /* user segment -> table number */};
};
