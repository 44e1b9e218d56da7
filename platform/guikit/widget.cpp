// The widget core: the header in a widget's extra bytes, its queries and focus bit.
#include "platform/guikit/WIDGET.h"

#include "platform/guikit/WindowTree.h"

// Shared by every widget; its EffectSize of 2 is the border width cut from each side by
// WIDGET__GetInsideRect.
const WIDGET_EFFECT WIDGET_Effect_3D{2};

// The window's extra bytes must begin with room for a WIDGET header. A window without extra data
// is left unmarked, so WIDGET__GetHeader returns null for it.
void WIDGET__Init(WM_HWIN h, int id, std::uint16_t state, const char* typeName) {
  auto* header = static_cast<WIDGET*>(WM_GetExtraData(h));
  if (header == nullptr) return;
  *header = WIDGET{h, &WIDGET_Effect_3D, static_cast<std::int16_t>(id), state};
  guikit::markWidget(h);
  guikit::setWindowType(h, typeName);
}

// Null for any window not marked by WIDGET__Init, so plain windows' extra bytes are never read as
// a header.
WIDGET* WIDGET__GetHeader(WM_HWIN h) {
  return guikit::isWidget(h) ? static_cast<WIDGET*>(WM_GetExtraData(h)) : nullptr;
}

void WIDGET__GetInsideRect(WM_HWIN h, GUI_RECT* rect) {
  if (rect == nullptr) return;
  WM_GetClientRect(h, rect);
  const WIDGET* header = WIDGET__GetHeader(h);
  // Without a header or effect, the inside rectangle equals the client rectangle.
  const int e = header != nullptr && header->pEffect != nullptr ? header->pEffect->EffectSize : 0;
  // Example: client (0,0)-(99,49) with effect size 2 gives (2,2)-(97,47).
  rect->x0 = static_cast<std::int16_t>(rect->x0 + e);
  rect->y0 = static_cast<std::int16_t>(rect->y0 + e);
  rect->x1 = static_cast<std::int16_t>(rect->x1 - e);
  rect->y1 = static_cast<std::int16_t>(rect->y1 - e);
}

// Returns 0 when the message is fully handled here and 1 when the caller should go on handling it.
int WIDGET_HandleActive(WM_HWIN h, WM_MESSAGE* msg) {
  WIDGET* header = WIDGET__GetHeader(h);
  if (header == nullptr || msg == nullptr) return 1;
  switch (msg->id) {
    case WM_GET_ID:
      msg->data.v = header->Id;
      return 0;
    case WM_GET_INSIDE_RECT:
      WIDGET__GetInsideRect(h, static_cast<GUI_RECT*>(const_cast<void*>(msg->data.p)));
      return 0;
    case WM_SET_FOCUS: {
      const std::uint16_t before = header->State;
      if (msg->data.v)
        header->State |= WIDGET_STATE_FOCUS;
      else
        header->State &= static_cast<std::uint16_t>(~WIDGET_STATE_FOCUS);
      // Repaints only when the focus bit actually changed; a repeated focus message costs nothing.
      if (header->State != before) WM_InvalidateWindow(h);
      // Returns 1 even after updating the bit, so the widget's own handler still sees the focus
      // change.
      return 1;
    }
    default:
      return 1;
  }
}

void WIDGET__SetScrollState(WM_HWIN h, const WM_SCROLL_STATE* state) {
  if (state == nullptr) return;
  SCROLLBAR_SetState(SCROLLBAR_GetAttached(h), state);
}
