// Sequence tables of one part: settings, single steps, whole tables, the all-sequences
// form, read-back and text lines, and the bookkeeping that the hardware writer reads.
#include <functional>

#include "firmware/wavemem/tests/seqstore/SeqTablesFixture.h"

namespace seq_test {
namespace {

using Strings = std::vector<std::string>;

// The active sequencer is set by user number 1 to 1000 and kept 0-based, so 1000 reads back as
// 999. Each setter returns 1 when it changes the value, 0 when it is already set, and 2 when the
// value is refused and kept. The limits tried: advance mode up to 3, once count 1 to 1000000,
// control source and control timing 0 or 1. init brings back the defaults.
TEST_F(SeqTablesTest, SettersKeepTheirRanges) {
  EXPECT_EQ(seq.getActiveSequencer(), 0);
  EXPECT_EQ(seq.setActiveSequencer(1000), 1);
  EXPECT_EQ(seq.getActiveSequencer(), 999);
  EXPECT_EQ(seq.getUserActiveSequencer(), 1000);
  EXPECT_EQ(seq.setActiveSequencer(1000), 0);
  EXPECT_EQ(seq.setActiveSequencer(0), 2);
  EXPECT_EQ(seq.setActiveSequencer(1001), 2);
  EXPECT_EQ(seq.getActiveSequencer(), 999);
  EXPECT_EQ(seq.setAdvanceMode(3), 1);
  EXPECT_EQ(seq.setAdvanceMode(4), 2);
  EXPECT_EQ(seq.setOnceCount(0), 2);
  EXPECT_EQ(seq.setOnceCount(1000001), 2);
  EXPECT_EQ(seq.setOnceCount(1000000), 1);
  EXPECT_EQ(seq.setControlSource(1), 1);
  EXPECT_EQ(seq.setControlSource(2), 2);
  EXPECT_EQ(seq.getControlTiming(), 1);
  EXPECT_EQ(seq.setControlTiming(0), 1);
  EXPECT_EQ(seq.setControlTiming(2), 2);
  seq.init(0, &pool);
  EXPECT_EQ(seq.getActiveSequencer(), 0);
  EXPECT_EQ(seq.getAdvanceMode(), 0);
  EXPECT_EQ(seq.getOnceCount(), 1u);
  EXPECT_EQ(seq.getControlSource(), 0);
  EXPECT_EQ(seq.getControlTiming(), 1);
}

// Sequencer 4 is list 3; defineNewEntry returns 1 on success. Read back with user numbers, the
// stored segment 7 shows as 5 and segment 3 as 1: user numbers are segment-table numbers minus 2.
TEST_F(SeqTablesTest, SingleStepsGoSortedIntoTheActiveSequence) {
  seq.setActiveSequencer(4);
  for (std::uint16_t step : {5, 2, 9}) EXPECT_EQ(seq.defineNewEntry(step, 3, 1, 0), 1);
  EXPECT_EQ(seq.defineNewEntry(2, 7, 10, 1), 1);
  EXPECT_EQ(show(read(3)), (Strings{"10,5,1", "1,1,0", "1,1,0"}));
  EXPECT_EQ(seq.getSeqList(3).getHeadPtr()->next->data.getStep(), 5);
  EXPECT_EQ(status(3), SEQ_NOT_DEFINED);  // the caller sets it
}

// One step refused by defineNewEntry.
struct BadStep {
  std::uint16_t step, segNb;
  std::uint32_t repeats;
  std::uint8_t jump;
};

// Limits shown: step below 0xC000, segment 1 to 32000, repeats 1 to 16000000, jump 0 or 1. The
// last call passes at every upper bound.
TEST_F(SeqTablesTest, SingleStepsOutOfRangeAreRefusedWith2) {
  for (const BadStep& b : {BadStep{0xC000, 3, 1, 0}, BadStep{1, 0, 1, 0}, BadStep{1, 32001, 1, 0},
                           BadStep{1, 3, 0, 0}, BadStep{1, 3, 16000001, 0}, BadStep{1, 3, 1, 2}}) {
    EXPECT_EQ(seq.defineNewEntry(b.step, b.segNb, b.repeats, b.jump), 2) << b.step << " " << b.segNb;
  }
  EXPECT_EQ(seq.getSeqList(0).GetSize(), 0);
  EXPECT_EQ(seq.defineNewEntry(0xBFFF, 32000, 16000000, 1), 1);
}

// Arguments: list, step, segment, repeats, jump. Lists 0 to 1001 take segments 3 to 32003. List
// 1002 takes only 32010 to 33009, and list 1003 is refused.
TEST_F(SeqTablesTest, ValidateStepParamsByList) {
  EXPECT_TRUE(seq.ValidateStepParams(0, 0, 32003, 1, 0));
  EXPECT_FALSE(seq.ValidateStepParams(0, 0, 32004, 1, 0));
  EXPECT_FALSE(seq.ValidateStepParams(0, 0, 2, 1, 0));
  EXPECT_TRUE(seq.ValidateStepParams(1001, 0, 3, 1, 0));
  EXPECT_FALSE(seq.ValidateStepParams(1002, 0, 3, 1, 0));
  EXPECT_TRUE(seq.ValidateStepParams(1002, 0, 32010, 1, 0));
  EXPECT_TRUE(seq.ValidateStepParams(1002, 0xBFFF, 33009, 16000000, 1));
  EXPECT_FALSE(seq.ValidateStepParams(1002, 0, 33010, 1, 0));
  EXPECT_FALSE(seq.ValidateStepParams(1003, 0, 3, 1, 0));
}

// --- writeSeqTable: the image's write of a user sequence (segment-table numbers) ---

TEST_F(SeqTablesTest, ImageTableWriteArgumentsOutOfRangeGive17) {
  // Refused here: sequence numbers 0 and 1004, fewer than three records, a null table and 65536
  // records. totalSteps shows that nothing was written.
  const auto t = table(3, 3);
  EXPECT_EQ(seq.writeSeqTable(0, t.data(), 3), 17);
  EXPECT_EQ(seq.writeSeqTable(1004, t.data(), 3), 17);
  EXPECT_EQ(seq.writeSeqTable(1, t.data(), 2), 17);
  EXPECT_EQ(seq.writeSeqTable(1, nullptr, 3), 17);
  const auto big = table(65536, 3);
  EXPECT_EQ(seq.writeSeqTable(1, big.data(), 65536), 17);
  EXPECT_EQ(seq.totalSteps(), 0u);
}

// The zero-repeat record is skipped with result 18 while the others are stored. Steps are numbered
// by record position, so the last one is step 3 even with one record skipped. Loading from
// SEQ_NOT_DEFINED gives SEQ_NEVER_WRITE.
TEST_F(SeqTablesTest, ImageTableWriteStoresTheValidRecordsAndReports18) {
  std::vector<Rec> t = {rec(1, 3), rec(0, 4), rec(3, 5)};
  EXPECT_EQ(seq.writeSeqTable(5, t.data(), 3), 18);
  EXPECT_EQ(show(read(4, 0)), (Strings{"1,3,0", "3,5,0"}));
  EXPECT_EQ(seq.getSeqList(4).getLastPtr()->data.getStep(), 3);  // steps numbered 1..count
  EXPECT_EQ(status(4), SEQ_NEVER_WRITE);
  t = table(4, 3);
  EXPECT_EQ(seq.writeSeqTable(5, t.data(), 4), 0);
  EXPECT_EQ(seq.getSeqList(4).GetSize(), 4);
  // A written sequence becomes SEQ_MUST_WRITE when replaced.
  seq.getSeqStatus(4).setStatus(SEQ_WRITTEN);
  EXPECT_EQ(seq.writeSeqTable(5, t.data(), 3), 0);
  EXPECT_EQ(status(4), SEQ_MUST_WRITE);
}

// Six nodes: lists 0 and 1 take three each, so four new records for list 1 cannot get nodes.
// Segment 2 and zero repeats are both invalid, leaving two records that need nodes.
TEST_F(SeqTablesTest, ImageTableWriteWithoutNodesGives28AndChangesNothing) {
  use(6);
  const auto t = table(3, 3);
  ASSERT_EQ(seq.writeSeqTable(1, t.data(), 3), 0);
  ASSERT_EQ(seq.writeSeqTable(2, t.data(), 3), 0);
  seq.getSeqStatus(1).setStatus(SEQ_WRITTEN);
  const auto four = table(4, 5);
  EXPECT_EQ(seq.writeSeqTable(2, four.data(), 4), 28);
  EXPECT_EQ(show(read(1, 0)), show(t));
  EXPECT_EQ(status(1), SEQ_WRITTEN);
  // Three again fit: the old steps give their nodes back.
  EXPECT_EQ(seq.writeSeqTable(2, four.data(), 3), 0);
  // Invalid records need no node.
  std::vector<Rec> mixed = {rec(1, 3), rec(1, 2), rec(1, 3), rec(0, 3)};
  EXPECT_EQ(seq.writeSeqTable(2, mixed.data(), 4), 18);
}

// --- WriteSeqTable: a downloaded table (staged) ---

TEST_F(SeqTablesTest, DownloadedTableReadsBackAsRecordsAndLines) {
  const std::vector<Rec> t = {rec(100, 1), rec(2, 3, 1), rec(1, 1)};
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 3, 1), 0);
  EXPECT_EQ(show(read(0)), show(t));
  EXPECT_EQ(show(read(0, 0)), (Strings{"100,3,0", "2,5,1", "1,3,0"}));
  EXPECT_EQ(line(0, 0), "3");
  EXPECT_EQ(line(0, 1), "1,100,0");
  EXPECT_EQ(line(0, 2), "3,2,1");
  EXPECT_EQ(line(0, 3), "1,1,0");
  EXPECT_EQ(status(0), SEQ_NEVER_WRITE);
  EXPECT_EQ(seq.getMustWriteExtMem(), 1);
  EXPECT_EQ(seq.getSeqList(0).getLastPtr()->data.getStep(), 2);  // steps numbered from 0
}

