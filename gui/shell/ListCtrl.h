#pragma once
// LISTCTRL: a table of rows and columns inside a screen. A title row, as many data rows
// as fit, a vertical scroll bar, a current row and a current column, and the current cell
// edited in place by an entry widget opened over it. The table keeps no data of its own:
// the screen describes the columns and its model in a constant LCHEADER, and the table
// keeps only the texts of the rows it shows, asking the model for them row by row. The
// screen learns which row is meant through one attribute, the current-row attribute,
// which the table writes before every request and after every change of the current row.
//
// Messages to the parent: code 4 when the current row changes; 146 (data: the key
// record) when Enter finishes a row; 161 (data: the new row) when Up, Down or the knob
// moved the current row; every key the table does not consume. Message 144 is ignored.
#include <cstdint>

#include "gui/shell/WidgetFrame.h"

// One column of a table.
struct LCCOLUMN {
  char Title[28];                // zero-terminated; "\n" breaks it into two lines
  std::int32_t Width;            // pixels
  std::int32_t TextSize;         // bytes of this column's text in a row, terminator included
  std::int32_t AttrId;           // the attribute the cell editor edits (16-bit id)
  std::int32_t Flags;            // LCCOLUMN_FLAG_* below
  const char* const* ppChoices;  // null-terminated choice texts (choice editor; step digit)
};

// Column flags: which editor Enter opens and how it is set up.
inline constexpr std::int32_t LCCOLUMN_FLAG_NUMERIC = 0x001;      // numeric entry (EDITEX)
inline constexpr std::int32_t LCCOLUMN_FLAG_CHOICE = 0x002;       // choice list (LISTBOXEX), needs ppChoices
inline constexpr std::int32_t LCCOLUMN_FLAG_ADDRESS = 0x004;      // IPv4 address (IPADDRCTRL)
inline constexpr std::int32_t LCCOLUMN_FLAG_READ_ONLY = 0x008;    // Enter does nothing
inline constexpr std::int32_t LCCOLUMN_FLAG_SIGNED = 0x010;       // numeric entry with mask 10
inline constexpr std::int32_t LCCOLUMN_FLAG_SMALL_UNITS = 0x020;  // numeric entry with mask 256
inline constexpr std::int32_t LCCOLUMN_FLAG_BINARY = 0x040;       // numeric entry with mask 4096
inline constexpr std::int32_t LCCOLUMN_FLAG_HEX = 0x080;   // numeric entry with mask 8192 (unless 0x040)
inline constexpr std::int32_t LCCOLUMN_FLAG_STEP = 0x100;  // knob step: first choice's first digit

// The screen's model. Insert an item (position 0 at the row, 1 after it, 2 at the end);
// write the texts of the row named by the current-row attribute, column after column,
// each in its TextSize bytes; delete an item (-2: all items). Each may be null.
using LCInsertItem = void (*)(int row, int count, unsigned short position);
using LCGetItemData = void (*)(const LCCOLUMN* columns, char* texts, int columnCount);
using LCDeleteItem = void (*)(int row);

// The constant description of a table that a screen builds.
struct LCHEADER {
  const LCCOLUMN* pColumns;
  std::int32_t NumColumns;
  std::int32_t HeaderHeight;  // title row, pixels
  std::int32_t RowHeight;     // data row, pixels
  std::int32_t CellGap;       // between cells, horizontally and vertically
  std::int32_t SelAttrId;     // the current-row attribute (16-bit id)
  std::int32_t NumItems;      // item count at creation; -1 when the screen sets it later
  std::int32_t Flags;         // LCHEADER_FLAG_* and the initial column in bits 1-3
  LCInsertItem pfInsertItem;
  LCGetItemData pfGetItemData;
  LCDeleteItem pfDeleteItem;
  WidgetSetter pfSetVal;
  WidgetGetter pfGetVal;
  WidgetFormatter pfValtostr;
};

