// The table's model side: the current-row attribute, the row texts, selection, insertion
// and deletion. Every call into the screen's model may change or delete the table, so the
// record is looked up again after each.
#include <algorithm>
#include <cstring>

#include "gui/shell/ListCtrlObj.h"

namespace listctrl {

int startRow(const ListCtrlObj& r) {
  if (r.header.Flags & LCHEADER_FLAG_FROM_SEVENTEEN) return 17;
  return fromOne(r) ? 1 : 0;
}

int initialColumn(const ListCtrlObj& r) {
  const int c = (r.header.Flags & LCHEADER_COLUMN_BITS) >> LCHEADER_COLUMN_SHIFT;
  return std::min(c, std::max(0, columns(r) - 1));
}

int lastRow(const ListCtrlObj& r) {
  const int last = fromOne(r) ? count(r) : count(r) - 1;
  return r.firstItem != 0 ? r.firstItem + last - 1 : last;
}

int lowestRow(const ListCtrlObj& r) { return r.firstItem; }

char* slotTexts(const ListCtrlObj& r, int slot) {
  auto* base = static_cast<char*>(GUI_MemPtr(r.rows));
  if (base == nullptr || slot < 0 || slot >= r.visible) return nullptr;
  return base + static_cast<std::ptrdiff_t>(slot) * r.rowBytes;
}

int textOffset(const ListCtrlObj& r, int c) {
  int offset = 0;
  for (int i = 0; i < c && i < columns(r); ++i) offset += std::max(0, r.header.pColumns[i].TextSize);
  return offset;
}

void clearRows(ListCtrlObj& r) {
  if (auto* base = static_cast<char*>(GUI_MemPtr(r.rows)))
    std::memset(base, 0, static_cast<std::size_t>(r.visible) * r.rowBytes + 1);
}

namespace {

// Puts `row` into the current-row attribute in the width of the tag the getter leaves
// (8, 16 or 32 bits; any other tag: the value stays as read) and writes it. Only with
// both a getter and a setter.
void writeRowToAttribute(WM_HWIN h, int row) {
  const ListCtrlObj* r = obj(h);
  if (r == nullptr || r->header.pfGetVal == nullptr || r->header.pfSetVal == nullptr) return;
  const auto id = static_cast<unsigned short>(r->header.SelAttrId);
  const WidgetSetter set = r->header.pfSetVal;
  S_GenAtt value{};
  r->header.pfGetVal(id, &value);
  switch (value.Tag()) {
    case kGenAttS8:
    case kGenAttU8:
      value.SetValue(static_cast<std::uint8_t>(row));
      break;
    case kGenAttS16:
    case kGenAttU16:
      value.SetValue(static_cast<std::uint16_t>(row));
      break;
    case kGenAttU32:
    case kGenAttS32:
      value.SetValue(static_cast<std::uint32_t>(row));
      break;
    default:
      break;
  }
  set(id, &value);
}

// Zeroes slots `from` to the end of the row buffer.
void clearSlotsFrom(ListCtrlObj& r, int from) {
  if (char* texts = slotTexts(r, from))
    std::memset(texts, 0, static_cast<std::size_t>(r.visible - from) * r.rowBytes + 1);
}

// Loads the window's rows that exist, up to the last row given.
void loadWindow(WM_HWIN h, int last) {
  for (int k = 0;; ++k) {
    const ListCtrlObj* r = obj(h);
    if (r == nullptr || k >= r->visible || r->first + k > last) return;
    loadRow(h, r->first + k);
  }
}

}  // namespace

void writeCurrentRow(WM_HWIN h) {
  if (const ListCtrlObj* r = obj(h)) writeRowToAttribute(h, r->current);
}

// The row's slot is its distance from the first row (slot 0 for a row above it); a row
// below the window has no slot and is not loaded.
void loadRow(WM_HWIN h, int row) {
  const ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  const int slot = std::max(0, row - r->first);
  if (slot >= r->visible) return;
  writeRowToAttribute(h, row);
  if ((r = obj(h)) == nullptr || r->header.pfGetItemData == nullptr) return;
  char* texts = slotTexts(*r, slot);
  if (texts == nullptr) return;
  std::memset(texts, 0, r->rowBytes);
  r->header.pfGetItemData(r->header.pColumns, texts, columns(*r));
}

void reloadVisible(WM_HWIN h) {
  const ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  loadWindow(h, lastRow(*r));
  writeCurrentRow(h);
}

void sendScrollState(WM_HWIN h) {
  const ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  WM_SCROLL_STATE s = r->scroll;
  s.v = std::max(0, s.v - (fromOne(*r) ? 1 : 0));
  WIDGET__SetScrollState(h, &s);
}

void settle(WM_HWIN h, ListCtrlObj& r, const WM_SCROLL_STATE& scroll) {
  r.scroll = scroll;
  sendScrollState(h);
  r.column = initialColumn(r);
  WM_InvalidateWindow(h);
}

void select(WM_HWIN h, int row) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr || count(*r) < 1) return;
  const int last = lastRow(*r);
  if (row == 0 && fromOne(*r)) row = 1;
  row = std::max(std::min(row, last), lowestRow(*r));
  if (row != r->current) {
    const int before = r->first;
    const int visible = r->visible;
    if (row < r->first) {
      r->first = row;
    } else if (visible == 0) {
      r->first = row;
    } else if (row > r->first + visible) {
      // Far beyond the window the row comes to the top when a window of rows follows it;
      // otherwise, and near the window, it becomes the last visible row.
      if (row - (r->first + visible) >= visible && row + visible < last && row < last)
        r->first = row;
      else
        r->first = row - visible + 1;
    } else if (row == r->first + visible) {
      r->first = row - visible + 1;
    }
    r->current = row;
    if (r->first != before)
      reloadVisible(h);
    else
      writeCurrentRow(h);
    WM_InvalidateWindow(h);
    WM_NotifyParent(h, WM_NOTIFICATION_SEL_CHANGED);
    if ((r = obj(h)) == nullptr) return;
  }
  const int p = r->current - (r->firstItem != 0 ? r->firstItem - 1 : 0);
  WM_SCROLL_STATE& s = r->scroll;
  if (p < s.v) s.v = p;
  if (p > s.v + s.PageSize - 1) s.v = p - s.PageSize + 1;
  sendScrollState(h);
}

