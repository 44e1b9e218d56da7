// Text output in the current font: lines broken at "\n", aligned at a point or in a
// rectangle, each character cell drawn as a 1-bit bitmap (normal mode paints the cell's
// background, transparent mode the glyph only, XOR mode inverts the glyph's pixels).
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/guikit/TextLog.h"
#include "platform/guikit/WM.h"
#include "platform/guikit/kit_state.h"

namespace {

using guikit::detail::Box;
using guikit::detail::state;

// Printable ASCII, and Latin-1 160..255 in a font that holds it; nothing for a cell
// without advance (a character the font lacks).
const GUI_CHARINFO* glyph(const GUI_FONT* font, unsigned char c) {
  if (font == nullptr || c < 32 || (c > 126 && c < 160) || c < font->first || c > font->last) return nullptr;
  const GUI_CHARINFO* g = &font->chars[c - font->first];
  return g->advance > 0 ? g : nullptr;
}

int lineWidth(const GUI_FONT* font, std::string_view line) {
  int w = 0;
  for (const char c : line)
    if (const GUI_CHARINFO* g = glyph(font, static_cast<unsigned char>(c))) w += g->advance;
  return w;
}

int lineCount(std::string_view text) {
  int n = 1;
  for (const char c : text) n += c == '\n';
  return n;
}

// Calls f(line, index) for every line of the text.
template <class F>
void forEachLine(std::string_view text, F f) {
  int index = 0;
  for (;;) {
    const std::size_t end = text.find('\n');
    f(text.substr(0, end), index++);
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// The eight pixel values (0 or 1) of each byte of glyph bits.
constexpr auto kExpand = [] {
  std::array<std::array<std::uint8_t, 8>, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i) t[b][i] = static_cast<std::uint8_t>((b >> (7 - i)) & 1);
  return t;
}();

// A line in normal mode: the visible columns of all its cells as one block of pixel
// values (0 background, 1 glyph), drawn through the table in one go.
void drawLineCells(std::string_view line, int x, int y, int width, const std::uint8_t* trans) {
  const auto& s = state();
  const GUI_FONT* font = s.font;
  const int left = x > s.clip.x0 ? x : s.clip.x0;
  const int right = x + width - 1 < s.clip.x1 ? x + width - 1 : s.clip.x1;
  const int columns = right - left + 1;
  thread_local std::vector<std::uint8_t> block;
  const int stride = columns + 8;
  block.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(font->height), 0);
  // The visible cells: glyph, first and last visible column, place in the block's rows.
  struct Cell {
    const GUI_CHARINFO* g;
    int from;
    int to;
    int offset;
  };
  thread_local std::vector<Cell> cells;
  cells.clear();
  int cellX = x;
  for (const char c : line) {
    const GUI_CHARINFO* g = glyph(font, static_cast<unsigned char>(c));
    if (g == nullptr) continue;
    const int from = cellX < left ? left - cellX : 0;
    const int to = cellX + g->advance - 1 > right ? right - cellX : g->advance - 1;
    if (from <= to) cells.push_back({g, from, to, cellX + from - left});
    cellX += g->advance;
    if (cellX > right) break;
  }
  for (int r = 0; r < font->height; ++r) {
    std::uint8_t* row = block.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(stride);
    for (const Cell& cell : cells) {
      const std::uint8_t* bits = cell.g->rows + r * cell.g->bytesPerLine;
      std::uint8_t* out = row + cell.offset;
      if (cell.g->bytesPerLine == 1 && cell.from == 0) {
        std::memcpy(out, kExpand[bits[0]].data(), 8);  // the row has 8 bytes of room beyond
      } else {
        for (int i = cell.from; i <= cell.to; ++i) *out++ = (bits[i >> 3] >> (7 - (i & 7))) & 1;
      }
    }
  }
  guikit::detail::drawPackedClipped(left, y, columns, font->height, 8, stride, block.data(), trans);
}

// One line with its first cell at the screen position (x, y).
void drawLine(std::string_view line, int x, int y) {
  const auto& s = state();
  const GUI_FONT* font = s.font;
  if (font == nullptr) return;
  const int width = lineWidth(font, line);
  const Box box{x, y, x + width - 1, y + font->height - 1};
  if (width == 0 || intersect(box, s.clip).empty()) return;
  guikit::logText(line.data(), static_cast<int>(line.size()), x, y);
  const std::uint8_t trans[2] = {static_cast<std::uint8_t>(s.bkIndex), static_cast<std::uint8_t>(s.colourIndex)};
  if (s.drawMode == GUI_DRAWMODE_NORMAL) {
    drawLineCells(line, x, y, width, trans);
    return;
  }
  for (const char c : line) {
    const GUI_CHARINFO* g = glyph(font, static_cast<unsigned char>(c));
    if (g == nullptr) continue;
    if (x <= s.clip.x1 && x + g->advance > s.clip.x0)
      guikit::detail::drawPackedClipped(x, y, g->advance, font->height, 1, g->bytesPerLine, g->rows, trans);
    x += g->advance;
  }
}

}  // namespace

