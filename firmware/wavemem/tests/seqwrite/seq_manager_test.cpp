// The write decision and placements of the sequence manager, the system-sequence write,
// the line flags of steps that write no line, and the advanced table's edge cases.
#include <algorithm>
#include <cstring>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/tests/ScriptedUnit.h"
#include "firmware/wavemem/tests/seqwrite/SeqWriteFixture.h"

namespace seqwrite_test {
namespace {

// Sequence tables of their own (own pool), with the bookkeeping open to the test; the
// image serves the register bank and the segment table.
class OpenSeqInf : public CseqInf {
 public:
  using CseqInf::lastWriteSeq;
  using CseqInf::nextFreeLine;
};

// Tests the manager on its own pool and OpenSeqInf tables rather than on the image's, with the
// image passed in only for its register bank and segment table.
class SeqManagerTest : public SeqWriteTest {
 protected:
  void SetUp() override {
    SeqWriteTest::SetUp();
    // Sized 16 nodes above 0xC000, the largest record count the table checks below accept or
    // refuse.
    pool.AllocNodes(0xC000 + 16, false);
    tables.init(0, &pool);
  }
  // Sequence seqIdx with n steps of user segment 1, then its status.
  void steps(std::uint16_t seqIdx, std::uint32_t n, std::uint8_t st) {
    std::vector<Rec> t(n, Rec::make(1, 1, 0));
    // An empty table gives the sequence no steps at all.
    if (n == 0) {
      tables.WriteSeqTable(seqIdx, nullptr, 0, 1);
    } else if (n < 3) {
      // Fewer than 3 steps only come from single steps.
      tables.WriteSeqTable(seqIdx, nullptr, 0, 1);
      // The active sequencer is numbered one above the sequence index, so single steps land in
      // seqIdx.
      tables.setActiveSequencer(static_cast<std::uint16_t>(seqIdx + 1));
      // Single steps name the segment as 3, as the system-sequence records below do; a return of 1
      // means the step was accepted.
      for (std::uint16_t i = 0; i < n; ++i) ASSERT_EQ(tables.defineNewEntry(i, 3, 1, 0), 1);
    } else {
      ASSERT_EQ(tables.WriteSeqTable(seqIdx, t.data(), n, 1), 0);
    }
    // The status is forced after the write, overriding whatever the write left, so each case
    // starts from the status it names.
    tables.getSeqStatus(seqIdx).setStatus(st);
  }
  std::uint16_t st(std::uint16_t seqIdx) { return tables.getSeqStatus(seqIdx).getStatus(); }

