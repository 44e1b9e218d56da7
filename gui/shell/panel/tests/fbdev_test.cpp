// The frame-buffer driver on the simulated LCD: opening and its failures, the palette,
// traces, clipping to the screen and calls while not initialised.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gui/shell/panel/tests/EdgeScene.h"
#include "gui/shell/panel/tests/PanelFixture.h"

namespace {

using Request = platform::SimFrameBuffer::Request;

// Every test in this fixture starts with the driver initialised; PanelFixture's TearDown closes
// it.
class FbdevTest : public PanelFixture {
 protected:
  void SetUp() override { ASSERT_EQ(fbdev_init(), 0u); }
};

TEST_F(FbdevTest, InitMapsTheScreenAndTurnsTheConsoleAccelerationOff) {
  EXPECT_EQ(fb.openDescriptors(), 1);
  EXPECT_EQ(fb.mappings(), 1);
  EXPECT_EQ(fb.variableInfo().accel_flags, 0u);
  // A second init closes first.
  EXPECT_EQ(fbdev_init(), 0u);
  EXPECT_EQ(fb.openDescriptors(), 1);
  EXPECT_EQ(fb.mappings(), 1);
  EXPECT_EQ(fbdev_close(), 0u);
  EXPECT_EQ(fb.openDescriptors(), 0);
  EXPECT_EQ(fb.mappings(), 0);
  EXPECT_EQ(fbdev_close(), 0u);
}

TEST_F(PanelFixture, FbdevInitFailsAtEachStepAndLeavesNothingOpen) {
  struct Case {
    Request request;
    std::string message;
  };
  const Case cases[] = {
      {Request::Open, "failed to open '/dev/fb0', errno=5 (Input/output error).\n"},
      {Request::FixedInfo, "could not get fixed screen information!\n"},
      {Request::Map, "could not map the frame-buffer!\n"},
      {Request::VariableInfo, "could not get variable screen information!\n"},
      {Request::PutVariableInfo, "could not disable console acceleration!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case fails one step of fbdev_init; the step is restored at the end of the loop before
    // the next case.
    fb.failRequest(c.request);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fbdev_init(), 0x80000002u);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 checks that the log starts with the function name and line prefix.
    EXPECT_EQ(err.rfind("fbdev_init() (line ", 0), 0u) << err;
    EXPECT_NE(err.find("): " + c.message), std::string::npos) << err;
    // Even a failure after the map must leave no descriptor and no mapping behind.
    EXPECT_EQ(fb.openDescriptors(), 0);
    EXPECT_EQ(fb.mappings(), 0);
    // Nothing draws, nothing reads.
    fbdev_fill_rect(0, 0, 320, 240, 3);
    fbdev_set_pixel(1, 1, 4);
    EXPECT_EQ(fbdev_get_pixel(1, 1), 0);
    fb.failRequest(c.request, false);
  }
  // The failed inits never drew anything, so the simulated frame stays all 0.
  EXPECT_TRUE(drawn().empty());
}

// The palette backup is the one init step that may fail without failing init.
TEST_F(PanelFixture, FbdevInitGoesOnWithoutThePaletteBackup) {
  fb.failRequest(Request::GetColourMap);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fbdev_init(), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not retrieve palette for backup!"), std::string::npos);
  fbdev_set_pixel(3, 4, 5);
  EXPECT_EQ(fbdev_get_pixel(3, 4), 5);
}

TEST_F(FbdevTest, PaletteEntriesReachTheDisplayWhenApplied) {
  const auto before = fb.colourMap()[7];
  EXPECT_EQ(fbdev_set_color_to_lookup_table(7, 0x123456), 0);
  // A staged entry is not visible on the device until it is applied.
  EXPECT_EQ(fb.colourMap()[7], before);
  EXPECT_EQ(fbdev_apply_lookup_table(), 0u);
  EXPECT_EQ(fb.colourMap()[7], (platform::lcd::CmapEntry{0x4000, 0x2000, 0x0000}));

  fb.failRequest(Request::PutColourMap);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fbdev_apply_lookup_table(), 0x80000004u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("fbdev_apply_lookup_table() (line "), std::string::npos);
  fb.failRequest(Request::PutColourMap, false);
  fbdev_close();
  // While not initialised, applying fails with the same log line.
  testing::internal::CaptureStderr();
  EXPECT_EQ(fbdev_apply_lookup_table(), 0x80000004u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not set the palette\n"), std::string::npos);
}

TEST_F(FbdevTest, ALookupTableTakesAtMost256Colours) {
  std::vector<std::uint32_t> colours(300);
  // Stepping by 0x010305 gives each entry a distinct colour, so a shifted or missing entry would
  // be caught.
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(i * 0x010305);
  EXPECT_EQ(fbdev_set_lookup_table(colours.data(), static_cast<std::uint32_t>(colours.size())), 0u);
  const auto map = fb.colourMap();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(map[i], platform::lcd::cmapEntry(colours[i])) << i;
  // A null colours pointer stages nothing and applies the map as it is, so the device's map is
  // unchanged.
  EXPECT_EQ(fbdev_set_lookup_table(nullptr, 5), 0u);  // nothing to take: the map is applied as it is
  EXPECT_EQ(fb.colourMap(), map);
}

TEST_F(FbdevTest, TracesStepBetweenTwoColumns) {
  struct Case {
    const char* name;
    std::uint16_t x;
    std::vector<std::uint16_t> ys;
    std::uint16_t count;
    std::uint8_t mode;
    std::vector<Pixel> expected;  // sorted by row, then column
  };
  const Case cases[] = {
      {"flat thick", 50, {10, 10}, 2, 1, {{50, 9, 6}, {51, 9, 6}, {50, 10, 6}, {51, 10, 6}}},
      {"flat thick on row 0", 50, {0, 0}, 2, 1, {{50, 0, 6}, {51, 0, 6}}},
      {"flat thin", 50, {10, 10}, 2, 2, {{50, 10, 6}, {51, 10, 6}}},
      {"step up", 100, {10, 14}, 2, 0, {{100, 10, 6}, {100, 11, 6}, {100, 12, 6}, {101, 13, 6}, {101, 14, 6}}},
      {"step down", 100, {14, 10}, 2, 0, {{101, 10, 6}, {101, 11, 6}, {100, 12, 6}, {100, 13, 6}, {100, 14, 6}}},
      {"step up thick", 100, {10, 14}, 2, 1,
       {{100, 9, 6}, {101, 9, 6}, {100, 10, 6}, {101, 10, 6}, {100, 11, 6}, {101, 11, 6}, {100, 12, 6},
        {101, 12, 6}, {102, 12, 6}, {101, 13, 6}, {102, 13, 6}, {101, 14, 6}, {102, 14, 6}}},
      {"thick step from row 0", 10, {0, 1}, 2, 1, {{10, 0, 6}, {11, 0, 6}, {11, 1, 6}, {12, 0, 6}, {12, 1, 6}}},
      {"three values", 0, {5, 5, 6}, 3, 0, {{0, 5, 6}, {1, 5, 6}, {2, 6, 6}, {1, 5, 6}}},
      {"no step", 10, {7}, 1, 0, {}},
      {"no values", 10, {7, 8}, 0, 0, {}},
      {"cut at the right edge", 319, {10, 10}, 2, 0, {{319, 10, 6}}},
      {"below the screen", 10, {239, 300}, 2, 0, {{10, 239, 6}}},
      {"right of the screen", 65535, {10, 10}, 2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fbdev_fill_rect(0, 0, 320, 240, 0);
    fbdev_draw_wfm(c.x, c.ys.data(), c.count, c.mode, 6);
    // The expected pixels are sorted into drawn()'s row-major order and duplicates are removed;
    // "three values" lists (1, 5) twice because the two steps share column 1.
    auto expected = c.expected;
    std::sort(expected.begin(), expected.end(),
              [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(drawn(), expected);
  }
}

// Source bytes 1, 2, ... for a block or a line.
std::vector<std::uint8_t> numbered(std::size_t n) {
  std::vector<std::uint8_t> src(n);
  for (std::size_t i = 0; i < n; ++i) src[i] = static_cast<std::uint8_t>(1 + i % 200);
  return src;
}

TEST_F(FbdevTest, RectanglesAndBlocksAreCutToTheScreen) {
  struct Area {
    const char* name;
    std::uint16_t x, y, w, h;
    // The x0 > x1 marker makes the expected loops add nothing.
    int x0, y0, x1, y1;  // the visible part, inclusive; x0 > x1 when nothing shows
  };
  const Area areas[] = {
      {"inside", 10, 20, 3, 2, 10, 20, 12, 21},
      {"half outside on the right", 318, 5, 4, 2, 318, 5, 319, 6},
      {"half outside at the bottom", 5, 238, 2, 4, 5, 238, 6, 239},
      {"corner", 310, 230, 50, 50, 310, 230, 319, 239},
      {"the whole screen and more", 0, 0, 400, 300, 0, 0, 319, 239},
      {"left of column 0 (would wrap)", 65534, 5, 4, 2, 1, 0, 0, 0},
      {"above row 0 (would wrap)", 5, 65534, 2, 4, 1, 0, 0, 0},
      {"right of the screen", 320, 0, 5, 5, 1, 0, 0, 0},
      {"below the screen", 0, 240, 5, 5, 1, 0, 0, 0},
      {"no width", 10, 10, 0, 5, 1, 0, 0, 0},
      {"no height", 10, 10, 5, 0, 1, 0, 0, 0},
  };
  for (const bool block : {false, true}) {
    for (const Area& a : areas) {
      SCOPED_TRACE(std::string(block ? "block, " : "fill, ") + a.name);
      fbdev_fill_rect(0, 0, 320, 240, 0);
      const auto src = numbered(std::size_t{a.w} * a.h);
      if (block) {
        fbdev_draw_block(a.x, a.y, src.data(), a.w, a.h);
      } else {
        fbdev_fill_rect(a.x, a.y, a.w, a.h, 9);
      }
      std::vector<Pixel> expected;
      for (int row = a.y0; row <= a.y1 && a.x0 <= a.x1; ++row) {
        for (int col = a.x0; col <= a.x1; ++col) {
          // The source offset uses a.w and the unclipped origin: a block cut on the right still
          // advances a whole source row per screen row.
          expected.push_back({col, row, block ? src[(row - a.y) * a.w + (col - a.x)] : 9});
        }
      }
      EXPECT_EQ(drawn(), expected);
    }
  }
}

TEST_F(FbdevTest, LinesAreTranslatedAndCutToTheScreen) {
  struct Line {
    const char* name;
    std::uint16_t x, y, count;
    int x0, x1;  // the visible columns, inclusive; x0 > x1 when nothing shows
  };
  const Line lines[] = {
      {"inside", 10, 20, 3, 10, 12},
      {"half outside on the right", 318, 5, 4, 318, 319},
      {"last row", 0, 239, 320, 0, 319},
      {"left of column 0 (would wrap)", 65534, 5, 4, 1, 0},
      {"below the screen", 0, 240, 5, 1, 0},
      {"no pixels", 10, 10, 0, 1, 0},
  };
  std::array<std::uint8_t, 256> trans{};
  // trans maps the sources 1 to 200 to 254 down to 55, never 0, so every translated pixel shows in
  // drawn().
  for (int i = 0; i < 256; ++i) trans[i] = static_cast<std::uint8_t>(255 - i);
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    fbdev_fill_rect(0, 0, 320, 240, 0);
    const auto src = numbered(l.count);
    fbdev_draw_bit_line_8bpp(l.x, l.y, src.data(), l.count, trans.data());
    std::vector<Pixel> expected;
    for (int col = l.x0; col <= l.x1; ++col) expected.push_back({col, l.y, trans[src[col - l.x]]});
    EXPECT_EQ(drawn(), expected);
  }
}

TEST_F(FbdevTest, PixelsOutsideTheScreenAreIgnoredAndReadAsZero) {
  fbdev_set_pixel(319, 239, 77);
  fbdev_set_pixel(320, 0, 78);
  fbdev_set_pixel(0, 240, 79);
  // Reads outside the screen return 0, and the write at (320, 0) must not wrap into the next row.
  EXPECT_EQ(fbdev_get_pixel(319, 239), 77);
  EXPECT_EQ(fbdev_get_pixel(320, 0), 0);
  EXPECT_EQ(fbdev_get_pixel(0, 240), 0);
  EXPECT_EQ(drawn(), (std::vector<Pixel>{{319, 239, 77}}));
}

TEST_F(FbdevTest, NothingDrawsWithoutATableOrSource) {
  const std::uint8_t src[] = {1, 2, 3};
  // A null table, source or trace array draws nothing.
  fbdev_draw_bit_line_8bpp(0, 0, src, 3, nullptr);
  fbdev_draw_block(0, 0, nullptr, 3, 1);
  fbdev_draw_wfm(0, nullptr, 5, 0, 1);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(FbdevTest, AfterCloseDrawingDoesNothing) {
  fbdev_fill_rect(0, 0, 2, 1, 4);
  fbdev_close();
  fbdev_fill_rect(0, 0, 320, 240, 8);
  fbdev_set_pixel(5, 5, 8);
  const std::uint16_t ys[] = {1, 9};
  fbdev_draw_wfm(20, ys, 2, 1, 8);
  // The simulated frame still holds the pixels written before close, but reads through the driver
  // now return 0.
  EXPECT_EQ(fbdev_get_pixel(0, 0), 0);
  EXPECT_EQ(drawn(), (std::vector<Pixel>{{0, 0, 4}, {1, 0, 4}}));
}

TEST_F(FbdevTest, TheDrawModeIsOnlyRecorded) {
  fbdev_draw_mode(1);
  EXPECT_TRUE(fbdev_draw_mode_is_set());
  fbdev_fill_rect(0, 0, 1, 1, 3);
  // Only a mode of exactly 1 sets the flag, and the fill in between draws as usual.
  fbdev_draw_mode(2);
  EXPECT_FALSE(fbdev_draw_mode_is_set());
  EXPECT_EQ(drawn(), (std::vector<Pixel>{{0, 0, 3}}));
}

TEST_F(FbdevTest, TheEdgeScene) {
  edge_scene::draw();
  EXPECT_EQ(fb.colourMap()[edge_scene::kPaletteIndex], (platform::lcd::CmapEntry{0x4000, 0x2000, 0}));
  // The 50 x 50 fill at (310, 230) is cut to the 10 x 10 corner; the flat thick trace on row 0 has
  // no row above it.
  std::vector<Pixel> expected = {{200, 0, 30}, {201, 0, 30}, {100, 10, 5}, {100, 11, 5}, {100, 12, 5},
                                 {101, 13, 5}, {101, 14, 5}};
  for (int y = 230; y < 240; ++y) {
    for (int x = 310; x < 320; ++x) expected.push_back({x, y, 9});
  }
  EXPECT_EQ(drawn(), expected);
}

}  // namespace
