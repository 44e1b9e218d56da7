/*
 * Builds the static panel picture on an RgbCanvas and works out where the direction glyphs sit.
 * DrawPanelPicture fills the background, then draws the labelled rectangle keys, the knob disc
 * with its two zones, the arrow-map pixels, the glyphs, the channel labels and last the LCD area.
 * Each later step paints over the earlier ones, so their order decides what stays visible. GlyphOf
 * describes each glyph once as a centre and a direction. DrawKeyGlyph paints that description and
 * OnKeyGlyph hit-tests it, so a drawn glyph and its clickable area always match.
 */
#include "pc/control/PanelPicture.h"

#include <optional>
#include <utility>

#include "pc/control/ArrowMap.h"
#include "pc/control/LedRows.h"
#include "platform/guikit/GUI.h"

namespace pc {
namespace {

// The knob: the disc that fills its rectangle, tested in half pixels from the centre.
void DrawKnob(RgbCanvas& canvas) {
  // Centres are kept doubled (left + right) so that the half-pixel centre of an even-width
  // rectangle stays an integer; left 10 and right 19 give 29, a centre of 14.5.
  const int centreX2 = kKnobRect.left + kKnobRect.right, centreY2 = kKnobRect.top + kKnobRect.bottom;
  const int diameter = kKnobRect.right - kKnobRect.left;
  for (int y = kKnobRect.top; y <= kKnobRect.bottom; ++y) {
    for (int x = kKnobRect.left; x <= kKnobRect.right; ++x) {
      const int dx2 = 2 * x - centreX2, dy2 = 2 * y - centreY2;
      // Comparing doubled offsets with the diameter squared is the same test as distance from the
      // centre no more than half the diameter.
      if (dx2 * dx2 + dy2 * dy2 <= diameter * diameter) canvas.Set(x, y, kKnobColour);
    }
  }
  // The two zone rectangles are drawn after the disc, so they cover it wherever they overlap.
  for (const std::size_t zone : {kKnobLeftIndex, kKnobRightIndex}) {
    canvas.FillRect(kPanelKeys[zone].rect, kKeyColour);
    canvas.FrameRect(kPanelKeys[zone].rect, kKeyBorderColour);
  }
}

// Every map cell that is not kNoArrow is painted in the key colour, whatever its zone; the map is
// row-major with kArrowMapSize cells per row, placed at kArrowMapLeft, kArrowMapTop.
void DrawArrows(RgbCanvas& canvas) {
  for (int row = 0; row < kArrowMapSize; ++row)
    for (int column = 0; column < kArrowMapSize; ++column)
      if (kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)] != kNoArrow)
        canvas.Set(kArrowMapLeft + column, kArrowMapTop + row, kKeyColour);
}

void DrawChannelLabels(RgbCanvas& canvas) {
  for (std::size_t i = 0; i < kChannelLeds.size(); ++i) {
    // The digit is '1' + i, so the labels read "CH1" to "CH4" for four LEDs and stay single digits
    // for up to nine.
    const char text[] = {'C', 'H', static_cast<char>('1' + i), '\0'};
    const int width = RgbCanvas::TextWidth(text, GUI_Font6x9);
    // Each label is centred horizontally on its LED and starts kChannelLabelGap pixels below the
    // LED's height.
    canvas.DrawText(kChannelLeds[i].left + (kLedWidth - width) / 2, kChannelLeds[i].top + kLedHeight + kChannelLabelGap,
                    text, GUI_Font6x9, kKeyColour);
  }
}

enum class Pointing { Up, Right, Down, Left };

// A glyph: a triangle of kGlyphRows rows from its tip to its base, the base
// 2 * kGlyphRows - 1 pixels wide, around a centre pixel.
struct Glyph {
  int centreX;
  int centreY;
  Pointing pointing;
};
constexpr int kGlyphRows = 7;

// The middle of an arrow button: the centre of its pixels in the arrow map.
std::pair<int, int> ZoneCentre(std::uint8_t zone) {
  // The zone must have at least one cell in the map, because the sums are divided by count.
  long sumX = 0, sumY = 0, count = 0;
  for (int row = 0; row < kArrowMapSize; ++row)
    for (int column = 0; column < kArrowMapSize; ++column)
      if (kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)] == zone) {
        sumX += column;
        sumY += row;
        ++count;
      }
  // This is the truncated mean of the zone's cells; cells in columns 3 and 4 give 7 / 2 = 3.
  return {kArrowMapLeft + static_cast<int>(sumX / count), kArrowMapTop + static_cast<int>(sumY / count)};
}

