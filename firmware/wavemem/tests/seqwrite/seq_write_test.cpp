// Sequences placed in the hardware sequence table and written through the table port,
// read back with the simulator's record decoders.
#include <algorithm>

#include "firmware/wavemem/tests/seqwrite/SeqWriteFixture.h"

namespace seqwrite_test {
namespace {


// Checks the hardware sequence memory from step definitions to table records: how repeat counts
// become line counts and flags, the texts of its enumerations, and the writing of sequences,
// system sequences and the advanced table. A typical test lays the memory out, defines the steps
// of a sequence, lets seqWriteManager choose a place, and then lets seqManager write through the
// table port. The fixture then decodes the simulator's access log into start records, sequence
// lines and extended start addresses per bank. Log order, compared by the `seq` field, shows the
// order in which registers and records were written.
TEST(SeqLineCounts, RepeatsMapToCountAndFlag) {
  struct Case {
    std::uint32_t repeats, count;
    std::uint16_t flags;
  };
  // Each case is repeats, expected count, expected flags: 1 gives count 1 and no flag, 2 and 3
  // give count 0 with their own flag, and from 4 on the count is repeats + 1 with 0x08 (1000 gives
  // 1001).
  for (const Case& c : {Case{1, 1, 0}, Case{2, 0, 0x20}, Case{3, 0, 0x80}, Case{4, 5, 0x08}, Case{1000, 1001, 0x08}}) {
    const auto lc = CHardSeqMem::seqLineCount(c.repeats);
    EXPECT_EQ(lc.count, c.count) << c.repeats;
    EXPECT_EQ(lc.flags, c.flags) << c.repeats;
  }
  // Advanced lines encode differently: 1 gives count 0 and no flag, 2 gives 0 with 0x80, and from
  // 3 on the count is repeats + 1 with 0x20.
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 0x80}, Case{3, 4, 0x20}, Case{1000000, 1000001, 0x20}}) {
    const auto lc = CHardSeqMem::advLineCount(c.repeats);
    EXPECT_EQ(lc.count, c.count) << c.repeats;
    EXPECT_EQ(lc.flags, c.flags) << c.repeats;
  }
}

TEST(SeqNames, EnumerationTexts) {
  EXPECT_STREQ(CHardSeqMem::ESeqWrMode1ToStr(2), "WRITE_ALL_SEQUENCERS");
  EXPECT_STREQ(CHardSeqMem::ESeqWrMode1ToStr(6), "??");
  EXPECT_STREQ(CHardSeqMem::ESeqWrMode2ToStr(0), "N0_WRITE_SEQ");
  EXPECT_STREQ(CHardSeqMem::ESeqWrMode2ToStr(5), "WRITE_ADV_SEQ");
  EXPECT_STREQ(CHardSeqMem::ESeqWrMode2ToStr(9), "??");
  EXPECT_STREQ(CHardSeqMem::ESeqWrResToStr(2), "NEED_ACTIVATE_CS17");
  EXPECT_STREQ(CHardSeqMem::ESeqWrResToStr(3), "??");
}

