// Frames and dialog borders, pixel by pixel.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "gui/shell/FrameDraw.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace {

using guikit::testing::MemoryLcd;
using Pixel = std::pair<int, int>;
using Picture = std::map<Pixel, int>;  // the pixels that are not background 9

// Each test starts from GUI_Init and a memory display cleared to index 9, so drawn() can treat
// every other index as painted; a pixel drawn in index 9 would not show.
class FrameDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_Init();
    lcd.clear(9);
  }
  Picture drawn() const {
    Picture p;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (lcd.at(x, y) != 9) p[{x, y}] = lcd.at(x, y);
    return p;
  }
  MemoryLcd lcd;
};

void hline(Picture& p, int y, int x0, int x1, int c) {
  for (int x = x0; x <= x1; ++x) p[{x, y}] = c;
}
void vline(Picture& p, int x, int y0, int y1, int c) {
  for (int y = y0; y <= y1; ++y) p[{x, y}] = c;
}

// The rounded frame as its algorithm gives it.
Picture rounded(int x0, int y0, int xsize, int ysize, int gap, int flags, int c) {
  Picture p;
  // x1 is x0 + xsize, so a frame covers xsize + 1 columns and ysize + 1 rows.
  const int x1 = x0 + xsize, y1 = y0 + ysize;
  // With a title the top line breaks: for x0 50 and gap 12 it runs 52..54 and 70..148, leaving
  // 55..69 for the title and a blank column on each side of it.
  if (gap >= 1) {
    hline(p, y0, x0 + 2, x0 + 4, c);
    hline(p, y0, x0 + gap + 8, x1 - 2, c);
    hline(p, y1, x0 + 2, x1 - 2, c);
  } else if (flags & 1) {
    for (const int y : {y0, y1}) {
      hline(p, y, x0 + 2, x0 + 5, c);
      hline(p, y, x1 - 5, x1 - 2, c);
    }
  } else {
    hline(p, y0, x0 + 2, x1 - 2, c);
    hline(p, y1, x0 + 2, x1 - 2, c);
  }
  // Sides stop two pixels short of each end and a diagonal pixel joins each corner, so (x0, y0)
  // and the other outer corners stay empty.
  vline(p, x0, y0 + 2, y1 - 2, c);
  vline(p, x1, y0 + 2, y1 - 2, c);
  for (const Pixel& q : {Pixel{x0 + 1, y0 + 1}, Pixel{x0 + 1, y1 - 1}, Pixel{x1 - 1, y0 + 1}, Pixel{x1 - 1, y1 - 1}}) p[q] = c;
  return p;
}

TEST_F(FrameDraw, TitledFrameOfTheSystemScreenShape) {
  GUI_SetFont(&GUI_Font13B_ASCII);
  // The top line lands 6 rows below y here, half the 13-pixel font height rounded down, hence y
  // 56; index 196 is 0xCE6500.
  EXPECT_EQ(GUI_DrawFrame("AB", 50, 50, 100, 40, 0xCE6500, 0xD3D3D3), 1);
  const Picture p = drawn();
  auto at = [&](int x, int y) { return p.count({x, y}) ? p.at({x, y}) : 9; };
  for (int x = 52; x <= 54; ++x) EXPECT_EQ(at(x, 56), 196) << x;
  for (int x = 70; x <= 148; ++x) EXPECT_EQ(at(x, 56), 196) << x;
  EXPECT_EQ(at(55, 56), 9);
  EXPECT_EQ(at(69, 56), 9);
  for (int x = 52; x <= 148; ++x) EXPECT_EQ(at(x, 96), 196) << x;
  for (int y = 58; y <= 94; ++y) {
    EXPECT_EQ(at(50, y), 196) << y;
    EXPECT_EQ(at(150, y), 196) << y;
  }
  for (const Pixel& q : {Pixel{51, 57}, Pixel{51, 95}, Pixel{149, 57}, Pixel{149, 95}}) EXPECT_EQ(at(q.first, q.second), 196);
  EXPECT_EQ(at(50, 57), 9);
  // The title's two cells: (57..68, 50..62) in 196 on 132; nothing else above the frame.
  Picture frame = rounded(50, 56, 100, 40, 12, 0, 196);
  for (int y = 50; y <= 62; ++y)
    for (int x = 57; x <= 68; ++x) {
      EXPECT_TRUE(at(x, y) == 196 || at(x, y) == 132) << x << "," << y;
      frame[{x, y}] = at(x, y);
    }
  EXPECT_EQ(p, frame);
  EXPECT_EQ(GUI_GetColor(), 0xCE6500u);
  EXPECT_EQ(GUI_GetBkColor(), 0xD3D3D3u);
}

