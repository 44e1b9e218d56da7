// The table: creation, the window callback and the calls of the screens. The model side
// is in ListCtrlRows.cpp, the cell editors and keys in ListCtrlEdit.cpp, the drawing in
// ListCtrlPaint.cpp.
#include "gui/shell/ListCtrl.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "gui/shell/ListCtrlObj.h"
#include "gui/shell/WidgetMessages.h"

using listctrl::ListCtrlObj;
using listctrl::obj;

namespace {

// Background slots 4 to 7 also colour the attached scroll bar; see LISTCTRL_SetBkColor.
constexpr GUI_COLOR kBkDefaults[LISTCTRL_BK_SLOTS] = {0xFFFFFF, 0x808080, 0xFF0000, 0x959595,
                                                      0xD3D3D3, 0,        0,        0};
constexpr GUI_COLOR kTextDefaults[LISTCTRL_TEXT_SLOTS] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x959595, 0x000000};
// The scroll bar's slots that table background slots 4 to 7 go to: background 1, 0 and
// 2, then colour 2.
constexpr int kScrollBarSlots[4] = {1, 0, 2, 2};

widgets::DefaultFont defaultFont;

// Builds one line of debug text from the position fields, handed to widgets::create with the
// table.
std::string describe(WM_HWIN h) {
  const ListCtrlObj* r = obj(h);
  return "id=" + std::to_string(WIDGET_GetObjID(h)) + " count=" + std::to_string(r->header.NumItems) +
         " current=" + std::to_string(r->current) + " first=" + std::to_string(r->first) +
         " visible=" + std::to_string(r->visible) + " column=" + std::to_string(r->column) +
         " editor=" + std::to_string(r->editor);
}

// Rows that fit below the title row: never negative, none without a row height.
int visibleRows(const LCHEADER& header, int ysize) {
  // For example, row height 20 and gap 2 give a pitch of 23. With ysize 200 and a header 24 high,
  // that is 176 / 23 = 7 rows.
  const int pitch = header.RowHeight + header.CellGap + 1;
  if (pitch <= 0) return 0;
  return std::clamp((ysize - header.HeaderHeight) / pitch, 0, 0xFFFF);
}

// Sums the column text sizes, counting a negative size as 0 and capping the total at 0xFFFF. No
// columns give 0.
int rowBytes(const LCHEADER& header) {
  int bytes = 0;
  for (int c = 0; header.pColumns != nullptr && c < header.NumColumns; ++c)
    bytes += std::max(0, header.pColumns[c].TextSize);
  return std::min(bytes, 0xFFFF);
}

// Gaining the focus shows the scroll bar, or repaints it when it is shown.
void onFocus(WM_HWIN h, bool gained) {
  // Losing the focus, or having no scroll bar, changes nothing here.
  const WM_HWIN bar = listctrl::scrollBar(h, *obj(h));
  if (!gained || bar == 0) return;
  if (WM_IsVisible(bar))
    WM_InvalidateWindow(bar);
  else
    WM_ShowWindow(bar);
}

void onDelete(WM_HWIN h) {
  ListCtrlObj* r = obj(h);
  // On WM_DELETE the row buffer is freed and the scroll bar window deleted, and both handles are
  // cleared in the record.
  GUI_MemFree(r->rows);
  r->rows = 0;
  WM_DeleteWindow(listctrl::scrollBar(h, *r));
  r->scrollBar = 0;
}

// Copies the header, fixes the rows and the row buffer, loads the rows the header's count
// names and writes the current row.
void setUp(WM_HWIN h, const LCHEADER& header, int ysize) {
  ListCtrlObj* r = obj(h);
  r->header = header;
  r->visible = static_cast<std::uint16_t>(visibleRows(header, ysize));
  r->rowBytes = static_cast<std::uint16_t>(rowBytes(header));
  r->first = r->current = listctrl::startRow(*r);
  r->column = listctrl::initialColumn(*r);
  // A negative item count is stored as 0 in the scroll state.
  r->scroll = {std::max(0, header.NumItems), 0, r->visible};
  const long bytes = static_cast<long>(r->visible) * r->rowBytes + 1;
  // For example, 7 rows of 40 bytes ask for 281 bytes. Above 65536 bytes nothing is allocated and
  // the handle stays 0.
  const GUI_HMEM rows = bytes <= 65536 ? GUI_MemAlloc(static_cast<int>(bytes)) : 0;
  // The record is looked up again after the allocation and after each row load. Set-up stops if
  // the handle no longer names a table.
  if ((r = obj(h)) == nullptr) return;
  r->rows = rows;  // zeroed by the allocator; 0 leaves the table without texts
  // Loads at most one screen of rows, starting at the first visible row.
  for (int k = 0; k < std::min<int>(r->visible, header.NumItems); ++k) {
    listctrl::loadRow(h, r->first + k);
    if ((r = obj(h)) == nullptr) return;
  }
  listctrl::writeCurrentRow(h);
}

}  // namespace

