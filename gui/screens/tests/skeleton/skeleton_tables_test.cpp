// What every screen shares by table: menus built from their sources, the amplitude
// attribute of each coupling, the screens and keys, the cached-choice rule, and the
// standard waveforms' preview pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenTables.h"
#include "gui/screens/StdWavePictures.h"
#include "gui/screens/tests/rig/FakeFirmware.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/KeyCodes.h"

namespace {

// Bit i of a mask picks record i; the records with ids 3 and 6 are the two placeholders the tests
// expect a resolver to rewrite, while 1000, 1002 and 9001 must come through unchanged.
constexpr std::array<MENU_SOURCE, 5> kSource = {{
    {"Zero", 1000},
    {"One\nTwo", 3},  // a placeholder
    {"Two", 1002},
    {"Three", 6},  // a placeholder
    {"Four", 9001},
}};

// Multiplying by 100 makes a resolved id easy to tell from its source: 3 becomes 300 and 6 becomes
// 600.
std::uint16_t resolveTimesHundred(std::uint16_t placeholder) { return static_cast<std::uint16_t>(placeholder * 100); }

struct Built {
  std::vector<std::string> texts;
  std::vector<std::uint16_t> ids;
};

// Every slot is first filled with values buildMenu must overwrite (Id 0xFFFF, a non-null submenu
// pointer, 7 sub-items). The checks below then prove that each item it reports has its submenu
// cleared. Only the first n slots, the count buildMenu returns, are read back.
Built build(std::uint16_t mask, std::size_t capacity, screens::PlaceholderResolver resolve) {
  std::vector<MENU> items(capacity);
  for (MENU& m : items) {
    m.Id = 0xFFFF;
    // Any non-null address will do here; the pointer is only compared, never followed.
    m.pSubMenu = reinterpret_cast<const MENU*>(&items);  // must be cleared
    m.NumSubItems = 7;
  }
  // The capacity of items bounds the walk, so a capacity of 2 stops after two picked records even
  // when the mask asks for more.
  const int n = screens::buildMenu(kSource, mask, items, resolve);
  Built b;
  for (int i = 0; i < n; ++i) {
    b.texts.emplace_back(items[static_cast<std::size_t>(i)].Text);
    b.ids.push_back(items[static_cast<std::size_t>(i)].Id);
    EXPECT_EQ(items[static_cast<std::size_t>(i)].pSubMenu, nullptr);
    EXPECT_EQ(items[static_cast<std::size_t>(i)].NumSubItems, 0u);
  }
  return b;
}

TEST(MenuSource, MaskBitsPickRecordsInTableOrderWithPlaceholdersResolved) {
  const Built all = build(0x1F, 12, resolveTimesHundred);
  EXPECT_EQ(all.texts, (std::vector<std::string>{"Zero", "One\nTwo", "Two", "Three", "Four"}));
  EXPECT_EQ(all.ids, (std::vector<std::uint16_t>{1000, 300, 1002, 600, 9001}));

  // 0x1A is binary 11010, so bits 1, 3 and 4 pick "One\nTwo", "Three" and "Four" in table order.
  const Built some = build(0x1A, 12, resolveTimesHundred);
  EXPECT_EQ(some.texts, (std::vector<std::string>{"One\nTwo", "Three", "Four"}));
  // Bits beyond the table show nothing.
  EXPECT_EQ(build(0xFFE0, 12, resolveTimesHundred).ids.size(), 0u);
  // Without a resolver the placeholders stay.
  EXPECT_EQ(build(0x0A, 12, nullptr).ids, (std::vector<std::uint16_t>{3, 6}));
  // A full array ends the walk.
  EXPECT_EQ(build(0x1F, 2, resolveTimesHundred).ids, (std::vector<std::uint16_t>{1000, 300}));
}

// Couplings 0 to 3 map to 1066, 1068, 1070 and 1072. Coupling 4 and 0xFFFF both fall back to 1066,
// the attribute of coupling 0.
TEST(ScreenTables, AmplitudeAttributeFollowsTheOutputCoupling) {
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> cases = {
      {0, 1066}, {1, 1068}, {2, 1070}, {3, 1072}, {4, 1066}, {0xFFFF, 1066}};
  for (const auto& [coupling, id] : cases) EXPECT_EQ(setAmplCmd(coupling), id) << coupling;
}

TEST(ScreenTables, ModeKeysSetupKeysAndScreenRows) {
  // Modes 2 and 3 share mode key 130. Modes 7 and -1 have no key, and neither do 128 and 138 as
  // setup keys, since those are mode keys.
  const std::vector<std::pair<int, int>> modes = {{0, 128}, {1, 129}, {2, 130}, {3, 130},
                                                  {4, 131}, {5, 132}, {6, 138}};
  for (const auto& [mode, key] : modes) EXPECT_EQ(screens::modeKeyOfMode(mode), key) << mode;
  EXPECT_FALSE(screens::modeKeyOfMode(7));
  EXPECT_FALSE(screens::modeKeyOfMode(-1));

  const std::vector<std::pair<int, int>> setups = {{133, 2}, {134, 7}, {135, 62}, {136, 6}, {137, 4}};
  for (const auto& [key, screen] : setups) EXPECT_EQ(screens::setupScreenOfKey(key), screen) << key;
  EXPECT_FALSE(screens::setupScreenOfKey(128));
  EXPECT_FALSE(screens::setupScreenOfKey(138));

  struct Row {
    int id;
    std::string title;
    int mode;
    int led;
  };
  // Setup screens carry function mode -1. The two pulse-generator rows, 80 and 85, share a title
  // and LED 16 and differ only in their mode, 5 or 6.
  const std::vector<Row> rows = {
      {40, "FuncGen window", 0, 1},          {41, "ArbGen window", 1, 2},
      {42, "SeqCnf window", 2, 4},           {43, "ModCnf window", 4, 8},
      {80, "DigitalPulseGen window", 5, 16}, {85, "DigitalPulseGen window", 6, 16},
      {2, "Output Config Dialog", -1, 32},   {4, "Output Config Dialog", -1, 512},
      {6, "Marker Config Dialog", -1, 256},  {7, "Save/Recall Dialog", -1, 64},
      {8, "PatternGen window", -1, -1},      {9, "DigOutputs Config Dialog", -1, 256},
      {62, "System Dialog", -1, 128},        {63, "Remote Setup window", -1, -2},
  };
  for (const Row& r : rows) {
    const screens::ScreenRow* row = screens::screenRow(r.id);
    ASSERT_NE(row, nullptr) << r.id;
    EXPECT_EQ(row->frameTitle, r.title);
    EXPECT_EQ(row->functionMode, r.mode) << r.id;
    EXPECT_EQ(row->ledMask, r.led) << r.id;
  }
  EXPECT_EQ(screens::screenRow(60), nullptr) << "60 is the factory-defaults question, no screen";
}

// A cached choice changes only with a 16-bit answer; the one-byte form also takes 8 bits.
TEST(ScreenTables, CachedChoiceTakesOnlySixteenBitAnswers) {
  // The fake answers the attribute reads for this test only, and the callback tables are emptied
  // again at the end.
  screen_rig::FakeFirmware fake;
  GUI_SetCallbackTables(fake.table(), nullptr);
  std::uint16_t cache = 5;
  fake.set(1047, screen_rig::u16(2));
  // A 16-bit answer of 2 replaces the cached 5.
  screens::readChoice(1047, cache);
  EXPECT_EQ(cache, 2);
  // An 8-bit answer, a double and a failed read (116) each leave the cache at 2.
  fake.set(1047, screen_rig::u8(3));
  screens::readChoice(1047, cache);
  EXPECT_EQ(cache, 2);
  fake.set(1047, screen_rig::f64(1.0));
  screens::readChoice(1047, cache);
  EXPECT_EQ(cache, 2);
  fake.failGet(1047, 116);
  screens::readChoice(1047, cache);
  EXPECT_EQ(cache, 2);
  // Clearing the scripts drops the scripted failure before the byte form is tried.
  fake.clearScripts();
  fake.set(2003, screen_rig::u8(2));
  // The byte form accepts the 8-bit answer, but the float answer below leaves the cache as it was.
  screens::readByteChoice(2003, cache);
  EXPECT_EQ(cache, 2);
  fake.set(2003, screen_rig::f32(1.0f));
  screens::readByteChoice(2003, cache);
  EXPECT_EQ(cache, 2);
  GUI_SetCallbackTables(nullptr, nullptr);
}

// The pictures: one period of 14-bit samples; the points the shapes are known by.
TEST(StdWavePictures, ShapesHoldTheirDefiningPoints) {
  // Each sample of every picture fits in 14 bits, so none exceeds 16383.
  for (const StdPicture* p : {&wfmSine, &wfmTri, &wfmSquare, &wfmRamp, &wfmSinc, &wfmGaus, &wfmExpU, &wfmNoise})
    for (const std::uint16_t v : *p) EXPECT_LE(v, 16383);
  // The sine starts at mid-scale 8192 and rises by about 201 per sample. It peaks at index 64 and
  // is back at mid-scale at 128, a quarter and a half of the 256 samples the square checks span.
  EXPECT_EQ((std::array<std::uint16_t, 3>{wfmSine[0], wfmSine[1], wfmSine[2]}),
            (std::array<std::uint16_t, 3>{8192, 8393, 8594}));
  EXPECT_EQ(wfmSine[64], 16383);
  EXPECT_EQ(wfmSine[128], 8192);
  // The square is low (1) at index 0, high through index 127 and low again from 128 to 255.
  EXPECT_EQ(wfmSquare[0], 1);
  for (int i = 1; i < 128; ++i) EXPECT_EQ(wfmSquare[static_cast<std::size_t>(i)], 16383) << i;
  for (int i = 128; i < 256; ++i) EXPECT_EQ(wfmSquare[static_cast<std::size_t>(i)], 1) << i;
  EXPECT_EQ(wfmRamp.front(), 1);
  EXPECT_EQ(wfmRamp.back(), 16383);
  // The ramp rises strictly from 1 to 16383, with no two equal neighbours.
  for (std::size_t i = 1; i < wfmRamp.size(); ++i) EXPECT_GT(wfmRamp[i], wfmRamp[i - 1]);
  EXPECT_EQ(wfmGaus[128], 16383);
  EXPECT_EQ(*std::max_element(wfmGaus.begin(), wfmGaus.end()), 16383);
  EXPECT_EQ(wfmTri[64], 16383);
  EXPECT_EQ(wfmTri[192], 1);
  EXPECT_EQ(wfmExpU.front(), 1);
  EXPECT_EQ(wfmExpU.back(), 16383);
  EXPECT_EQ(wfmSinc[128], 16383);
  // The DC picture is shorter than the others, 32 samples, all at mid-scale.
  for (const std::uint16_t v : wfmDC) EXPECT_EQ(v, 8192);
  EXPECT_EQ(wfmDC.size(), 32u);
  // Noise: fixed values that vary.
  EXPECT_GT(std::set<std::uint16_t>(wfmNoise.begin(), wfmNoise.end()).size(), 200u);
}

}  // namespace
