// Whole layouts, the chunked user-table download and the read-back of the user table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/tests/segtable/SegTableFixture.h"

namespace segtable_test {
namespace {

// Writes each value low byte first, so the blocks built here are little-endian whatever the host's
// byte order.
std::vector<std::uint8_t> le32Items(const std::vector<std::uint32_t>& lengths) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : lengths) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// Adds an old table to compare refusals against, a read-back helper and a download context for the
// user segment table.
class DownloadTest : public SegTableTest {
 protected:
  // The old table every refusal must leave: user segments 1 and 2 and a modulation segment.
  void defineOldTable() {
    const std::uint32_t old[] = {512, 1024};
    // 512 points at 2061 and 1024 at 2061 + 33 = 2094, plus 192 points in the modulation area.
    ASSERT_EQ(table.prepareSegTable(1, 2, 3, old), 0);
    ASSERT_EQ(table.defineEntry(32010, 192), 0);
  }
  // Items are prefilled with 0xEEEEEEEE so unwritten items show; a room of 0 passes a null buffer
  // with a size of 0 bytes.
  std::vector<std::uint32_t> read(std::uint32_t room, std::uint32_t* count) {
    std::vector<std::uint32_t> items(room, 0xEEEEEEEE);
    std::uint32_t itemSize = 0;
    EXPECT_EQ(table.ReadUserSegTable(room > 0 ? items.data() : nullptr, room * 4, *count, itemSize), 0);
    EXPECT_EQ(itemSize, 4u);
    return items;
  }
  IDwlDatManag::DwlContext context(std::uint32_t items) {
    IDwlDatManag::DwlContext ctx;
    ctx.dataType = DDT_SEG_TBL;
    // The announced length is in bytes, four per item.
    ctx.totalLength = items * 4;
    return ctx;
  }
};

// A zero length leaves segment 4 undefined and takes no units, so segment 5 starts right after
// segment 3's 13 units, at 2074.
TEST_F(DownloadTest, ZeroLengthLeavesAGapThatReadsBackAsZero) {
  const std::uint32_t lengths[] = {192, 0, 384};
  ASSERT_EQ(table.prepareSegTable(1, 3, 3, lengths), 0);
  EXPECT_TRUE(table.GetRamSegEntry(3)->isDefined());
  EXPECT_FALSE(table.GetRamSegEntry(4)->isDefined());
  EXPECT_EQ(table.GetRamSegEntry(5)->getStartAdd(), 2074u);

  struct Case {
    std::uint32_t room, count;
    std::vector<std::uint32_t> items;
  };
  const Case cases[] = {{4, 3, {192, 0, 384, 0xEEEEEEEE}}, {3, 3, {192, 0, 384}}, {2, 3, {192, 0}},
                        {1, 2, {192}},                      {0, 2, {}}};
  // `count` starts at 99 so that a read which never writes it fails.
  for (const Case& c : cases) {
    std::uint32_t count = 99;
    EXPECT_EQ(read(c.room, &count), c.items) << c.room;
    EXPECT_EQ(count, c.count) << c.room;
  }
  // A deleted segment counts as absent.
  table.GetRamSegEntry(5)->deleteEntry();
  std::uint32_t count = 0;
  EXPECT_EQ(read(3, &count), (std::vector<std::uint32_t>{192, 0xEEEEEEEE, 0xEEEEEEEE}));
  EXPECT_EQ(count, 1u);
}

// The lengths pointer sits three bytes into the block, so it is misaligned and prepareSegTable
// must read each item byte by byte; 0x1000 is 4096 points.
TEST_F(DownloadTest, ATableBlockIsReadAsUnalignedLittleEndianItems) {
  const auto items = le32Items({0x1000, 0, 192});
  std::vector<std::uint8_t> block(items.size() + 3);
  std::memcpy(block.data() + 3, items.data(), items.size());
  const auto* lengths = reinterpret_cast<const std::uint32_t*>(block.data() + 3);
  ASSERT_EQ(table.prepareSegTable(1, 3, 3, lengths), 0);
  EXPECT_EQ(table.GetRamSegEntry(3)->getLength(), 0x1000u);
  EXPECT_FALSE(table.GetRamSegEntry(4)->isDefined());
  EXPECT_EQ(table.GetRamSegEntry(5)->getLength(), 192u);
}

// 31999 segments from 3 end at 32001. One more segment, a first segment below 3 and null lengths
// are each refused with 123, and the snapshot shows nothing changed.
TEST_F(DownloadTest, WholeTableBounds) {
  std::vector<std::uint32_t> lengths(32000, 192);
  EXPECT_EQ(table.prepareSegTable(1, 31999, 3, lengths.data()), 0);
  EXPECT_TRUE(table.GetRamSegEntry(32001)->isDefined());
  EXPECT_EQ(table.getLastDefinedSegment(), 32001);
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 31999u * 192);
  const TableState before(table);
  EXPECT_EQ(table.prepareSegTable(1, 32000, 3, lengths.data()), 123);
  EXPECT_EQ(table.prepareSegTable(1, 1, 2, lengths.data()), 123);
  EXPECT_EQ(table.prepareSegTable(1, 1, 3, nullptr), 123);
  EXPECT_EQ(firstDifference(TableState(table), before), "");