void insertItem(WM_HWIN h, unsigned short position) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr) return;
  const int before = std::max(0, count(*r));
  if (const LCInsertItem insert = r->header.pfInsertItem) {
    insert(r->current, before, position);
    if ((r = obj(h)) == nullptr) return;
  }
  r->header.NumItems = before + 1;
  int target = 0;
  if (position >= 2) {
    if (count(*r) <= r->visible) loadRow(h, fromOne(*r) ? count(*r) : count(*r) - 1);
    if ((r = obj(h)) == nullptr) return;
    target = count(*r);
  } else {
    // The current row moves down with its item; at the last visible row the window
    // follows it.
    if (r->visible > 0 && r->current == r->first + r->visible - 1) ++r->first;
    ++r->current;
    reloadVisible(h);
    if ((r = obj(h)) == nullptr) return;
    target = r->current;
  }
  select(h, target);
  if ((r = obj(h)) != nullptr) settle(h, *r, {count(*r), r->scroll.v, r->visible});
}

void deleteCurrentItem(WM_HWIN h) {
  ListCtrlObj* r = obj(h);
  if (r == nullptr || count(*r) < 1) return;
  if (const LCDeleteItem remove = r->header.pfDeleteItem) {
    remove(r->current);
    if ((r = obj(h)) == nullptr || count(*r) < 1) return;
  }
  const int before = count(*r);
  const int floor = r->firstItem != 0 ? r->firstItem : startRow(*r);
  const int last = lastRow(*r);
  if (r->current == last) {
    r->current = std::max(r->current - 1, floor);
    if (before > r->visible) {
      r->first = std::max(r->first - 1, floor);
      r->scroll.v = std::max(0, r->scroll.v - 1);
    }
  } else if (before >= r->visible) {
    if (last < r->first + r->visible && before > r->visible) {
      --r->first;
      --r->current;
    }
    r->scroll.v = std::max(0, r->scroll.v - 1);
  }
  r->header.NumItems = before - 1;
  loadWindow(h, last - 1);
  if ((r = obj(h)) == nullptr) return;
  clearSlotsFrom(*r, std::clamp(last - r->first, 0, static_cast<int>(r->visible)));
  writeCurrentRow(h);
  if ((r = obj(h)) != nullptr) settle(h, *r, {count(*r), r->scroll.v, r->visible});
}

}  // namespace listctrl