TEST_F(FrameDraw, NullTitles) {
  // A null title makes GUI_DrawFrame return 0 and draw nothing, while GUI_DrawFrameEx still draws,
  // with its top line at y itself.
  EXPECT_EQ(GUI_DrawFrame(nullptr, 10, 10, 50, 30, 0xCE6500, 0xD3D3D3), 0);
  EXPECT_TRUE(drawn().empty());
  GUI_DrawFrameEx(nullptr, 10, 10, 50, 30, 0xCE6500, 0xD3D3D3, 1);
  EXPECT_EQ(drawn(), rounded(10, 10, 50, 30, 0, 1, 196));  // eight corner pieces and full sides
  lcd.clear(9);
  GUI_DrawFrameEx(nullptr, 10, 10, 50, 30, 0x0000FF, 0, 0);
  EXPECT_EQ(drawn(), rounded(10, 10, 50, 30, 0, 0, 5));  // a closed frame
}

struct RoundedCase {
  const char* title;  // GUI_Font6x9: 6 pixels a character
  int flags;
  int gap;
};

TEST_F(FrameDraw, RoundedFrameByGapAndFlags) {
  GUI_SetFont(&GUI_Font6x9);
  const RoundedCase cases[] = {{"", 0, 0}, {"", 1, 0}, {"X", 0, 6}, {"X", 1, 6}, {"Group", 0, 30}};
  for (const RoundedCase& c : cases) {
    lcd.clear(9);
    GUI_SetTextAlign(0);
    GUI_DrawFrameEx(c.title, 20, 30, 80, 25, 0x0000FF, 0x00FF00, c.flags);
    // Here the line is 4 rows below y; a title overrides flag 1, so the expected shape uses flags
    // 0 whenever gap is not 0.
    Picture want = rounded(20, 34, 80, 25, c.gap, c.gap == 0 ? c.flags : 0, 5);
    Picture got = drawn();
    // Title cells start at x0 + 7 and span gap columns; each must be painted, and its colour is
    // taken as drawn.
    for (int y = 30; y <= 38; ++y)  // the title's cells
      for (int x = 27; x < 27 + c.gap; ++x) {
        EXPECT_TRUE(got.count({x, y})) << c.title;
        want[{x, y}] = got[{x, y}];
      }
    EXPECT_EQ(got, want) << c.title << " flags " << c.flags;
  }
}

TEST_F(FrameDraw, Border3DIsAClosedFrameOneSmaller) {
  GUI_DrawBorder3D(5, 6, 20, 10, 0x00FF00);
  // The 3D border covers exactly 20 by 10 pixels, 5..24 and 6..15, one fewer each way than a frame
  // of the same sizes.
  EXPECT_EQ(drawn(), rounded(5, 6, 19, 9, 0, 0, 30));
}