TEST_F(SeqTablesTest, DownloadedTableSkipsZeroRepeatsAndMasksTheJumpByte) {
  // Three zero-repeat records leave two valid ones, fewer than three, so 72 is returned; a sixth
  // valid record makes three. A jump byte of 0x81 is stored as 1.
  std::vector<Rec> t = {rec(0, 1), rec(1, 1, 0x81), rec(0, 9), rec(1, 2), rec(0, 1)};
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 5, 1), 72);
  t.push_back(rec(4, 3));
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 6, 1), 0);
  EXPECT_EQ(show(read(0)), (Strings{"1,1,1", "1,2,0", "4,3,0"}));
}

// Emptying a list that held steps gives SEQ_DELETED.
TEST_F(SeqTablesTest, DownloadedTableOfNoRecordsEmptiesTheList) {
  const auto t = table(3);
  seq.WriteSeqTable(7, t.data(), 3, 1);
  EXPECT_EQ(seq.WriteSeqTable(7, nullptr, 0, 1), 0);
  EXPECT_EQ(seq.getSeqList(7).GetSize(), 0);
  EXPECT_EQ(status(7), SEQ_DELETED);
  // An empty list keeps its status.
  EXPECT_EQ(seq.WriteSeqTable(8, nullptr, 0, 1), 0);
  EXPECT_EQ(status(8), SEQ_NOT_DEFINED);
}

