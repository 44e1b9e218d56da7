// The attribute bridge: the records it hands the firmware table, the normalised values,
// the header around a setting (busy symbol, notices, error symbol) and the helpers'
// fallbacks.
#include <cmath>
#include <cstring>

#include "gui/shell/AttBridge.h"
#include "gui/shell/HeaderBitmaps.h"
#include "gui/shell/tests/bridge/BridgeFixture.h"

namespace bridge_test {
namespace {

TEST_F(BridgeTest, SmallDoublesAreSentInWholePicoseconds) {
  struct Case {
    double value;
    double sent;
  };
  for (const Case& c : {Case{1.23456e-10, 1.23e-10}, Case{6e-13, 1e-12}, Case{4e-13, 0.0}, Case{1e-8, 1e-8},
                        Case{-5e-9, -5e-9}, Case{0.0, 0.0}, Case{1.5e9, 1.5e9}}) {
    S_GenAtt att = genAtt(kGenAttDouble, c.value);
    EXPECT_EQ(HW_SetValue(1005, &att), 0);
    const FakeFirmware::Setting& s = fw.settings.back();
    EXPECT_EQ(s.id, 1005);
    // The bridge sends as sender 1.
    EXPECT_EQ(s.sender, 1);
    ASSERT_EQ(s.sent.size(), 1u);
    EXPECT_DOUBLE_EQ(s.sent[0].dVal, c.sent) << c.value;
    EXPECT_DOUBLE_EQ(att.Value<double>(), c.sent) << "the caller's record is normalised too";
  }
}

// The record is filled with 0xAB and only the tag changes, so the raw value sent shows how many
// bytes were copied: one for 8-bit tags, two for 16-bit tags, four for float, 32-bit and tag 9,
// and eight for 64-bit and tag 42.
TEST_F(BridgeTest, OnlyTheValuesOwnWidthIsSent) {
  struct Case {
    std::uint8_t tag;
    std::uint64_t sent;
  };
  for (const Case& c : {Case{kGenAttS8, 0xAB}, Case{kGenAttU8, 0xAB}, Case{kGenAttS16, 0xABAB}, Case{kGenAttU16, 0xABAB},
                        Case{kGenAttFloat, 0xABABABAB}, Case{kGenAttU32, 0xABABABAB}, Case{kGenAttS32, 0xABABABAB},
                        Case{9, 0xABABABAB}, Case{kGenAttS64, 0xABABABABABABABAB},
                        Case{kGenAttU64, 0xABABABABABABABAB}, Case{42, 0xABABABABABABABAB}}) {
    S_GenAtt att;
    std::memset(att.bytes, 0xAB, sizeof att.bytes);
    att.SetTag(c.tag);
    HW_SetValue(2023, &att);
    ASSERT_EQ(fw.settings.back().sent.size(), 1u);
    EXPECT_EQ(fw.settings.back().sent[0].raw, c.sent) << int{c.tag};
  }
}

// A null record still reaches SetAttribute, with no value pointer and an empty copy; HW_SetValueEx
// passes its array and count straight through.
TEST_F(BridgeTest, RecordsWithoutValues) {
  HW_SetValue(2023, nullptr);
  EXPECT_FALSE(fw.settings.back().values);
  EXPECT_TRUE(fw.settings.back().sent.empty());
  const _ALL_TYPE_ three[3] = {{.ulVal = 1}, {.ulVal = 2}, {.ulVal = 3}};
  HW_SetValueEx(1098, three, 3);
  EXPECT_EQ(fw.settings.back().sent.size(), 3u);
  EXPECT_EQ(fw.settings.back().sent[2].ulVal, 3u);

  fw.answers[1060] = genAtt(kGenAttU16, std::uint16_t{4});
  EXPECT_EQ(HW_GetValue(1060, nullptr), 0);  // the query still runs
  S_GenAtt out[3];
  EXPECT_EQ(HW_GetValue(1060, out), 0);
  EXPECT_EQ(out[0].Value<std::uint16_t>(), 4);
  EXPECT_EQ(HW_GetValueEx(1060, out, 3), 0);
  EXPECT_EQ(HW_GetValue(1061, out), 9);  // a failed query: its row
  // There are four queries in order: the null-output one with count 0, the single one with count
  // 1, the Ex one with count 3, and the failed query for 1061, all from sender 1.
  ASSERT_EQ(fw.queries.size(), 4u);
  EXPECT_FALSE(fw.queries[0].out);
  EXPECT_EQ(fw.queries[0].count, 0);
  EXPECT_EQ(fw.queries[1].count, 1);
  EXPECT_EQ(fw.queries[2].count, 3);
  EXPECT_EQ(fw.queries[3].sender, 1);
  EXPECT_TRUE(clock.pictures.empty());  // a query shows nothing
}

// The replaced SetAttribute inspects the display while the setting is in progress. busyShown
// therefore proves the hourglass is drawn before the call, and the area checks prove the header
// colour 239 is back after it.
TEST_F(BridgeTest, ASettingShowsTheHourglassWhileTheInstrumentWorks) {
  // Static because the lambda stored in the table must be capture-free.
  static bool busyShown = false;
  fw.table.SetAttribute = [](const S_SetAttArgs*) -> std::uint16_t {
    busyShown = BridgeTest::shows(guikit::testing::MemoryLcd::current()->frame, achourGLS, 212, 2);
    return 0;
  };
  S_GenAtt att = genAtt(kGenAttU8, std::uint8_t{1});
  EXPECT_EQ(HW_SetValue(1045, &att), 0);
  EXPECT_TRUE(busyShown);
  EXPECT_TRUE(all(area(212, 1, 224, 19), 239));
  EXPECT_TRUE(all(area(208, 16, 211, 19), 239));
}

TEST_F(BridgeTest, ErrorsOfASettingAreShownAndASuccessErasesTheSymbol) {
  fw.shown[16] = {2, 700, 1};   // a conflict: its notice, then the error symbol
  fw.shown[17] = {1, 500, 0};   // out of range: its notice only
  fw.shown[20] = {3, 300, 1};   // a pending error of another class
  fw.shown[18] = {1, 300, 0};   // a pending error of the same class as 17
  S_GenAtt att = genAtt(kGenAttU8, std::uint8_t{1});

  // Row 16 shows a kind 2 notice for 700 ms. That gives one wait and one picture with bmError_2,
  // and the error symbol at 228,1 remains after the notice.
  fw.setRow = 16;
  EXPECT_EQ(HW_SetValue(1045, &att), 16);
  ASSERT_EQ(clock.pictures.size(), 1u);
  EXPECT_EQ(clock.nowMs(), 700u);
  EXPECT_TRUE(shows(clock.pictures[0], bmError_2, 7, 7));
  EXPECT_TRUE(shows(acError_symbol, 228, 1));  // kept

  // A successful setting erases the symbol and waits for nothing.
  fw.setRow = 0;
  EXPECT_EQ(HW_SetValue(1045, &att), 0);
  EXPECT_EQ(clock.pictures.size(), 1u);
  EXPECT_TRUE(all(area(228, 1, 239, 17), 239));  // erased

  // row is what the setting returns, pending is the firmware status, waited is the expected
  // virtual ms and symbol is whether the error symbol ends up shown.
  struct Case {
    std::uint16_t row, pending;
    std::uint64_t waited;
    bool symbol;
  };
  // Row 17 takes 500 ms. With 20 pending (300 ms, kind 3) the wait is 800 and the symbol stays. A
  // pending 18 of 17's kind, or 17 itself, adds nothing and leaves no symbol. A success with 20
  // pending waits only 300.
  for (const Case& c : {Case{17, 20, 800, true}, Case{17, 18, 500, false}, Case{0, 20, 300, true},
                        Case{17, 17, 500, false}, Case{17, 0, 500, false}}) {
    fw.setRow = c.row;
    fw.fwStatus = c.pending;
    // Erased before each case so the symbol check sees only this case.
    DT_EraseErrorSymbol();
    const std::uint64_t before = clock.nowMs();
    EXPECT_EQ(HW_SetValue(1045, &att), c.row);
    EXPECT_EQ(clock.nowMs() - before, c.waited) << c.row << " with " << c.pending << " pending";
    EXPECT_EQ(shows(acError_symbol, 228, 1), c.symbol) << c.row << " with " << c.pending << " pending";
  }
}

// A positive flash result shows nothing. A negative one goes to the error table as its unsigned
// value, and the 400 ms notice is waited for.
TEST_F(BridgeTest, FlashFieldsAndTheHardwareDescription) {
  // The negative result is handed on as it is (the instrument's table shows any code
  // outside it as its last row).
  fw.shown[static_cast<std::uint32_t>(-3)] = {3, 400, 0};
  char text[8] = "stale";
  fw.flashResult = 5;
  HW_getFlashParamStr('S', text, sizeof text);
  EXPECT_STREQ(text, "");  // made empty first
  EXPECT_TRUE(fw.displayAsked.empty());
  fw.flashResult = -3;
  HW_getFlashParamStr('S', text, sizeof text);
  EXPECT_EQ(fw.displayAsked, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(-3)}));
  EXPECT_EQ(clock.nowMs(), 400u);
  HW_getFlashParamStr('S', nullptr, 8);  // no buffer: length 0
  // The null-buffer call still got -3 and asked the table a second time; version -1 makes the
  // third ask, and version 3 adds none.
  fw.versionResult = -1;
  HW_getVersionStr(text, sizeof text);
  EXPECT_EQ(fw.displayAsked.size(), 3u);
  fw.versionResult = 3;
  HW_getVersionStr(text, sizeof text);
  EXPECT_EQ(fw.displayAsked.size(), 3u);
}

