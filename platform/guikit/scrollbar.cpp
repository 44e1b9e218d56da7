// The attached vertical scroll bar: a track with a thumb sized page / items at the
// position. There is no pointer: only its owner moves it.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/guikit/WIDGET.h"
#include "platform/guikit/wm_state.h"

namespace {

constexpr const char* kType = "SCROLLBAR";

// Lives in the window's extra data, with the widget header first. bk holds the track fill, the
// thumb fill and the left edge line. colours holds the thumb outline, its highlight and the grip
// lines.
struct ScrollBar {
  WIDGET widget;
  int numItems;
  int pageSize;
  int value;
  GUI_COLOR bk[3];
  GUI_COLOR colours[3];
};

// Gives null for any window whose registered type is not kType, so the extra data is reinterpreted
// only for real scroll bars.
ScrollBar* bar(WM_HWIN h) {
  const char* type = guikit::windowType(h);
  if (type == nullptr || std::string(type) != kType) return nullptr;
  return static_cast<ScrollBar*>(WM_GetExtraData(h));
}

// The highest position, never negative: 10 items with a page of 4 give 6, and 3 items with a page
// of 4 give 0.
int maxValue(const ScrollBar& b) { return std::max(0, b.numItems - b.pageSize); }

void paint(WM_HWIN h) {
  const ScrollBar* b = bar(h);
  if (b == nullptr) return;
  GUI_RECT r;
  WM_GetClientRect(h, &r);
  const GUI_COLOR colour = GUI_GetColor();
  GUI_SetColor(b->bk[0]);
  GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
  GUI_SetColor(b->bk[2]);
  GUI_DrawVLine(r.x0, r.y0, r.y1);
  const int height = r.y1 - r.y0 + 1;
  // With no page, or when every item fits in one page, the thumb fills the whole height at the
  // top.
  int thumb = height;
  int top = 0;
  if (b->pageSize > 0 && b->numItems > b->pageSize) {
    // Worked example: height 100, 10 items and a page of 4 give a thumb of 40 pixels, never less
    // than 6. At value 3 the top is (100 - 40) * 3 / 6 = 30. The divisor is above 0 because the
    // number of items exceeds the page here.
    thumb = std::max(6, height * b->pageSize / b->numItems);
    top = (height - thumb) * b->value / maxValue(*b);
  }
  // The thumb starts one pixel right of the left edge line drawn above.
  const int x0 = r.x0 + 1, x1 = r.x1, y0 = r.y0 + top, y1 = y0 + thumb - 1;
  GUI_SetColor(b->bk[1]);
  GUI_FillRect(x0, y0, x1, y1);
  GUI_SetColor(b->colours[0]);
  GUI_DrawRect(x0, y0, x1, y1);
  GUI_SetColor(b->colours[1]);
  GUI_DrawHLine(y0 + 1, x0 + 1, x1 - 1);
  GUI_DrawVLine(x0 + 1, y0 + 1, y1 - 1);
  GUI_SetColor(b->colours[2]);
  const int mid = (y0 + y1) / 2;
  // Up to three grip lines, 2 pixels apart around the middle. Each is drawn only if it lies
  // strictly inside the highlight, so a short thumb gets fewer lines or none.
  for (const int y : {mid - 2, mid, mid + 2})
    if (y > y0 + 1 && y < y1 - 1) GUI_DrawHLine(y, x0 + 2, x1 - 2);
  // The caller's colour is restored, since painting changed it several times.
  GUI_SetColor(colour);
}

// The parent's client narrowing grows by the given pixels, which are negative on deletion. The
// parent is then told through WM_NOTIFY_CLIENTCHANGE, so it can lay out its content again.
void changeParentClient(WM_HWIN h, int pixels) {
  const WM_HWIN parent = WM_GetParent(h);
  guikit::setClientNarrowing(parent, guikit::clientNarrowing(parent) + pixels);
  WM_MESSAGE msg{WM_NOTIFY_CLIENTCHANGE, 0, h, {0}};
  WM__SendMessage(parent, &msg);
}

void callback(WM_MESSAGE* msg) {
  // Returns at once when the widget layer has handled the message.
  if (!WIDGET_HandleActive(msg->target, msg)) return;
  switch (msg->id) {
    case WM_PAINT: paint(msg->target); break;
    case WM_DELETE: changeParentClient(msg->target, -SCROLLBAR_WIDTH); break;
    default: WM_DefaultProc(msg); break;
  }
}

std::string describe(WM_HWIN h) {
  const ScrollBar* b = bar(h);
  return "items=" + std::to_string(b->numItems) + " page=" + std::to_string(b->pageSize) +
         " value=" + std::to_string(b->value);
}

void setValue(WM_HWIN h, ScrollBar* b, int value, bool notify) {
  // The value is clamped to 0..maxValue. An unchanged value causes no repaint and no notification.
  value = std::clamp(value, 0, maxValue(*b));
  if (value == b->value) return;
  b->value = value;
  WM_InvalidateWindow(h);
  if (notify) WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
}

}  // namespace