TEST_F(SeqTablesTest, ReplacingALoadedTableMarksItForRewriting) {
  const auto t = table(3);
  ASSERT_EQ(seq.WriteSeqTable(0, t.data(), 3, 1), 0);
  for (std::uint8_t from : {SEQ_WRITTEN, SEQ_NEVER_WRITE}) {
    seq.getSeqStatus(0).setStatus(from);
    EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 3, 1), 0);
    EXPECT_EQ(status(0), SEQ_MUST_WRITE) << int(from);  // emptied (deleted), then loaded
  }
  seq.getSeqStatus(5).setStatus(SEQ_WRITTEN);  // an empty list that claims a place
  EXPECT_EQ(seq.WriteSeqTable(5, t.data(), 3, 1), 0);
  EXPECT_EQ(status(5), SEQ_MUST_WRITE);
}

// Refused downloads: the target and every other list keep their steps and statuses.
struct RefusedTable {
  const char* name;
  std::uint16_t row;
  std::function<std::uint16_t(CseqInf&)> write;
};

class RefusedTables : public SeqTablesTest, public ::testing::WithParamInterface<RefusedTable> {};

// Lists 0 and 1 hold 3 + 49147 = 49150 steps. The whole form and the must-write flag are captured
// so that any change a refused call makes shows up.
TEST_P(RefusedTables, KeepTheOldTablesAndStatuses) {
  const RefusedTable& c = GetParam();
  // Sequence 1 (list 0) is loaded and written, sequence 2 fills most of the pool.
  const std::vector<Rec> old = {rec(100, 1), rec(2, 3, 1), rec(1, 1)};
  ASSERT_EQ(seq.WriteSeqTable(0, old.data(), 3, 1), 0);
  seq.getSeqStatus(0).setStatus(SEQ_WRITTEN);
  seq.setMustWriteExtMem(0);
  const auto filler = table(49147);
  ASSERT_EQ(seq.WriteSeqTable(1, filler.data(), 49147, 1), 0);
  seq.setMustWriteExtMem(0);
  const std::vector<Rec> before = readAll();

  EXPECT_EQ(c.write(seq), c.row);
  EXPECT_EQ(show(read(0)), show(old));
  EXPECT_EQ(status(0), SEQ_WRITTEN);
  EXPECT_EQ(status(1), SEQ_NEVER_WRITE);
  EXPECT_TRUE(same(readAll(), before));
  EXPECT_EQ(seq.getMustWriteExtMem(), 0);
}