TEST_F(SeqWriteTest, AFourStepSequenceIsWrittenToPartZeroAndTheDigitalBank) {
  layOut(1, {192, 192, 192, 192});
  define(0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  EXPECT_EQ(seq().seqWriteManager(0, &img()), WRITE_SEQ_NEW_PLACE);
  EXPECT_EQ(seq().seqManager(0, 1, &img()), 1);

  // The counts follow the repeat rules tested above (repeats 4 gives count 5, flag 0x08); the
  // first and third lines carry further flag bits beside those of their repeat counts.
  const std::vector<SeqLine> expected = {
      {2061, 2072, 1, 0x40}, {2074, 2085, 0, 0x20}, {2087, 2098, 0, 0x84}, {2100, 2111, 5, 0x08}};
  EXPECT_EQ(seqLines(0), expected);
  // Bank 2 gets the same lines as bank 0, and bank 1 gets none.
  EXPECT_EQ(seqLines(2), expected);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(startLines(2), (std::vector<std::uint16_t>{0}));
  EXPECT_TRUE(seqLines(1).empty());
  EXPECT_EQ(status(0), SEQ_WRITTEN);
  EXPECT_EQ(seq().getSeqStatus(0).getStartAdd(), 0);
  EXPECT_EQ(seq().getNextFreeLine(), 4);

  // Bank 0: start record, the +0x10 bit-8 pulse in sequencer mode 11, the lines, then
  // sequencer mode 12.
  const auto start = records(0, RecordKind::StartRecord).front().seq;
  const auto lines = records(0, RecordKind::SequenceLine);
  std::vector<Access> r10;
  // Gathers every write to 0x1410 in log order so that the pulse and mode writes can be placed
  // against the record writes.
  for (const Access& a : rig.fpga.writes()) {
    if (a.address == 0x1410) r10.push_back(a);
  }
  // The pulse is the first write with bit 8 set; it must come after the start record, and the
  // following write must clear it before the first line is written.
  auto pulse = std::find_if(r10.begin(), r10.end(), [](const Access& a) { return (a.value & 0x0100) != 0; });
  ASSERT_NE(pulse, r10.end());
  EXPECT_GT(pulse->seq, start);
  EXPECT_EQ(pulse->value & 0xFFF0, 0xE650 | 0x0100);  // sequencer mode 11 and the pulse
  ASSERT_NE(pulse + 1, r10.end());
  EXPECT_EQ((pulse + 1)->value & 0x0100, 0);
  EXPECT_LT((pulse + 1)->seq, lines.front().seq);
  EXPECT_EQ(r10.back().value & 0xFFF0, 0x22C0 | 0x0100);  // sequencer mode 12 at the end
  EXPECT_GT(r10.back().seq, lines.back().seq);
}

TEST_F(SeqWriteTest, AGrownSequenceStaysInPlaceAndTheNextGoesAfterIt) {
  layOut(1, {192, 192, 192, 192});
  define(0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  ASSERT_EQ(seq().seqManager(0, 1, &img()), 1);
  define(0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 1}});
  EXPECT_EQ(status(0), SEQ_MUST_WRITE);
  // Growing the sequence from four to five steps keeps start 0, so the next free line moves from 4
  // to 5.
  EXPECT_EQ(seq().seqWriteManager(0, &img()), WRITE_SEQ_SAME_PLACE_2);
  rig.fpga.clearLog();
  EXPECT_EQ(seq().seqManager(0, 1, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(seqLines(0).size(), 5u);
  EXPECT_EQ(seq().getNextFreeLine(), 5);

  define(1, {{1, 1}, {2, 1}, {3, 1}});
  // Sequence 1 is written while sequencer 2 is active; its three lines go right after sequence 0,
  // from 5 to 8.
  ASSERT_EQ(seq().setActiveSequencer(2), 1);
  EXPECT_EQ(seq().seqWriteManager(1, &img()), WRITE_SEQ_NEW_PLACE);
  rig.fpga.clearLog();
  EXPECT_EQ(seq().seqManager(0, 1, &img()), 1);
  EXPECT_EQ(startLines(0), (std::vector<std::uint16_t>{5}));
  EXPECT_EQ(seq().getSeqStatus(1).getStartAdd(), 5);
  EXPECT_EQ(seq().getNextFreeLine(), 8);
  EXPECT_EQ(seq().getLastWriteSeq(), 1);
  // Nothing left to write.
  rig.fpga.clearLog();
  // A second pass finds nothing marked for writing, returns 0 and logs no table record.
  EXPECT_EQ(seq().seqManager(0, 1, &img()), 0);
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
}

TEST_F(SeqWriteTest, TheImageWritesASystemSequenceAtOnceBelowTheLastLines) {
  layOut(1, {192, 192, 192, 192});
  std::vector<Rec> t;
  // Ten records whose second field cycles through 3, 4, 5, 6.
  for (int i = 0; i < 10; ++i) t.push_back(Rec::make(1, static_cast<std::uint16_t>(3 + i % 4), 0));
  EXPECT_EQ(img().writeSeqTable(1, 1000, t.data(), 10), 0);
  for (int bank : {0, 2}) {
    SCOPED_TRACE(bank);
    const auto starts = records(bank, RecordKind::StartRecord);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].words, (std::vector<std::uint16_t>{0, 0xFF40, 0x000B}));
    EXPECT_EQ(seqLines(bank).size(), 10u);
  }
  EXPECT_EQ(status(1000), SEQ_WRITTEN);
  EXPECT_EQ(seq().getSeqStatus(1000).getStartAdd(), 0xBFF4);
  EXPECT_EQ(seq().getSeqStatus(1000).getMaxLines(), 10);
  EXPECT_EQ(seq().getMustWriteExtMem(), 1);
  // Rejected calls return their own codes: sequence 0 gives 17, a first argument of 0 or 5 gives
  // 123, sequence 1003 gives 123, and 1001 with two records gives 72.
  EXPECT_EQ(img().writeSeqTable(1, 0, t.data(), 10), 17);
  EXPECT_EQ(img().writeSeqTable(0, 1, t.data(), 10), 123);
  EXPECT_EQ(img().writeSeqTable(5, 1, t.data(), 10), 123);
  EXPECT_EQ(img().writeSeqTable(1, 1003, t.data(), 10), 123);
  EXPECT_EQ(img().writeSeqTable(1, 1001, t.data(), 2), 72);
}