  SeqNodesPool pool;
  OpenSeqInf tables;
};

struct DecisionCase {
  const char* name;
  std::uint8_t status;
  std::uint32_t size;
  std::uint16_t maxLines, startAdd, nextFreeLine;
  // The other cases set lastWriteSeq to 9, which is never the sequence under test.
  bool last;  // the sequence is the one written last
  ESeqWrMode2 decision;
};

class SeqDecision : public SeqManagerTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(SeqDecision, RowByRow) {
  const DecisionCase& c = GetParam();
  steps(5, c.size, c.status);
  tables.getSeqStatus(5).setMaxLines(c.maxLines);
  tables.getSeqStatus(5).setStartAdd(c.startAdd);
  tables.nextFreeLine = c.nextFreeLine;
  // Only sequence 5 is defined, so lastWriteSeq of 9 just means that 5 was not written last.
  tables.lastWriteSeq = c.last ? 5 : 9;
  EXPECT_EQ(tables.seqWriteManager(5, &img()), c.decision);
}

// Worked rows: a sequence needs at least 3 steps. A new place fits while start plus size stays at
// or below 0xBFFF: 0xBFFC+3=0xBFFF fits, and 0xBFFD+3=0xC000 forces rewriting all. A must-write of
// 10 lines fits its 10 reserved lines. A must-write of 11 grows in place only if it was written
// last and 40+11 fits, but 0xBFF5+11 does not fit. Any other status writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SeqDecision,
    ::testing::Values(
        DecisionCase{"NeverWriteTooShort", SEQ_NEVER_WRITE, 2, 0, 0, 0, false, N0_WRITE_SEQ},
        DecisionCase{"NeverWriteFits", SEQ_NEVER_WRITE, 3, 0, 0, 0xBFFC, false, WRITE_SEQ_NEW_PLACE},
        DecisionCase{"NeverWriteNoRoom", SEQ_NEVER_WRITE, 3, 0, 0, 0xBFFD, false, WRITE_ALL_SEQ},
        DecisionCase{"MustWriteTooShort", SEQ_MUST_WRITE, 2, 10, 0, 0, true, N0_WRITE_SEQ},
        DecisionCase{"MustWriteFitsItsLines", SEQ_MUST_WRITE, 10, 10, 40, 0xBFFF, false, WRITE_SEQ_SAME_PLACE_1},
        DecisionCase{"MustWriteLastGrows", SEQ_MUST_WRITE, 11, 10, 40, 50, true, WRITE_SEQ_SAME_PLACE_2},
        DecisionCase{"MustWriteLastNoRoom", SEQ_MUST_WRITE, 11, 10, 0xBFF5, 0, true, WRITE_ALL_SEQ},
        DecisionCase{"MustWriteNewPlace", SEQ_MUST_WRITE, 11, 10, 40, 60, false, WRITE_SEQ_NEW_PLACE},
        DecisionCase{"MustWriteNoRoom", SEQ_MUST_WRITE, 11, 10, 40, 0xBFF5, false, WRITE_ALL_SEQ},
        DecisionCase{"Written", SEQ_WRITTEN, 10, 0, 0, 0, false, N0_WRITE_SEQ},
        DecisionCase{"NotDefined", SEQ_NOT_DEFINED, 10, 0, 0, 0, false, N0_WRITE_SEQ},
        DecisionCase{"Deleted", SEQ_DELETED, 10, 0, 0, 0, false, N0_WRITE_SEQ},
        DecisionCase{"MustWrite2", SEQ_MUST_WRITE2, 10, 0, 0, 0, false, N0_WRITE_SEQ}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeqManagerTest, ASequenceGrowsInPlaceAndShrinkingKeepsThePlace) {
  layOut(1, {192});
  tables.nextFreeLine = 100;
  steps(6, 10, SEQ_NEVER_WRITE);
  // Mode 1 works on the active sequencer, one above sequence 6.
  tables.setActiveSequencer(7);
  ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);
  EXPECT_EQ(tables.getSeqStatus(6).getStartAdd(), 100);
  EXPECT_EQ(tables.nextFreeLine, 110);
  EXPECT_EQ(tables.lastWriteSeq, 6);
  steps(6, 12, SEQ_MUST_WRITE);
  rig.fpga.clearLog();
  ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{100}));
  EXPECT_EQ(tables.nextFreeLine, 112);
  EXPECT_EQ(tables.getSeqStatus(6).getMaxLines(), 12);
  steps(6, 9, SEQ_MUST_WRITE);
  rig.fpga.clearLog();
  ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{100}));
  EXPECT_EQ(seqLines(0).size(), 9u);
  EXPECT_EQ(tables.getSeqStatus(6).getMaxLines(), 12);
  EXPECT_EQ(tables.getSeqStatus(6).getLineNb(), 9);
  EXPECT_EQ(tables.nextFreeLine, 112);
}

