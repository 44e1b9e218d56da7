// Parameter tables of the digital pods: whole tables, read-back and chunked loads.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/waveunits/CDigitalPodManag.h"
#include "firmware/waveunits/DigPodTableRecord.h"
#include "firmware/waveunits/tests/pods/PodRig.h"

namespace {

using platform::fpga::PodTrainKind;
using Bytes = std::vector<std::uint8_t>;
using Order = dig_pod_record::DoubleOrder;

// Record k of a table: a valid line setting that differs from line to line.
S_DigPodDwellEntry lineEntry(int k) {
  // Record k varies with k so that neighbouring lines differ; for example, k = 5 gives state 1, a
  // delay of (5 % 9 - 4) * 0.5 ns = 0.5 ns, low -0.0 V and high 0.5 + 0.5 = 1.0 V.
  S_DigPodDwellEntry e;
  e.state = static_cast<std::uint8_t>(k % 2);
  // k % 9 spans 0 .. 8, so the delay steps from -2 ns to +2 ns in 0.5 ns steps; the refusal test
  // goes past this with 2.1 ns.
  e.delay = (k % 9 - 4) * 0.5e-9;
  e.low = -0.1f * static_cast<float>(k % 5);
  // High stays between 0.5 and 1.1 V and low between -0.4 and 0 V, so low never exceeds high.
  e.high = 0.5f + 0.1f * static_cast<float>(k % 7);
  return e;
}

// Each record is 17 bytes, and trailing bytes are filled with 0xEE so they cannot pass for zeros;
// for example, table(28, 2) is 478 bytes, and the last two are 0xEE.
Bytes table(int records, int trailing = 0, Order order = Order::Remote, int firstK = 0) {
  Bytes b(records * 17 + trailing, 0xEE);
  for (int i = 0; i < records; ++i) dig_pod_record::encode(lineEntry(firstK + i), order, b.data() + i * 17);
  return b;
}

class PodTableTest : public PodRigTest {
 protected:
  void SetUp() override {
    PodRigTest::SetUp();
    // Links the pod manager to the image before any load; the log is then cleared so that each
    // test sees only the register writes of its own calls.
    pods.setPwrUpInf(&image);
    rig.fpga.clearLog();
  }
  // Lines 1 .. 14 of a pod hold records firstK .. firstK + 13.
  void expectLines(int pod, int firstK) {
    for (std::uint16_t line = 1; line <= 14; ++line) {
      EXPECT_EQ(pods.pod(pod).getParamTable(line), lineEntry(firstK + line - 1)) << "pod " << pod << " line " << line;
    }
  }
  void expectDefaults(int pod) {
    for (std::uint16_t line = 1; line <= 14; ++line) {
      EXPECT_EQ(pods.pod(pod).getParamTable(line), S_DigPodDwellEntry{}) << "pod " << pod << " line " << line;
    }
  }
  // A reference into the image, so calls here act on the same pods whose trains the rig records.
  CDigitalPodManag& pods = image.m_digitalPods;
};

// A record is 17 bytes: the state at 0, the delay double at 1 .. 8, low at 9 .. 12 and high at 13
// .. 16.
TEST(PodRecord, LayoutOfBothDoubleOrders) {
  S_DigPodDwellEntry e;
  e.state = 1;
  e.delay = 0.5e-9;
  e.low = -1.0f;
  e.high = 1.5f;
  std::uint8_t remote[17], own[17];
  dig_pod_record::encode(e, Order::Remote, remote);
  dig_pod_record::encode(e, Order::Instrument, own);
  // The levels are little-endian singles in both.
  const std::uint8_t lowBytes[4] = {0x00, 0x00, 0x80, 0xBF};
  const std::uint8_t highBytes[4] = {0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(remote[0], 1);
  EXPECT_EQ(std::memcmp(remote + 9, lowBytes, 4), 0);
  EXPECT_EQ(std::memcmp(remote + 13, highBytes, 4), 0);
  // The two orders differ only in the delay; the 8 level bytes are identical.
  EXPECT_EQ(std::memcmp(own + 9, remote + 9, 8), 0);
  // The delay as a remote computer's little-endian double.
  const auto bits = std::bit_cast<std::uint64_t>(0.5e-9);
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  std::uint8_t swapped[8];
  // swapped is le with its two 32-bit halves exchanged, and the PC branch uses it to show that the
  // remote order is not word-swapped.
  std::memcpy(swapped, le + 4, 4);
  std::memcpy(swapped + 4, le, 4);
#if defined(ARB_WORD_SWAPPED_DOUBLES) && ARB_WORD_SWAPPED_DOUBLES
  // The word-swapped build: the two orders differ by the exchange of the 32-bit words.
  std::uint8_t ownSwapped[8];
  // Exchanges the words at bytes 1 .. 4 and 5 .. 8 of the instrument-order delay; the result must
  // equal the remote bytes.
  std::memcpy(ownSwapped, own + 5, 4);
  std::memcpy(ownSwapped + 4, own + 1, 4);
  EXPECT_EQ(std::memcmp(remote + 1, ownSwapped, 8), 0);
#else
  // On a PC both orders are the little-endian one.
  EXPECT_EQ(std::memcmp(remote + 1, le, 8), 0);
  EXPECT_EQ(std::memcmp(own + 1, le, 8), 0);
  EXPECT_NE(std::memcmp(remote + 1, swapped, 8), 0);
#endif
  // Both orders round-trip through decode to the same entry.
  EXPECT_EQ(dig_pod_record::decode(remote, Order::Remote), e);
  EXPECT_EQ(dig_pod_record::decode(own, Order::Instrument), e);
}

TEST_F(PodTableTest, WholeTableSizes) {
  struct Case {
    int records, trailing;
    std::uint16_t selected;
    std::uint16_t result, error;
  };
  // The record count is the length divided by 17 with the remainder dropped, and only 14 or 28
  // pass: 14 * 17 + 12 = 250 gives 14 and passes, while 15 * 17 = 255 gives 15 and 13 * 17 + 16 =
  // 237 gives 13, both refused with error 122.
  const Case cases[] = {
      {14, 0, 2, 0, 0},  {14, 12, 0, 0, 0}, {28, 0, 2, 0, 0},   {28, 2, 2, 0, 0},
      {28, 16, 1, 0, 0}, {13, 16, 2, 2, 122}, {15, 0, 2, 2, 122}, {0, 0, 2, 2, 122},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " records + " << c.trailing);
    // All cases run on one fixture, so the tables are reset to defaults before each one.
    pods.resetParamTable();
    ASSERT_NE(pods.selectPort(c.selected), 2);
    const Bytes t = table(c.records, c.trailing);
    // The value 99 shows that setParamTable also writes error on success, where it sets it to 0.
    std::uint16_t error = 99;
    EXPECT_EQ(pods.setParamTable(t.data(), static_cast<std::uint32_t>(t.size()), 2, error), c.result);
    EXPECT_EQ(error, c.error);
    // A refused table changes neither pod, and 28 records go 14 to each pod; 14 records go to the
    // selected port, where 0 loads the first pod, 1 the second and 2 both.
    if (c.result != 0) {
      expectDefaults(0);
      expectDefaults(1);
    } else if (c.records == 28) {
      expectLines(0, 0);
      expectLines(1, 14);  // also with trailing bytes: split after the first 14 records
    } else {
      if (c.selected != 1) expectLines(0, 0);
      if (c.selected == 1 || c.selected == 2) expectLines(1, 0);
      if (c.selected == 0) expectDefaults(1);
    }
  }
}

TEST_F(PodTableTest, ARefusedRecordLeavesThePodUnchanged) {
  struct Case {
    const char* label;
    void (*spoil)(S_DigPodDwellEntry&);
    std::uint16_t source;
    std::uint16_t error;
  };
  // In the offset case, 1.4 V is the midpoint of low 1.0 V and high 1.8 V.
  const Case cases[] = {
      {"state 2", [](S_DigPodDwellEntry& e) { e.state = 2; }, 2, 18},
      {"delay 2.1 ns", [](S_DigPodDwellEntry& e) { e.delay = 2.1e-9; }, 2, 18},
      {"low -2.5 V", [](S_DigPodDwellEntry& e) { e.low = -2.5f; }, 2, 18},
      {"low above high", [](S_DigPodDwellEntry& e) { e.low = 1.2f, e.high = 1.0f; }, 2, 109},
      {"offset 1.4 V", [](S_DigPodDwellEntry& e) { e.low = 1.0f, e.high = 1.8f; }, 2, 109},
      {"source 3", [](S_DigPodDwellEntry&) {}, 3, 117},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(pods.selectPort(0), 2);
    Bytes t = table(14);
    S_DigPodDwellEntry bad = lineEntry(5);
    c.spoil(bad);
    // Record 5 starts at byte 5 * 17 = 85.
    dig_pod_record::encode(bad, Order::Remote, t.data() + 5 * 17);
    // Cleared here so that the check after the call covers only this load.
    rig.fpga.clearLog();
    std::uint16_t error = 0;
    EXPECT_EQ(pods.setParamTable(t.data(), 238, c.source, error), 2);
    EXPECT_EQ(error, c.error);
    expectDefaults(0);
    EXPECT_TRUE(rig.fpga.writes().empty());
  }
  std::uint16_t error = 0;
  // A null buffer is refused with 117 even when the length is valid.
  EXPECT_EQ(pods.setParamTable(nullptr, 238, 2, error), 2);
  EXPECT_EQ(error, 117);
}

TEST_F(PodTableTest, TableOfBothPodsReachesTheTrainsAndReadsBack) {
  const Bytes t = table(28);
  std::uint16_t error = 0;
  // 476 bytes is 28 records, 14 for each pod, loaded as source 2 with remote-order records.
  ASSERT_EQ(pods.setParamTable(t.data(), 476, 2, error), 0);
  ASSERT_EQ(error, 0);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const auto d = lastDelay(p);
    for (int line = 1; line <= 14; ++line) {
      // Every line's code is delayCode of its record's delay; the fixture's calibration trims are
      // all zero.
      EXPECT_EQ(d.codes[line - 1], CDelayLineTrain::delayCode(lineEntry(p * 14 + line - 1).delay, 0)) << line;
    }
    // Delays, then the levels of every line, then the mask: the mask is the last write.
    std::uint16_t mask = 0xFFFF;
    for (int line = 1; line <= 14; ++line) {
      if (lineEntry(p * 14 + line - 1).state == 1) mask = static_cast<std::uint16_t>(mask & ~(1u << (line - 1)));
    }
    // The mask register is 0x1A8 for the first pod and 0x1AC for the second, and each is written
    // exactly once.
    EXPECT_EQ(writesTo(p == 0 ? 0x1A8 : 0x1AC), (std::vector<std::uint16_t>{mask}));
  }
  std::vector<std::uint16_t> order;
  // Consecutive repeats of one strobe are collapsed, which gives the order in which the trains
  // were sent.
  for (auto s : strobes()) {
    if (order.empty() || order.back() != s) order.push_back(s);
  }
  EXPECT_EQ(order.front(), 0x184);  // first pod: delays first
  // The second pod's mask is the final write of the load.
  EXPECT_EQ(rig.fpga.writes().back().address, 0x1AC);

