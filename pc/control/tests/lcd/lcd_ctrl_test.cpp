// The PC's LCD frame: pixels and colours, fills, blocks, bit lines and traces, clipping
// at the right and bottom edges, the start screen's progress steps and the copy taken
// while another thread draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pc/control/CLCDCtrl.h"
#include "pc/control/tests/lcd/LcdFixture.h"

namespace pc {
namespace {

using testing::kBlackPixel;
using testing::kGreenPixel;
using testing::kRedPixel;
using testing::kWhitePixel;
using testing::LitPixels;
using testing::OnlyRect;

TEST(LcdCtrlTest, ANewFrameIsBlackWithFullBrightnessAndBytesInBlueGreenRedOrder) {
  CLCDCtrl lcd;
  EXPECT_EQ(lcd.GetBrightness(), 255);
  const LcdFrame frame = lcd.Snapshot();
  ASSERT_EQ(frame.Bytes().size(), 307200u);
  EXPECT_EQ(LitPixels(frame), 0);

  lcd.SetPixel(1, 1, 0x00332211, true);  // red 0x11, green 0x22, blue 0x33
  const LcdFrame copy = lcd.Snapshot();
  const auto bytes = copy.Bytes();
  const std::size_t at = 1 * 1280 + 1 * 4;
  EXPECT_EQ((std::array<int, 4>{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]}),
            (std::array<int, 4>{0x33, 0x22, 0x11, 0}));
  lcd.SetBrightness(17);
  EXPECT_EQ(lcd.GetBrightness(), 17);
  EXPECT_EQ(LitPixels(lcd.Snapshot()), 1);  // the brightness changes nothing shown
}

TEST(LcdCtrlTest, PixelsAndColourIndexes) {
  CLCDCtrl lcd;
  lcd.SetPixel(319, 239, 255, false);
  lcd.SetPixel(320, 0, 255, false);
  lcd.SetPixel(0, 240, 255, false);
  EXPECT_TRUE(OnlyRect(lcd.Snapshot(), 319, 239, 319, 239, kWhitePixel));
  EXPECT_EQ(lcd.GetPixel(319, 239), 135);  // white reads back as the first white of the palette, in the gray ramp
  EXPECT_EQ(lcd.GetPixel(320, 0), 0);

  lcd.SetPixel(3, 3, 30, false);
  EXPECT_EQ(lcd.GetPixel(3, 3), 30);
  lcd.SetPixel(4, 4, 0x000080FF, true);  // red 255, green 128, blue 0
  EXPECT_EQ(lcd.GetPixel(4, 4), 23);
  EXPECT_EQ(lcd.IndexToColor(5), 0x0000FFu);
  EXPECT_EQ(lcd.ColorToIndex(0x00FF00), 30);
  EXPECT_EQ(lcd.SetLutEntry(5, 0x123456), 0);
  lcd.SetDrawMode(1);
  EXPECT_EQ(lcd.IndexToColor(5), 0x0000FFu);  // neither changes the palette
}

struct TraceCase {
  std::string name;
  std::vector<std::uint16_t> values;
  std::uint8_t mode;
  std::vector<std::pair<int, int>> pixels;  // every pixel lit, x then y
};

TEST(LcdCtrlTest, TracesSplitEachStepBetweenTwoColumns) {
  const std::vector<TraceCase> cases = {
      {"10 -> 20 at x 5", {10, 20}, 0, {{5, 10}, {5, 11}, {5, 12}, {5, 13}, {5, 14}, {5, 15},
                                        {6, 16}, {6, 17}, {6, 18}, {6, 19}, {6, 20}}},
      {"20 -> 17 falls", {20, 17}, 0, {{5, 20}, {5, 19}, {6, 18}, {6, 17}}},
      {"7 -> 7 plain", {7, 7}, 0, {{5, 7}, {6, 7}}},
      {"7 -> 7 thick", {7, 7}, 1, {{5, 7}, {6, 7}, {5, 6}, {6, 6}}},
      {"thick at row 0", {0, 0}, 1, {{5, 0}, {6, 0}}},
      {"thick step from row 0 skips the row above", {0, 1}, 1, {{5, 0}, {6, 0}, {6, 1}, {7, 1}, {6, 0}, {7, 0}}},
      {"one point draws nothing", {7}, 0, {}},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLCDCtrl lcd;
    lcd.DrawWfm(5, c.values.data(), static_cast<std::uint16_t>(c.values.size()), c.mode, 255);
    const LcdFrame frame = lcd.Snapshot();
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < kLcdHeight; ++y)
      for (int x = 0; x < kLcdWidth; ++x)
        if (frame.At(x, y) != kBlackPixel) lit.emplace_back(x, y);
    std::vector<std::pair<int, int>> expected = c.pixels;
    std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(lit, expected);
  }
}

