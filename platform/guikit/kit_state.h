#pragma once
// The kit's drawing state, shared by its drawing files and the window manager.
#include "platform/guikit/GUI.h"

namespace guikit::detail {

// An inclusive rectangle in screen pixels; empty when x0 > x1 or y0 > y1.
struct Box {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

inline Box intersect(const Box& a, const Box& b) {
  return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
          a.y1 < b.y1 ? a.y1 : b.y1};
}

inline constexpr Box kScreen{0, 0, GUI_XSIZE - 1, GUI_YSIZE - 1};

struct DrawState {
  GUI_COLOR colour = 0xFFFFFF;
  GUI_COLOR bkColour = 0x000000;
  unsigned colourIndex = 0;
  unsigned bkIndex = 0;
  const GUI_FONT* font = nullptr;
  int align = 0;
  int drawMode = GUI_DRAWMODE_NORMAL;
  bool hasUserClip = false;
  Box userClip;           // screen pixels
  int originX = 0;        // the selected window's top left on the screen
  int originY = 0;
  Box windowClip = kScreen;  // the part of the screen the selected window may draw on
  Box clip = kScreen;        // screen, window and clip rectangle together
};

DrawState& state();
// The defaults of a started kit: colours, font, alignment, mode, no clip, the screen.
void resetDrawState();
// Recomputes the clip after a change of the window or the clip rectangle.
void updateClip();
void setWindowOrigin(int x, int y);
void setWindowClip(const Box& screenArea);

// Draws rows of packed pixels at a screen position, cut to the clip: the driver's
// bitmap entry with the data pointer and first-byte offset moved to the visible part.
void drawPackedClipped(int x, int y, int xsize, int ysize, int bitsPerPixel, int bytesPerLine,
                       const std::uint8_t* data, const std::uint8_t* trans);

}  // namespace guikit::detail