// 0x80 in the jump byte ends a sequence in the all-sequences form. Counts: 49147 + 6 = 49153 is
// past 49152 for list 0 (its own three steps aside). In the all-sequences form 49150 + 3 = 49153
// is too many, with the old lists not counted. A bad segment in a later sequence refuses the whole
// form, and 1001 sequences return 66.
INSTANTIATE_TEST_SUITE_P(
    Staged, RefusedTables,
    ::testing::Values(
        RefusedTable{"TwoRecords", 72,
                     [](CseqInf& s) {
                       const auto t = table(2);
                       return s.WriteSeqTable(0, t.data(), 2, 1);
                     }},
        RefusedTable{"SegmentPastTheTable", 123,
                     [](CseqInf& s) {
                       const std::vector<Rec> t = {rec(1, 1), rec(1, 32002), rec(1, 1)};
                       return s.WriteSeqTable(0, t.data(), 3, 1);
                     }},
        RefusedTable{"RepeatsPastTheLimitLast", 123,
                     [](CseqInf& s) {
                       const std::vector<Rec> t = {rec(1, 1), rec(1, 1), rec(16000001, 1)};
                       return s.WriteSeqTable(0, t.data(), 3, 1);
                     }},
        RefusedTable{"MoreThanThePartHolds", 73,
                     [](CseqInf& s) {
                       const auto t = table(6);
                       return s.WriteSeqTable(0, t.data(), 6, 1);
                     }},
        RefusedTable{"NoTable", 123, [](CseqInf& s) { return s.WriteSeqTable(0, nullptr, 3, 1); }},
        RefusedTable{"ListPastTheSystemSequences", 123,
                     [](CseqInf& s) {
                       const auto t = table(3);
                       return s.WriteSeqTable(1003, t.data(), 3, 1);
                     }},
        RefusedTable{"AllSequencesBadRecordLate", 123,
                     [](CseqInf& s) {
                       std::vector<Rec> t = {rec(1, 1), rec(1, 1), rec(1, 1, 0x80), rec(1, 1), rec(1, 0), rec(1, 1)};
                       return s.WriteAllSeqTables(t.data(), 6, 1);
                     }},
        RefusedTable{"AllSequencesShortSequence", 72,
                     [](CseqInf& s) {
                       std::vector<Rec> t = {rec(1, 1), rec(1, 1), rec(1, 1, 0x80), rec(1, 1), rec(1, 1, 0x80)};
                       return s.WriteAllSeqTables(t.data(), 5, 1);
                     }},
        RefusedTable{"AllSequencesTooManySteps", 73,
                     [](CseqInf& s) {
                       std::vector<Rec> t = table(49150);
                       t.back().setJump(0x80);
                       const auto more = table(3);
                       t.insert(t.end(), more.begin(), more.end());
                       return s.WriteAllSeqTables(t.data(), static_cast<std::uint32_t>(t.size()), 1);
                     }},
        RefusedTable{"AllSequencesNoTable", 123, [](CseqInf& s) { return s.WriteAllSeqTables(nullptr, 1, 1); }},
        RefusedTable{"AllSequences1001", 66,
                     [](CseqInf& s) {
                       std::vector<Rec> t;
                       for (int n = 0; n < 1001; ++n) {
                         for (int i = 0; i < 3; ++i) t.push_back(rec(1, 1, i == 2 ? 0x80 : 0));
                       }
                       return s.WriteAllSeqTables(t.data(), static_cast<std::uint32_t>(t.size()), 1);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight nodes: list 1 takes five and list 0 can get only three. When list 0 is rewritten, its own
// three nodes count as free.
TEST_F(SeqTablesTest, DownloadedTableNeedsNodesThePoolHasLeft) {
  use(8);
  const auto t = table(5);
  ASSERT_EQ(seq.WriteSeqTable(1, t.data(), 5, 1), 0);
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 4, 1), 73);
  EXPECT_EQ(seq.getSeqList(0).GetSize(), 0);
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 3, 1), 0);
  EXPECT_EQ(seq.WriteSeqTable(0, t.data(), 3, 1), 0);  // its own nodes come back
}

