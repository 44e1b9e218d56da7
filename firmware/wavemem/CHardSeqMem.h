#pragma once
// The hardware side of a part's sequence tables: the writers that turn a step list (or
// a table of records) into lines of the part's hardware sequence table, loaded through
// the table port of its register bank, and the sync step that the next write applies.
//
// Banks: 0 part 0, 1 part 1, 2 the digital data bank, which gets part 0's lines (part
// 0's lists, statuses and segment table). Lines go through the bank's record writers
// (CparalleleInfProg::writeHWSegSeqInf, writeHWAdvSeqInf).
#include <cstdint>

#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/SeqStepList.h"

class CImageInstr;

// What seqManager is asked to write.
enum ESeqWrMode1 : std::uint16_t {
  WRITE_SYST_SEQUENCER = 0,
  WRITE_ACTIVE_SEQUENCER = 1,
  WRITE_ALL_SEQUENCERS = 2,
  WRITE_MODULATION_SEQ = 3,
  WRITE_PATTERN_SEQ = 4,
  WRITE_DPULSE_SEQ = 5,
};

// The write decision for one sequence.
enum ESeqWrMode2 : std::uint16_t {
  N0_WRITE_SEQ = 0,
  WRITE_SEQ_SAME_PLACE_1 = 1,
  WRITE_SEQ_SAME_PLACE_2 = 2,
  WRITE_SEQ_NEW_PLACE = 3,
  WRITE_ALL_SEQ = 4,
  WRITE_ADV_SEQ = 5,
};

enum ESeqWrRes : std::uint16_t {
  NO_NEED_SET_DEVICE = 0,
  NEED_SET_DEVICE = 1,
  NEED_ACTIVATE_CS17 = 2,
};

class CHardSeqMem {
 public:
  // Flags of a sequence line.
  static constexpr std::uint16_t kSeqNextToLast = 0x04;
  static constexpr std::uint16_t kSeqCounted = 0x08;
  static constexpr std::uint16_t kSeqJump = 0x10;
  static constexpr std::uint16_t kSeqTwice = 0x20;
  static constexpr std::uint16_t kSeqSync = 0x40;
  static constexpr std::uint16_t kSeqThrice = 0x80;
  // Flags of an advanced line.
  static constexpr std::uint16_t kAdvNextToLast = 0x10;
  static constexpr std::uint16_t kAdvCounted = 0x20;
  static constexpr std::uint16_t kAdvJump = 0x40;
  static constexpr std::uint16_t kAdvTwice = 0x80;
  static constexpr std::uint16_t kAdvSync = 0x100;
  // Lines of the hardware table a sequence may reach (the last line is 0xBFFF).
  static constexpr std::uint32_t kLastLine = 0xBFFF;

  // Repeat count as the hardware counts it, with the flag that goes with it.
  struct LineCount {
    std::uint32_t count;
    std::uint16_t flags;
  };
  // Sequence lines: 1 -> (1, none), 2 -> (0, 0x20), 3 -> (0, 0x80), n >= 4 -> (n + 1, 0x08).
  static LineCount seqLineCount(std::uint32_t repeats);
  // Advanced lines: 1 -> (0, none), 2 -> (0, 0x80), n >= 3 -> (n + 1, 0x20).
  static LineCount advLineCount(std::uint32_t repeats);

  CHardSeqMem() = default;
  virtual ~CHardSeqMem() = default;
  CHardSeqMem(const CHardSeqMem&) = delete;
  CHardSeqMem& operator=(const CHardSeqMem&) = delete;

  void setHWSyncStep(std::uint16_t step) { hwSyncStep = step; }
  std::uint16_t getHWSyncStep() const { return hwSyncStep; }

  // --- sequence lines ---
  // Writes list seqIdx of the bank's sequence tables at the start line of its status:
  // start record, the part stopped for table writing, sequencer mode 11, the lines,
  // sequencer mode 12.
  void writeSequencer(std::uint16_t bank, std::uint16_t seqIdx, CImageInstr* image);
  // The lines of a list: 0, or -1 for an empty list (nothing written). A step whose
  // segment is not defined writes no line.
  int writeSequencerInf(std::uint16_t bank, const SeqStepList& list, CImageInstr* image);
  // Records written at startLine as writeSequencer writes a list: 0 or -1.
  int WriteSeqDirect(std::uint16_t bank, std::uint16_t startLine, CImageInstr* image, const DWL_SEQ_TBL_INF* table,
                     std::uint32_t count);
  // The lines of records: 0, or -1 (a record naming an undefined segment stops the
  // lines; those before it stay written).
  int WriteSeqInfDirect(std::uint16_t bank, CImageInstr* image, const DWL_SEQ_TBL_INF* table, std::uint32_t count);

  // --- advanced lines ---
  // The bank's advanced table (bank 2: part 0's), advanced-sequencer modes 5 then 2.
  void writeAdvSequencer(std::uint16_t bank, CImageInstr* image);
  // The lines of an advanced list: 0, or -1 for an empty list. A step naming a sequence
  // that is not written in the hardware writes no line.
  int writeAdvSequencerInf(std::uint16_t bank, const SeqStepList& list, CImageInstr* image);

  // --- names for log lines ("??" for other values) ---
  static const char* ESeqStatusToStr(std::uint16_t value);
  static const char* ESeqWrMode1ToStr(std::uint16_t value);
  static const char* ESeqWrMode2ToStr(std::uint16_t value);
  static const char* ESeqWrResToStr(std::uint16_t value);

 protected:
  // writeSequencer with the start line and the list given: the tables that own them.
  void writeSequencerAt(std::uint16_t bank, std::uint16_t startLine, const SeqStepList& list, CImageInstr* image);

  std::uint16_t hwSyncStep = 0;

 private:
  // Stops the bank for table writing: bank 2 through its trigger mode, parts 0 and 1
  // through the settings cache (part 1's run enable cleared first while the pairs are
  // coupled).
  static void stopForTableWrite(std::uint16_t bank, CImageInstr* image, bool coupledRule);
};