WM_HWIN SCROLLBAR_CreateAttached(WM_HWIN parent, int flags) {
  // Returns 0 when the parent is not a window or already has an attached bar, so each parent gets
  // at most one.
  if (WM_IsWindow(parent) == 0 || SCROLLBAR_GetAttached(parent) != 0) return 0;
  GUI_RECT client;
  WM_GetClientRect(parent, &client);
  // The bar is placed at the right edge of the parent's client area and spans its full height,
  // measured before this bar narrows it.
  const WM_HWIN h = WM_CreateWindowAsChild(client.x1 + 1 - SCROLLBAR_WIDTH, 0, SCROLLBAR_WIDTH, client.y1 + 1, parent,
                                           flags | WM_CF_SHOW, callback, sizeof(ScrollBar));
  if (h == 0) return 0;
  WIDGET__Init(h, 0, WIDGET_STATE_ENABLED, kType);
  guikit::setWindowType(h, kType, &describe);
  ScrollBar* b = bar(h);
  // numItems and value are not set here.
  b->pageSize = 1;
  const GUI_COLOR bk[3] = {0xFFFFFF, 0x808080, 0x959595};
  const GUI_COLOR colours[3] = {0x000000, 0xFFFFFF, 0x000000};
  std::copy(bk, bk + 3, b->bk);
  std::copy(colours, colours + 3, b->colours);
  // The narrowing happens only after the window exists and is typed, so the parent's callback
  // finds it a scroll bar.
  changeParentClient(h, SCROLLBAR_WIDTH);
  return h;
}

WM_HWIN SCROLLBAR_GetAttached(WM_HWIN parent) {
  const guikit::detail::Window* w = guikit::detail::find(parent);
  if (w == nullptr) return 0;
  // The first child whose type is a scroll bar.
  for (const WM_HWIN c : w->children)
    if (bar(c) != nullptr) return c;
  return 0;
}

void SCROLLBAR_SetNumItems(WM_HWIN h, int numItems) {
  if (ScrollBar* b = bar(h)) {
    b->numItems = std::max(0, numItems);
    // Clamps the current value again to the new range and notifies the parent if it moved. The
    // repaint happens in every case, since the thumb size changes even when the value stays.
    setValue(h, b, b->value, true);
    WM_InvalidateWindow(h);
  }
}

void SCROLLBAR_SetPageSize(WM_HWIN h, int pageSize) {
  if (ScrollBar* b = bar(h)) {
    b->pageSize = std::max(0, pageSize);
    setValue(h, b, b->value, true);
    WM_InvalidateWindow(h);
  }
}

void SCROLLBAR_SetValue(WM_HWIN h, int value) {
  if (ScrollBar* b = bar(h)) setValue(h, b, value, true);
}

int SCROLLBAR_GetValue(WM_HWIN h) {
  const ScrollBar* b = bar(h);
  return b == nullptr ? 0 : b->value;
}

void SCROLLBAR_SetState(WM_HWIN h, const WM_SCROLL_STATE* state) {
  ScrollBar* b = bar(h);
  if (b == nullptr || state == nullptr) return;
  b->numItems = std::max(0, state->NumItems);
  b->pageSize = std::max(0, state->PageSize);
  // Unlike the single setters, this clamps the value without comparing or notifying the parent.
  b->value = std::clamp(state->v, 0, maxValue(*b));
  WM_InvalidateWindow(h);
}

void SCROLLBAR_GetState(WM_HWIN h, WM_SCROLL_STATE* state) {
  const ScrollBar* b = bar(h);
  // A window that is not a scroll bar reports all zeros.
  if (state != nullptr) *state = b == nullptr ? WM_SCROLL_STATE{0, 0, 0} : WM_SCROLL_STATE{b->numItems, b->value, b->pageSize};
}

void SCROLLBAR_SetBkColor(WM_HWIN h, int slot, GUI_COLOR colour) {
  ScrollBar* b = bar(h);
  // Only slots 0, 1 and 2 exist; other slots and non-bars are ignored.
  if (b == nullptr || slot < 0 || slot > 2) return;
  b->bk[slot] = colour;
  WM_InvalidateWindow(h);
}

void SCROLLBAR_SetColor(WM_HWIN h, int slot, GUI_COLOR colour) {
  ScrollBar* b = bar(h);
  if (b == nullptr || slot < 0 || slot > 2) return;
  b->colours[slot] = colour;
  WM_InvalidateWindow(h);
}