  Bytes back(476, 0);
  std::uint32_t total = 0, itemSize = 0;
  // A buffer of exactly 476 bytes takes all 28 records in the remote order, and they match the
  // loaded table byte for byte.
  EXPECT_EQ(pods.getParmTableCopy(back.data(), 476, &total, &itemSize, true), 28u);
  EXPECT_EQ(total, 28u);
  EXPECT_EQ(itemSize, 17u);
  EXPECT_EQ(back, t);
  // The instrument's own order loads the same table.
  pods.resetParamTable();
  // Source 1 with instrument-order records gives the same lines as source 2 with remote-order
  // ones.
  ASSERT_EQ(pods.setParamTable(table(28, 0, Order::Instrument).data(), 476, 1, error), 0);
  expectLines(0, 0);
  expectLines(1, 14);
}

TEST_F(PodTableTest, ReadBackOfOnePodAndShortBuffers) {
  // One delay set directly leaves every other line at its default, so only record 1 of the
  // read-back is checked.
  ASSERT_EQ(pods.setDelayLineVal(0.5e-9, 18), 1);  // second pod, line 2
  ASSERT_EQ(pods.selectPort(1), 1);
  Bytes back(17 * 5, 0);
  std::uint32_t total = 0, itemSize = 0;
  // A 101-byte buffer holds 5 whole records, and the 16 bytes left over are too few for a sixth;
  // total still reports all 14 of the selected pod.
  EXPECT_EQ(pods.getParmTableCopy(back.data(), 17 * 5 + 16, &total, &itemSize, true), 5u);
  EXPECT_EQ(total, 14u);
  // 0.5 ns as a remote computer's little-endian double (on the word-swapped build: the
  // exchange of the instrument's two words).
  auto bits = std::bit_cast<std::uint64_t>(0.5e-9);
#if defined(ARB_WORD_SWAPPED_DOUBLES) && ARB_WORD_SWAPPED_DOUBLES
  bits = bits >> 32 | bits << 32;
#endif
  for (int i = 0; i < 8; ++i) EXPECT_EQ(back[17 + 1 + i], static_cast<std::uint8_t>(bits >> (8 * i))) << i;
  // A null buffer copies nothing but still reports the total.
  EXPECT_EQ(pods.getParmTableCopy(nullptr, 476, &total, &itemSize, true), 0u);
  EXPECT_EQ(total, 14u);
  ASSERT_EQ(pods.selectPort(2), 1);
  // 16 bytes hold no record, and the item-size pointer may be null; with both pods selected the
  // total is 28.
  EXPECT_EQ(pods.getParmTableCopy(back.data(), 16, &total, nullptr, false), 0u);
  EXPECT_EQ(total, 28u);
}