// --- the all-sequences form ---

TEST_F(SeqTablesTest, AllSequencesFormRoundTripsWithAnEmptySequenceBetween) {
  // List 1 stays empty between two loaded lists, and list 2 gets a sync step to check that it
  // survives.
  const std::vector<Rec> one = {rec(100, 1), rec(2, 3, 1), rec(1, 1)};
  const std::vector<Rec> three = {rec(5, 2), rec(6, 4), rec(7, 6), rec(8, 8, 1)};
  ASSERT_EQ(seq.WriteSeqTable(0, one.data(), 3, 1), 0);
  ASSERT_EQ(seq.WriteSeqTable(2, three.data(), 4, 1), 0);
  seq.getSeqStatus(2).setSyncStep(3);
  const std::vector<Rec> form = readAll();
  // The last record of each sequence carries 0x80; the empty sequence is a single 0,0 record with
  // it; 129 is jump 1 plus the mark.
  EXPECT_EQ(show(form), (Strings{"100,1,0", "2,3,1", "1,1,128", "0,0,128", "5,2,0", "6,4,0", "7,6,0", "8,8,129"}));

  seq.setMustWriteExtMem(0);
  EXPECT_EQ(seq.WriteAllSeqTables(form.data(), static_cast<std::uint32_t>(form.size()), 1), 0);
  EXPECT_EQ(show(readAll()), show(form));
  EXPECT_EQ(status(0), SEQ_NEVER_WRITE);
  EXPECT_EQ(status(1), SEQ_NOT_DEFINED);
  EXPECT_EQ(status(2), SEQ_NEVER_WRITE);
  EXPECT_EQ(seq.getSeqStatus(2).getSyncStep(), 3);  // sync steps kept
  EXPECT_EQ(seq.getMustWriteExtMem(), 1);
  EXPECT_EQ(seq.getSeqList(2).getLastPtr()->data.getStep(), 3);  // numbered from 0 per sequence
}

