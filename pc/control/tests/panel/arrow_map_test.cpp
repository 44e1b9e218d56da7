// The arrow map: each button's point count and box, the up button's rows, the empty
// centre and corners, the buttons as turned copies of one outline that narrows towards
// the centre, and no pixel claimed by two outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "pc/control/ArrowMap.h"

namespace {

using pc::kArrowMapLeft;
using pc::kArrowMapSize;
using pc::kArrowMapTop;

// The start values lie outside the map, so the first pixel sets all four bounds.
struct Zone {
  int count = 0;
  int x0 = 10000, x1 = -1, y0 = 10000, y1 = -1;
};

// Every pixel of the square is filed under the value ArrowMapAt returns, and index 0 gathers the
// pixels of no key. ArrowMapAt must return 0 to 4 to stay within the array.
std::array<Zone, 5> Zones() {
  std::array<Zone, 5> zones{};
  for (int y = kArrowMapTop; y < kArrowMapTop + kArrowMapSize; ++y) {
    for (int x = kArrowMapLeft; x < kArrowMapLeft + kArrowMapSize; ++x) {
      Zone& z = zones[pc::ArrowMapAt(x, y)];
      ++z.count;
      z.x0 = std::min(z.x0, x), z.x1 = std::max(z.x1, x), z.y0 = std::min(z.y0, y), z.y1 = std::max(z.y1, y);
    }
  }
  return zones;
}

// For example, the up button (1) has 1115 pixels within x 838..888 and y 135..167. Down spans the
// same x range at y 192..223.
TEST(ArrowMapTest, PointCountsAndBoxes) {
  const auto zones = Zones();
  struct Expected {
    int value, count, x0, x1, y0, y1;
  };
  for (const Expected& e : {Expected{1, 1115, 838, 888, 135, 167}, Expected{2, 1112, 875, 907, 154, 205},
                            Expected{3, 1109, 838, 888, 192, 223}, Expected{4, 1122, 818, 850, 154, 205}}) {
    const Zone& z = zones[static_cast<std::size_t>(e.value)];
    EXPECT_EQ(z.count, e.count) << "zone " << e.value;
    EXPECT_EQ(z.x0, e.x0) << "zone " << e.value;
    EXPECT_EQ(z.x1, e.x1) << "zone " << e.value;
    EXPECT_EQ(z.y0, e.y0) << "zone " << e.value;
    EXPECT_EQ(z.y1, e.y1) << "zone " << e.value;
  }
}

// The first and last x of the up button in row y, -1 -1 without any.
std::pair<int, int> UpRow(int y) {
  // Both start at -1, so a row without the button returns {-1, -1}.
  int first = -1, last = -1;
  for (int x = kArrowMapLeft; x < kArrowMapLeft + kArrowMapSize; ++x) {
    if (pc::ArrowMapAt(x, y) != pc::kArrowUp) continue;
    if (first < 0) first = x;
    // A gap inside a row fails the test, so each row of the button must be a single run.
    EXPECT_TRUE(last < 0 || last == x - 1) << "row " << y << " has a hole at " << x;
    last = x;
  }
  return {first, last};
}

// Rows 134 and 168 lie just outside the button. The row is widest (838..888) at 144 to 146 and
// narrows to 859..867 at row 167, the side towards the centre at y 179.
TEST(ArrowMapTest, TheUpButtonsRows) {
  const std::map<int, std::pair<int, int>> rows = {{134, {-1, -1}},  {135, {856, 870}}, {143, {839, 887}},
                                                   {144, {838, 888}}, {145, {838, 888}}, {146, {838, 888}},
                                                   {147, {838, 887}}, {154, {845, 880}}, {167, {859, 867}},
                                                   {168, {-1, -1}}};
  for (const auto& [y, span] : rows) EXPECT_EQ(UpRow(y), span) << "row " << y;
}

// (863, 179) is the centre. The corners of the box 818..908 by 134..224, and the points one past
// each side, belong to no button.
TEST(ArrowMapTest, CentreCornersAndOutsideAreNoKey) {
  EXPECT_EQ(pc::ArrowMapAt(863, 179), pc::kNoArrow);
  for (const auto& [x, y] : std::array<std::pair<int, int>, 4>{{{818, 134}, {908, 134}, {818, 224}, {908, 224}}})
    EXPECT_EQ(pc::ArrowMapAt(x, y), pc::kNoArrow) << x << "," << y;
  for (const auto& [x, y] : std::array<std::pair<int, int>, 4>{{{817, 179}, {909, 179}, {863, 133}, {863, 225}}})
    EXPECT_EQ(pc::ArrowMapAt(x, y), pc::kNoArrow) << x << "," << y;
  // The centre's neighbourhood: every pixel within 11 of the centre is no key.
  for (int dy = -11; dy <= 11; ++dy)
    for (int dx = -11; dx <= 11; ++dx) EXPECT_EQ(pc::ArrowMapAt(863 + dx, 179 + dy), pc::kNoArrow);
}

// The pixels of a zone in its own frame (out, side), moved in by its outline's shift.
std::set<std::pair<int, int>> InOwnFrame(int zone) {
  std::set<std::pair<int, int>> points;
  // Outlines are indexed from 0, while zones run from 1 (up) to 4 (left).
  const int shift = pc::kArrowOutlines[static_cast<std::size_t>(zone - 1)].shift;
  for (int y = kArrowMapTop; y < kArrowMapTop + kArrowMapSize; ++y) {
    for (int x = kArrowMapLeft; x < kArrowMapLeft + kArrowMapSize; ++x) {
      if (pc::ArrowMapAt(x, y) != zone) continue;
      // The point is passed as an offset from the centre and comes back in the zone's own axes.
      const pc::ArrowFramePoint p = pc::ToArrowFrame(zone, x - pc::kArrowCentreX, y - pc::kArrowCentreY);
      // Removing the shift lines the outlines up, so turned buttons compare pixel by pixel.
      points.insert({p.out - shift, p.side});
    }
  }
  return points;
}

TEST(ArrowMapTest, ButtonsAreTheUpButtonTurned) {
  const auto up = InOwnFrame(pc::kArrowUp);
  for (const int zone : {pc::kArrowRight, pc::kArrowDown, pc::kArrowLeft}) {
    const auto turned = InOwnFrame(zone);
    std::size_t differing = 0;
    // These two loops count the symmetric difference of the two point sets.
    for (const auto& p : up) differing += turned.count(p) == 0;
    for (const auto& p : turned) differing += up.count(p) == 0;
    // The changes that fit each button to its place stay within 2 % of its pixels.
    EXPECT_LE(differing, up.size() / 50) << "zone " << zone;
    // The sets must still differ somewhat; identical copies fail.
    EXPECT_GT(differing, 0u) << "zone " << zone;
  }
}

TEST(ArrowMapTest, EachButtonNarrowsTowardsTheCentre) {
  for (const int zone : {pc::kArrowUp, pc::kArrowRight, pc::kArrowDown, pc::kArrowLeft}) {
    std::map<int, int> width;  // by distance from the centre
    for (const auto& [out, side] : InOwnFrame(zone)) ++width[out];
    const auto widest = std::max_element(width.begin(), width.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // Going inward from the widest row, the width must never grow. The tip is at most 11 pixels
    // and the widest row at least 51.
    int previous = widest->second;
    for (auto it = std::make_reverse_iterator(widest); it != width.rend(); ++it) {
      EXPECT_LE(it->second, previous) << "zone " << zone << " at " << it->first;
      previous = it->second;
    }
    EXPECT_LE(width.begin()->second, 11) << "zone " << zone << ": the tip";
    EXPECT_GE(widest->second, 51) << "zone " << zone;
  }
}

// All 91 by 91 offsets within 45 of the centre are tested against the outlines themselves rather
// than the map. An overlap the map resolves to one zone still counts.
TEST(ArrowMapTest, NoPixelLiesInTwoOutlines) {
  for (int dy = -45; dy <= 45; ++dy) {
    for (int dx = -45; dx <= 45; ++dx) {
      int holders = 0;
      for (int zone = pc::kArrowUp; zone <= pc::kArrowLeft; ++zone) {
        const pc::ArrowFramePoint p = pc::ToArrowFrame(zone, dx, dy);
        // The bool result adds 0 or 1 to the count.
        holders += pc::InArrowOutline(pc::kArrowOutlines[static_cast<std::size_t>(zone - 1)], p.out, p.side);
      }
      EXPECT_LE(holders, 1) << dx << "," << dy;
    }
  }
}

}  // namespace