inline constexpr std::int32_t LCHEADER_FLAG_FROM_ONE = 0x01;  // items numbered from 1 (else 0)
inline constexpr std::int32_t LCHEADER_COLUMN_SHIFT = 1;      // bits 1-3: initial and leftmost column
inline constexpr std::int32_t LCHEADER_COLUMN_BITS = 0x0E;
inline constexpr std::int32_t LCHEADER_FLAG_CELL_MODE = 0x10;       // a current cell (else a current row)
inline constexpr std::int32_t LCHEADER_FLAG_FROM_SEVENTEEN = 0x20;  // start with row 17

// Option mask bit 0: Enter never opens an editor.
inline constexpr unsigned short LISTCTRL_MASK_NO_EDIT = 1;

// Colour slots. Background: 0 behind the border, 1 rows and the highlighted cell's frame,
// 2 the highlighted row or cell, 3 border, title cells and cell frames, 4 to 7 the
// scroll bar's (thumb, track, edge line, grip lines). Text: 1 cells, 2 the highlighted
// row or cell, 3 the ring around the current row, 4 titles; 0 is not drawn.
inline constexpr int LISTCTRL_BK_SLOTS = 8;
inline constexpr int LISTCTRL_TEXT_SLOTS = 5;

// Ids of the cell editors.
inline constexpr int LISTCTRL_NUMERIC_EDITOR_ID = 256;
inline constexpr int LISTCTRL_CHOICE_EDITOR_ID = 272;
inline constexpr int LISTCTRL_ADDRESS_EDITOR_ID = 352;

// The header is copied; its columns and their choice texts are kept (not copied) for the
// table's life.
WM_HWIN LISTCTRL_CreateAsChild(const LCHEADER* header, int x0, int y0, int xsize, int ysize, short hParent,
                               int id, int flags);
WM_HWIN LISTCTRL_Create(const LCHEADER* header, int x0, int y0, int xsize, int ysize, int id, int flags);
// Without a header; the state word is cleared (disabled, cannot take the focus).
WM_HWIN LISTCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                WM_CALLBACK callback);
void LISTCTRL__Callback(WM_MESSAGE* msg);

// A new count: the rows from the start (or the first-item number) loaded again, the
// scroll bar at the top, the initial column. Returns 1.
int LISTCTRL_SetItemCount(short h, int count);
int LISTCTRL_GetItemCount(short h);
// The current row, -1 below one item.
int LISTCTRL_GetSelectedItem(short h);
int LISTCTRL_LastVisiableItem(short h);
// Ends editing as Enter does, selects the row and the initial (or the given) column.
void LISTCTRL_SelItem(short h, int row);
void LISTCTRL_SelISel(short h, int row, int column);
// Position 0 inserts at the current row, 1 after it, 2 or more at the end.
void LISTCTRL_InsertItem(short h, unsigned short position);
// Deletes the current item; acts only with item -1 on a table with items. Returns 1.
int LISTCTRL_DeleteItem(short h, int item);
int LISTCTRL_DeleteAllItems(short h);
// Reloads the current row's texts (with -1 first the row after it, when visible); no
// repaint.
void LISTCTRL_InvalidateItem(short h, int item);
// The number of the first item, for the next LISTCTRL_SetItemCount and the selection
// limits (0: none).
void LISTCTRL_SetFirstVisiableItem(short h, unsigned short number);
void LISTCTRL_SetBorderSize(short h, int size);
void LISTCTRL_SetFont(short h, const GUI_FONT* font);
void LISTCTRL_SetTextColor(short h, int slot, unsigned long colour);
void LISTCTRL_SetMask(short h, unsigned short mask);
// Slots 4 to 7 also go to the scroll bar.
void LISTCTRL_SetBkColor(short h, int slot, unsigned long colour);

const GUI_FONT* LISTCTRL_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* LISTCTRL_GetDefaultFont();