TEST_F(SeqManagerTest, WithoutRoomModeOneWritesTheActiveSequenceAtLineZero) {
  layOut(1, {192});
  steps(0, 3, SEQ_WRITTEN);
  tables.getSeqStatus(0).setStartAdd(0);
  steps(1, 4, SEQ_WRITTEN);
  tables.getSeqStatus(1).setStartAdd(3);
  steps(2, 20, SEQ_NEVER_WRITE);
  tables.nextFreeLine = 0xBFF0;
  tables.setActiveSequencer(3);
  ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(seqLines(0).size(), 20u);
  EXPECT_EQ(st(2), SEQ_WRITTEN);
  EXPECT_EQ(st(0), SEQ_NEVER_WRITE);
  EXPECT_EQ(st(1), SEQ_NEVER_WRITE);
  EXPECT_EQ(tables.nextFreeLine, 20);
  EXPECT_EQ(tables.lastWriteSeq, 1002);
}

TEST_F(SeqManagerTest, WithoutRoomModeTwoRewritesEverySequenceFromLineZero) {
  layOut(1, {192});
  steps(0, 3, SEQ_WRITTEN);
  steps(1, 2, SEQ_NEVER_WRITE);  // above SEQ_DELETED: rewritten, although too short
  steps(3, 5, SEQ_MUST_WRITE);
  steps(4, 4, SEQ_DELETED);
  tables.getSeqStatus(3).setSyncStep(2);
  tables.nextFreeLine = 0xBFFD;
  ASSERT_EQ(tables.seqManager(0, 2, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{0, 3, 5}));
  EXPECT_EQ(tables.getSeqStatus(3).getStartAdd(), 5);
  EXPECT_EQ(st(0), SEQ_WRITTEN);
  EXPECT_EQ(st(1), SEQ_WRITTEN);
  EXPECT_EQ(st(3), SEQ_WRITTEN);
  EXPECT_EQ(st(4), SEQ_DELETED);
  EXPECT_EQ(tables.nextFreeLine, 10);
  const auto lines = seqLines(0);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(std::get<3>(lines[5]) & 0x40, 0);  // sequence 4's sync step is its second
  EXPECT_EQ(std::get<3>(lines[6]) & 0x40, 0x40);
}

// Sequence 3 is already written and keeps its lines; only the two unwritten sequences are placed,
// at 0 and 3.
TEST_F(SeqManagerTest, ModeTwoPlacesFirstAndWritesAfter) {
  layOut(1, {192});
  steps(0, 3, SEQ_NEVER_WRITE);
  steps(2, 4, SEQ_NEVER_WRITE);
  steps(3, 3, SEQ_WRITTEN);
  ASSERT_EQ(tables.seqManager(0, 2, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{0, 3}));
  EXPECT_EQ(st(0), SEQ_WRITTEN);
  EXPECT_EQ(st(2), SEQ_WRITTEN);
  EXPECT_EQ(tables.lastWriteSeq, 2);
  // Nothing above SEQ_WRITTEN: nothing to do.
  rig.fpga.clearLog();
  EXPECT_EQ(tables.seqManager(0, 2, &img()), 0);
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
}

TEST_F(SeqManagerTest, ModesAndSizesTheManagerRefuses) {
  // With no steps, mode 1 returns 0 before the mode is checked.
  EXPECT_EQ(tables.seqManager(0, 1, &img()), 0);  // no steps at all
  steps(0, 3, SEQ_NEVER_WRITE);
  EXPECT_EQ(tables.seqManager(0, 0, &img()), -18);
  EXPECT_EQ(tables.seqManager(0, 6, &img()), -18);
  // Modes 3 to 5 are accepted but write nothing.
  for (std::uint16_t mode : {3, 4, 5}) EXPECT_EQ(tables.seqManager(0, mode, &img()), 0) << mode;
  EXPECT_EQ(st(1001), SEQ_NEVER_WRITE);
  // A sequence of 0xBFFE lines leaves no room, so both calls give -73; mode 0 also gets -73, so
  // the size is checked before the mode.
  std::vector<Rec> t(0xC000 - 2, Rec::make(1, 3, 0));
  ASSERT_EQ(tables.writeSeqTable(2, t.data(), 0xBFFE), 0);
  EXPECT_EQ(tables.seqManager(0, 1, &img()), -73);
  EXPECT_EQ(tables.seqManager(0, 0, &img()), -73);
}