// The form holds list 0 (three), an empty record each for lists 1 and 2, then list 3 (three): 3 +
// 1 + 1 + 3 = 8, of which only four fit. A null buffer with a nonzero size is refused; a size of 0
// is the count query readAll uses.
TEST_F(SeqTablesTest, AllSequencesFormReadIntoASmallBufferCountsEveryRecord) {
  const auto t = table(3);
  seq.WriteSeqTable(0, t.data(), 3, 1);
  seq.WriteSeqTable(3, t.data(), 3, 1);
  std::vector<Rec> buf(4, rec(9, 9, 9));
  std::uint32_t count = 0, itemSize = 0;
  EXPECT_EQ(seq.ReadAllSeqTables(buf.data(), 4 * 8, count, itemSize, 0), 0);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(show(buf), (Strings{"1,3,0", "2,3,0", "3,3,128", "0,0,128"}));
  EXPECT_EQ(seq.ReadAllSeqTables(nullptr, 8, count, itemSize, 0), 123);
}

// Every status goes back to SEQ_NOT_DEFINED rather than SEQ_DELETED, sync steps are kept, and
// every node returns to the pool.
TEST_F(SeqTablesTest, AllSequencesFormOfNothingDeletesEverySequence) {
  const auto t = table(3);
  seq.WriteSeqTable(0, t.data(), 3, 1);
  seq.getSeqStatus(0).setSyncStep(2);
  EXPECT_EQ(seq.WriteAllSeqTables(nullptr, 0, 1), 0);
  EXPECT_EQ(seq.totalSteps(), 0u);
  EXPECT_EQ(status(0), SEQ_NOT_DEFINED);
  EXPECT_EQ(seq.getSeqStatus(0).getSyncStep(), 2);
  EXPECT_TRUE(pool.IsFull());
}

// The last sequence has no 0x80 mark; the end of the data closes it, giving 1000 sequences of
// three steps.
TEST_F(SeqTablesTest, AllSequencesFormTakes1000SequencesAndTheLastRecordEndsOne) {
  std::vector<Rec> t;
  for (int n = 0; n < 1000; ++n) {
    for (int i = 0; i < 3; ++i) t.push_back(rec(1, 1, i == 2 && n < 999 ? 0x80 : 0));
  }
  EXPECT_EQ(seq.WriteAllSeqTables(t.data(), static_cast<std::uint32_t>(t.size()), 1), 0);
  EXPECT_EQ(seq.getSeqList(999).GetSize(), 3);
  EXPECT_EQ(seq.totalSteps(), 3000u);
}

// --- read-back and text lines ---