int GUI_GetCharWidth(int c) {
  const GUI_CHARINFO* g = glyph(state().font, static_cast<unsigned char>(c));
  return g == nullptr ? 0 : g->advance;
}

int GUI_GetStringWidth(const char* text) {
  if (text == nullptr) return 0;
  int widest = 0;
  forEachLine(text, [&](std::string_view line, int) {
    const int w = lineWidth(state().font, line);
    if (w > widest) widest = w;
  });
  return widest;
}

int GUI_GetFontHeight() { return state().font == nullptr ? 0 : state().font->height; }
int GUI_GetLineDistance() { return GUI_GetFontHeight(); }

void GUI_DispStringAt(const char* text, int x, int y) {
  if (text == nullptr) return;
  const auto& s = state();
  const int height = GUI_GetLineDistance();
  int top = y + s.originY;
  switch (s.align & GUI_TA_VERTICAL) {
    case GUI_TA_BOTTOM: top -= lineCount(text) * height - 1; break;
    case GUI_TA_VCENTER: top -= lineCount(text) * height / 2; break;
    default: break;
  }
  forEachLine(text, [&](std::string_view line, int index) {
    int left = x + s.originX;
    const int w = lineWidth(s.font, line);
    switch (s.align & GUI_TA_HORIZONTAL) {
      case GUI_TA_RIGHT: left -= w - 1; break;
      case GUI_TA_HCENTER: left -= w / 2; break;
      default: break;
    }
    drawLine(line, left, top + index * height);
  });
}

void GUI_DispStringInRect(const char* text, const GUI_RECT* rect, int align) {
  if (text == nullptr) return;
  auto& s = state();
  GUI_RECT client;
  if (rect == nullptr) {  // the selected window's client area
    WM_GetClientRect(0, &client);
    rect = &client;
  }
  const Box area{rect->x0 + s.originX, rect->y0 + s.originY, rect->x1 + s.originX, rect->y1 + s.originY};
  const Box savedClip = s.clip;
  s.clip = intersect(s.clip, area);
  const int height = GUI_GetLineDistance();
  const int blockHeight = lineCount(text) * height;
  int top = area.y0;
  switch (align & GUI_TA_VERTICAL) {
    case GUI_TA_BOTTOM: top = area.y1 - blockHeight + 1; break;
    case GUI_TA_VCENTER: top = area.y0 + (area.y1 - area.y0 + 1 - blockHeight) / 2; break;
    default: break;
  }
  forEachLine(text, [&](std::string_view line, int index) {
    const int w = lineWidth(s.font, line);
    int left = area.x0;
    switch (align & GUI_TA_HORIZONTAL) {
      case GUI_TA_RIGHT: left = area.x1 - w + 1; break;
      case GUI_TA_HCENTER: left = area.x0 + (area.x1 - area.x0 + 1 - w) / 2; break;
      default: break;
    }
    drawLine(line, left, top + index * height);
  });
  s.clip = savedClip;
}