// System sequence 1001 takes 10 lines from 0xBFF4. The user lines run up to 0xBFF5 and overlap it,
// so every user sequence is marked for writing again and the free line drops to 0.
TEST_F(SeqManagerTest, ASystemSequenceBelowTheUsedLinesInvalidatesTheUserSequences) {
  layOut(1, {192, 192});
  steps(0, 3, SEQ_WRITTEN);
  steps(1, 3, SEQ_MUST_WRITE);
  tables.nextFreeLine = 0xBFF5;
  std::vector<Rec> t(10, Rec::make(1, 3, 0));
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1001, t.data(), 10), 0);
  EXPECT_EQ(st(0), SEQ_NEVER_WRITE);
  EXPECT_EQ(st(1), SEQ_NEVER_WRITE);
  EXPECT_EQ(tables.nextFreeLine, 0);
  EXPECT_EQ(tables.getSeqStatus(1001).getStartAdd(), 0xBFF4);
  EXPECT_EQ(st(1001), SEQ_WRITTEN);
  // Below the used lines nothing is invalidated; part 1 has no digital copy.
  layOut(3, {192});
  steps(0, 3, SEQ_WRITTEN);
  tables.nextFreeLine = 0xBFF4;
  EXPECT_EQ(tables.WriteSysSeqDirect(1, &img(), 1000, t.data(), 10), 0);
  EXPECT_EQ(st(0), SEQ_WRITTEN);
  EXPECT_EQ(seqLines(1).size(), 10u);
  EXPECT_TRUE(seqLines(2).empty());
}

// Segments 3 and 4 are laid out and 9 is not, so the write stops at the third record with error
// 115.
TEST_F(SeqManagerTest, ASystemSequenceNamingAnUndefinedSegmentFails) {
  layOut(1, {192, 192});
  std::vector<Rec> t = {Rec::make(1, 3, 0), Rec::make(1, 4, 0), Rec::make(1, 9, 0), Rec::make(1, 3, 0)};
  tables.getSeqStatus(1000).setStatus(SEQ_WRITTEN);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, t.data(), 4), 115);
  // The earlier SEQ_WRITTEN status and start line are dropped on failure.
  EXPECT_EQ(st(1000), SEQ_NOT_DEFINED);
  EXPECT_EQ(tables.getSeqStatus(1000).getStartAdd(), 0);
  EXPECT_EQ(seqLines(0).size(), 2u);  // the lines before it stay written
  EXPECT_TRUE(seqLines(2).empty());   // the digital bank is skipped
}

// The index range, part, image and record pointer are checked first (123). Fewer than 3 records
// give 72, and counts that reach past the table end give 73. A zero repeat count, or index 1002 on
// part 0, give 123, and no check writes a record.
TEST_F(SeqManagerTest, SystemSequenceChecks) {
  std::vector<Rec> t(49152, Rec::make(1, 3, 0));
  EXPECT_EQ(tables.WriteSysSeqDirect(0, nullptr, 1000, t.data(), 3), 123);
  EXPECT_EQ(tables.WriteSysSeqDirect(2, &img(), 1000, t.data(), 3), 123);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1003, t.data(), 3), 123);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 999, t.data(), 3), 123);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, nullptr, 3), 123);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, t.data(), 2), 72);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, t.data(), 49152), 73);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, t.data(), 49151), 73);  // would wrap the start line
  t[1] = Rec::make(0, 3, 0);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1000, t.data(), 3), 123);
  t[1] = Rec::make(1, 3, 0);
  EXPECT_EQ(tables.WriteSysSeqDirect(0, &img(), 1002, t.data(), 3), 123);  // the modulation area
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
}

