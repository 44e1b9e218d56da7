#pragma once
// A picture of 8-bit RGB pixels (red, green, blue, row after row from the top), the
// surface the PC control's panel is drawn on. Every drawing is clipped to the picture.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pc/control/PanelKeyTable.h"

struct GUI_FONT;

namespace pc {

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(const RgbColour&, const RgbColour&) = default;
};

class RgbCanvas {
 public:
  RgbCanvas(int width, int height, RgbColour fill = {});

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Black outside the picture.
  RgbColour At(int x, int y) const;
  void Set(int x, int y, RgbColour colour);
  // The rectangle with both edges.
  void FillRect(const KeyRect& rect, RgbColour colour);
  // A 1-pixel outline on the rectangle's edges.
  void FrameRect(const KeyRect& rect, RgbColour colour);
  // The glyph pixels of one line of text in a kit font, its first cell's top left corner
  // at (x, y); the cells' background stays as it is. Characters the font lacks are left
  // out.
  void DrawText(int x, int y, std::string_view text, const GUI_FONT& font, RgbColour colour);
  static int TextWidth(std::string_view text, const GUI_FONT& font);

  std::span<const std::uint8_t> Bytes() const { return m_rgb; }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  int m_width;
  int m_height;
  std::vector<std::uint8_t> m_rgb;
};

}  // namespace pc