TEST(LcdCtrlTest, FillsBlocksAndBitLinesConvertThroughThePalette) {
  CLCDCtrl lcd;
  lcd.FillRect(0, 0, 320, 240, 30);
  EXPECT_TRUE(OnlyRect(lcd.Snapshot(), 0, 0, 319, 239, kGreenPixel));
  lcd.FillRect(0, 0, 320, 240, 0);
  EXPECT_EQ(LitPixels(lcd.Snapshot()), 0);

  const std::array<std::uint8_t, 6> block{5, 30, 255, 0, 5, 30};  // 3 x 2
  lcd.DrawBlock(10, 20, block.data(), 3, 2);
  const LcdFrame b = lcd.Snapshot();
  EXPECT_EQ(b.At(10, 20), kRedPixel);
  EXPECT_EQ(b.At(11, 20), kGreenPixel);
  EXPECT_EQ(b.At(12, 20), kWhitePixel);
  EXPECT_EQ(b.At(10, 21), kBlackPixel);
  EXPECT_EQ(b.At(12, 21), kGreenPixel);
  EXPECT_EQ(LitPixels(b), 5);

  std::array<std::uint8_t, 256> table{};
  table[1] = 5;
  table[2] = 255;
  const std::array<std::uint8_t, 3> line{1, 2, 0};
  lcd.FillRect(0, 0, 320, 240, 0);
  lcd.DrawBitLine(100, 50, line.data(), 3, table.data());
  lcd.DrawBitLine(100, 60, line.data(), 3, nullptr);
  lcd.DrawBitLine(100, 70, line.data(), 0, table.data());
  const LcdFrame l = lcd.Snapshot();
  EXPECT_EQ(l.At(100, 50), kRedPixel);
  EXPECT_EQ(l.At(101, 50), kWhitePixel);
  EXPECT_EQ(LitPixels(l), 2);
}

struct ClipCase {
  std::string name;
  int x, y;          // where the drawing starts
  int width, height;  // its size
  int x1, y1;         // the last column and row that may be painted
};