// The knob zones use the middle of their key rectangle, the arrow indexes use their zone's centre
// in the map, and any other index has no glyph.
std::optional<Glyph> GlyphOf(std::size_t index) {
  const auto middleOf = [](const KeyRect& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  if (index == kKnobLeftIndex || index == kKnobRightIndex) {
    const auto [x, y] = middleOf(kPanelKeys[index].rect);
    return Glyph{x, y, index == kKnobLeftIndex ? Pointing::Down : Pointing::Up};
  }
  // This check also rejects the rectangle keys below the arrow range that are not knob zones.
  if (index < kFirstArrowIndex || index >= kPanelKeyCount) return std::nullopt;
  // Indexes 37 to 40 are the arrow zones 1 to 4: up, right, down, left.
  static constexpr Pointing kArrows[] = {Pointing::Up, Pointing::Right, Pointing::Down, Pointing::Left};
  const std::size_t arrow = index - kFirstArrowIndex;
  // Map zones must be numbered consecutively from kArrowUp in the same order as kArrows.
  const auto [x, y] = ZoneCentre(static_cast<std::uint8_t>(kArrowUp + arrow));
  return Glyph{x, y, kArrows[arrow]};
}

bool OnGlyph(const Glyph& g, int x, int y) {
  // `along` counts rows from the tip towards the base, `across` pixels from the axis.
  const int half = kGlyphRows / 2;
  int along = 0, across = 0;
  switch (g.pointing) {
    // For Up, the tip row is centreY - 3 when half is 3, so the triangle spans centreY - 3 to
    // centreY + 3 with the tip on top; the other cases mirror this.
    case Pointing::Up: along = y - (g.centreY - half), across = x - g.centreX; break;
    case Pointing::Down: along = (g.centreY + half) - y, across = x - g.centreX; break;
    case Pointing::Left: along = x - (g.centreX - half), across = y - g.centreY; break;
    case Pointing::Right: along = (g.centreX + half) - x, across = y - g.centreY; break;
  }
  // Row `along` holds 2 * along + 1 pixels, so the base row (along 6) is 13 wide; with an Up glyph
  // centred at (100, 50), pixel (102, 49) has along 2 and across 2, so it lies on the glyph.
  return along >= 0 && along < kGlyphRows && across >= -along && across <= along;
}

}  // namespace

bool OnKeyGlyph(std::size_t index, int x, int y) {
  const std::optional<Glyph> g = GlyphOf(index);
  return g && OnGlyph(*g, x, y);
}

void DrawKeyGlyph(RgbCanvas& canvas, std::size_t index) {
  const std::optional<Glyph> g = GlyphOf(index);
  if (!g) return;
  // The scanned box reaches kGlyphRows past the centre on every side, which covers the triangle's
  // whole extent; OnGlyph picks the pixels.
  for (int y = g->centreY - kGlyphRows; y <= g->centreY + kGlyphRows; ++y)
    for (int x = g->centreX - kGlyphRows; x <= g->centreX + kGlyphRows; ++x)
      if (OnGlyph(*g, x, y)) canvas.Set(x, y, kKeyLabelColour);
}

void DrawKeyLabel(RgbCanvas& canvas, std::size_t index) {
  const PanelKey& key = kPanelKeys[index];
  // Rectangles are inclusive, hence the + 1; integer division puts an odd spare pixel on the right
  // or bottom.
  const int width = key.rect.right - key.rect.left + 1, height = key.rect.bottom - key.rect.top + 1;
  const int textWidth = RgbCanvas::TextWidth(key.label, GUI_Font6x9);
  canvas.DrawText(key.rect.left + (width - textWidth) / 2, key.rect.top + (height - GUI_Font6x9.height) / 2,
                  key.label, GUI_Font6x9, kKeyLabelColour);
}

RgbCanvas DrawPanelPicture() {
  // The canvas starts wholly in the panel colour.
  RgbCanvas canvas(kPictureWidth, kPictureHeight, kPanelColour);
  for (std::size_t i = 0; i < kRectangleKeyCount; ++i) {
    canvas.FillRect(kPanelKeys[i].rect, kKeyColour);
    canvas.FrameRect(kPanelKeys[i].rect, kKeyBorderColour);
    DrawKeyLabel(canvas, i);
  }
  DrawKnob(canvas);
  DrawArrows(canvas);
  // Glyphs come after DrawArrows, so they sit on top of the arrow pixels.
  for (std::size_t i = kKnobLeftIndex; i < kPanelKeyCount; ++i) DrawKeyGlyph(canvas, i);
  DrawChannelLabels(canvas);
  // The LCD is filled last, so nothing drawn earlier shows through its area.
  canvas.FillRect(kLcdRect, kLcdColour);
  return canvas;
}

}  // namespace pc
