#pragma once
// The kit's widget core, frame windows and the attached scroll bar.
#include <cstdint>

#include "platform/guikit/WM.h"

// The drawing effect of widgets: the three-dimensional one, whose frame is 2 pixels
// wide. The kit draws nothing for it; it defines the inside rectangle.
struct WIDGET_EFFECT {
  int EffectSize;
};
extern const WIDGET_EFFECT WIDGET_Effect_3D;

// The header at the start of every widget's extra bytes.
struct WIDGET {
  WM_HWIN hWin;  // the kit's own window data: the widget's window
  const WIDGET_EFFECT* pEffect;
  std::int16_t Id;
  std::uint16_t State;
};

inline constexpr std::uint16_t WIDGET_STATE_FOCUS = 1;
inline constexpr std::uint16_t WIDGET_STATE_ENABLED = 4;
inline constexpr std::uint16_t WIDGET_STATE_FOCUSSABLE = 16;

struct WM_SCROLL_STATE {
  int NumItems;
  int v;
  int PageSize;
};

// Makes `h` a widget: the header at the start of its extra bytes, the effect, the id
// and the state; the window's type name for the tree.
void WIDGET__Init(WM_HWIN h, int id, std::uint16_t state, const char* typeName);
// The header of a widget, null for any other window.
WIDGET* WIDGET__GetHeader(WM_HWIN h);
// Answers the id and inside-rectangle queries (0: handled fully) and keeps the focus
// bit on focus messages, repainting the widget (non-zero, as for every other message).
int WIDGET_HandleActive(WM_HWIN h, WM_MESSAGE* msg);
// The client rectangle less the effect's frame on every side.
void WIDGET__GetInsideRect(WM_HWIN h, GUI_RECT* rect);
// Passes item count, position and page size to the scroll bar attached to `h`.
void WIDGET__SetScrollState(WM_HWIN h, const WM_SCROLL_STATE* state);

// A top-level window without title bar or border: its client area is the whole frame;
// it keeps its title for the window tree and paints nothing of its own. Flags 2 shown.
WM_HWIN FRAMEWIN_Create(const char* title, WM_CALLBACK callback, int flags, int x0, int y0, int xsize, int ysize);
// The same inside `parent` (position relative to it): a dialog that goes with its parent
// when that is hidden or deleted.
WM_HWIN FRAMEWIN_CreateAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, const char* title,
                               WM_CALLBACK callback, int flags);

// A vertical bar 10 pixels wide at the right edge of `parent`, narrowing its client area.
inline constexpr int SCROLLBAR_WIDTH = 10;
WM_HWIN SCROLLBAR_CreateAttached(WM_HWIN parent, int flags);
// The scroll bar attached to a window, 0 when none.
WM_HWIN SCROLLBAR_GetAttached(WM_HWIN parent);
void SCROLLBAR_SetNumItems(WM_HWIN h, int numItems);
void SCROLLBAR_SetPageSize(WM_HWIN h, int pageSize);
void SCROLLBAR_SetValue(WM_HWIN h, int value);
int SCROLLBAR_GetValue(WM_HWIN h);
void SCROLLBAR_SetState(WM_HWIN h, const WM_SCROLL_STATE* state);
void SCROLLBAR_GetState(WM_HWIN h, WM_SCROLL_STATE* state);
// Slots 0-2: background 0 the track, 1 the thumb, 2 the edge line; colour 0 the thumb's
// outline, 1 its light edge, 2 its grip lines.
void SCROLLBAR_SetBkColor(WM_HWIN h, int slot, GUI_COLOR colour);
void SCROLLBAR_SetColor(WM_HWIN h, int slot, GUI_COLOR colour);