// --- chunked loads ---

class PodChunkTest : public PodTableTest {
 protected:
  IDwlDatManag::DwlContext context(std::uint32_t length) {
    IDwlDatManag::DwlContext c;
    // byteOrder 1 is paired with the remote-order records that chunk builds, and 0 is paired with
    // the instrument order.
    c.dataType = DDT_CH_PARAM_TBL;
    c.byteOrder = 1;
    c.totalLength = length;
    return c;
  }
  std::uint16_t chunk(IDwlDatManag::DwlContext& c, int firstItem, int count, int badItem = -1) {
    Bytes t = table(count, 0, Order::Remote, firstItem);
    // The state byte is the first byte of a record, so writing 2 there spoils the record as the
    // refusal test's "state 2" case does.
    if (badItem >= firstItem && badItem < firstItem + count) t[(badItem - firstItem) * 17] = 2;  // state 2
    return pods.DwonloadItemsChunk(t.data(), static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(firstItem),
                                   &c);
  }
  std::uint32_t itemSize = 0, perChunk = 0;
};

TEST_F(PodChunkTest, PreparationChecksAndMasks) {
  auto c = context(476);
  c.dataType = DDT_SEQ_TBL;
  // A table type other than the pod parameter tables is refused with 117, and so is a null
  // context.
  EXPECT_EQ(pods.PreDownload(&c, itemSize, perChunk), 117);
  EXPECT_EQ(pods.PreDownload(nullptr, itemSize, perChunk), 117);
  c = context(239);
  // 239 bytes, one more than 14 records, is refused here, although setParamTable accepts trailing
  // bytes.
  EXPECT_EQ(pods.PreDownload(&c, itemSize, perChunk), 122);
  // progress becomes a pod mask: selecting 0 gives 1, 1 gives 2 and 2 gives 7 for a 14-item load,
  // while a 28-item load gives 3.
  const std::pair<std::uint16_t, std::uint16_t> masks[] = {{0, 1}, {1, 2}, {2, 7}};
  for (const auto& [selected, mask] : masks) {
    pods.selectPort(selected);
    c = context(238);
    c.dataType = DDT_GUI_CH_PARAM_TBL;
    ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
    EXPECT_EQ(c.progress, mask);
    EXPECT_EQ(itemSize, 17u);
    EXPECT_EQ(perChunk, 14u);
  }
  c = context(476);
  ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
  EXPECT_EQ(c.progress, 3);
  // target holds the first pod's state and spare the second's, and both start at 0.
  EXPECT_EQ(c.target, 0u);
  EXPECT_EQ(c.spare, 0);
  // Chunk limits.
  EXPECT_EQ(pods.DwonloadItemsChunk(nullptr, 1, 0, &c), 117);
  // An empty chunk is accepted even with no data, while a non-empty one with no data is refused.
  EXPECT_EQ(pods.DwonloadItemsChunk(nullptr, 0, 0, &c), 0);
  // Items 20 .. 28 would end past the 28 items of the load, so the chunk is refused with 122.
  EXPECT_EQ(chunk(c, 20, 9), 122);
  EXPECT_EQ(chunk(c, 14, 14), 0);
  pods.selectPort(0);
  auto one = context(238);
  ASSERT_EQ(pods.PreDownload(&one, itemSize, perChunk), 0);
  // On a 14-item load, items 10 .. 14 end one item past its end.
  EXPECT_EQ(chunk(one, 10, 5), 122);
}

