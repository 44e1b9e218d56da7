#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/fpga/simulated_fpga.h"
#include "platform/fpga/table_port.h"

namespace {

using platform::fpga::RecordKind;
using platform::fpga::SimulatedFpga;
using platform::fpga::TablePortEntry;

constexpr std::uint16_t B = 0x1800;

void fiveWords(SimulatedFpga& f, std::uint32_t start, std::uint32_t stop, std::uint32_t count, std::uint16_t flags) {
  f.write(B + 0x18, static_cast<std::uint16_t>(start & 0xFFFF));
  f.write(B + 0x18, static_cast<std::uint16_t>(((start >> 16) & 0x1F) | ((stop & 0x7FF) << 5)));
  f.write(B + 0x18, static_cast<std::uint16_t>(((stop >> 11) & 0x3FF) | ((count & 0x3F) << 10)));
  f.write(B + 0x18, static_cast<std::uint16_t>((count >> 6) & 0xFFFF));
  f.write(B + 0x18, static_cast<std::uint16_t>(((count >> 22) & 0x3) | (flags & 0xFC)));
}

// Sequencer mode 2 carries B+0x10 bit 4 just like a segment record does; the records are
// told apart by the other mode registers of the snapshot.
TEST(SimTablePortTest, RecordsAreClassifiedFromTheWholeSnapshot) {
  SimulatedFpga f;
  // Start record: sequencer mode 1, advanced mode 1, B+0x50, three words.
  f.write(B + 0x10, 0xF640);
  f.write(B + 0x1C, 0x010C);
  f.write(B + 0x24, 0x01F5);
  f.write(B + 0x48, 0x0008);
  f.write(B + 0x50, 0x0000);
  const std::uint16_t line = 0xBFFC;
  for (std::uint16_t w : {std::uint16_t{1}, static_cast<std::uint16_t>((line << 4) & 0xFFFF),
                          static_cast<std::uint16_t>(line >> 12)}) {
    f.write(B + 0x18, w);
  }
  f.write(B + 0x24, 0x01F4);  // advanced mode 2
  // Sequence lines: sequencer mode 11 (B+0x10 = 0xE650), +0x20 and +0x50 rewritten first.
  f.write(B + 0x10, 0xE650);
  f.write(B + 0x20, 0x0000);
  f.write(B + 0x50, 0x0000);
  fiveWords(f, 2061, 2072, 5, 0x08);
  // Segment record: sequencer mode 1 with the table-port bit, +0x1C bits 3 and 4 clear.
  f.write(B + 0x10, 0xF640);
  f.write(B + 0x1C, 0x0104);
  f.write(B + 0x10, 0xF650);
  fiveWords(f, (1u << 20) + 7, (1u << 20) + 18, 0xABCDEF, 0xFF);
  f.write(B + 0x10, 0xF640);
  // Advanced step (advanced mode 5) and once count (+0x48 bit 2).
  f.write(B + 0x24, 0x01F1);
  for (std::uint16_t w : {0x0005, 0x0071, 0x0041, 0, 0}) f.write(B + 0x18, w);
  f.write(B + 0x48, 0x000C);
  for (std::uint16_t w : {0x0003, 0, 0, 0, 0}) f.write(B + 0x18, w);

  const auto recs = f.tableRecords(1);
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[0].kind, RecordKind::StartRecord);
  EXPECT_EQ(recs[0].words.size(), 3u);
  EXPECT_EQ(recs[0].startLine(), line);
  EXPECT_EQ(recs[0].startCount(), 1u);
  EXPECT_EQ(recs[1].kind, RecordKind::SequenceLine);
  EXPECT_EQ(recs[1].start(), 2061u);
  EXPECT_EQ(recs[1].stop(), 2072u);
  EXPECT_EQ(recs[1].count(), 5u);
  EXPECT_EQ(recs[1].flags(), 0x08);
  EXPECT_EQ(recs[2].kind, RecordKind::Segment);
  EXPECT_EQ(recs[2].start(), (1u << 20) + 7);
  EXPECT_EQ(recs[2].stop(), (1u << 20) + 18);
  EXPECT_EQ(recs[2].count(), 0xABCDEFu);
  EXPECT_EQ(recs[2].flags(), 0xFC);
  EXPECT_EQ(recs[3].kind, RecordKind::AdvancedStep);
  EXPECT_EQ(recs[3].advLine(), 0x1007);
  EXPECT_EQ(recs[3].advCount(), 0x10005u);
  EXPECT_EQ(recs[3].advFlags(), 0x0040);
  EXPECT_EQ(recs[4].kind, RecordKind::OnceCount);
  EXPECT_EQ(recs[4].advCount(), 3u);

  // Every word carries the registers in force; the two register events are logged.
  const auto entries = f.tableEntries(1);
  int events = 0;
  for (const auto& e : entries) {
    if (e.kind != TablePortEntry::Kind::Word) ++events;
  }
  EXPECT_EQ(events, 3);
  EXPECT_EQ(entries.back().modes.r48, 0x000C);
  EXPECT_TRUE(f.tableRecords(0).empty());
}

// The sequencer-mode write before a segment record also rewrites B+0x50; with advanced
// mode 1 still in force the record must not be taken for a start record.
TEST(SimTablePortTest, SegmentRecordAfterAnAnnouncementStaysFiveWords) {
  SimulatedFpga f;
  f.write(B + 0x24, 0x01F5);
  f.write(B + 0x10, 0xF642);
  f.write(B + 0x50, 0x0000);
  f.write(B + 0x10, 0xF652);
  fiveWords(f, 300, 311, 0, 0);
  f.write(B + 0x10, 0xF642);
  // Sequencer mode 2 (0xF650) with advanced mode 2 in B+0x1C: not a segment record.
  f.write(B + 0x1C, 0x010C);
  f.write(B + 0x10, 0xF650);
  fiveWords(f, 1, 2, 0, 0);
  const auto recs = f.tableRecords(1);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].kind, RecordKind::Segment);
  EXPECT_EQ(recs[0].stop(), 311u);
  EXPECT_EQ(recs[1].kind, RecordKind::Unknown);
}

TEST(SimTablePortTest, AnnouncementCutsAPartialRecordShort) {
  SimulatedFpga f;
  f.write(B + 0x10, 0xF650);
  f.write(B + 0x18, 1);
  f.write(B + 0x18, 2);
  f.write(B + 0x50, 0);
  const auto recs = f.tableRecords(1);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_FALSE(recs[0].complete);
  EXPECT_EQ(recs[0].words.size(), 2u);
}

}  // namespace
