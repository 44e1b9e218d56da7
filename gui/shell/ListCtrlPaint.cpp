// Drawing of the table: border, title row, the visible rows with the current row's ring
// or highlight, the cell texts and frames.
#include <algorithm>
#include <cstring>
#include <string>

#include "gui/shell/ListCtrlObj.h"

namespace listctrl {
namespace {

// Narrows each coordinate to 16 bits.
GUI_RECT box(int x0, int y0, int x1, int y1) {
  return {static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1),
          static_cast<std::int16_t>(y1)};
}

// The drawing area: the client area less the border on every side and one more pixel on
// the right when there is a border.
GUI_RECT drawingArea(WM_HWIN h, const ListCtrlObj& r) {
  GUI_RECT a;
  WM_GetClientRect(h, &a);
  const int b = r.border;
  // With border 2 and client 0..99 by 0..99, the area is x 2..96, y 2..97.
  if (b > 0) a = box(a.x0 + b, a.y0 + b, a.x1 - b - 1, a.y1 - b);
  return a;
}

// A text of at most `size` bytes (the buffer's texts need not be terminated).
std::string bounded(const char* text, int size) {
  // strnlen stops at size, so an unterminated 8-byte text gives 8 characters.
  return text == nullptr || size <= 0 ? std::string()
                                      : std::string(text, strnlen(text, static_cast<std::size_t>(size)));
}

void text(const std::string& s, const GUI_RECT& rect) {
  if (!s.empty()) GUI_DispStringInRect(s.c_str(), &rect, GUI_TA_HCENTER | GUI_TA_VCENTER);
}

void paintTitles(const ListCtrlObj& r, const GUI_RECT& area) {
  const int g = r.header.CellGap;
  int x = area.x0 + g;
  const int y = area.y0 + g;
  GUI_SetBkColor(r.bk[3]);
  for (int c = 0; c < columns(r); ++c) {
    const LCCOLUMN& column = r.header.pColumns[c];
    // A title cell spans HeaderHeight+1 rows of pixels. It starts at the same x as cellX in
    // fixFirstCell.
    const GUI_RECT cell = box(x, y, x + column.Width - 1, y + r.header.HeaderHeight);
    GUI_SetColor(r.bk[3]);
    GUI_FillRect(cell.x0, cell.y0, cell.x1, cell.y1);
    GUI_SetColor(r.text[4]);
    text(bounded(column.Title, sizeof column.Title), cell);
    x += column.Width + g;
  }
}

void paintRow(const ListCtrlObj& r, int slot, int top, int right, bool focus) {
  const int g = r.header.CellGap;
  const int bottom = top + r.header.RowHeight;
  // With no items, no slot counts as current.
  const bool current = r.first + slot == r.current && count(r) > 0;
  const bool cells = cellMode(r);
  // Row mode fills the whole current row with the highlight while focused; cell mode highlights
  // only the current cell.
  const GUI_COLOR rowBk = current && !cells && focus ? r.bk[2] : r.bk[1];
  GUI_SetColor(rowBk);
  GUI_FillRect(r.cellX, top, right, bottom);
  // The ring is max(gap,1) pixels thick outside the row. It is drawn for the current row in row
  // mode and in cell mode without focus.
  if (current && (!cells || !focus)) {
    GUI_SetColor(r.text[3]);
    for (int i = 1; i <= std::max(g, 1); ++i) GUI_DrawRect(r.cellX - i, top - i, right + i, bottom + i);
  }
  const char* texts = slotTexts(r, slot);
  // The cell also stays highlighted while its editor is open.
  const bool highlightCell = cells && current && (focus || r.editor != 0);
  int x = r.cellX;
  for (int c = 0; c < columns(r); ++c) {
    const LCCOLUMN& column = r.header.pColumns[c];
    const int x1 = x + column.Width - 1;
    const bool highlighted = highlightCell && c == r.column;
    if (highlighted) {
      GUI_SetColor(r.bk[2]);
      // Grows by the gap on every side so the highlight covers the gaps around the cell.
      GUI_FillRect(x - g, top - g, x1 + g, bottom + g);
      GUI_SetBkColor(r.bk[2]);
      GUI_SetColor(r.text[2]);
    } else {
      GUI_SetBkColor(rowBk);
      GUI_SetColor(r.text[1]);
    }
    if (texts != nullptr)
      text(bounded(texts + textOffset(r, c), column.TextSize), box(x, top + 1, x1, bottom));
    GUI_SetColor(highlighted ? r.bk[1] : r.bk[3]);
    GUI_DrawRect(x, top, x1, bottom);
    x += column.Width + g;
  }
}

// A hidden scroll bar is drawn all the same, through its own paint message.
void paintHiddenScrollBar(WM_HWIN h, const ListCtrlObj& r) {
  const WM_HWIN bar = scrollBar(h, r);
  if (bar == 0 || WM_IsVisible(bar)) return;
  const WM_HWIN previous = WM_SelectWindow(bar);
  WM_MESSAGE paint{WM_PAINT, 0, 0, {0}};
  WM__SendMessage(bar, &paint);
  WM_SelectWindow(previous);
}

}  // namespace

void fixFirstCell(WM_HWIN h, ListCtrlObj& r) {
  // Computed once; the area is then fixed, even if the border changes later.
  if (r.cellX >= 0 && r.cellY >= 0) return;
  const GUI_RECT area = drawingArea(h, r);
  const int g = r.header.CellGap;
  r.cellX = static_cast<std::int16_t>(area.x0 + g);
  // With area y0 2, gap 2 and HeaderHeight 20, the titles span 4..24, the gap is 25..26, and cellY
  // is 27.
  r.cellY = static_cast<std::int16_t>(area.y0 + g + r.header.HeaderHeight + g + 1);
}

void paint(WM_HWIN h) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  GUI_SetFont(r->font);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  if (r->border > 0) {
    GUI_SetBkColor(r->bk[0]);
    GUI_ClearRect(client.x0, client.y0, client.x1, client.y1);
    GUI_SetColor(r->bk[3]);
    for (int k = 0; k < r->border; ++k)
      GUI_DrawRect(client.x0 + k, client.y0 + k, client.x1 - k, client.y1 - k);
  }
  paintTitles(*r, drawingArea(h, *r));
  fixFirstCell(h, *r);
  // With cellX 4, widths 40 and 60 and gap 2: column 0 is 4..43, column 1 is 46..105, so right is
  // 105.
  int right = r->cellX - 1;
  for (int c = 0; c < columns(*r); ++c)
    right += r->header.pColumns[c].Width + (c > 0 ? r->header.CellGap : 0);
  const bool focus = tableOrEditorFocused(h, *r);
  // The same pitch that openEditor uses to place the editor over a cell.
  const int pitch = r->header.RowHeight + r->header.CellGap + 1;
  // Every slot is painted, including slots without texts, which show empty cells.
  for (int k = 0; k < r->visible; ++k) paintRow(*r, k, r->cellY + k * pitch, right, focus);
  paintHiddenScrollBar(h, *r);
}

}  // namespace listctrl
