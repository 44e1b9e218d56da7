#pragma once
// The arrow map: which of the four arrow buttons of the panel picture lies under each
// pixel of the 91 x 91 square at (818, 134). Byte 0 is no key, 1 arrow up, 2 right,
// 3 down, 4 left. The map is generated at compile time from the outline of one arrow
// button (rounded at the outside, narrowing towards the centre of the cross), turned
// towards each arrow; the turned copies carry small changes of their own so that each
// button covers its place in the picture.
#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kArrowMapLeft = 818;
inline constexpr int kArrowMapTop = 134;
inline constexpr int kArrowMapSize = 91;
// The centre of the cross, where the turned outlines meet.
inline constexpr int kArrowCentreX = kArrowMapLeft + kArrowMapSize / 2;
inline constexpr int kArrowCentreY = kArrowMapTop + kArrowMapSize / 2;

// One arrow button in its own frame: `out` counts pixels from the centre along the
// arrow's direction, `side` across it (positive a quarter turn clockwise of the arrow).
// A pixel belongs to the button when
//   tip <= out - shift <= outer and sideMin <= side <= sideMax (the button's box),
//   side <= out - shift - 8 and 13 side >= leftTaper - 14 (out - shift) (the two edges
//   that narrow towards the centre),
//   and, beyond out - shift = capOut with |side| > capSide, inside the ellipse of radii
//   capRadiusSide and capRadiusOut about (capSide, capOut) (the rounded outer corners).
struct ArrowOutline {
  int shift;
  int tip;
  int outer;
  int sideMin;
  int sideMax;
  int capSide;
  int capOut;
  int capRadiusSide;
  int capRadiusOut;
  int leftTaper;
};

// The value of each arrow in the map, in the order of the outline table.
enum ArrowZone : std::uint8_t { kNoArrow = 0, kArrowUp = 1, kArrowRight = 2, kArrowDown = 3, kArrowLeft = 4 };

// Up, right, down, left.
inline constexpr std::array<ArrowOutline, 4> kArrowOutlines{{
    {0, 12, 44, -25, 25, 7, 31, 19, 13, 116},  // up: the outline the others are turned from
    {0, 12, 44, -25, 26, 5, 31, 22, 13, 117},  // right: one pixel wider on its lower side
    {0, 13, 44, -25, 25, 7, 31, 19, 13, 113},  // down: ends a pixel short of the centre
    {1, 12, 44, -26, 25, 7, 31, 20, 13, 118},  // left: one pixel further out
}};

// Whether the pixel at (out, side) of an arrow's own frame belongs to the button.
constexpr bool InArrowOutline(const ArrowOutline& o, int out, int side) {
  const int a = out - o.shift;
  if (a < o.tip || a > o.outer || side < o.sideMin || side > o.sideMax) return false;
  if (side > a - 8 || 13 * side < o.leftTaper - 14 * a) return false;
  const int beyond = side < 0 ? -side - o.capSide : side - o.capSide;
  if (a > o.capOut && beyond > 0) {
    const long rs = o.capRadiusSide, ro = o.capRadiusOut, t = a - o.capOut;
    if (beyond * beyond * ro * ro + t * t * rs * rs > rs * rs * ro * ro) return false;
  }
  return true;
}

// The pixel (dx, dy) from the centre of the cross in the frame of arrow `zone` (1 to 4):
// each arrow is the previous one turned a quarter clockwise.
struct ArrowFramePoint {
  int out;
  int side;
};
constexpr ArrowFramePoint ToArrowFrame(int zone, int dx, int dy) {
  switch (zone) {
    case kArrowUp: return {-dy, dx};
    case kArrowRight: return {dx, dy};
    case kArrowDown: return {dy, -dx};
    default: return {-dx, -dy};
  }
}

using ArrowMapBytes = std::array<std::uint8_t, kArrowMapSize * kArrowMapSize>;

// The generator: every pixel of the square gets the arrow whose outline holds it. The
// outlines do not overlap (the edges that narrow towards the centre keep a gap between
// neighbours); should they, the first arrow of the table keeps the pixel.
constexpr ArrowMapBytes GenerateArrowMap() {
  ArrowMapBytes map{};
  for (int row = 0; row < kArrowMapSize; ++row) {
    for (int column = 0; column < kArrowMapSize; ++column) {
      const int dx = column - kArrowMapSize / 2, dy = row - kArrowMapSize / 2;
      for (int zone = kArrowUp; zone <= kArrowLeft; ++zone) {
        const ArrowFramePoint p = ToArrowFrame(zone, dx, dy);
        if (InArrowOutline(kArrowOutlines[zone - 1], p.out, p.side)) {
          map[row * kArrowMapSize + column] = static_cast<std::uint8_t>(zone);
          break;
        }
      }
    }
  }
  return map;
}

// The map, row by row from y 134.
extern const ArrowMapBytes kArrowMap;

// The map's byte at a picture point: 0 outside the square.
std::uint8_t ArrowMapAt(int x, int y);

}  // namespace pc
