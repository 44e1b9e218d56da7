/*
 * Paints a fixed picture over the whole 320 by 240 screen through the kit's drawing calls, in
 * bands from top to bottom: rows of every printable character in three fonts, six alignment boxes,
 * frames and dialog borders, a striped strip of generated bitmaps, and finally an inverted, a
 * focus and an XOR-filled rectangle. Colour, background, font and draw mode are global kit state,
 * so each band sets what it needs before drawing. Every change of draw mode is followed by a
 * return to normal mode, so later calls start from normal mode. The bitmap pixels live in static
 * arrays because each bitmap record only points at them.
 */
#pragma once
// The kit's test card: the three fonts' printable characters, every alignment in a
// rectangle, frames and both dialog borders, bitmaps of every depth in each draw mode,
// an inverted and a focus rectangle.
#include <array>
#include <cstdint>
#include <string>

#include "gui/shell/FrameDraw.h"
#include "platform/guikit/GUI.h"

namespace guikit::testing {

inline void drawTestCard() {
  GUI_SetBkColor(0x000000);
  GUI_ClearRect(0, 0, 319, 239);

  // Fonts: every printable character.
  std::string all;
  // Collects the 95 characters from 32 to 126, so `all` is never empty.
  for (int c = 32; c <= 126; ++c) all += static_cast<char>(c);
  const auto lines = [&](int perLine) {
    std::string s;
    // Cuts `all` into pieces of perLine characters with a newline after each: 53 per line gives
    // lines of 53 and 42, and 39 per line gives 39, 39 and 17.
    for (std::size_t i = 0; i < all.size(); i += static_cast<std::size_t>(perLine)) s += all.substr(i, static_cast<std::size_t>(perLine)) + "\n";
    // Drops the newline after the last piece so no empty line is drawn.
    s.pop_back();
    return s;
  };
  GUI_SetColor(0xFFFFFF);
  GUI_SetFont(&GUI_Font6x9);
  GUI_DispStringAt(lines(53).c_str(), 2, 1);
  GUI_SetColor(0x00FFFF);
  GUI_SetFont(&GUI_Font13B_ASCII);
  GUI_DispStringAt(lines(53).c_str(), 2, 20);
  GUI_SetColor(0x00FF00);
  GUI_SetFont(&GUI_FontFixedsys19B_ASCII);
  GUI_DispStringAt(lines(39).c_str(), 2, 47);

  // Alignment: 0, 1, 2, 12, 13, 14 with two lines in a rectangle each.
  GUI_SetFont(&GUI_Font6x9);
  const int aligns[] = {0, 1, 2, 12, 13, 14};
  for (int i = 0; i < 6; ++i) {
    // Each box is 50 pixels wide (x1 = x0 + 49), and the boxes are 53 apart, leaving 3-pixel gaps;
    // the last, i = 5, spans 267..316 and rows 106..131.
    const GUI_RECT r{static_cast<std::int16_t>(2 + 53 * i), 106, static_cast<std::int16_t>(2 + 53 * i + 49), 131};
    GUI_SetBkColor(0x262626);
    GUI_ClearRect(r.x0, r.y0, r.x1, r.y1);
    GUI_SetColor(0xFFFFFF);
    // The number is used twice: as the first line of text and as the alignment argument.
    GUI_DispStringInRect(("al " + std::to_string(aligns[i]) + "\nxy").c_str(), &r, aligns[i]);
  }

  // Frames and dialog borders.
  GUI_SetFont(&GUI_Font13B_ASCII);
  // Restores black, which the alignment boxes had left dark grey, before the frame calls.
  GUI_SetBkColor(0x000000);
  GUI_DrawFrame("Frame", 2, 134, 76, 40, 0xCE6500, 0x000000);
  GUI_DrawFrameEx(nullptr, 82, 140, 50, 38, 0xFF00FF, 0x000000, 1);
  GUI_DrawFrameEx("Ex", 136, 134, 44, 40, 0x00FF00, 0x000000, 1);
  GUI_DrawBorder3D(184, 140, 30, 39, 0xFFFFFF);
  GUI_DrawDialogBorder4px(218, 138, 46, 40, 0x808080, 0xE1FFFF);
  GUI_DrawDialogBorder(270, 138, 46, 40, 0x808080, 0x007DFC);

  // Bitmaps of depth 1, 2, 4 and 8 in the modes normal, transparent, XOR and XOR with
  // transparency, over a striped background: 12 x 12 each.
  for (int y = 182; y <= 239; ++y) {
    // The colour flips every 3 rows: y = 182 gives 60, even, so blue; rows 183..185 give 61, odd,
    // so grey.
    GUI_SetColor((y / 3) % 2 ? 0x808080 : 0x0000FF);
    GUI_DrawHLine(y, 0, 319);
  }
  static const GUI_COLOR colours[16] = {0x000000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFFFF, 0xFF0000, 0x007DFC, 0xCCCCCC,
                                        0x4AB539, 0xFF8020, 0xCE6500, 0xE1FFFF, 0x4080FF, 0x262626, 0x999999, 0x0000FF};
  static const GUI_PALETTE palette{16, true, colours};
  // A 12 by 12 image at 8 bits takes 12 bytes per line, 144 in all; lower depths use the start of
  // the same buffer.
  static std::array<std::array<std::uint8_t, 12 * 12>, 4> data{};
  static const int depths[4] = {1, 2, 4, 8};
  for (int d = 0; d < 4; ++d) {
    const int bpp = depths[d];
    // Rounds a line up to whole bytes: 1 bit gives 2, 2 bits 3, 4 bits 6 and 8 bits 12.
    const int bytesPerLine = (12 * bpp + 7) / 8;
    // Pixels are ORed in below, so the buffer is zeroed first.
    data[static_cast<std::size_t>(d)].fill(0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        // Below 8 bits, 3 by 3 blocks cycle through the 1 << bpp indexes: at 1 bit, x = 3, y = 0
        // gives 1. At 8 bits, odd rows add 16, giving indexes 0..31.
        const int v = bpp == 8 ? (x + y) % 16 + 16 * (y % 2) : ((x / 3 + y / 3) % ((1 << bpp)));
        const int bit = x * bpp;
        // Packs the leftmost pixel into the high bits: at 2 bits, x = 5 gives bit 10, byte 1 of
        // the line, shift 8 - 2 - 2 = 4.
        data[static_cast<std::size_t>(d)][static_cast<std::size_t>(y * bytesPerLine + bit / 8)] |=
            static_cast<std::uint8_t>(v << (8 - bpp - bit % 8));
      }
  }
  const int modes[4] = {GUI_DRAWMODE_NORMAL, GUI_DRAWMODE_TRANS, GUI_DRAWMODE_XOR, GUI_DRAWMODE_XOR | GUI_DRAWMODE_TRANS};
  for (int d = 0; d < 4; ++d) {
    const int bpp = depths[d];
    const GUI_BITMAP bm{12, 12, static_cast<std::uint16_t>((12 * bpp + 7) / 8), static_cast<std::uint16_t>(bpp),
                        data[static_cast<std::size_t>(d)].data(), nullptr};
    const GUI_BITMAP withPalette{bm.xSize, bm.ySize, bm.bytesPerLine, bm.bitsPerPixel, bm.data, &palette};
    for (int m = 0; m < 4; ++m) {
      GUI_SetColor(0xFFFFFF);
      GUI_SetDrawMode(modes[m]);
      // The 8-bit image is drawn without the palette; its indexes reach 31, beyond the 16 entries.
      // The column is 4 + 58 * d + 14 * m, so d = 1, m = 2 lands at 90.
      GUI_DrawBitmap(bpp == 8 ? &bm : &withPalette, 4 + 58 * d + 14 * m, 184);
      GUI_DrawBitmap(&bm, 4 + 58 * d + 14 * m, 200);  // raw indexes, no palette
      GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
    }
  }

  // An inverted and a focus rectangle.
  GUI_SetColor(0xFFFFFF);
  GUI_SetBkColor(0x000000);
  GUI_DispStringAt("XOR", 4, 218);
  // Inverts the area just written over, turning both the text and its background.
  GUI_InvertRect(2, 216, 40, 235);
  GUI_SetColor(0x00FFFF);
  GUI_DrawFocusRect(46, 216, 100, 235);
  GUI_SetColor(0xFFFFFF);
  // Transparent mode writes only the text pixels, so the focus rectangle's edge stays visible
  // around it.
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DispStringAt("focus", 52, 219);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_SetColor(0xFF00FF);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  // XOR over the striped rows right of the bitmaps, which end at x = 231.
  GUI_FillRect(236, 186, 315, 235);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_SetColor(0xFFFFFF);
  GUI_DrawRect(236, 186, 315, 235);
}

}  // namespace guikit::testing