TEST_F(PodChunkTest, CompleteLoadsApplyTheirPods) {
  // Both pods, 28 items in chunks of 14, 10 and 4.
  auto c = context(476);
  ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
  EXPECT_EQ(chunk(c, 0, 14), 0);
  EXPECT_EQ(chunk(c, 14, 10), 0);
  EXPECT_EQ(chunk(c, 24, 4), 0);
  // Chunks are only staged: neither the pod tables nor the registers change before EndDownload.
  expectDefaults(0);  // nothing applied before the end
  EXPECT_TRUE(rig.fpga.writes().empty());
  EXPECT_EQ(pods.EndDownload(&c), 0);
  expectLines(0, 0);
  expectLines(1, 14);
  // After the end, target and spare hold 1 for each pod that was applied.
  EXPECT_EQ(c.target, 1u);
  EXPECT_EQ(c.spare, 1);
  EXPECT_FALSE(writesTo(0x1A8).empty());
  // The same 14 items for both pods (both selected), in the instrument's order.
  pods.resetParamTable();
  c = context(238);
  c.byteOrder = 0;
  ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
  // Mask 7 with 14 items sends the same records to both pods.
  ASSERT_EQ(c.progress, 7);
  Bytes t = table(14, 0, Order::Instrument, 3);
  ASSERT_EQ(pods.DwonloadItemsChunk(t.data(), 14, 0, &c), 0);
  EXPECT_EQ(pods.EndDownload(&c), 0);
  expectLines(0, 3);
  expectLines(1, 3);
}

