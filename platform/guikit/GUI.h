#pragma once
// The GUI kit: colours, the drawing state, primitives, bitmaps, fonts and text of the
// front panel. Coordinates are relative to the selected window (the screen until the
// window manager selects one), inclusive, and every drawing is clipped to the screen,
// the selected window's visible area and the clip rectangle. The kit draws through the
// display driver's entry points (platform/guikit/LCD_Driver.h).
#include <cstdint>

#include "platform/guikit/LCD.h"

struct GUI_RECT {
  std::int16_t x0;
  std::int16_t y0;
  std::int16_t x1;
  std::int16_t y1;
};

// Colours of a bitmap: `count` entries; with transparency entry 0 is not drawn.
struct GUI_PALETTE {
  int count;
  bool hasTransparency;
  const GUI_COLOR* colours;
};

// Rows of packed pixels, most significant bits first. Without a palette the pixels
// are 8-bit colour indexes.
struct GUI_BITMAP {
  std::uint16_t xSize;
  std::uint16_t ySize;
  std::uint16_t bytesPerLine;
  std::uint16_t bitsPerPixel;  // 1, 2, 4 or 8
  const std::uint8_t* data;
  const GUI_PALETTE* palette;
};

// One character: its advance and its cell, `height` rows of `bytesPerLine` bytes,
// 1 bit per pixel.
struct GUI_CHARINFO {
  std::uint8_t advance;
  std::uint8_t bytesPerLine;
  const std::uint8_t* rows;
};

// A bitmap font. `height` is both the cell height and the line distance.
struct GUI_FONT {
  const char* name;
  std::int16_t height;
  std::int16_t baseline;
  std::uint16_t first;
  std::uint16_t last;
  const GUI_CHARINFO* chars;
};

extern const GUI_FONT GUI_Font6x9;
extern const GUI_FONT GUI_Font13B_ASCII;
extern const GUI_FONT GUI_FontFixedsys19B_ASCII;

// Text alignment: low two bits horizontal, bits 2-3 vertical.
inline constexpr int GUI_TA_LEFT = 0;
inline constexpr int GUI_TA_RIGHT = 1;
inline constexpr int GUI_TA_HCENTER = 2;
inline constexpr int GUI_TA_HORIZONTAL = 3;
inline constexpr int GUI_TA_TOP = 0;
inline constexpr int GUI_TA_BOTTOM = 4;
inline constexpr int GUI_TA_VCENTER = 12;
inline constexpr int GUI_TA_VERTICAL = 12;

// Draw modes: bit 0 XOR, bit 1 transparent.
inline constexpr int GUI_DRAWMODE_NORMAL = 0;
inline constexpr int GUI_DRAWMODE_XOR = 1;
inline constexpr int GUI_DRAWMODE_TRANS = 2;

inline constexpr int GUI_XSIZE = 320;
inline constexpr int GUI_YSIZE = 240;

// Start: the drawing defaults and the whole lookup table of the display. Run again it
// also empties the window manager.
int GUI_Init();

// Drawing state. The setters answer the previous value.
GUI_COLOR GUI_SetColor(GUI_COLOR colour);
GUI_COLOR GUI_GetColor();
GUI_COLOR GUI_SetBkColor(GUI_COLOR colour);
GUI_COLOR GUI_GetBkColor();
const GUI_FONT* GUI_SetFont(const GUI_FONT* font);
const GUI_FONT* GUI_GetFont();
int GUI_SetTextAlign(int align);
int GUI_GetTextAlign();
int GUI_SetDrawMode(int mode);
int GUI_GetDrawMode();
// The clip rectangle in the selected window's coordinates; null removes it.
void GUI_SetClipRect(const GUI_RECT* rect);

// Primitives.
void GUI_DrawPixel(int x, int y);
void GUI_DrawHLine(int y, int x0, int x1);
void GUI_DrawVLine(int x, int y0, int y1);
void GUI_FillRect(int x0, int y0, int x1, int y1);
void GUI_ClearRect(int x0, int y0, int x1, int y1);
void GUI_DrawRect(int x0, int y0, int x1, int y1);
void GUI_InvertRect(int x0, int y0, int x1, int y1);
void GUI_DrawFocusRect(int x0, int y0, int x1, int y1);
void GUI_DrawBitmap(const GUI_BITMAP* bitmap, int x, int y);

// Text.
void GUI_DispStringAt(const char* text, int x, int y);
void GUI_DispStringInRect(const char* text, const GUI_RECT* rect, int align);
int GUI_GetStringWidth(const char* text);
int GUI_GetCharWidth(int c);
int GUI_GetFontHeight();
int GUI_GetLineDistance();

// The decimal character of the kit ('.' after start).
extern char GUI_DecChar;
