// The header-only download contracts, built and linked without the instrument library:
// a table target of the waveform library's kind, the sequence record read from a raw
// table block, and the names of the download modes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/wavemem/IDwlDatManag.h"

namespace {

// A target that keeps 16-bit items, as the waveform library's table objects do.
class WordTable final : public IDwlDatManag {
 public:
  // The flag lets the test see that deleting through an IDwlDatManag pointer reaches this
  // destructor.
  explicit WordTable(bool* destroyed) : m_destroyed(destroyed) {}
  ~WordTable() override { *m_destroyed = true; }

  // Only the fast pattern table type is accepted (117 otherwise). Items are 2 bytes in chunks of
  // 4. An odd byte length gives 122 after the sizes are set. Otherwise half the length is staged
  // as zeros, e.g. 6 bytes give 3 items, and progress 1 records the good start that EndDownload
  // requires.
  std::uint16_t PreDownload(DwlContext* ctx, std::uint32_t& itemSize, std::uint32_t& itemsPerChunk) override {
    if (ctx == nullptr || ctx->dataType != DDT_FAST_PATTERN_TBL) return 117;
    itemSize = 2;
    itemsPerChunk = 4;
    if (ctx->totalLength % 2 != 0) return 122;
    m_stage.assign(ctx->totalLength / 2, 0);
    ctx->progress = 1;
    return 0;
  }
  std::uint16_t DwonloadItemsChunk(const std::uint8_t* data, std::uint32_t count, std::uint32_t firstItem,
                                   DwlContext* ctx) override {
    // Null data is an error only when items are expected; a null chunk with count 0 passes.
    if (ctx == nullptr || (data == nullptr && count > 0)) return 117;
    // With 3 staged items, firstItem 2 and count 1 give 3 and fit. Anything past the end sets
    // progress 2, so a later EndDownload refuses with 122.
    if (firstItem + count > m_stage.size()) {
      ctx->progress = 2;
      return 122;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      // Items arrive little-endian: bytes 0x34, 0x12 become 0x1234.
      m_stage[firstItem + k] = static_cast<std::uint16_t>(data[2 * k] | data[2 * k + 1] << 8);
    }
    return 0;
  }
  std::uint16_t EndDownload(DwlContext* ctx) override {
    // The staged items become visible only after a good start and no overflowing chunk.
    if (ctx == nullptr || ctx->progress != 1) return 122;
    items = m_stage;
    return 0;
  }
  // Only the staging is dropped; items keeps the last completed download.
  std::uint16_t AbortDownload(DwlContext*, bool) override {
    m_stage.clear();
    return 0;
  }

  std::vector<std::uint16_t> items;

