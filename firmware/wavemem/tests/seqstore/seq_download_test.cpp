// The active sequence as a chunked table-download target: steps are staged and replace
// the list only when the download ends complete.
#include <cstring>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/tests/seqstore/SeqTablesFixture.h"

namespace seq_test {
namespace {

using Strings = std::vector<std::string>;

// Fixture: list 1 holds three records, has status SEQ_WRITTEN and the external-memory flag is
// cleared, so each test can see whether a download touched any of the three.
class SeqDownloadTest : public SeqTablesTest {
 protected:
  void SetUp() override {
    SeqTablesTest::SetUp();
    seq.setActiveSequencer(2);  // list 1
    ASSERT_EQ(seq.WriteSeqTable(1, old.data(), 3, 1), 0);
    seq.getSeqStatus(1).setStatus(SEQ_WRITTEN);
    seq.setMustWriteExtMem(0);
  }

  // Sets the announced type and byte length, then lets PreDownload report the item size and the
  // records per chunk.
  std::uint16_t pre(std::uint32_t bytes, std::uint16_t type = DDT_SEQ_TBL) {
    ctx.dataType = type;
    ctx.totalLength = bytes;
    return seq.PreDownload(&ctx, itemSize, perChunk);
  }
  // Packs the records at 8 bytes each; the copy is skipped when the vector is empty, since an
  // empty vector's data() may be null.
  std::uint16_t chunk(const std::vector<Rec>& recs, std::uint32_t first) {
    std::vector<std::uint8_t> bytes(recs.size() * 8);
    if (!recs.empty()) std::memcpy(bytes.data(), recs.data(), bytes.size());
    return seq.DwonloadItemsChunk(bytes.data(), static_cast<std::uint32_t>(recs.size()), first, &ctx);
  }
  // The list, its status and the must-write flag all unchanged.
  void expectOldKept() {
    EXPECT_EQ(show(read(1)), show(old));
    EXPECT_EQ(status(1), SEQ_WRITTEN);
    EXPECT_EQ(seq.getMustWriteExtMem(), 0);
  }