// The marker of part 1's modulation design (a scripted one here, for user channel 3):
// marked in a sequenced design, the sequence syncs on the step after the marked one.
TEST_F(SeqManagerTest, TheModulationSequenceSyncsOnTheStepAfterTheMarkedOne) {
  const std::uint32_t len = 192;
  // A single segment numbered 32010, matching the segment the scripted unit is initialised with.
  ASSERT_EQ(img().prepareSegTable(3, 1, 1, 32010, &len), 0);
  std::vector<Rec> t(6, Rec::make(1, 32010, 0));
  scripted_unit::CScriptedUnit unit;
  unit.Init(1, img().m_baseConsts, 16000000, 32010, 1000, 1002, 49152, nullptr);
  // The scripted unit replaces the image's generator unit for the test and is removed again at the
  // end.
  img().substituteGeneratorUnit(4, 1, &unit);
  struct Case {
    bool marker;
    bool sequencer;
    std::uint32_t step;
    std::size_t syncLine;  // 0-based
  };
  for (const Case& c : {Case{true, true, 4, 4}, Case{true, false, 4, 0}, Case{false, true, 4, 0},
                        Case{true, true, 0xFFFF, 0}, Case{true, true, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.marker) + std::to_string(c.sequencer) + " step " + std::to_string(c.step));
    unit.Gen().markerDefined = c.marker;
    unit.design(1e9, c.sequencer);
    unit.Gen().single.markerLine = c.step;
    rig.fpga.clearLog();
    ASSERT_EQ(tables.WriteSysSeqDirect(1, &img(), 1002, t.data(), 6), 0);
    const auto lines = seqLines(1);
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(std::get<3>(lines[i]) & 0x40, i == c.syncLine ? 0x40 : 0) << "line " << i;
    }
  }
  // The image must not keep a pointer to the local unit after it is destroyed.
  img().substituteGeneratorUnit(4, 1, nullptr);
}

TEST_F(SeqManagerTest, TheTwoSyncClampsDiffer) {
  layOut(1, {192});
  steps(0, 4, SEQ_NEVER_WRITE);
  const std::vector<Rec> t(4, Rec::make(1, 3, 0));
  for (std::uint16_t sync : {10, 4}) {
    SCOPED_TRACE(sync);
    // Reset each round so the manager writes the sequence again.
    tables.getSeqStatus(0).setStatus(SEQ_NEVER_WRITE);
    tables.getSeqStatus(0).setSyncStep(sync);
    rig.fpga.clearLog();
    ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);  // the list writer
    const auto list = seqLines(0);
    tables.setHWSyncStep(sync);
    rig.fpga.clearLog();
    ASSERT_EQ(tables.WriteSeqDirect(0, 0, &img(), t.data(), 4), 0);  // the record writer
    const auto recs = seqLines(0);
    ASSERT_EQ(list.size(), 4u);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(std::get<3>(list[2]) & 0x40, sync == 10 ? 0x40 : 0);
    EXPECT_EQ(std::get<3>(list[3]) & 0x40, sync == 10 ? 0 : 0x40);
    EXPECT_EQ(std::get<3>(recs[2]) & 0x40, 0);
    EXPECT_EQ(std::get<3>(recs[3]) & 0x40, 0x40);
  }
}

// Steps whose segment is not defined write no line: the next-to-last flag goes on the
// next-to-last line written and the sync flag on the next line written.
struct SkipCase {
  const char* name;
  std::vector<std::uint32_t> lengths;  // of user segments 1..4 (0: undefined)
  std::uint16_t sync;
  std::vector<std::uint16_t> flags;  // of the lines written
};

