#pragma once
// The list box's record in the extra bytes of its window, shared by its calls and its
// drawing. Looked up from the handle on every call.
#include <cstdint>

#include "gui/shell/ListBox.h"

namespace listbox {

inline constexpr const char* kType = "LISTBOXEX";
inline constexpr int kMaxSeparators = 3;
// Any of these bits makes the widget a one-line form.
inline constexpr unsigned short kOneLineForms =
    LISTBOXEX_MASK_ONE_LINE | LISTBOXEX_MASK_STRIP | LISTBOXEX_MASK_SPIN | LISTBOXEX_MASK_CHOICE;

struct ListBoxObj {
  WIDGET widget;
  std::uint16_t mask;
  std::int32_t itemWidth;  // widest text + 4, for the strip form
  std::int16_t sel;
  std::int16_t savedSel;  // returned to on Cancel or when the focus leaves
  std::uint16_t border;
  std::uint16_t separators[kMaxSeparators];
  std::uint16_t separatorCount;
  std::uint8_t open;          // open for changing (Enter-to-open)
  WM_SCROLL_STATE scroll;     // item count, first visible item, visible lines
  const char* const* items;   // not copied
  std::uint16_t attrId;       // 0: not bound
  S_GenAtt value;             // the exchange buffer of the bound attribute
  WidgetSetter setter;
  WidgetGetter getter;
  GUI_COLOR bk[LISTBOXEX_BK_SLOTS];
  GUI_COLOR text[LISTBOXEX_TEXT_SLOTS];
  const GUI_FONT* font;
};

inline bool has(const ListBoxObj& r, unsigned short bit) { return (r.mask & bit) != 0; }

// The record of list box `h`, null for handle 0 or any other window.
inline ListBoxObj* obj(WM_HWIN h) { return widgets::record<ListBoxObj>(h, kType); }

// The text of item i, null outside the list (the selection may lie beyond a shorter
// list set later).
inline const char* itemText(const ListBoxObj& r, int i) {
  return i >= 0 && i < r.scroll.NumItems ? r.items[i] : nullptr;
}

// Draws the widget into its window (the paint message).
void paint(WM_HWIN h);

}  // namespace listbox