  // The modulation area takes 1000 segments from 32010, not 1001.
  EXPECT_EQ(table.prepareSegTable(1, 1000, 32010, lengths.data()), 0);
  EXPECT_TRUE(table.GetRamSegEntry(33009)->isDefined());
  EXPECT_FALSE(table.GetRamSegEntry(33010)->isDefined());
  EXPECT_EQ(table.getModLastDefinedSegment(), 33009);
  EXPECT_EQ(table.prepareSegTable(1, 1001, 32010, lengths.data()), 123);
  EXPECT_TRUE(table.GetRamSegEntry(33009)->isDefined());
}

// A count of 0 with null lengths empties only the area of the first segment; the other area's
// entries and free points stay.
TEST_F(DownloadTest, AnEmptyRunOnlyResetsItsArea) {
  defineOldTable();
  EXPECT_EQ(table.prepareSegTable(1, 0, 3, nullptr), 0);
  EXPECT_FALSE(table.GetRamSegEntry(3)->isDefined());
  EXPECT_EQ(table.getFreeArbMem(), 16000000u);
  EXPECT_TRUE(table.GetRamSegEntry(32010)->isDefined());

  defineOldTable();
  EXPECT_EQ(table.prepareSegTable(1, 0, 32010, nullptr), 0);
  EXPECT_FALSE(table.GetRamSegEntry(32010)->isDefined());
  EXPECT_EQ(table.getModFreeArbMem(), 16000000u);
  EXPECT_TRUE(table.GetRamSegEntry(3)->isDefined());
}

// A layout is checked whole before anything is written: 100 points return 123, 200 return 67, and
// 8M + 4M + 4M fill the 16M points so a further 192 return 20.
TEST_F(DownloadTest, RefusedTablesLeaveTheOldOne) {
  struct Case {
    const char* what;
    std::uint16_t first;
    std::vector<std::uint32_t> lengths;
    std::uint16_t row;
  };
  const Case cases[] = {
      {"a bad length first", 3, {100, 192, 384}, 123},
      {"a bad length in the middle", 3, {192, 100, 384}, 123},
      {"a bad length last", 3, {192, 384, 100}, 123},
      {"a length beyond the capacity", 3, {16000016}, 123},
      {"the running sum passes the free points", 3, {8000000, 4000000, 4000000, 192}, 20},
      {"a length not a multiple of 16 in the middle", 3, {192, 200, 384}, 67},
      {"modulation: a zero length", 32010, {192, 0}, 123},
      {"modulation: the running sum", 32010, {16000000, 192}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting first gives each case the same old table, whatever the case before it did.
    table.init(0);
    defineOldTable();
    const TableState before(table);
    EXPECT_EQ(table.prepareSegTable(1, static_cast<std::uint16_t>(c.lengths.size()), c.first, c.lengths.data()),
              c.row);
    EXPECT_EQ(firstDifference(TableState(table), before), "");
  }
  // A good table after a refused one loads as if the area had been emptied.
  const std::uint32_t good[] = {384, 0, 192};
  EXPECT_EQ(table.prepareSegTable(1, 3, 3, good), 0);
  EXPECT_EQ(table.GetRamSegEntry(3)->getLength(), 384u);
  EXPECT_FALSE(table.GetRamSegEntry(4)->isDefined());
  EXPECT_EQ(table.GetRamSegEntry(5)->getStartAdd(), 2061u + 25);
  EXPECT_EQ(table.getLastDefinedSegment(), 5);
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 576);
  EXPECT_TRUE(table.GetRamSegEntry(32010)->isDefined());  // the other area stays
}

