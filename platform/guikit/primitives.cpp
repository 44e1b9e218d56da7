// Lines, rectangles and pixels, clipped and handed to the display driver. XOR drawing
// goes pixel by pixel: the driver's rectangle fill does not invert.
#include <utility>

#include "platform/guikit/LCD_Driver.h"
#include "platform/guikit/kit_state.h"

namespace {

using guikit::detail::Box;
using guikit::detail::state;

// The rectangle in screen pixels, cut to the clip.
Box toScreen(int x0, int y0, int x1, int y1) {
  const auto& s = state();
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  return intersect({x0 + s.originX, y0 + s.originY, x1 + s.originX, y1 + s.originY}, s.clip);
}

void xorBox(const Box& b) {
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) LCD_L0_XorPixel(x, y);
}

void fillBox(const Box& b) {
  if (b.empty()) return;
  if (state().drawMode & GUI_DRAWMODE_XOR) {
    xorBox(b);
  } else if (b.y0 == b.y1) {
    LCD_L0_DrawHLine(b.x0, b.y0, b.x1);
  } else if (b.x0 == b.x1) {
    LCD_L0_DrawVLine(b.x0, b.y0, b.y1);
  } else {
    LCD_L0_FillRect(b.x0, b.y0, b.x1, b.y1);
  }
}

}  // namespace

void GUI_DrawPixel(int x, int y) {
  const auto& s = state();
  x += s.originX;
  y += s.originY;
  if (s.clip.contains(x, y)) LCD_L0_DrawPixel(x, y);
}

void GUI_DrawHLine(int y, int x0, int x1) { fillBox(toScreen(x0, y, x1, y)); }
void GUI_DrawVLine(int x, int y0, int y1) { fillBox(toScreen(x, y0, x, y1)); }
void GUI_FillRect(int x0, int y0, int x1, int y1) { fillBox(toScreen(x0, y0, x1, y1)); }

void GUI_ClearRect(int x0, int y0, int x1, int y1) {
  auto& s = state();
  const unsigned colourIndex = s.colourIndex;
  const int mode = s.drawMode;
  s.colourIndex = s.bkIndex;
  s.drawMode = GUI_DRAWMODE_NORMAL;
  fillBox(toScreen(x0, y0, x1, y1));
  s.colourIndex = colourIndex;
  s.drawMode = mode;
}

void GUI_DrawRect(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  GUI_DrawHLine(y0, x0, x1);
  if (y1 != y0) GUI_DrawHLine(y1, x0, x1);
  if (y1 - y0 >= 2) {
    GUI_DrawVLine(x0, y0 + 1, y1 - 1);
    if (x1 != x0) GUI_DrawVLine(x1, y0 + 1, y1 - 1);
  }
}

void GUI_InvertRect(int x0, int y0, int x1, int y1) { xorBox(toScreen(x0, y0, x1, y1)); }

// Every other pixel of the outline, starting at the top left corner: the pixels whose
// distance from that corner (along x plus along y) is even.
void GUI_DrawFocusRect(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int x = x0; x <= x1; x += 2) GUI_DrawPixel(x, y0);
  if (y1 != y0)
    for (int x = x0 + ((y1 - y0) & 1); x <= x1; x += 2) GUI_DrawPixel(x, y1);
  for (int y = y0 + 2; y < y1; y += 2) GUI_DrawPixel(x0, y);
  if (x1 != x0)
    for (int y = y0 + 1 + ((x1 - x0 + 1) & 1); y < y1; y += 2) GUI_DrawPixel(x1, y);
}
