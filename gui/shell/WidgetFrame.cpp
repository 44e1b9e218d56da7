// The widget calls of the kit's header and the shared helpers.
#include "gui/shell/WidgetFrame.h"

// Reads the enabled bit from the widget header; the null check runs first, so a window without a
// header is never dereferenced.
int WIDGET_IsObjActive(short h) {
  const WIDGET* w = WIDGET__GetHeader(h);
  return w != nullptr && (w->State & WIDGET_STATE_ENABLED) ? 1 : 0;
}

int WIDGET_GetObjID(short h) {
  const WIDGET* w = WIDGET__GetHeader(h);
  return w == nullptr ? -1 : w->Id;
}

namespace {

void setEnabled(short h, bool on) {
  WIDGET* w = WIDGET__GetHeader(h);
  // The bit is compared as a bool with `on`, so Enable on an already enabled widget returns here
  // without touching State or repainting.
  if (w == nullptr || ((w->State & WIDGET_STATE_ENABLED) != 0) == on) return;
  // The clear branch casts the complement back to 16 bits, because ~ promotes the flag to int
  // first.
  if (on)
    w->State |= WIDGET_STATE_ENABLED;
  else
    w->State &= static_cast<std::uint16_t>(~WIDGET_STATE_ENABLED);
  // Marks the window for repaint so the widget redraws with its new enabled state.
  WM_InvalidateWindow(h);
}

}  // namespace

void WIDGET_Enable(short h) { setEnabled(h, true); }
void WIDGET_Disable(short h) { setEnabled(h, false); }

namespace widgets {

int pressedKey(const WM_MESSAGE* msg) {
  // A message that is not a key message, or has no key record attached, gives -1 before the record
  // is read.
  if (msg == nullptr || msg->id != WM_KEY || msg->data.p == nullptr) return -1;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  // A key record whose pressed count is 0 also gives -1.
  return info->pressedCount > 0 ? info->key : -1;
}

void sendToParent(WM_HWIN h, int id, long data) {
  WM_MESSAGE msg{id, 0, h, {0}};
  msg.data.v = data;
  WM_SendToParent(h, &msg);
}

void sendPointerToParent(WM_HWIN h, int id, const void* data) {
  WM_MESSAGE msg{id, 0, h, {0}};
  msg.data.p = data;
  WM_SendToParent(h, &msg);
}

bool enabled(WM_HWIN h) { return WIDGET_IsObjActive(h) != 0; }

// Uses the same null-safe header read as WIDGET_IsObjActive, but tests the focus bit.
bool focused(WM_HWIN h) {
  const WIDGET* w = WIDGET__GetHeader(h);
  return w != nullptr && (w->State & WIDGET_STATE_FOCUS) != 0;
}

}  // namespace widgets