// With the first argument 0 segments are defined one at a time into the existing table, so segment
// 5 keeps its 256 points after the 100-point segment 6 fails, and a zero length is refused.
TEST_F(DownloadTest, SingleSegmentsAreRedefinedIntoTheTableAsItStands) {
  defineOldTable();
  const std::uint32_t lengths[] = {256, 100, 192};
  EXPECT_EQ(table.prepareSegTable(0, 3, 5, lengths), 123);
  EXPECT_EQ(table.GetRamSegEntry(5)->getLength(), 256u);  // defined before the failing one
  EXPECT_FALSE(table.GetRamSegEntry(6)->isDefined());
  EXPECT_TRUE(table.GetRamSegEntry(3)->isDefined());
  const std::uint32_t zero = 0;
  EXPECT_EQ(table.prepareSegTable(0, 1, 7, &zero), 123);
}

// PreDownload reports four bytes per item and one item per chunk, and sets the target to the
// announced item count. Chunks carry a pointer, a count and the index of their first item, so they
// may arrive in any order.
TEST_F(DownloadTest, ChunkedDownloadLoadsAtItsEnd) {
  defineOldTable();
  const TableState before(table);
  IDwlDatManag::DwlContext ctx = context(3);
  std::uint32_t itemSize = 0, perChunk = 0;
  ASSERT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 0);
  EXPECT_EQ(itemSize, 4u);
  EXPECT_EQ(perChunk, 1u);
  EXPECT_EQ(ctx.progress, 1);
  EXPECT_EQ(ctx.target, 3u);
  const auto items = le32Items({384, 192, 1024});
  // Out of order and unaligned: each item is four little-endian bytes.
  std::vector<std::uint8_t> shifted(items.size() + 1);
  std::memcpy(shifted.data() + 1, items.data(), items.size());
  EXPECT_EQ(table.DwonloadItemsChunk(shifted.data() + 1 + 8, 1, 2, &ctx), 0);
  EXPECT_EQ(table.DwonloadItemsChunk(shifted.data() + 1, 2, 0, &ctx), 0);
  EXPECT_EQ(table.DwonloadItemsChunk(nullptr, 0, 0, &ctx), 0);
  // Chunks are only collected; the table changes at EndDownload.
  EXPECT_EQ(firstDifference(TableState(table), before), "");  // nothing changed yet
  // 384 points take 25 units, so segment 4 starts at 2086; 384 + 192 + 1024 = 1600 points used.
  EXPECT_EQ(table.EndDownload(&ctx), 0);
  EXPECT_EQ(table.GetRamSegEntry(3)->getLength(), 384u);
  EXPECT_EQ(table.GetRamSegEntry(4)->getStartAdd(), 2061u + 25);
  EXPECT_EQ(table.GetRamSegEntry(5)->getLength(), 1024u);
  EXPECT_EQ(table.getLastDefinedSegment(), 5);
  EXPECT_EQ(table.getFreeArbMem(), 16000000u - 1600);
}