TEST_F(SeqWriteTest, TheImageStoresAUserSequenceOfChannelsThreeAndFourInPartOne) {
  std::vector<Rec> t(3, Rec::make(1, 3, 0));
  seq(1).setMustWriteExtMem(0);
  rig.fpga.clearLog();
  // Sequence 12 of table 3 lands in part 1's list 11 and is only marked for the external memory;
  // no register is written yet.
  EXPECT_EQ(img().writeSeqTable(3, 12, t.data(), 3), 0);
  EXPECT_EQ(seq(1).getSeqList(11).GetSize(), 3);
  EXPECT_EQ(seq(1).getMustWriteExtMem(), 1);
  EXPECT_EQ(seq(0).totalSteps(), 0u);
  EXPECT_TRUE(rig.fpga.writes().empty());  // written by a later hardware update
  EXPECT_EQ(img().writeSeqTable(4, 999, t.data(), 2), 17);
}

TEST_F(SeqWriteTest, TheAdvancedTableNamesTheStartLinesOfWrittenSequences) {
  layOut(1, {192, 192, 192, 192});
  define(0, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  define(1, {{1, 1}, {2, 1}, {3, 1}});
  const std::vector<Rec> t = {Rec::make(1, 1, 0), Rec::make(2, 2, 0), Rec::make(3, 1, 1)};
  ASSERT_EQ(adv().WriteAdvSeqTable(t.data(), 3), 0);
  EXPECT_EQ(adv().seqWriteManager(0, &img()), 1);
  const std::vector<AdvLine> expected = {{0, 0, 0x100}, {4, 0, 0x80 | 0x10}, {0, 4, 0x20 | 0x40}};
  EXPECT_EQ(advLines(0), expected);
  EXPECT_EQ(advLines(2), expected);
  EXPECT_EQ(adv().getStatus().getStatus(), SEQ_WRITTEN);
  EXPECT_EQ(status(0), SEQ_WRITTEN);
  EXPECT_EQ(status(1), SEQ_WRITTEN);
  // Nothing changed: nothing written.
  rig.fpga.clearLog();
  // When no sequence or table entry has changed, seqWriteManager returns 0 and logs no table
  // record.
  EXPECT_EQ(adv().seqWriteManager(0, &img()), 0);
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());

  rig.fpga.clearLog();
  seq().writeExtJumpInf(0, &img());
  const auto ext = records(0, RecordKind::ExtStartAddress);
  // writeExtJumpInf logs 255 extended start records in one call; record 1 holds sequence 0's start
  // line shifted by one index.
  ASSERT_EQ(ext.size(), 255u);
  EXPECT_EQ(ext[0].words, (std::vector<std::uint16_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(ext[1].words[0], 4);
  EXPECT_EQ(ext[2].words[0], 0);  // not written: sequence 1's line
  // Bit 0x40 of parallel register 0x10 is still set after the jump information is written.
  EXPECT_NE(img().m_parallel.reg(0, 0x10)->getValue() & 0x0040, 0);  // left set
}

}  // namespace
}  // namespace seqwrite_test