class SeqSkippedSteps : public SeqManagerTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SeqSkippedSteps, FlagsFallOnLinesThatAreWritten) {
  const SkipCase& c = GetParam();
  layOut(1, c.lengths);
  // Step 2 carries record flag 1, which shows up as 0x10 on its line.
  const std::vector<Rec> t = {Rec::make(1, 1, 0), Rec::make(1, 2, 1), Rec::make(1, 3, 0), Rec::make(1, 4, 0)};
  ASSERT_EQ(tables.WriteSeqTable(0, t.data(), 4, 1), 0);
  tables.getSeqStatus(0).setSyncStep(c.sync);
  ASSERT_EQ(tables.seqManager(0, 1, &img()), 1);
  std::vector<std::uint16_t> flags;
  for (const SeqLine& l : seqLines(0)) flags.push_back(std::get<3>(l));
  EXPECT_EQ(flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Mend, SeqSkippedSteps,
    ::testing::Values(SkipCase{"AllDefined", {192, 192, 192, 192}, 1, {0x40, 0x10, 0x04, 0}},
                      SkipCase{"SecondUndefined", {192, 0, 192, 192}, 1, {0x40, 0x04, 0}},
                      SkipCase{"FourthUndefined", {192, 192, 192, 0}, 1, {0x40, 0x10 | 0x04, 0}},
                      SkipCase{"SyncOnUndefined", {192, 0, 192, 192}, 2, {0, 0x04 | 0x40, 0}},
                      SkipCase{"SyncOnUndefinedLast", {192, 192, 192, 0}, 4, {0, 0x10 | 0x04, 0x40}}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes to part 1's +0x08 between the start record and the first line of a write to
// `part`, on a fresh instrument.
class SeqCoupledTest : public SeqWriteTest {
 protected:
  // Rebuilds the instrument each call, so the earlier calls leave no state or log behind.
  std::vector<std::uint16_t> runEnableWrites(std::uint16_t part, std::uint16_t coupled) {
    TearDown();
    SetUp();
    // Part 0 is laid out on channel 1 and part 1 on channel 3.
    layOut(part == 0 ? 1 : 3, {192, 192, 192});
    define(0, {{1, 1}, {2, 1}, {3, 1}}, part);
    img().m_couple.setState(coupled);
    EXPECT_EQ(seq(part).seqManager(part, 1, &img()), 1);
    const auto start = records(part, RecordKind::StartRecord).front().seq;
    const auto firstLine = records(part, RecordKind::SequenceLine).front().seq;
    std::vector<std::uint16_t> out;
    for (const Access& a : rig.fpga.writes()) {
      // Records and writes share one sequence counter, so comparing seq picks out the writes made
      // between the two records.
      if (a.address == 0x1808 && a.seq > start && a.seq < firstLine) out.push_back(a.value);
    }
    return out;
  }
};

// Uncoupled, part 0 makes no such write and coupled makes one with 0x0100 clear. Part 1 coupled
// makes one write more than alone, and that first write has 0x0100 clear.
TEST_F(SeqCoupledTest, WhileThePairsAreCoupledPartOnesRunEnableIsClearedFirst) {
  EXPECT_TRUE(runEnableWrites(0, 0).empty());
  const auto part0 = runEnableWrites(0, 1);
  ASSERT_EQ(part0.size(), 1u);
  EXPECT_EQ(part0[0] & 0x0100, 0);
  const auto alone = runEnableWrites(1, 0);
  const auto coupled = runEnableWrites(1, 1);
  ASSERT_FALSE(coupled.empty());
  EXPECT_EQ(coupled.size(), alone.size() + 1);
  EXPECT_EQ(coupled.front() & 0x0100, 0);
}

// --- the advanced table ---

TEST_F(SeqWriteTest, AdvancedStepsAndTheirRanges) {
  // 1 means accepted and 2 refused. Counts go up to 1000000, sequence numbers run from 1 to 1003,
  // and step 0xC000 is out of range.
  EXPECT_EQ(adv().defineNewEntry(4, 1, 1000001, 0), 2);
  EXPECT_EQ(adv().defineNewEntry(4, 1, 1000000, 0), 1);
  EXPECT_EQ(adv().defineNewEntry(2, 1003, 5, 1), 1);
  EXPECT_EQ(adv().defineNewEntry(3, 1004, 5, 0), 2);
  EXPECT_EQ(adv().defineNewEntry(3, 0, 5, 0), 2);
  EXPECT_EQ(adv().defineNewEntry(0xC000, 1, 5, 0), 2);
  char buf[32];
  EXPECT_EQ(adv().GetAdvSeqLineStr(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "2");
  EXPECT_EQ(adv().GetAdvSeqLineStr(1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "1003,5,1");
  EXPECT_EQ(adv().GetAdvSeqLineStr(2, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "1,1000000,0");
  EXPECT_EQ(adv().GetAdvSeqLineStr(3, buf, sizeof buf), 121);
  // "1003,5,1" is 8 characters and needs a ninth for the terminator, so an 8-byte buffer gives
  // 120.
  EXPECT_EQ(adv().GetAdvSeqLineStr(1, buf, 8), 120);
  EXPECT_EQ(adv().setAdvanceMode(4), 2);
  EXPECT_EQ(adv().setOnceCount(1000000), 1);
  EXPECT_EQ(adv().setOnceCount(0), 2);
}

TEST_F(SeqWriteTest, ARefusedAdvancedTableKeepsTheOldOne) {
  // Sequence 1003 is the highest accepted and 1004 the first refused.
  const std::vector<Rec> old = {Rec::make(1, 1, 0), Rec::make(2, 2, 0), Rec::make(3, 1003, 1)};
  ASSERT_EQ(adv().WriteAdvSeqTable(old.data(), 3), 0);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_NEVER_WRITE);
  adv().getStatus().setStatus(SEQ_WRITTEN);
  const std::vector<Rec> bad = {Rec::make(1, 1, 0), Rec::make(1, 1004, 0), Rec::make(1, 2, 0)};
  const std::vector<Rec> jump = {Rec::make(1, 1, 0), Rec::make(1, 1, 0x80), Rec::make(1, 2, 0)};
  // Sequence 1004, flag 0x80, fewer than 3 records or a null pointer are each refused with 123
  // before the list changes.
  EXPECT_EQ(adv().WriteAdvSeqTable(bad.data(), 3), 123);
  EXPECT_EQ(adv().WriteAdvSeqTable(jump.data(), 3), 123);
  EXPECT_EQ(adv().WriteAdvSeqTable(old.data(), 2), 123);
  EXPECT_EQ(adv().WriteAdvSeqTable(old.data(), 1), 123);
  EXPECT_EQ(adv().WriteAdvSeqTable(nullptr, 3), 123);
  std::vector<Rec> read(3);
  std::uint32_t count = 0, itemSize = 0;
  // 24 bytes are the three 8-byte records written first.
  EXPECT_EQ(adv().ReadAdvSeqTable(read.data(), 24, count, itemSize), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::memcmp(read.data(), old.data(), 24), 0);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_WRITTEN);
  // No records: the list is emptied.
  EXPECT_EQ(adv().WriteAdvSeqTable(nullptr, 0), 0);
  EXPECT_EQ(adv().getList().GetSize(), 0);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_DELETED);
}

TEST_F(SeqWriteTest, ChunkedAdvancedDownloadsCommitOnlyWhenComplete) {
  const std::vector<Rec> old = {Rec::make(1, 1, 0), Rec::make(2, 2, 0), Rec::make(3, 1, 0)};
  ASSERT_EQ(adv().WriteAdvSeqTable(old.data(), 3), 0);
  adv().getStatus().setStatus(SEQ_WRITTEN);
  IDwlDatManag::DwlContext ctx;
  ctx.dataType = DDT_ASEQ_TBL;
  std::uint32_t itemSize = 0, perChunk = 0;
  // 16 bytes are 2 records, under the minimum of 3 (72). 8*49153 is one record past 0xC000 (73).
  // 32 bytes are 4 records.
  ctx.totalLength = 16;
  EXPECT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 72);
  ctx.totalLength = 8 * 49153;
  EXPECT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 73);
  ctx.totalLength = 32;
  ASSERT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 0);
  const Rec r = Rec::make(5, 7, 0);
  for (std::uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(adv().DwonloadItemsChunk(reinterpret_cast<const std::uint8_t*>(&r), 1, i, &ctx), 0);
  }
  // Only 3 of the 4 announced records arrived, so the download is refused with 122 and the old
  // list and status stay.
  EXPECT_EQ(adv().EndDownload(&ctx), 122);
  EXPECT_EQ(adv().getList().GetSize(), 3);
  EXPECT_EQ(adv().getList().getHeadPtr()->data.getSegNb(), 1);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_WRITTEN);
  // Aborting keeps the old list whether or not discard is asked.
  for (bool discard : {false, true}) {
    ASSERT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 0);
    ASSERT_EQ(adv().DwonloadItemsChunk(reinterpret_cast<const std::uint8_t*>(&r), 1, 0, &ctx), 0);
    EXPECT_EQ(adv().AbortDownload(&ctx, discard), 0);
    EXPECT_EQ(adv().getList().getHeadPtr()->data.getSegNb(), 1);
  }
  ASSERT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 0);
  for (std::uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(adv().DwonloadItemsChunk(reinterpret_cast<const std::uint8_t*>(&r), 1, i, &ctx), 0);
  }
  // A complete download replaces the list, and the new head's segment number 7 is Rec::make's
  // second argument.
  EXPECT_EQ(adv().EndDownload(&ctx), 0);
  EXPECT_EQ(adv().getList().GetSize(), 4);
  EXPECT_EQ(adv().getList().getHeadPtr()->data.getSegNb(), 7);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_NEVER_WRITE);
  ctx.dataType = DDT_SEQ_TBL;
  // Only DDT_ASEQ_TBL downloads are taken by the advanced table.
  EXPECT_EQ(adv().PreDownload(&ctx, itemSize, perChunk), 117);
}