void LISTCTRL__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  if (!WIDGET_HandleActive(h, msg) || obj(h) == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      listctrl::paint(h);
      return;
    case WM_KEY:
      if (const int key = widgets::pressedKey(msg); key >= 0) listctrl::onKey(h, msg, key);
      return;
    case WM_SET_FOCUS:
      onFocus(h, msg->data.v != 0);
      return;
    case WM_NOTIFY_CLIENTCHANGE:
      listctrl::sendScrollState(h);
      return;
    case WM_DELETE:
      onDelete(h);
      return;
    // The attribute-changed message is consumed without effect.
    case msgs::kAttrChanged:
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN LISTCTRL_CreateAsChild(const LCHEADER* header, int x0, int y0, int xsize, int ysize, short hParent,
                               int id, int flags) {
  ListCtrlObj defaults{};
  defaults.border = 1;
  defaults.cellX = defaults.cellY = -1;
  std::copy(std::begin(kBkDefaults), std::end(kBkDefaults), defaults.bk);
  std::copy(std::begin(kTextDefaults), std::end(kTextDefaults), defaults.text);
  defaults.font = defaultFont.get();
  const WM_HWIN h = widgets::create(x0, y0, xsize, ysize, hParent, flags, LISTCTRL__Callback, id,
                                    widgets::kInputState, listctrl::kType, defaults, &describe);
  // If the window was not created, 0 is returned before any set-up.
  if (h == 0) return 0;
  setUp(h, header != nullptr ? *header : LCHEADER{}, ysize);
  if (obj(h) == nullptr) return h;
  // The scroll bar is made after set-up. Its background slot 0 takes background slot 5.
  const WM_HWIN bar = SCROLLBAR_CreateAttached(h, 0);
  if (ListCtrlObj* r = obj(h)) {
    r->scrollBar = bar;
    SCROLLBAR_SetBkColor(bar, 0, r->bk[5]);
  }
  return h;
}

WM_HWIN LISTCTRL_Create(const LCHEADER* header, int x0, int y0, int xsize, int ysize, int id, int flags) {
  return LISTCTRL_CreateAsChild(header, x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN LISTCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                WM_CALLBACK) {
  if (info == nullptr) return 0;
  const WM_HWIN h = LISTCTRL_CreateAsChild(nullptr, x0 + info->x0, y0 + info->y0, info->xSize, info->ySize,
                                           hParent, info->Id, info->Flags);
  // Clearing the state word leaves the table disabled and unable to take the focus.
  if (WIDGET* header = WIDGET__GetHeader(h)) header->State = 0;
  return h;
}

int LISTCTRL_SetItemCount(short h, int count) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return 0;
  r->header.NumItems = count;
  listctrl::clearRows(*r);
  // A first row set through LISTCTRL_SetFirstVisiableItem takes precedence; 0 falls back to the
  // start row.
  r->first = r->current = r->firstItem != 0 ? r->firstItem : listctrl::startRow(*r);
  listctrl::reloadVisible(h);
  // Any table found gives 1, whatever the count.
  if ((r = obj(h)) != nullptr) listctrl::settle(h, *r, {count, 0, r->visible});
  return 1;
}

int LISTCTRL_GetItemCount(short h) {
  const ListCtrlObj* r = obj(h);
  return r == nullptr ? 0 : r->header.NumItems;
}

int LISTCTRL_GetSelectedItem(short h) {
  const ListCtrlObj* r = obj(h);
  // An empty table gives -1.
  return r == nullptr || r->header.NumItems < 1 ? -1 : r->current;
}

int LISTCTRL_LastVisiableItem(short h) {
  const ListCtrlObj* r = obj(h);
  // The count is not checked: first 10 with 7 visible gives 16 even in a shorter table.
  return r == nullptr ? 0 : r->first + r->visible - 1;
}

void LISTCTRL_SelISel(short h, int row, int column) {
  if (obj(h) == nullptr) return;
  // A cell being edited is ended in Advance mode before the move.
  if (listctrl::endEditing(h, listctrl::EndMode::Advance)) listctrl::keepFocus(h);
  listctrl::select(h, row);
  if (ListCtrlObj* r = obj(h)) {
    // For example, with 4 columns and initial column 1, a column of 9 becomes 3 and 0 becomes 1.
    r->column = std::clamp(column, listctrl::initialColumn(*r), std::max(listctrl::columns(*r) - 1, 0));
    WM_InvalidateWindow(h);
  }
}

void LISTCTRL_SelItem(short h, int row) {
  if (const ListCtrlObj* r = obj(h)) LISTCTRL_SelISel(h, row, listctrl::initialColumn(*r));
}

void LISTCTRL_InsertItem(short h, unsigned short position) { listctrl::insertItem(h, position); }

int LISTCTRL_DeleteItem(short h, int item) {
  if (obj(h) == nullptr) return 0;
  // Only -1, the current item, deletes; any other value deletes nothing, but any table still gives
  // 1.
  if (item == -1) listctrl::deleteCurrentItem(h);
  return 1;
}

int LISTCTRL_DeleteAllItems(short h) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return 0;
  if (const LCDeleteItem remove = r->header.pfDeleteItem) {
    // The screen's delete callback gets -2 before the rows are cleared. If the table is gone
    // afterwards, the call still gives 1.
    remove(-2);
    if ((r = obj(h)) == nullptr) return 1;
  }
  r->header.NumItems = 0;
  listctrl::clearRows(*r);
  r->first = r->current = listctrl::startRow(*r);
  listctrl::settle(h, *r, {0, 0, 0});
  return 1;
}

