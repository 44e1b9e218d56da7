#pragma once
// The table's record in the extra bytes of its window, shared by its calls, its model
// side (rows, selection, insertion, deletion), its cell editors and its drawing. Looked
// up from the handle on every call: anything that reaches the screen's model or sends a
// message may delete the table.
#include <cstdint>

#include "gui/shell/ListCtrl.h"

namespace listctrl {

inline constexpr const char* kType = "LISTCTRL";

struct ListCtrlObj {
  WIDGET widget;
  std::uint16_t mask;
  LCHEADER header;  // a copy; header.NumItems is the live item count
  GUI_HMEM rows;    // the texts of the visible rows, 0 when it could not be had
  std::int32_t current;
  std::uint16_t border;
  std::uint16_t visible;  // rows that fit, fixed at creation
  std::int32_t first;     // the row in the top slot
  std::uint16_t rowBytes;
  std::uint16_t firstItem;  // set by LISTCTRL_SetFirstVisiableItem, 0: none
  WM_HWIN editor;           // the open cell editor, 0: none
  std::int16_t cellX;       // the first data cell, -1 until the first paint
  std::int16_t cellY;
  std::int32_t column;
  WM_HWIN scrollBar;
  WM_SCROLL_STATE scroll;  // items, position (a row number less the first-item base), page
  GUI_COLOR bk[LISTCTRL_BK_SLOTS];
  GUI_COLOR text[LISTCTRL_TEXT_SLOTS];
  const GUI_FONT* font;
};

inline ListCtrlObj* obj(WM_HWIN h) { return widgets::record<ListCtrlObj>(h, kType); }

// The table's scroll bar while it is still attached, else 0.
inline WM_HWIN scrollBar(WM_HWIN h, const ListCtrlObj& r) {
  return r.scrollBar != 0 && SCROLLBAR_GetAttached(h) == r.scrollBar ? r.scrollBar : 0;
}

inline bool fromOne(const ListCtrlObj& r) { return (r.header.Flags & LCHEADER_FLAG_FROM_ONE) != 0; }
inline bool cellMode(const ListCtrlObj& r) { return (r.header.Flags & LCHEADER_FLAG_CELL_MODE) != 0; }
inline int count(const ListCtrlObj& r) { return r.header.NumItems; }
inline int columns(const ListCtrlObj& r) { return r.header.pColumns == nullptr ? 0 : r.header.NumColumns; }
// The number of the first item: 17, 1 or 0 by the header's flags.
int startRow(const ListCtrlObj& r);
// The initial and leftmost selectable column, within the columns.
int initialColumn(const ListCtrlObj& r);
// The number of the last item, by the count, the numbering and the first-item number.
int lastRow(const ListCtrlObj& r);
// The lowest row a key selects: the first-item number, else 0.
int lowestRow(const ListCtrlObj& r);

// The texts of slot k (null without a row buffer or outside the visible rows).
char* slotTexts(const ListCtrlObj& r, int slot);
// Byte offset of column c's text in a row.
int textOffset(const ListCtrlObj& r, int c);

// Model side (ListCtrlRows.cpp). Each takes the handle and looks the record up again
// after the model was called.
void writeCurrentRow(WM_HWIN h);
void loadRow(WM_HWIN h, int row);
// Loads the rows of the window that exist, then writes the current row.
void reloadVisible(WM_HWIN h);
void clearRows(ListCtrlObj& r);
// Selects row r as keys, LISTCTRL_SelItem and insertion do.
void select(WM_HWIN h, int row);
void sendScrollState(WM_HWIN h);
// After the count changed: the scroll state given sent to the scroll bar, the initial
// column, a repaint.
void settle(WM_HWIN h, ListCtrlObj& r, const WM_SCROLL_STATE& scroll);
void insertItem(WM_HWIN h, unsigned short position);
void deleteCurrentItem(WM_HWIN h);

// Cell editing and keys (ListCtrlEdit.cpp).
enum class EndMode { Advance, Stop };
// Closes the open editor: true when the caller is to open the editor of the (next)
// current cell, false when editing is done.
bool endEditing(WM_HWIN h, EndMode mode);
// The table takes the focus back when an editor that had it closed and none followed.
void keepFocus(WM_HWIN h);
void onKey(WM_HWIN h, WM_MESSAGE* msg, int key);
bool tableOrEditorFocused(WM_HWIN h, const ListCtrlObj& r);

// Drawing (ListCtrlPaint.cpp).
// Fixes the first data cell's position when it is not fixed yet.
void fixFirstCell(WM_HWIN h, ListCtrlObj& r);
void paint(WM_HWIN h);

}  // namespace listctrl
