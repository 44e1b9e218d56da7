// The segment table on the simulated instrument: layouts loaded through the image,
// records read back from the simulator's table ports.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/tests/segtable/SegTableFixture.h"

namespace segtable_test {
namespace {

using platform::fpga::RecordKind;
using platform::fpga::TableRecord;

// Runs on the simulated instrument: records() returns the table records the simulated FPGA holds
// for a bank, and writeAddresses() lists register writes since the log was last cleared.
class ImageSegTableTest : public cmds_test::CmdsTest {
 protected:
  std::vector<TableRecord> records(int bank) const { return rig.fpga.tableRecords(bank); }
  // Addresses of the register writes since the log was cleared.
  std::vector<std::uint16_t> writeAddresses() const {
    std::vector<std::uint16_t> out;
    for (const auto& a : rig.fpga.writes()) out.push_back(a.address);
    return out;
  }
};

TEST_F(ImageSegTableTest, TableLoadedThroughTheImage) {
  CsegInf& seg = img().m_segInf[0];
  ASSERT_EQ(seg.getMustWriteExtMem(), 0);
  const std::uint32_t lengths[] = {192, 0, 384};
  // The image form takes a channel first; channel 1 loads part 0's table and sets its must-write
  // flag. Free points are 16000000 - 576 = 15999424.
  EXPECT_EQ(img().prepareSegTable(1, 1, 3, 3, lengths), 0);
  EXPECT_EQ(seg.GetRamSegEntry(3)->getStartAdd(), 2061u);
  EXPECT_EQ(seg.GetRamSegEntry(3)->getLength(), 192u);
  EXPECT_FALSE(seg.GetRamSegEntry(4)->isDefined());
  EXPECT_EQ(seg.GetRamSegEntry(5)->getStartAdd(), 2074u);
  EXPECT_EQ(seg.GetRamSegEntry(5)->getLength(), 384u);
  EXPECT_EQ(seg.getFreeArbMem(), 15999424u);
  EXPECT_EQ(seg.getMustWriteExtMem(), 1);
  std::uint32_t items[4] = {};
  std::uint32_t count = 0, itemSize = 0;
  EXPECT_EQ(seg.ReadUserSegTable(items, sizeof items, count, itemSize), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(items[0], 192u);
  EXPECT_EQ(items[1], 0u);
  EXPECT_EQ(items[2], 384u);

  // A table that does not fit leaves everything as it was.
  const TableState before(seg);
  const std::uint32_t refused[] = {400, 100, 192};
  // 400 points with 100 after them are refused with 123, and neither the table nor its must-write
  // flag changes.
  EXPECT_EQ(img().prepareSegTable(1, 1, 3, 3, refused), 123);
  EXPECT_EQ(firstDifference(TableState(seg), before), "");

  // Channels 3 and 4 use part 1's table; the digital channel part 0's.
  EXPECT_EQ(img().prepareSegTable(4, 1, 1, 3, lengths), 0);
  EXPECT_TRUE(img().m_segInf[1].GetRamSegEntry(3)->isDefined());
  EXPECT_EQ(img().m_segInf[1].getMustWriteExtMem(), 1);
  seg.setMustWriteExtMem(0);
  EXPECT_EQ(img().prepareSegTable(5, 0, 1, 6, lengths), 0);
  EXPECT_TRUE(seg.GetRamSegEntry(6)->isDefined());
  EXPECT_EQ(seg.getMustWriteExtMem(), 1);
  // Channels 0, 6 and 7 are refused with 123 and do not set the must-write flag.
  for (std::uint16_t chan : {0, 6, 7}) {
    seg.setMustWriteExtMem(0);
    EXPECT_EQ(img().prepareSegTable(chan, 1, 1, 3, lengths), 123) << chan;
    EXPECT_EQ(seg.getMustWriteExtMem(), 0) << chan;
  }
}

// Channel 3 loads part 1's table, and its modulation share takes exactly 1000 segments.
TEST_F(ImageSegTableTest, ModulationLayoutUsesTheWholeShare) {
  const std::vector<std::uint32_t> lengths(1001, 192);
  EXPECT_EQ(img().prepareSegTable(3, 1, 1000, 32010, lengths.data()), 0);
  CsegInf& seg = img().m_segInf[1];
  for (std::uint32_t s = 32010; s <= 33009; ++s) ASSERT_TRUE(seg.GetRamSegEntry(s)->isDefined()) << s;
  EXPECT_EQ(img().prepareSegTable(3, 1, 1001, 32010, lengths.data()), 123);
}

// Writes the external jump table for banks 0 and 2, 256 records each. Stops are start + length /
// 16 - 1: segment 3's 192 points at 2061 stop at 2072, segment 5's 384 at 2074 stop at 2097.
TEST_F(ImageSegTableTest, ExternalJumpTable) {
  const std::uint32_t lengths[] = {192, 0, 384};
  ASSERT_EQ(img().prepareSegTable(1, 1, 3, 3, lengths), 0);
  CsegInf& seg = img().m_segInf[0];
  ASSERT_EQ(seg.defineEntry(0, 1024), 0);
  rig.fpga.clearLog();
  seg.writeExtJumpInf(0, &img());
  seg.writeExtJumpInf(2, &img());
  for (int bank : {0, 2}) {
    SCOPED_TRACE(bank);
    const auto recs = records(bank);
    ASSERT_EQ(recs.size(), 256u);
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const TableRecord& r = recs[k];
      EXPECT_EQ(r.kind, RecordKind::ExtJumpSegment) << k;
      EXPECT_EQ(r.count(), 0u) << k;
      EXPECT_EQ(r.flags(), 0) << k;
      // Records for the undefined segment 4 and beyond carry zero start and stop.
      std::uint32_t start = 0, stop = 63;  // segment 0: 1024 points at unit 0
      if (k == 1) start = 2061, stop = 2072;
      if (k == 3) start = 2074, stop = 2097;
      EXPECT_EQ(r.start(), start) << k;
      EXPECT_EQ(r.stop(), stop) << k;
    }
  }
  // The jump registers are written once per table, after the mode changes.
  const auto writes = rig.fpga.writesTo(0x1420);
  // Two writeExtJumpInf calls still write 0x1420 and 0x0120 only once, and bank 1 gets no records.
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_EQ(rig.fpga.writesTo(0x0120).size(), 1u);
  EXPECT_TRUE(records(1).empty());
}

TEST_F(ImageSegTableTest, SegmentRecordRegisterOrder) {
  const std::uint32_t lengths[] = {192};
  ASSERT_EQ(img().prepareSegTable(1, 1, 1, 3, lengths), 0);
  rig.fpga.clearLog();
  // Writes one segment record for segment 3 into bank 0 through the 0x14xx registers.
  img().m_segInf[0].writeSegInf(std::uint16_t{0}, std::uint16_t{3}, 0, &img());
  // Sequencer mode 1 (0x10, 0x1C, 0x28, 0x50), 0x1C bits 3/4 cleared, the table port
  // opened, five record words, the table port closed.
  const std::vector<std::uint16_t> order = {0x1410, 0x141C, 0x1428, 0x1450, 0x141C, 0x1410, 0x1418,
                                            0x1418, 0x1418, 0x1418, 0x1418, 0x1410};
  EXPECT_EQ(writeAddresses(), order);
  const auto port = rig.fpga.writesTo(0x1410);
  // The port register is written three times: the sequencer mode, then with 0x0010 set to open the
  // port, then with it cleared to close it.
  ASSERT_EQ(port.size(), 3u);
  EXPECT_EQ(port[1] & 0x0010, 0x0010);
  EXPECT_EQ(port[2] & 0x0010, 0);
  EXPECT_EQ(rig.fpga.writesTo(0x141C).back() & 0x0018, 0);
  auto recs = records(0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, RecordKind::Segment);
  EXPECT_EQ(recs[0].start(), 2061u);
  EXPECT_EQ(recs[0].stop(), 2072u);
  EXPECT_EQ(recs[0].count(), 0u);
  EXPECT_EQ(recs[0].modes.r10 & 0xFFE0, 0xF640);  // sequencer mode 1

  // The coherent form leaves the sequencer mode alone; the count passes through.
  rig.fpga.clearLog();
  // Bank 1 uses the 0x18xx registers; 32 points at 100 stop at 101, and the count 1002 reaches the
  // record unchanged.
  CsegInf::writeCoherentSegInf(1, 100, 32, 1002, &img());
  EXPECT_EQ(writeAddresses(),
            (std::vector<std::uint16_t>{0x181C, 0x1810, 0x1818, 0x1818, 0x1818, 0x1818, 0x1818, 0x1810}));
  recs = records(1);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].start(), 100u);
  EXPECT_EQ(recs[0].stop(), 101u);
  EXPECT_EQ(recs[0].count(), 1002u);