void LISTCTRL_InvalidateItem(short h, int item) {
  const ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  const int next = r->current + 1;
  // Item -1 also reloads the row after the current one when it is visible and within the table.
  // The current row is reloaded in every case.
  if (item == -1 && next >= r->first && next < r->first + r->visible && next <= listctrl::lastRow(*r))
    listctrl::loadRow(h, next);
  if ((r = obj(h)) != nullptr) listctrl::loadRow(h, r->current);
}

void LISTCTRL_SetFirstVisiableItem(short h, unsigned short number) {
  widgets::store(h, obj(h), &ListCtrlObj::firstItem, number);
}

void LISTCTRL_SetBorderSize(short h, int size) { widgets::store(h, obj(h), &ListCtrlObj::border, size); }

void LISTCTRL_SetFont(short h, const GUI_FONT* font) {
  widgets::storeFont(h, obj(h), &ListCtrlObj::font, font);
}

void LISTCTRL_SetTextColor(short h, int slot, unsigned long colour) {
  widgets::storeSlot(h, obj(h), &ListCtrlObj::text, slot, static_cast<GUI_COLOR>(colour));
}

void LISTCTRL_SetMask(short h, unsigned short mask) { widgets::store(h, obj(h), &ListCtrlObj::mask, mask); }

void LISTCTRL_SetBkColor(short h, int slot, unsigned long colour) {
  ListCtrlObj* r = obj(h);
  widgets::storeSlot(h, r, &ListCtrlObj::bk, slot, static_cast<GUI_COLOR>(colour));
  // Slots 4 to 7 are mirrored to the scroll bar: 4 to its background 1, 5 to background 0, 6 to
  // background 2, 7 to colour 2.
  if (r == nullptr || slot < 4 || slot >= LISTCTRL_BK_SLOTS) return;
  const int barSlot = kScrollBarSlots[slot - 4];
  const WM_HWIN bar = listctrl::scrollBar(h, *r);
  if (slot == 7)
    SCROLLBAR_SetColor(bar, barSlot, static_cast<GUI_COLOR>(colour));
  else
    SCROLLBAR_SetBkColor(bar, barSlot, static_cast<GUI_COLOR>(colour));
}

const GUI_FONT* LISTCTRL_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* LISTCTRL_GetDefaultFont() { return defaultFont.get(); }