// 32001 items and a byte length that is not a multiple of four are refused with 122, leaving
// progress at 0; another data type or a null context returns 117.
TEST_F(DownloadTest, ChunkedDownloadSizes) {
  std::uint32_t itemSize = 0, perChunk = 0;
  IDwlDatManag::DwlContext ctx = context(32001);
  EXPECT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 122);
  EXPECT_EQ(ctx.progress, 0);
  ctx.totalLength = 10;
  EXPECT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 122);
  ctx.dataType = DDT_SEQ_TBL;
  EXPECT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 117);
  EXPECT_EQ(table.PreDownload(nullptr, itemSize, perChunk), 117);

  ctx = context(32000);
  ASSERT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 0);
  const auto items = le32Items(std::vector<std::uint32_t>(32000, 192));
  // 32000 items arrive in two halves, starting at items 0 and 16000, and define segments 3 through
  // 32002.
  EXPECT_EQ(table.DwonloadItemsChunk(items.data(), 16000, 0, &ctx), 0);
  EXPECT_EQ(table.DwonloadItemsChunk(items.data(), 16000, 16000, &ctx), 0);
  EXPECT_EQ(table.EndDownload(&ctx), 0);
  EXPECT_TRUE(table.GetRamSegEntry(32002)->isDefined());
  EXPECT_EQ(table.getLastDefinedSegment(), 32002);
}

// Each item is checked as its chunk arrives, but no case changes the table except the one where
// the single announced item arrived before an extra chunk: ending early returns 122, and aborting
// returns 0 and leaves progress at 1.
TEST_F(DownloadTest, FailedOrAbandonedChunkedDownloadsLeaveTheOldTable) {
  struct Case {
    const char* what;
    std::uint32_t announced;
    std::vector<std::uint32_t> sent;  // from item 0
    std::vector<std::uint16_t> chunkRows;
    enum { End, Abort, AbortDiscard } finish;
    std::uint16_t endRow;
    std::uint16_t progress;
  };
  const Case cases[] = {
      {"ended short", 3, {192, 384}, {0, 0}, Case::End, 122, 2},
      {"aborted", 3, {192, 384}, {0, 0}, Case::Abort, 0, 1},
      {"aborted with discard", 3, {192, 384}, {0, 0}, Case::AbortDiscard, 0, 1},
      {"a zero length", 2, {192, 0}, {0, 123}, Case::End, 122, 2},
      {"a length not a multiple of 16", 2, {200, 192}, {67, 0}, Case::End, 122, 2},
      {"more than the capacity", 2, {16000000, 192}, {0, 20}, Case::End, 122, 2},
      {"past the announced items", 1, {192, 192}, {0, 122}, Case::End, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table.init(0);
    defineOldTable();
    const TableState before(table);
    IDwlDatManag::DwlContext ctx = context(c.announced);
    std::uint32_t itemSize = 0, perChunk = 0;
    ASSERT_EQ(table.PreDownload(&ctx, itemSize, perChunk), 0);
    const auto items = le32Items(c.sent);
    for (std::uint32_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(table.DwonloadItemsChunk(items.data() + 4 * i, 1, i, &ctx), c.chunkRows[i]) << i;
    }
    std::uint16_t row = 0;
    switch (c.finish) {
      case Case::End: row = table.EndDownload(&ctx); break;
      case Case::Abort: row = table.AbortDownload(&ctx, false); break;
      case Case::AbortDiscard: row = table.AbortDownload(&ctx, true); break;
    }
    EXPECT_EQ(row, c.endRow);
    EXPECT_EQ(ctx.progress, c.progress);
    // Here the extra item was refused, the one announced item was loaded at the end, so the table
    // differs from the snapshot by design.
    if (c.endRow == 0 && c.finish == Case::End) continue;  // the one item announced was loaded
    EXPECT_EQ(firstDifference(TableState(table), before), "");
  }
}

// Without a PreDownload every chunk, end or abort returns 117, as do a null context and a
// sequence-table type.
TEST_F(DownloadTest, ChunkedCallsWithoutADownload) {
  IDwlDatManag::DwlContext ctx = context(1);
  const auto items = le32Items({192});
  EXPECT_EQ(table.DwonloadItemsChunk(items.data(), 1, 0, &ctx), 117);
  EXPECT_EQ(table.EndDownload(&ctx), 117);
  EXPECT_EQ(table.DwonloadItemsChunk(nullptr, 1, 0, &ctx), 117);
  EXPECT_EQ(table.AbortDownload(nullptr, true), 117);
  ctx.dataType = DDT_ASEQ_TBL;
  EXPECT_EQ(table.EndDownload(&ctx), 117);
  EXPECT_EQ(table.AbortDownload(&ctx, false), 117);
}

}  // namespace
}  // namespace segtable_test