  // The digital form goes to bank 2; numbers beyond the table write nothing.
  rig.fpga.clearLog();
  // The form that takes a start and length writes to bank 2; segment 33012 has no entry, so
  // nothing reaches bank 0.
  CsegInf::writeSegInf(2061u, 192u, 0u, &img());
  img().m_segInf[0].writeSegInf(std::uint16_t{0}, std::uint16_t{33012}, 0, &img());
  EXPECT_EQ(records(0).size(), 0u);
  ASSERT_EQ(records(2).size(), 1u);
  EXPECT_EQ(records(2)[0].stop(), 2072u);
}

// Start and stop are masked to 0x1FFFFF. Example: 0x200005 becomes 5, and with 64 points (4 units)
// the stop is 8; 0x1FFFFF with 32 points stops at 0x200000, which wraps to 0.
TEST_F(ImageSegTableTest, AddressesAreCutAtTwentyOneBits) {
  struct Case {
    std::uint32_t start, length, wantStart, wantStop;
  };
  const Case cases[] = {{0x1FFFFF, 16, 0x1FFFFF, 0x1FFFFF},
                        {0x1FFFFF, 32, 0x1FFFFF, 0x000000},
                        {0x200005, 64, 0x000005, 0x000008},
                        {2061, 33554432, 2061, (2061 + 2097152 - 1) & 0x1FFFFF}};
  for (const Case& c : cases) {
    rig.fpga.clearLog();
    CsegInf::writeSegInf(0, c.start, c.length, 0, &img());
    const auto recs = records(0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].start(), c.wantStart) << c.start << "/" << c.length;
    EXPECT_EQ(recs[0].stop(), c.wantStop) << c.start << "/" << c.length;
  }
}

// Both parts start with the full 16M points free, the next free address at 2061 and a timing of 1,
// and init(false) clears part 1's table again.
TEST_F(ImageSegTableTest, StartUpResetsBothTables) {
  for (auto& seg : img().m_segInf) {
    EXPECT_EQ(seg.getFreeArbMem(), 16000000u);
    EXPECT_EQ(seg.getNextFreeAddr(), 2061u);
    EXPECT_EQ(seg.getJumpTimng(), 1);
  }
  const std::uint32_t lengths[] = {192};
  ASSERT_EQ(img().prepareSegTable(3, 1, 1, 3, lengths), 0);
  instr->init(false);
  EXPECT_FALSE(img().m_segInf[1].GetRamSegEntry(3)->isDefined());
}

}  // namespace
}  // namespace segtable_test