TEST_F(BridgeTest, ChannelTableLengthsAndThePassThroughs) {
  // With no answer for 1002, the active channel falls back to 1.
  EXPECT_EQ(HW_GetActChannel(), 1);  // the read fails
  fw.answers[1002] = genAtt(kGenAttU16, std::uint16_t{3});
  EXPECT_EQ(HW_GetActChannel(), 3);

  // Type 7 takes its length from attribute 1223, so ReadTable is never called for it.
  fw.answers[1223] = genAtt(kGenAttU64, std::uint64_t{0x100000400});
  EXPECT_EQ(HW_getTableLen(7), 0x400);  // the segment's length, its low 32 bits
  EXPECT_TRUE(fw.tableReads.empty());
  // Other types ask ReadTable for the count only, with no buffer and size 0.
  fw.tableCount = 17;
  EXPECT_EQ(HW_getTableLen(2), 17);
  ASSERT_EQ(fw.tableReads.size(), 1u);
  EXPECT_EQ(fw.tableReads[0].type, 2);
  EXPECT_EQ(fw.tableReads[0].buffer, nullptr);
  EXPECT_EQ(fw.tableReads[0].bufferSize, 0u);
  // A failing read returns length 0, waits for row 123's 250 ms notice and still erases the busy
  // symbol.
  fw.tableRow = 123;
  fw.shown[123] = {1, 250, 0};
  EXPECT_EQ(HW_getTableLen(2), 0);
  EXPECT_EQ(clock.nowMs(), 250u);
  EXPECT_TRUE(all(area(212, 1, 224, 19), 239));  // the busy symbol is gone

  // These pass through: the status is the firmware's, the error is the GUI sender's last one (44
  // in the fake), and the offset read is the one just set.
  fw.fwStatus = 7;
  EXPECT_EQ(HW_GetStatus(), 7);
  EXPECT_EQ(HW_GetError(), 44);
  HW_setDPodGuiRdOffset(99);
  EXPECT_EQ(HW_getDPodGuiRdOffset(), 99u);
  EXPECT_EQ(HW_GetWaveLength(3), 0);
  HW_OnGuiInit();
}

// With the tables removed, settings, queries and status answer 115, the channel answers 1, table
// lengths answer 0 and flash text comes back empty; the fake records no call.
TEST_F(BridgeTest, WithoutATableNothingReachesTheInstrument) {
  GUI_SetCallbackTables(nullptr, nullptr);
  S_GenAtt att = genAtt(kGenAttU8, std::uint8_t{1});
  EXPECT_EQ(HW_SetValue(1045, &att), 115);
  EXPECT_EQ(HW_GetValue(1045, &att), 115);
  EXPECT_EQ(HW_GetActChannel(), 1);
  EXPECT_EQ(HW_getTableLen(2), 0);
  EXPECT_EQ(HW_GetStatus(), 115);
  char text[4] = "abc";
  HW_getFlashParamStr('S', text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(fw.settings.empty());
  EXPECT_TRUE(fw.queries.empty());
}

}  // namespace
}  // namespace bridge_test
