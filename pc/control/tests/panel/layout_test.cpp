// The panel layout: the rectangles against the panel's pattern, the code table, the hit
// test over the edges of every key, the knob zones and the arrows, the repaint rectangles
// and the pressed-key state.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/control/CLayout.h"
#include "pc/control/tests/panel/BuiltLayout.h"

namespace {

using pc::CLayout;
using pc::KeyRect;

using pc::paneltest::BuiltLayout;

// Builds the expected rectangles in table order: five soft keys (0 to 4), fifteen keypad keys (5
// to 19), four more in the fourth column (20 to 23), power (24), ten keys in two columns (25 to
// 34), the knob's two zones (35, 36) and the four arrows (37 to 40). Each is then compared with
// TableRect.
TEST(LayoutTest, RectanglesFollowThePanelPattern) {
  const CLayout layout = BuiltLayout();
  std::vector<KeyRect> expected;
  // Right and bottom are inclusive, since the hit cases find TOP at 103,63 but not at 104,63 or
  // 103,64. So bottom = top + 29 gives 30 rows, from 34 to 63.
  for (const int top : {34, 74, 113, 154, 192}) expected.push_back({60, top, 103, top + 29});  // TOP, soft keys
  // The keypad column by column; ENTER spans the last row of the third and fourth columns.
  const std::array<int, 5> padTops{32, 72, 112, 151, 191};
  // Three keypad columns, each 42 pixels wide (left to left + 41) and 49 apart, with five rows
  // each.
  for (const int left : {597, 646, 695}) {
    for (const int top : padTops) expected.push_back({left, top, left + 41, top + 29});
  }
  // Index 19 is the third column's last row (5 + 3 * 5 - 1). Widening its right edge to 786 makes
  // it ENTER, reaching across the fourth column.
  expected[19].right = 786;
  // The fourth column has only four rows, indices 20 to 23, because ENTER holds its last row. Its
  // right edge is 785, one short of ENTER's 786.
  for (std::size_t row = 0; row < 4; ++row) expected.push_back({744, padTops[row], 785, padTops[row] + 29});
  expected.push_back({78, 260, 102, 297});  // power
  for (const int left : {980, 1133}) {
    // The column at 980 starts one row lower (33) than the column at 1133 (32); every lower row
    // matches.
    for (const int top : {left == 980 ? 33 : 32, 72, 112, 151, 190}) expected.push_back({left, top, left + 42, top + 29});
  }
  expected.push_back({821, 61, 846, 86});
  expected.push_back({880, 61, 905, 86});
  // All four arrows carry the same bounding square, 818 to 909. The hit tests show that points
  // inside it resolve through the arrow map, not through this rectangle.
  for (int arrow = 0; arrow < 4; ++arrow) expected.push_back({818, 134, 909, 225});
  // 5 + 15 + 4 + 1 + 10 + 2 + 4 = 41 keys.
  ASSERT_EQ(expected.size(), pc::kPanelKeyCount);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(layout.TableRect(i), expected[i]) << "key " << i;
  EXPECT_EQ(layout.LcdRect(), (KeyRect{186, 57, 506, 297}));
  EXPECT_EQ(layout.Width(), 855);
  EXPECT_EQ(layout.Height(), 345);
}

// kKeyCodes[i] is the code that HitTest reports for table index i. For example, index 0 gives 15,
// index 19 (ENTER) gives 13 and index 24 (power) gives 2.
TEST(LayoutTest, CodeTableInTableOrder) {
  const std::array<std::uint8_t, 41> codes{15,  32,  33,  34,  35,  49,  52,  55,  46,  8,   50,  53,  56, 48,
                                           3,   51,  54,  57,  20,  13,  77,  107, 88,  109, 2,   128, 129, 130,
                                           131, 132, 133, 134, 135, 136, 137, 23,  22,  17,  18,  19,  16};
  EXPECT_EQ(pc::kKeyCodes, codes);
}

// A point with the code and index it must hit; a miss expects code 0 and index -1.
struct HitCase {
  int x, y;
  int code, index;
};

TEST(LayoutTest, HitTestAtTheEdges) {
  const std::vector<HitCase> cases = {
      {60, 34, 15, 0},     {59, 34, 0, -1},     {103, 63, 15, 0},   {104, 63, 0, -1},   {103, 64, 0, -1},
      {695, 191, 13, 19},  {786, 220, 13, 19},  {787, 220, 0, -1},  {90, 280, 2, 24},   {1133, 32, 133, 30},
      {1022, 33, 128, 25}, {1022, 32, 0, -1},   {980, 219, 132, 29}, {0, 0, 0, -1},      {1233, 342, 0, -1},
      {-1, -1, 0, -1},     {300, 150, 0, -1},   // the LCD is no key
      // The knob: its zones, and the disc around them is no key.
      {821, 61, 23, 35},   {846, 86, 23, 35},   {880, 61, 22, 36},  {905, 86, 22, 36},  {863, 70, 0, -1},
      {820, 61, 0, -1},    {906, 86, 0, -1},
      // The arrows only through the map: centre, corners and gaps of the cross are no key.
      {863, 140, 17, 37},  {863, 179, 0, -1},   {909, 179, 0, -1},  {818, 134, 0, -1},  {908, 224, 0, -1},
      {900, 179, 18, 38},  {863, 215, 19, 39},  {825, 179, 16, 40}, {818, 179, 16, 40}, {907, 179, 18, 38},
      {845, 161, 0, -1},   {881, 197, 0, -1},   {856, 135, 17, 37}, {855, 135, 0, -1},  {863, 134, 0, -1},
  };
  CLayout layout = BuiltLayout();
  for (const HitCase& c : cases) {
    // HitTest stores its result in the layout. KeyCode, KeyIndex and Pressed read it back, and
    // Pressed is true exactly when an index was found.
    layout.HitTest(c.x, c.y);
    EXPECT_EQ(layout.KeyCode(), c.code) << c.x << "," << c.y;
    EXPECT_EQ(layout.KeyIndex(), c.index) << c.x << "," << c.y;
    EXPECT_EQ(layout.Pressed(), c.index >= 0) << c.x << "," << c.y;
  }
}

TEST(LayoutTest, EveryCornerOfEveryHitRectangleHitsItsKey) {
  CLayout layout = BuiltLayout();
  // Stops before the arrows, whose shared square has corners that lie outside the cross; the hit
  // cases show 818,134 as no key.
  for (std::size_t i = 0; i < pc::kFirstArrowIndex; ++i) {
    const KeyRect r = layout.TableRect(i);
    for (const auto& [x, y] : std::array<std::array<int, 2>, 4>{{{r.left, r.top},
                                                                  {r.right, r.top},
                                                                  {r.left, r.bottom},
                                                                  {r.right, r.bottom}}}) {
      layout.HitTest(x, y);
      EXPECT_EQ(layout.KeyIndex(), static_cast<int>(i)) << x << "," << y;
      EXPECT_EQ(layout.KeyCode(), pc::kKeyCodes[i]) << x << "," << y;
    }
    // One pixel outside each side: no key (the keys stand apart).
    for (const auto& [x, y] : std::array<std::array<int, 2>, 4>{{{r.left - 1, r.top},
                                                                  {r.right + 1, r.bottom},
                                                                  {r.left, r.top - 1},
                                                                  {r.right, r.bottom + 1}}}) {
      // Holds only while no two rectangles touch, so a neighbouring key never claims the pixel.
      layout.HitTest(x, y);
      EXPECT_EQ(layout.KeyIndex(), -1) << x << "," << y;
    }
  }
}

TEST(LayoutTest, WithoutRectanglesNothingIsHit) {
  // A default-built layout has no rectangles until BuildKeyRects runs.
  CLayout layout;
  layout.HitTest(60, 34);
  EXPECT_EQ(layout.KeyCode(), 0);
  EXPECT_EQ(layout.KeyIndex(), -1);
  EXPECT_FALSE(layout.Pressed());
  layout.HitTest(863, 140);  // the arrow map needs the rectangles too
  EXPECT_EQ(layout.KeyCode(), 0);
  EXPECT_FALSE(layout.HasKeyRects());
}

TEST(LayoutTest, PressedKeyStateFromHitToRelease) {
  CLayout layout = BuiltLayout();
  EXPECT_EQ(layout.KeyIndex(), -1);
  EXPECT_FALSE(layout.Pressed());
  // 830,70 lies in the knob's left zone (821 to 846, 61 to 86), so it yields code 23 at index 35.
  layout.HitTest(830, 70);
  layout.SetKnobHeld(true);
  EXPECT_EQ(layout.KeyCode(), 23);
  EXPECT_TRUE(layout.Pressed());
  EXPECT_TRUE(layout.KnobHeld());
  // ReleaseKey clears the code, index and pressed state but not the knob-held flag.
  layout.ReleaseKey();
  EXPECT_EQ(layout.KeyCode(), 0);
  EXPECT_EQ(layout.KeyIndex(), -1);
  EXPECT_FALSE(layout.Pressed());
  EXPECT_TRUE(layout.KnobHeld());  // the control clears it on its button-up
  layout.HitTest(60, 34);
  // The miss overwrites the earlier hit on TOP, so no key stays held.
  layout.HitTest(59, 34);  // a miss leaves no key held
  EXPECT_EQ(layout.KeyIndex(), -1);
  EXPECT_FALSE(layout.Pressed());
}

TEST(LayoutTest, BuildingAgainReplacesTheRectangles) {
  CLayout layout = BuiltLayout();
  // The same size as Width and Height report, so the rebuilt table still finds TOP at 60,34.
  layout.BuildKeyRects(855, 345);
  layout.HitTest(60, 34);
  EXPECT_EQ(layout.KeyCode(), 15);
}

struct RepaintCase {
  int index;
  KeyRect rect;
};

TEST(LayoutTest, RepaintRectanglesByCodeGroup) {
  // The repaint rectangle grows from the table rectangle in a way that varies by key. TOP
  // {60,34,103,63} gains one pixel left, right and bottom. Soft key 3 gains only at the top.
  // Keypad key 5 {597,32,638,61} gains left, top and right. Both knob zones share
  // {813,22,912,121}.
  const std::vector<RepaintCase> cases = {
      {0, {59, 34, 104, 64}},       // 15 TOP
      {3, {60, 153, 103, 183}},     // 34 soft key 3
      {24, {77, 259, 103, 298}},    // 2 power
      {5, {596, 31, 639, 61}},      // 49, the keypad's plain group
      {14, {645, 190, 688, 220}},   // 3 <-/ESC
      {19, {694, 190, 787, 220}},   // 13 ENTER
      {23, {743, 150, 786, 180}},   // 109
      {15, {694, 31, 736, 61}},     // 51, the third column
      {18, {694, 150, 736, 180}},   // 20 sign
      {37, {818, 134, 909, 225}},   // 17 up: bottom = top + 91
      {40, {818, 134, 909, 225}},   // 16 left: right = left + 91
      {38, {818, 134, 909, 225}},   // 18 unchanged
      {1, {60, 74, 103, 103}},      // 32 unchanged
      {25, {980, 33, 1022, 62}},    // 128 unchanged
      {35, {813, 22, 912, 121}},    // 23 the knob
      {36, {813, 22, 912, 121}},    // 22 the knob
  };
  const CLayout layout = BuiltLayout();
  for (const RepaintCase& c : cases) {
    // Zero-initialised, so that an unfilled rectangle fails the comparison.
    KeyRect r{};
    ASSERT_TRUE(layout.GetKeyRect(c.index, r)) << c.index;
    EXPECT_EQ(r, c.rect) << "key " << c.index;
  }
}

TEST(LayoutTest, RepaintRectangleRefusalsLeaveTheOutputAlone) {
  // A sentinel that shows whether a refused call wrote to the output.
  const KeyRect untouched{1, 2, 3, 4};
  const CLayout built = BuiltLayout();
  // 41 is kPanelKeyCount, the first index past the table.
  for (const int index : {-1, 41, 1000}) {
    KeyRect r = untouched;
    EXPECT_FALSE(built.GetKeyRect(index, r));
    EXPECT_EQ(r, untouched);
  }
  const CLayout empty;
  KeyRect r = untouched;
  EXPECT_FALSE(empty.GetKeyRect(0, r));
  EXPECT_EQ(r, untouched);
}

TEST(LayoutTest, PressedImagesAndTheKnobHeldFlag) {
  CLayout layout = BuiltLayout();
  // Pairs of table index and image id, with -1 for an index outside the table. These show the
  // images before the knob is held.
  const std::vector<std::array<int, 2>> idle = {{0, 207},  {1, 208},  {19, 236}, {23, 232}, {24, 244}, {25, 211},
                                                {35, 229}, {36, 227}, {37, 222}, {38, 225}, {39, 223}, {40, 224},
                                                {-1, -1},  {41, -1}};
  for (const auto& [index, image] : idle) EXPECT_EQ(pc::GetKeyImageId(index, layout), image) << index;
  // Holding the knob swaps the images of both knob zones (35 changes from 229 to 226, and 36 from
  // 227 to 228), while other keys keep theirs.
  layout.SetKnobHeld(true);
  EXPECT_EQ(pc::GetKeyImageId(35, layout), 226);
  EXPECT_EQ(pc::GetKeyImageId(36, layout), 228);
  EXPECT_EQ(pc::GetKeyImageId(0, layout), 207);
}

}  // namespace