 private:
  bool* m_destroyed;
  std::vector<std::uint16_t> m_stage;
};

TEST(DwlContractsTest, TargetDrivenThroughTheInterface) {
  bool destroyed = false;
  std::unique_ptr<IDwlDatManag> target = std::make_unique<WordTable>(&destroyed);
  // The cast holds because target was created as a WordTable; it gives access to items.
  auto& table = static_cast<WordTable&>(*target);

  IDwlDatManag::DwlContext ctx;
  EXPECT_EQ(ctx.progress, 0);
  EXPECT_EQ(ctx.target, 0u);
  ctx.dataType = DDT_FAST_PATTERN_TBL;
  ctx.totalLength = 6;
  std::uint32_t itemSize = 0, perChunk = 0;
  ASSERT_EQ(target->PreDownload(&ctx, itemSize, perChunk), 0);
  EXPECT_EQ(itemSize, 2u);
  EXPECT_EQ(perChunk, 4u);
  const std::uint8_t chunk1[] = {0x34, 0x12, 0x78, 0x56};
  const std::uint8_t chunk2[] = {0xBC, 0x9A};
  EXPECT_EQ(target->DwonloadItemsChunk(chunk1, 2, 0, &ctx), 0);
  // The rejected null chunk leaves the staging untouched, so the next call still fills item 2.
  EXPECT_EQ(target->DwonloadItemsChunk(nullptr, 1, 2, &ctx), 117);
  EXPECT_EQ(target->DwonloadItemsChunk(chunk2, 1, 2, &ctx), 0);
  EXPECT_EQ(target->EndDownload(&ctx), 0);
  EXPECT_EQ(table.items, (std::vector<std::uint16_t>{0x1234, 0x5678, 0x9ABC}));

  ctx.dataType = DDT_SEG_TBL;
  // The same context with another data type is refused before any item is staged.
  EXPECT_EQ(target->PreDownload(&ctx, itemSize, perChunk), 117);

  target.reset();  // the base's destructor is virtual
  EXPECT_TRUE(destroyed);
}

TEST(DwlContractsTest, SequenceRecordsReadFromARawTableBlock) {
  // Two records as a remote computer sends them, starting at an odd offset of the block.
  const std::uint8_t block[] = {0xEE,                                            // not a record
                                0x05, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x01, 0x00,  // 5 x segment 11, jump
                                0x00, 0x24, 0xF4, 0x00, 0x34, 0x12, 0x80, 0x00};  // 16,000,000 x 0x1234, end
  std::array<DWL_SEQ_TBL_INF, 2> recs{};
  // Copying from block + 1 reads the records out of an unaligned position instead of casting the
  // block.
  std::memcpy(recs.data(), block + 1, sizeof recs);
  // Fields are little-endian: four bytes of repeat count (0x00F42400 is 16,000,000), two of
  // segment, then a byte that is 0x01 for a jump and 0x80 for the end of a sequence.
  EXPECT_EQ(recs[0].repeatCount(), 5u);
  EXPECT_EQ(recs[0].segment(), 11);
  EXPECT_TRUE(recs[0].jumpFlag());
  EXPECT_FALSE(recs[0].endOfSequence());
  EXPECT_EQ(recs[1].repeatCount(), 16000000u);
  EXPECT_EQ(recs[1].segment(), 0x1234);
  EXPECT_FALSE(recs[1].jumpFlag());
  EXPECT_TRUE(recs[1].endOfSequence());
  EXPECT_EQ(recs[1].pad(), 0);

  // Written back, a record gives the same bytes.
  const DWL_SEQ_TBL_INF made = DWL_SEQ_TBL_INF::make(16000000u, 0x1234, DWL_SEQ_TBL_INF::kEndOfSequence);
  // block + 9 is where the second record starts.
  EXPECT_EQ(std::memcmp(made.bytes, block + 9, DWL_SEQ_TBL_INF::kSize), 0);
  DWL_SEQ_TBL_INF r = made;
  // Setting the largest repeat count and segment leaves the jump field as it was.
  r.setRepeatCount(0xFFFFFFFFu);
  r.setSegment(0xFFFF);
  EXPECT_EQ(r.repeatCount(), 0xFFFFFFFFu);
  EXPECT_EQ(r.segment(), 0xFFFF);
  EXPECT_EQ(r.jump(), DWL_SEQ_TBL_INF::kEndOfSequence);
}

TEST(DwlContractsTest, DownloadModeNames) {
  struct Case {
    std::uint16_t mode;
    const char* name;
  };
  const Case cases[] = {{DWM_SINGLE, "DWM_SINGLE"},     {DWM_DUPLICATE, "DWM_DUPLICATE"},
                        {DWM_ZEROED, "DWM_ZEROED"},     {DWM_COMBINED, "DWM_COMBINED"},
                        {DWM_MAX, "DWM_MAX"},           {DWM_DOUBLE, "DWM_DOUBLE"},
                        {6, "??"},                      {0xFFFF, "??"}};
  // Streaming c.mode labels a failing case with its mode value.
  for (const Case& c : cases) EXPECT_STREQ(DwmModeToStr(c.mode), c.name) << c.mode;

  EXPECT_STREQ(DwmSampleFormatToStr(DWM_SINGLE), "12-bits");
  // The format name follows kDwm14Bit except for DWM_DOUBLE, which is "32-bits" even with it;
  // kDwmMarkers does not change the name.
  EXPECT_STREQ(DwmSampleFormatToStr(DWM_COMBINED | kDwm14Bit | kDwmMarkers), "14-bits");
  EXPECT_STREQ(DwmSampleFormatToStr(DWM_DOUBLE | kDwm14Bit), "32-bits");
  // kDwmModeMask strips every flag bit and leaves the bare mode.
  EXPECT_EQ((DWM_ZEROED | kDwmWaveRes | kDwmArbMemInFlash | kDwmMarkers | kDwm14Bit) & kDwmModeMask, DWM_ZEROED);
}

}  // namespace