TEST_F(PodChunkTest, AFailedRecordMarksThePodItBelongsTo) {
  struct Case {
    const char* label;
    int firstItem, count, badItem;
    std::uint32_t firstState;
    std::uint16_t secondState;
  };
  const Case cases[] = {
      {"item 14 opens the second pod's half", 14, 14, 14, 0, 2},
      {"a chunk over both pods failing in the second", 10, 12, 20, 0, 2},
      {"a chunk over both pods failing in the first", 10, 12, 12, 2, 0},
  };
  // A failing record sets its own pod's state to 2 and leaves the other pod's at 0; item 14 is the
  // first of the second pod's half.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto ctx = context(476);
    ASSERT_EQ(pods.PreDownload(&ctx, itemSize, perChunk), 0);
    EXPECT_EQ(chunk(ctx, c.firstItem, c.count, c.badItem), 18);
    EXPECT_EQ(ctx.target, c.firstState);
    EXPECT_EQ(ctx.spare, c.secondState);
    // The good pod loads completely; the failed one keeps its table.
    EXPECT_EQ(chunk(ctx, 0, 14), 0);
    EXPECT_EQ(chunk(ctx, 14, 14), 0);
    EXPECT_EQ(pods.EndDownload(&ctx), 0);
    if (c.firstState == 2) {
      expectDefaults(0);
      expectLines(1, 14);
    } else {
      expectLines(0, 0);
      expectDefaults(1);
    }
    pods.resetParamTable();
  }
  // Mask 7: a failure marks both pods.
  auto ctx = context(238);
  ASSERT_EQ(pods.PreDownload(&ctx, itemSize, perChunk), 0);
  // Item 3 fails, and with mask 7 that one record belongs to both pods, so both are marked.
  EXPECT_EQ(chunk(ctx, 0, 14, 3), 18);
  EXPECT_EQ(ctx.target, 2u);
  EXPECT_EQ(ctx.spare, 2);
}

TEST_F(PodChunkTest, AbortedOrIncompleteLoadsLeaveThePodsAsTheyWere) {
  // A table in force first.
  const Bytes before = table(28, 0, Order::Remote, 40);
  std::uint16_t error = 0;
  ASSERT_EQ(pods.setParamTable(before.data(), 476, 2, error), 0);
  // Whether or not discard is set, an abort leaves the earlier table (records 40 .. 67) in force
  // and writes nothing.
  for (bool discard : {false, true}) {
    SCOPED_TRACE(discard);
    auto c = context(476);
    ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(chunk(c, 0, 14), 0);
    ASSERT_EQ(chunk(c, 14, 7), 0);
    rig.fpga.clearLog();
    EXPECT_EQ(pods.AbortDownload(&c, discard), 0);
    expectLines(0, 40);
    expectLines(1, 54);
    EXPECT_TRUE(rig.fpga.writes().empty());
    // Nothing is staged any more.
    EXPECT_EQ(pods.EndDownload(&c), 117);
  }
  // Ended with the second pod's records incomplete: only the first pod is applied.
  auto c = context(476);
  ASSERT_EQ(pods.PreDownload(&c, itemSize, perChunk), 0);
  ASSERT_EQ(chunk(c, 0, 14), 0);
  // Only 13 of the second pod's 14 items arrive, so its half is incomplete.
  ASSERT_EQ(chunk(c, 14, 13), 0);
  rig.fpga.clearLog();
  EXPECT_EQ(pods.EndDownload(&c), 0);
  expectLines(0, 0);
  expectLines(1, 54);
  // The first pod is applied (1) and the incomplete second pod is marked 2, so only the first
  // pod's mask register is written.
  EXPECT_EQ(c.target, 1u);
  EXPECT_EQ(c.spare, 2);
  EXPECT_TRUE(writesTo(0x1AC).empty());
  EXPECT_EQ(writesTo(0x1A8).size(), 1u);
}

}  // namespace