TEST_F(SeqWriteTest, AnAdvancedTableOfTwoStepsIsNotWritten) {
  layOut(1, {192});
  define(0, {{1, 1}, {1, 1}, {1, 1}});
  // Mode 2 writes the sequences first, so the advanced steps can name them.
  ASSERT_EQ(seq().seqManager(0, 2, &img()), 1);
  ASSERT_EQ(adv().defineNewEntry(0, 1, 1, 0), 1);
  ASSERT_EQ(adv().defineNewEntry(1, 1, 1, 0), 1);
  adv().getStatus().setStatus(SEQ_NEVER_WRITE);
  rig.fpga.clearLog();
  // Two steps are under the minimum of 3, so nothing is written and the status is left as it was.
  EXPECT_EQ(adv().seqWriteManager(0, &img()), 0);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_NEVER_WRITE);
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
  // When the sequences were rewritten first, the table is marked for rewriting.
  define(0, {{1, 2}, {1, 1}, {1, 1}});
  // Still not written, but the status now shows the table needs writing.
  EXPECT_EQ(adv().seqWriteManager(0, &img()), 0);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_MUST_WRITE);
  EXPECT_TRUE(advLines(0).empty());
}

TEST_F(SeqWriteTest, AnAdvancedStepNamingASequenceNotWrittenWritesNoLine) {
  layOut(1, {192});
  define(0, {{1, 1}, {1, 1}, {1, 1}});
  // Step 2 names sequence 5, which was never defined, so four steps yield three lines.
  const std::vector<Rec> t = {Rec::make(1, 1, 0), Rec::make(1, 5, 0), Rec::make(4, 1, 0), Rec::make(1, 1, 0)};
  ASSERT_EQ(adv().WriteAdvSeqTable(t.data(), 4), 0);
  adv().getStatus().setSyncStep(2);  // on the step that writes no line
  EXPECT_EQ(adv().seqWriteManager(0, &img()), 1);
  const std::vector<AdvLine> expected = {{0, 0, 0}, {0, 5, 0x20 | 0x10 | 0x100}, {0, 0, 0}};
  EXPECT_EQ(advLines(0), expected);
}

}  // namespace
}  // namespace seqwrite_test