// Each primitive starting inside and reaching past the right edge, the bottom edge and
// both paints exactly its part inside (run under the address sanitizer: nothing is
// written past the frame).
TEST(LcdCtrlTest, EveryPrimitiveClipsToTheFrame) {
  const std::vector<ClipCase> places = {
      {"past the right edge", 300, 10, 100, 5, 319, 14},
      {"past the bottom edge", 10, 230, 5, 100, 14, 239},
      {"past both", 300, 230, 100, 100, 319, 239},
      {"inside", 0, 0, 320, 240, 319, 239},
  };
  const std::vector<std::uint8_t> pixels(320 * 240, 5);
  std::array<std::uint8_t, 256> table{};
  table[5] = 5;
  for (const ClipCase& c : places) {
    SCOPED_TRACE(c.name);
    {
      CLCDCtrl lcd;
      lcd.FillRect(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y),
                   static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height), 5);
      EXPECT_TRUE(OnlyRect(lcd.Snapshot(), c.x, c.y, c.x1, c.y1, kRedPixel)) << "fill";
    }
    {
      CLCDCtrl lcd;
      lcd.DrawBlock(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), pixels.data(),
                    static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height));
      EXPECT_TRUE(OnlyRect(lcd.Snapshot(), c.x, c.y, c.x1, c.y1, kRedPixel)) << "block";
    }
    {
      CLCDCtrl lcd;
      lcd.DrawBitLine(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), pixels.data(),
                      static_cast<std::uint16_t>(c.width), table.data());
      EXPECT_TRUE(OnlyRect(lcd.Snapshot(), c.x, c.y, c.x1, c.y, kRedPixel)) << "bit line";
    }
  }
  // A trace running off the right edge and rows outside 0-239.
  CLCDCtrl lcd;
  const std::array<std::uint16_t, 4> trace{238, 300, 238, 238};
  lcd.DrawWfm(316, trace.data(), 4, 1, 5);
  const LcdFrame frame = lcd.Snapshot();
  int lit = 0;
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x)
      if (frame.At(x, y) != kBlackPixel) {
        ++lit;
        EXPECT_GE(x, 316);
        EXPECT_GE(y, 237);
      }
  EXPECT_GT(lit, 0);
  // Drawing that starts outside draws nothing.
  CLCDCtrl outside;
  outside.FillRect(320, 0, 10, 10, 5);
  outside.FillRect(0, 240, 10, 10, 5);
  outside.DrawBlock(320, 0, pixels.data(), 2, 2);
  outside.DrawBitLine(0, 240, pixels.data(), 2, table.data());
  outside.DrawWfm(320, trace.data(), 4, 0, 5);
  EXPECT_EQ(LitPixels(outside.Snapshot()), 0);
}

TEST(LcdCtrlTest, TheStartProgressTakesSixtySixStepsOfFourPixels) {
  CLCDCtrl lcd;
  int changes = 0;
  lcd.InstallDriver([&changes] { ++changes; });
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    changes = 0;
    for (int step = 1; step <= 66; ++step) ASSERT_TRUE(lcd.StepStartProgress()) << step;
    EXPECT_FALSE(lcd.StepStartProgress());
    EXPECT_EQ(changes, 66);
    // The last step drew the bar 260 pixels wide: x 30 to 289, rows 202 to 218.
    EXPECT_TRUE(OnlyRect(lcd.Snapshot(), 30, 202, 289, 218, kGreenPixel));
    lcd.ResetStartProgress();
    EXPECT_EQ(LitPixels(lcd.Snapshot()), 0);
  }
  // The first step draws a bar of width 0, the second of 4.
  lcd.StepStartProgress();
  EXPECT_EQ(LitPixels(lcd.Snapshot()), 0);
  lcd.StepStartProgress();
  EXPECT_TRUE(OnlyRect(lcd.Snapshot(), 30, 202, 33, 218, kGreenPixel));
}

TEST(LcdCtrlTest, ClearingKeepsRowZero) {
  CLCDCtrl lcd;
  lcd.FillRect(0, 0, 320, 240, 255);
  lcd.ClearLcd();
  EXPECT_TRUE(OnlyRect(lcd.Snapshot(), 0, 0, 319, 0, kWhitePixel));
}

// The worker draws while the window thread copies the frame: every copy shows whole
// fills (each fill paints the whole frame in one colour), and the thread sanitizer finds
// no race.
TEST(LcdCtrlTest, CopiesTakenWhileAnotherThreadDrawsShowWholeFills) {
  CLCDCtrl lcd;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) lcd.FillRect(0, 0, 320, 240, i % 2 == 0 ? 5 : 30);
    done = true;
  });
  int copies = 0;
  while (!done || copies == 0) {
    const LcdFrame frame = lcd.Snapshot();
    const RgbColour first = frame.At(0, 0);
    EXPECT_TRUE(OnlyRect(frame, 0, 0, 319, 239, first));
    ++copies;
  }
  worker.join();
  EXPECT_GT(copies, 0);
}

}  // namespace
}  // namespace pc