  const std::vector<Rec> old = {rec(100, 1), rec(2, 3, 1), rec(1, 1)};
  IDwlDatManag::DwlContext ctx;
  std::uint32_t itemSize = 0;
  std::uint32_t perChunk = 0;
};

// 32 bytes announce four 8-byte records, sent one per chunk as perChunk asks, with chunk i
// starting at record i.
TEST_F(SeqDownloadTest, ACompleteDownloadReplacesTheActiveSequence) {
  const std::vector<Rec> t = {rec(1, 4), rec(2, 5), rec(3, 6, 1), rec(4, 7)};
  ASSERT_EQ(pre(32), 0);
  EXPECT_EQ(itemSize, 8u);
  EXPECT_EQ(perChunk, 1u);
  EXPECT_EQ(ctx.target, 1u);
  EXPECT_EQ(ctx.progress, 1);
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(chunk({t[i]}, i), 0) << i;
  expectOldKept();  // nothing changes before the end
  EXPECT_EQ(seq.EndDownload(&ctx), 0);
  EXPECT_EQ(show(read(1)), show(t));
  // The old list was SEQ_WRITTEN, so loading the new table moves it to SEQ_MUST_WRITE.
  EXPECT_EQ(status(1), SEQ_MUST_WRITE);
  EXPECT_EQ(seq.getMustWriteExtMem(), 1);
  EXPECT_EQ(ctx.progress, 1);
  EXPECT_EQ(seq.EndDownload(&ctx), 117);  // the download is over
}

// Zero bytes are accepted here, while 8 and 16 bytes (one or two records) are refused in the cases
// below.
TEST_F(SeqDownloadTest, ADownloadOfNoBytesEmptiesTheListWhenItEnds) {
  ASSERT_EQ(pre(0), 0);
  expectOldKept();
  EXPECT_EQ(chunk({}, 0), 0);
  EXPECT_EQ(seq.EndDownload(&ctx), 0);
  EXPECT_EQ(seq.getSeqList(1).GetSize(), 0);
  EXPECT_EQ(status(1), SEQ_DELETED);
}

// One refused PreDownload: the type and length announced and the value it must return; name
// becomes the test name suffix.
struct PreCase {
  const char* name;
  std::uint16_t type;
  std::uint32_t bytes;
  std::uint16_t row;
};

class SeqPreDownload : public SeqDownloadTest, public ::testing::WithParamInterface<PreCase> {};

TEST_P(SeqPreDownload, RefusesAndKeepsTheList) {
  const PreCase& c = GetParam();
  EXPECT_EQ(pre(c.bytes, c.type), c.row);
  expectOldKept();
  EXPECT_EQ(chunk({rec(1, 1)}, 0), 117);  // no stage
}

// 28 bytes is not a whole number of 8-byte records; 8 * 49153 is one record more than the 49152
// the table holds.
INSTANTIATE_TEST_SUITE_P(Checks, SeqPreDownload,
                         ::testing::Values(PreCase{"ForeignType", DDT_ASEQ_TBL, 24, 117},
                                           PreCase{"NotWholeRecords", DDT_SEQ_TBL, 28, 122},
                                           PreCase{"OneStep", DDT_SEQ_TBL, 8, 72},
                                           PreCase{"TwoSteps", DDT_SEQ_TBL, 16, 72},
                                           PreCase{"MoreThanTheTable", DDT_SEQ_TBL, 8 * 49153, 73}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SeqDownloadTest, NoContextIsAnAssertion) {
  EXPECT_EQ(seq.PreDownload(nullptr, itemSize, perChunk), 117);
  EXPECT_EQ(seq.DwonloadItemsChunk(nullptr, 0, 0, nullptr), 117);
  EXPECT_EQ(seq.EndDownload(nullptr), 117);
  EXPECT_EQ(seq.AbortDownload(nullptr, true), 117);
}

// List 5 takes 49148 steps. With four records, 49148 + 4 = 49152 fits exactly.
TEST_F(SeqDownloadTest, TheStepsOfTheOtherListsCountAgainstTheTable) {
  const auto filler = table(49148);
  ASSERT_EQ(seq.WriteSeqTable(5, filler.data(), 49148, 1), 0);
  EXPECT_EQ(pre(8 * 5), 73);  // 49148 + 5 > 49152, the list's own 3 steps aside
  EXPECT_EQ(pre(8 * 4), 0);
}

// A chunk that starts at record 1 before record 0 is refused, but the download stays open: chunk 0
// is then accepted. Three records from record 1 would end at record 4, past the three announced,
// and that error also fails the end.
TEST_F(SeqDownloadTest, AChunkOutOfOrderIsAnAssertion) {
  ASSERT_EQ(pre(24), 0);
  EXPECT_EQ(chunk({rec(1, 1)}, 1), 117);
  EXPECT_EQ(ctx.progress, 2);
  EXPECT_EQ(chunk({rec(1, 1)}, 0), 0);
  EXPECT_EQ(chunk({rec(1, 1), rec(1, 1), rec(1, 1)}, 1), 122);  // past the announced length
  EXPECT_EQ(seq.EndDownload(&ctx), 122);
  expectOldKept();
}

// Three of the four announced records arrive, so the end is refused.
TEST_F(SeqDownloadTest, AShortEndIsRefusedAndKeepsTheOldList) {
  ASSERT_EQ(pre(32), 0);
  ASSERT_EQ(chunk({rec(1, 4), rec(1, 4), rec(1, 4)}, 0), 0);
  EXPECT_EQ(seq.EndDownload(&ctx), 122);
  EXPECT_EQ(ctx.progress, 2);
  expectOldKept();
}

// The zero-repeat record is refused after the first record was staged. The next chunk therefore
// starts at record 1, and the list ends with three records.
TEST_F(SeqDownloadTest, AnInvalidRecordEndsItsChunkWith18) {
  ASSERT_EQ(pre(24), 0);
  EXPECT_EQ(chunk({rec(1, 4), rec(0, 4), rec(1, 4)}, 0), 18);
  EXPECT_EQ(ctx.progress, 2);
  EXPECT_EQ(chunk({rec(1, 4), rec(1, 4)}, 1), 0);  // the valid record before it was staged
  EXPECT_EQ(seq.EndDownload(&ctx), 0);
  EXPECT_EQ(seq.getSeqList(1).GetSize(), 3);
}

// Both abort kinds close the download, so a later end is refused. An abort whose context carries
// another data type is refused.
TEST_F(SeqDownloadTest, AbortsWithAndWithoutDiscardKeepTheOldList) {
  for (bool discard : {false, true}) {
    ASSERT_EQ(pre(24), 0);
    ASSERT_EQ(chunk({rec(1, 4), rec(1, 4)}, 0), 0);
    EXPECT_EQ(seq.AbortDownload(&ctx, discard), 0);
    expectOldKept();
    EXPECT_EQ(seq.EndDownload(&ctx), 117);
  }
  ctx.dataType = DDT_SEG_TBL;
  EXPECT_EQ(seq.AbortDownload(&ctx, true), 117);
}

// The copy holds the same fields as ctx but is another object, so the download tells contexts
// apart by more than their contents. A null data pointer with a nonzero count is refused even with
// the right context.
TEST_F(SeqDownloadTest, AContextThatDidNotStartTheDownloadIsForeign) {
  ASSERT_EQ(pre(24), 0);
  IDwlDatManag::DwlContext other = ctx;
  const Rec r = rec(1, 4);
  EXPECT_EQ(seq.DwonloadItemsChunk(reinterpret_cast<const std::uint8_t*>(&r), 1, 0, &other), 117);
  EXPECT_EQ(seq.EndDownload(&other), 117);
  EXPECT_EQ(seq.DwonloadItemsChunk(nullptr, 1, 0, &ctx), 117);
}

}  // namespace
}  // namespace seq_test