// The dialog panels as their algorithms give them (fill 30, border 5).
Picture dialog(int x0, int y0, int xsize, int ysize, bool large) {
  Picture p;
  // e is how far from each corner the straight edges begin: 4 for the 4px border, 5 for the large
  // one.
  const int x1 = x0 + xsize, y1 = y0 + ysize, e = large ? 5 : 4;
  // Fill goes first because the map keeps the last write: the large corner strokes at x0 + 2 and
  // x0 + 3 overwrite fill pixels.
  for (int y = y0 + 2; y <= y1 - 2; ++y) hline(p, y, x0 + 2, x1 - 2, 30);
  hline(p, y0 + 1, x0 + e, x1 - e, 30);
  hline(p, y1 - 1, x0 + e, x1 - e, 30);
  vline(p, x0 + 1, y0 + e, y1 - e, 30);
  vline(p, x1 - 1, y0 + e, y1 - e, 30);
  hline(p, y0, x0 + e, x1 - e, 5);
  hline(p, y1, x0 + e, x1 - e, 5);
  vline(p, x0, y0 + e, y1 - e, 5);
  vline(p, x1, y0 + e, y1 - e, 5);
  if (!large) {
    vline(p, x0 + 1, y0 + 2, y0 + 3, 5); hline(p, y0 + 1, x0 + 2, x0 + 3, 5);  // top left
    vline(p, x1 - 1, y0 + 2, y0 + 3, 5); hline(p, y0 + 1, x1 - 3, x1 - 2, 5);  // top right
    vline(p, x0 + 1, y1 - 3, y1 - 2, 5); hline(p, y1 - 1, x0 + 2, x0 + 3, 5);  // bottom left
    vline(p, x1 - 1, y1 - 3, y1 - 2, 5); hline(p, y1 - 1, x1 - 3, x1 - 2, 5);  // bottom right
  } else {
    // Each large corner is a staircase of strokes, written out for the top left and mirrored for
    // the other three.
    vline(p, x0 + 1, y0 + 3, y0 + 5, 5); vline(p, x0 + 2, y0 + 2, y0 + 3, 5);
    p[{x0 + 3, y0 + 2}] = 5; hline(p, y0 + 1, x0 + 3, x0 + 5, 5);
    vline(p, x1 - 1, y0 + 3, y0 + 5, 5); vline(p, x1 - 2, y0 + 2, y0 + 3, 5);
    p[{x1 - 3, y0 + 2}] = 5; hline(p, y0 + 1, x1 - 5, x1 - 3, 5);
    vline(p, x0 + 1, y1 - 5, y1 - 3, 5); vline(p, x0 + 2, y1 - 3, y1 - 2, 5);
    p[{x0 + 3, y1 - 2}] = 5; hline(p, y1 - 1, x0 + 3, x0 + 5, 5);
    vline(p, x1 - 1, y1 - 5, y1 - 3, 5); vline(p, x1 - 2, y1 - 3, y1 - 2, 5);
    p[{x1 - 3, y1 - 2}] = 5; hline(p, y1 - 1, x1 - 5, x1 - 3, 5);
  }
  return p;
}

TEST_F(FrameDraw, DialogBordersSmallAndLarge) {
  struct Size { int x0, y0, xsize, ysize; };
  for (const Size s : {Size{10, 10, 12, 12}, Size{40, 30, 180, 64}}) {
    for (const bool large : {false, true}) {
      lcd.clear(9);
      if (large)
        GUI_DrawDialogBorder(s.x0, s.y0, s.xsize, s.ysize, 0x0000FF, 0x00FF00);
      else
        GUI_DrawDialogBorder4px(s.x0, s.y0, s.xsize, s.ysize, 0x0000FF, 0x00FF00);
      EXPECT_EQ(drawn(), dialog(s.x0, s.y0, s.xsize, s.ysize, large)) << s.xsize << (large ? " large" : " 4px");
    }
  }
  // The outermost corner pixel of each shape stays background.
  lcd.clear(9);
  GUI_DrawDialogBorder(40, 30, 180, 64, 0x0000FF, 0x00FF00);
  EXPECT_EQ(lcd.at(40, 30), 9);
  // (41, 31) lies outside every stroke, (42, 32) is the top of the x0 + 2 stroke and (43, 33) is
  // already fill.
  EXPECT_EQ(lcd.at(41, 31), 9);
  EXPECT_EQ(lcd.at(42, 32), 5);
  EXPECT_EQ(lcd.at(43, 33), 30);
}

}  // namespace
