// Drawing of the list box: the plain list, and the one-line forms (choice field, spin
// field, one-line text, strip).
#include <algorithm>

#include "gui/shell/ListBoxArrows.h"
#include "gui/shell/ListBoxObj.h"

namespace listbox {
namespace {

// A linear search over the at most kMaxSeparators stored indices.
bool isSeparator(const ListBoxObj& r, int i) {
  return std::find(r.separators, r.separators + r.separatorCount, i) != r.separators + r.separatorCount;
}

GUI_RECT inset(const GUI_RECT& rect, int by) {
  return {static_cast<std::int16_t>(rect.x0 + by), static_cast<std::int16_t>(rect.y0 + by),
          static_cast<std::int16_t>(rect.x1 - by), static_cast<std::int16_t>(rect.y1 - by)};
}

GUI_RECT box(int x0, int y0, int x1, int y1) {
  return {static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1),
          static_cast<std::int16_t>(y1)};
}

void clear(const GUI_RECT& rect, GUI_COLOR colour) {
  GUI_SetBkColor(colour);
  GUI_ClearRect(rect.x0, rect.y0, rect.x1, rect.y1);
}

// The colour slot pair of a drawn field: slot `slot` enabled; background 4 and text 3
// disabled.
void useSlot(const ListBoxObj& r, bool enabled, int slot) {
  GUI_SetBkColor(enabled ? r.bk[slot] : r.bk[4]);
  GUI_SetColor(enabled ? r.text[slot] : r.text[3]);
}

// A field of the one-line forms: cleared in the current background, the text aligned in it.
void field(const GUI_RECT& rect, const char* text, int align) {
  GUI_ClearRect(rect.x0, rect.y0, rect.x1, rect.y1);
  if (text != nullptr) GUI_DispStringInRect(text, &rect, align);
}

void paintList(WM_HWIN h, const ListBoxObj& r, const GUI_RECT& client) {
  const int b = r.border;
  const bool focus = widgets::focused(h);
  const bool enabled = widgets::enabled(h);
  // With the inside-border bit, items are drawn within the border, inset by its width.
  const GUI_RECT area = has(r, LISTBOXEX_MASK_INSIDE_BORDER) ? inset(client, b) : client;
  int left = area.x0, top = area.y0, right = area.x1;
  // A border clears the whole client area in background 0 and draws b nested rectangles in slot 3.
  // The text then starts at b + 1 from the window's own origin, so b = 1 gives left 2 and top 2.
  if (b > 0) {
    clear(client, r.bk[0]);
    GUI_SetColor(r.bk[3]);
    for (int k = 0; k < b; ++k) GUI_DrawRect(client.x0 + k, client.y0 + k, client.x1 - k, client.y1 - k);
    left = b + 1;
    top = b + 1;
    right = area.x1 - 1;
  }
  // Clipping to the area cuts off the last item where it overhangs the bottom.
  GUI_SetClipRect(&area);
  const int distance = GUI_GetLineDistance();
  int y = top;
  for (int i = std::max(0, r.scroll.v); i < r.scroll.NumItems && y <= area.y1; ++i) {
    // A disabled list keeps its chosen item in the colours of a list without the focus.
    const int slot = i == r.sel ? (focus && enabled ? 2 : 1) : 0;
    // In a disabled list, items other than the chosen one take the disabled slots.
    useSlot(r, enabled || i == r.sel, slot);
    GUI_ClearRect(left, y, right, y + distance - 1);
    GUI_DispStringAt(r.items[i], left + 1, y);
    // A marked item always gets 3 extra pixels of gap. The line inside that gap is drawn only
    // while the separator bit is set.
    if (isSeparator(r, i)) {
      if (has(r, LISTBOXEX_MASK_SEPARATORS)) {
        GUI_SetColor(r.bk[3]);
        GUI_DrawHLine(y + distance + 1, left + 1, right - 1);
      }
      y += 3;
    }
    y += distance;
  }
  GUI_SetClipRect(nullptr);
}

void paintOneLine(WM_HWIN h, const ListBoxObj& r, const GUI_RECT& client) {
  const int b = r.border;
  const bool focus = widgets::focused(h);
  const bool enabled = widgets::enabled(h);
  const bool openFocused = focus && r.open;
  // The border shows background 2 while the widget is open with the focus, otherwise background 3.
  if (b > 0) clear(client, openFocused ? r.bk[2] : r.bk[3]);
  const GUI_COLOR arrowColour = r.text[enabled ? 0 : 3];
  const GUI_COLOR arrowBk = openFocused ? r.bk[2] : r.bk[4];
  const GUI_RECT inner = inset(client, b);
  const int innerHeight = inner.y1 - inner.y0 + 1;
  const char* chosen = itemText(r, r.sel);
  constexpr int kCentred = GUI_TA_HCENTER | GUI_TA_VCENTER;

  if (has(r, LISTBOXEX_MASK_SPIN)) {
    const int rightArrow = client.x1 - kArrowWidth;
    // The side arrows are centred in the inner height: 20 pixels give (20 - 9) / 2 = 5.
    const int y = inner.y0 + (innerHeight - kSideArrowHeight) / 2;
    clear(box(b, inner.y0, b + kArrowWidth - 1, inner.y1), r.bk[4]);
    clear(box(rightArrow, inner.y0, rightArrow + kArrowWidth - 1, inner.y1), r.bk[4]);
    drawArrow(Arrow::Left, b, y, arrowColour, arrowBk);
    drawArrow(Arrow::Right, rightArrow, y, arrowColour, arrowBk);
    useSlot(r, enabled, focus ? 2 : 0);
    field(box(b + kArrowWidth, inner.y0, rightArrow - 1, inner.y1), chosen, kCentred);
  } else if (has(r, LISTBOXEX_MASK_CHOICE)) {
    // The arrow box is 2b + 9 wide at the right edge. With b = 1 and client.x1 = 99 it spans 88 to
    // 98, and the text field ends at 87.
    const GUI_RECT arrows = box(client.x1 - (2 * b + kArrowWidth), inner.y0, client.x1 - b, inner.y1);
    clear(arrows, r.bk[4]);
    // The box's outer pixel stays in background 4, and the inside takes the arrow background, so
    // an open, focused widget fills it with background 2.
    clear(inset(arrows, 1), arrowBk);
    drawArrow(Arrow::UpDown, arrows.x0 + b, (innerHeight - kUpDownHeight) / 2 + b, arrowColour, arrowBk);
    // While open, the text stays in normal colours and the border and arrow box show the state
    // instead.
    useSlot(r, enabled, focus && !r.open ? 2 : 0);
    field(box(inner.x0, inner.y0, arrows.x0 - b, inner.y1), chosen, kCentred);
  } else if (has(r, LISTBOXEX_MASK_ONE_LINE)) {
    useSlot(r, enabled, focus ? 2 : 0);
    field(box(1, inner.y0, inner.x1, inner.y1), chosen, GUI_TA_LEFT | GUI_TA_VCENTER);
  } else if (r.itemWidth > 0) {  // the strip
    GUI_SetClipRect(&inner);
    for (int i = 0; i < r.scroll.NumItems; ++i) {
      const int x = inner.x0 + i * r.itemWidth;
      if (x > inner.x1) break;
      useSlot(r, enabled, i == r.sel ? (focus ? 2 : 1) : 0);
      field(box(x, inner.y0, x + r.itemWidth - 1, inner.y1), r.items[i], kCentred);
    }
    GUI_SetClipRect(nullptr);
  }
}

}  // namespace

void paint(WM_HWIN h) {
  const ListBoxObj* r = obj(h);
  if (r == nullptr) return;
  GUI_SetFont(r->font);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  // Font, alignment and draw mode are all set here, so nothing left over from earlier drawing,
  // such as XOR, changes the widget's look.
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_RECT client;
  WM_GetClientRect(h, &client);
  if (r->mask & kOneLineForms)
    paintOneLine(h, *r, client);
  else
    paintList(h, *r, client);
}

}  // namespace listbox