TEST_F(SeqTablesTest, ReadBackIntoASmallBufferAndItsRefusals) {
  // 23 bytes hold only two whole records, while count still reports all four, and the pad byte is
  // written as 0. List 1003 and a null buffer are refused.
  const auto t = table(4, 7);
  seq.WriteSeqTable(10, t.data(), 4, 1);
  std::vector<Rec> buf(2);
  std::uint32_t count = 0, itemSize = 0;
  EXPECT_EQ(seq.ReadSeqTable(10, buf.data(), 2 * 8 + 7, count, itemSize, 1), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(show(buf), (Strings{"1,7,0", "2,7,0"}));
  EXPECT_EQ(buf[0].pad(), 0);
  EXPECT_EQ(seq.ReadSeqTable(1003, buf.data(), 16, count, itemSize, 1), 123);
  EXPECT_EQ(seq.ReadSeqTable(10, nullptr, 16, count, itemSize, 1), 123);
}

// A line past the count returns 121 and list 1003 returns 123. A buffer too small, a null buffer
// or a size of 3 returns 120 and leaves an empty string.
TEST_F(SeqTablesTest, TextLineRefusals) {
  const std::vector<Rec> t = {rec(1, 1), rec(1, 1), rec(1, 1), rec(1, 1)};
  seq.WriteSeqTable(0, t.data(), 4, 1);
  EXPECT_EQ(line(0, 0), "4");
  EXPECT_EQ(line(0, 5), "row 121");
  EXPECT_EQ(line(1003, 0), "row 123");
  char small[5] = "xxxx";
  EXPECT_EQ(seq.GetSeqLineStr(0, 1, small, 5), 120);  // "1,1,0" needs 6 bytes with its end
  EXPECT_STREQ(small, "");
  EXPECT_EQ(seq.GetSeqLineStr(0, 1, small, 3), 120);
  EXPECT_EQ(seq.GetSeqLineStr(0, 0, nullptr, 10), 120);
  char fits[6];
  EXPECT_EQ(seq.GetSeqLineStr(0, 1, fits, 6), 0);
  EXPECT_STREQ(fits, "1,1,0");
}

// --- bookkeeping ---

TEST_F(SeqTablesTest, ResetWriteStatusInvalidatesPlacesButNotDeletedSequences) {
  // Lists 0 to 5 get one status each, plus list 1002.
  const std::uint8_t statuses[] = {SEQ_NOT_DEFINED, SEQ_DELETED, SEQ_WRITTEN, SEQ_NEVER_WRITE, SEQ_MUST_WRITE,
                                   SEQ_MUST_WRITE2};
  for (std::uint16_t i = 0; i < 6; ++i) seq.getSeqStatus(i).setStatus(statuses[i]);
  seq.getSeqStatus(1002).setStatus(SEQ_WRITTEN);
  EXPECT_TRUE(seq.checkSequencersStatus());
  seq.resetwriteStatus(2);
  EXPECT_EQ(status(2), SEQ_NEVER_WRITE);
  // Without an argument, every list up to 1002 is reset. SEQ_NOT_DEFINED and SEQ_DELETED stay, and
  // each other status becomes SEQ_NEVER_WRITE, as invalidatePlace does.
  seq.resetwriteStatus();
  const std::uint8_t after[] = {SEQ_NOT_DEFINED, SEQ_DELETED, SEQ_NEVER_WRITE, SEQ_NEVER_WRITE, SEQ_NEVER_WRITE,
                                SEQ_NEVER_WRITE};
  for (std::uint16_t i = 0; i < 6; ++i) EXPECT_EQ(status(i), after[i]) << i;
  EXPECT_EQ(status(1002), SEQ_NEVER_WRITE);
  EXPECT_EQ(seq.getLastWriteSeq(), 0);
  EXPECT_EQ(seq.getNextFreeLine(), 0);
  for (std::uint16_t i = 0; i < 1003; ++i) seq.getSeqStatus(i).setStatus(i % 3);
  EXPECT_FALSE(seq.checkSequencersStatus());
}

TEST_F(SeqTablesTest, SizeCheckOfAllLists) {
  // An empty table gives -2. A pool 100 nodes larger lets 0xBFFF + 3 = 0xC002 steps be written,
  // past 0xC000, which gives -1.
  EXPECT_EQ(seq.checkSequencersSize(), -2);
  use(0xC000 + 100);
  const auto big = table(0xBFFF, 3);
  ASSERT_EQ(seq.writeSeqTable(1, big.data(), 0xBFFF), 0);  // steps 1..0xBFFF
  EXPECT_EQ(seq.checkSequencersSize(), 0);
  const auto t = table(3, 3);
  ASSERT_EQ(seq.writeSeqTable(2, t.data(), 3), 0);
  EXPECT_EQ(seq.totalSteps(), 0xC002u);
  EXPECT_EQ(seq.checkSequencersSize(), -1);
}

// Mode 1 keeps sync steps and mode 0 puts them back at 1. Both clear the must-write flag, return
// the nodes, and leave the status of list 1001 alone.
TEST_F(SeqTablesTest, DeleteAllKeepsOrResetsTheSyncSteps) {
  const auto t = table(3);
  seq.WriteSeqTable(4, t.data(), 3, 1);
  seq.getSeqStatus(4).setSyncStep(3);
  seq.getSeqStatus(1001).setStatus(SEQ_WRITTEN);
  seq.DeleteAllSeqTables(1);
  EXPECT_EQ(seq.getSeqStatus(4).getSyncStep(), 3);
  EXPECT_EQ(status(4), SEQ_NOT_DEFINED);
  EXPECT_EQ(status(1001), SEQ_WRITTEN);  // system sequences keep their placement
  EXPECT_EQ(seq.getMustWriteExtMem(), 0);
  seq.DeleteAllSeqTables(0);
  EXPECT_EQ(seq.getSeqStatus(4).getSyncStep(), 1);
  EXPECT_EQ(seq.WriteSeqTable(4, t.data(), 3, 1), 0);  // the pool serves again
}

}  // namespace
}  // namespace seq_test
