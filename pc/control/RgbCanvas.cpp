/*
 * Keeps an RGB picture as three bytes per pixel, row after row, and draws into it. Every write
 * goes through Set, whose bounds check clips rectangles, frames and text to the picture. Text
 * comes from a kit font's 1-bit glyph rows, and TextWidth sums the same advances that DrawText
 * steps by.
 */
#include "pc/control/RgbCanvas.h"

#include <algorithm>

#include "platform/guikit/GUI.h"

namespace pc {
namespace {

// Null for a character outside the font's first..last range; the byte is read as unsigned, so
// codes above 127 are not compared as negative numbers.
const GUI_CHARINFO* Glyph(const GUI_FONT& font, char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < font.first || code > font.last) return nullptr;
  return &font.chars[code - font.first];
}

}  // namespace

// Negative sizes become 0, which gives an empty buffer, and the constructor's fill then runs no
// rows.
RgbCanvas::RgbCanvas(int width, int height, RgbColour fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_rgb(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 3) {
  FillRect({0, 0, m_width - 1, m_height - 1}, fill);
}

RgbColour RgbCanvas::At(int x, int y) const {
  if (!Inside(x, y)) return {};
  // Byte offset of pixel (x, y): with width 10, pixel (2, 1) starts at (1*10+2)*3 = 36.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
  return {m_rgb[at], m_rgb[at + 1], m_rgb[at + 2]};
}

void RgbCanvas::Set(int x, int y, RgbColour colour) {
  if (!Inside(x, y)) return;
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 3;
  m_rgb[at] = colour.red;
  m_rgb[at + 1] = colour.green;
  m_rgb[at + 2] = colour.blue;
}

void RgbCanvas::FillRect(const KeyRect& rect, RgbColour colour) {
  // The rectangle is clamped to the picture first, so one lying wholly outside, or one with right
  // < left, makes an empty loop.
  const int left = std::max(rect.left, 0), right = std::min(rect.right, m_width - 1);
  const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, m_height - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) Set(x, y, colour);
}

void RgbCanvas::FrameRect(const KeyRect& rect, RgbColour colour) {
  FillRect({rect.left, rect.top, rect.right, rect.top}, colour);
  FillRect({rect.left, rect.bottom, rect.right, rect.bottom}, colour);
  FillRect({rect.left, rect.top, rect.left, rect.bottom}, colour);
  FillRect({rect.right, rect.top, rect.right, rect.bottom}, colour);
}

void RgbCanvas::DrawText(int x, int y, std::string_view text, const GUI_FONT& font, RgbColour colour) {
  for (const char c : text) {
    const GUI_CHARINFO* g = Glyph(font, c);
    if (g == nullptr) continue;
    // Only columns covered by both the advance and the stored bytes are read: advance 10 with 1
    // byte per line draws 8 columns, and x still moves on by 10.
    const int columns = std::min<int>(g->advance, 8 * g->bytesPerLine);
    for (int row = 0; row < font.height; ++row) {
      const std::uint8_t* bits = g->rows + row * g->bytesPerLine;
      for (int column = 0; column < columns; ++column)
        if ((bits[column >> 3] >> (7 - (column & 7))) & 1) Set(x + column, y + row, colour);
    }
    x += g->advance;
  }
}

int RgbCanvas::TextWidth(std::string_view text, const GUI_FONT& font) {
  int width = 0;
  for (const char c : text)
    if (const GUI_CHARINFO* g = Glyph(font, c)) width += g->advance;
  return width;
}

}  // namespace pc
