// The progress bars drawn into the simulated frame buffer: positions and their fill,
// clearing, the colour rules, the empty range and the frame with its cut corners.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/shell/panel/CProgressCtrl.h"
#include "gui/shell/panel/tests/PanelFixture.h"

namespace {

class ProgressCtrlTest : public PanelFixture {
 protected:
  void SetUp() override { ASSERT_EQ(fbdev_init(), 0u); }
  // Row 210 of the boot bar's inside (x 30 to 289) as runs of (index, length).
  std::vector<std::pair<int, int>> runs() const {
    const std::vector<std::uint8_t> frame = fb.frame();
    std::vector<std::pair<int, int>> out;
    for (int x = 30; x <= 289; ++x) {
      const int index = frame[210 * 320 + x];
      if (out.empty() || out.back().first != index) {
        out.emplace_back(index, 1);
      } else {
        ++out.back().second;
      }
    }
    return out;
  }
};

TEST_F(ProgressCtrlTest, PositionsFillTheirShareOfTheInnerWidth) {
  struct Case {
    const char* name;
    std::pair<int, int> range;
    std::vector<std::pair<int, int>> steps;  // (position, colour)
    int stored;
    std::vector<std::pair<int, int>> row;
  };
  // The boot bar's place (inner width 259) with background 7, so clearing shows.
  const Case cases[] = {
      {"50 fills 130", {0, 100}, {{50, 30}}, 50, {{30, 130}, {0, 130}}},
      {"33 fills 85", {0, 100}, {{33, 30}}, 33, {{30, 85}, {0, 175}}},
      {"150 stores the upper end and fills all", {0, 100}, {{150, 30}}, 100, {{30, 259}, {0, 1}}},
      {"0 after 50 clears and fills nothing", {0, 100}, {{50, 30}, {0, 30}}, 0, {{7, 260}}},
      {"a fall without colour only clears", {0, 100}, {{50, 30}, {20, -1}}, 20, {{7, 260}}},
      {"a rise without colour draws nothing", {0, 100}, {{20, 30}, {50, -1}}, 50, {{30, 52}, {0, 208}}},
      {"a fall redraws on the background", {0, 100}, {{50, 30}, {20, 30}}, 20, {{30, 52}, {7, 208}}},
      {"colour 256 draws nothing", {0, 100}, {{50, 256}}, 50, {{0, 260}}},
      {"below the range is the lower end", {0, 100}, {{-5, 30}}, 0, {{7, 260}}},
      {"an empty range counts as 0 %", {5, 5}, {{50, 30}}, 5, {{0, 260}}},
      {"the range scales the share", {0, 200}, {{100, 30}}, 100, {{30, 130}, {0, 130}}},
  };
  for (const Case& c : cases) {
    fbdev_fill_rect(0, 0, 320, 240, 0);
    CProgressCtrl bar;
    bar.Init(30, 200, 260, 20, 0, 100, 1, 7);
    bar.setRange(c.range.first, c.range.second);
    int result = 0;
    for (const auto& [pos, colour] : c.steps) result = bar.setPos(pos, colour);
    EXPECT_EQ(result, c.stored) << c.name;
    EXPECT_EQ(bar.getPos(), c.stored) << c.name;
    EXPECT_EQ(runs(), c.row) << c.name;
    // Only rows 202 to 218 are filled.
    EXPECT_EQ(at(30, 201), 0) << c.name;
    EXPECT_EQ(at(30, 219), 0) << c.name;
  }
}

TEST_F(ProgressCtrlTest, TheFrameRunsFromTwoLeftOfTheBarWithCutCorners) {
  fbdev_fill_rect(0, 0, 320, 240, 9);
  CProgressCtrl bar;
  bar.Init(30, 200, 260, 20, 0, 100, 1, 0);
  bar.drawBorder(255);
  const auto border = [](int x, int y) {
    return ((y == 200 || y == 220) && x >= 30 && x <= 288) || ((x == 28 || x == 290) && y >= 202 && y <= 218) ||
           ((x == 29 || x == 289) && (y == 201 || y == 219));
  };
  const std::vector<std::uint8_t> frame = fb.frame();
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int want = border(x, y) ? 255 : (x >= 30 && x <= 289 && y >= 200 && y <= 219) ? 0 : 9;
      ASSERT_EQ(frame[y * 320 + x], want) << x << "," << y;
    }
  }
  // Without a colour only the background is drawn.
  fbdev_fill_rect(0, 0, 320, 240, 9);
  bar.drawBorder(-1);
  EXPECT_EQ(at(28, 210), 9);
  EXPECT_EQ(at(30, 200), 0);
}

TEST_F(ProgressCtrlTest, InitTakesAbsoluteSizesAndDrawsNothing) {
  CProgressCtrl bar;
  bar.Init(100, 163, -200, -12, 3, 90, 5, 132);
  std::int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bar.getRect(&x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{100, 163, 300, 175}));
  bar.getRect(nullptr, nullptr, &x1, nullptr);
  EXPECT_EQ(x1, 300);
  EXPECT_EQ(bar.getLower(), 3);
  EXPECT_EQ(bar.getUpper(), 90);
  EXPECT_EQ(bar.getStep(), 5);
  bar.setRange(0, 100);
  EXPECT_EQ(bar.getLower(), 0);
  EXPECT_EQ(bar.getUpper(), 100);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(ProgressCtrlTest, RectanglesOffTheScreenAreClampedAndABarWithALogNameLogsItsPositions) {
  // A bar at the left edge: its frame would begin at x -2.
  CProgressCtrl bar("test bar");
  bar.Init(1, 0, 10, 10, 0, 100, 1, 300);  // the background colour is out of range: never drawn
  testing::internal::CaptureStdout();
  bar.drawBorder(255);
  bar.setPos(100, 30);
  bar.setPos(0, 30);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(at(0, 5), 255);  // the left line, clamped to column 0
  EXPECT_EQ(at(1, 5), 30);   // the fill stays: the background is not drawn
  EXPECT_NE(out.find("CProgressCtrl::setPos() (line"), std::string::npos) << out;
  EXPECT_NE(out.find("test bar at 100, colour 30."), std::string::npos) << out;
  EXPECT_NE(out.find("test bar at 0, colour 30."), std::string::npos) << out;
}

}  // namespace
