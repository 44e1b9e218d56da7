#pragma once
// The kit's window manager: a tree of windows under the desktop, painted in painter's
// order (parents before children, earlier siblings before later ones), messages to
// window callbacks, the input focus and keys, and the allocator that holds the windows'
// extra bytes.
#include <cstdint>

#include "platform/guikit/GUI.h"

using WM_HWIN = std::int16_t;  // 0: no window
using GUI_HMEM = std::int16_t;  // 0: no memory

struct WM_MESSAGE {
  int id;
  WM_HWIN target;
  WM_HWIN source;
  union {
    long v;
    const void* p;
  } data;
};

using WM_CALLBACK = void (*)(WM_MESSAGE*);

struct WM_KEY_INFO {
  int key;
  int pressedCount;
};

// Message ids. 1, 4, 13 and 110 are fixed; the system's own ids (above 100) pass through.
inline constexpr int WM_PAINT = 1;
inline constexpr int WM_CREATE = 2;
inline constexpr int WM_DELETE = 4;
inline constexpr int WM_KEY = 13;
inline constexpr int WM_NOTIFY_PARENT = 38;       // data.v: the notification code
inline constexpr int WM_NOTIFY_CLIENTCHANGE = 40;  // the client area changed
inline constexpr int WM_GET_ID = 41;               // data.v: the answer
inline constexpr int WM_GET_INSIDE_RECT = 42;      // data.p: a GUI_RECT* to fill
inline constexpr int WM_SET_FOCUS = 110;           // data.v: 1 gaining, 0 losing

inline constexpr int WM_NOTIFICATION_SEL_CHANGED = 4;
inline constexpr int WM_NOTIFICATION_VALUE_CHANGED = 5;

// Creation flags: 2 shows the window; other bits are accepted and change nothing.
inline constexpr int WM_CF_SHOW = 2;

// The allocator: 16-bit handles, 0 on failure; memory starts zeroed.
GUI_HMEM GUI_MemAlloc(int bytes);
void GUI_MemFree(GUI_HMEM handle);
void* GUI_MemPtr(GUI_HMEM handle);

// Windows.
WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, int flags, WM_CALLBACK callback,
                               int extraBytes = 0);
void WM_DeleteWindow(WM_HWIN h);
void WM_DeleteWindowEx(WM_HWIN h, int invalidate);
void WM_ShowWindow(WM_HWIN h);
void WM_HideWindow(WM_HWIN h);
int WM_IsVisible(WM_HWIN h);
void WM_InvalidateWindow(WM_HWIN h);
void WM_InvalidateRect(WM_HWIN h, const GUI_RECT* rect);
void WM_Paint(WM_HWIN h);
WM_HWIN WM_SelectWindow(WM_HWIN h);
WM_HWIN WM_GetParent(WM_HWIN h);
void WM_GetClientRect(WM_HWIN h, GUI_RECT* rect);
void WM_GetWindowRect(WM_HWIN h, GUI_RECT* rect);
void* WM_GetExtraData(WM_HWIN h);
// Messages to the window go to `callback` from now on; the callback it had (null for no
// window, which keeps none). A window's owner can put its own steps around a widget's
// callback this way.
WM_CALLBACK WM_SetCallback(WM_HWIN h, WM_CALLBACK callback);
int WM_IsWindow(WM_HWIN h);
WM_HWIN WM_GetDesktopWindow();

// Messages.
void WM__SendMessage(WM_HWIN h, WM_MESSAGE* msg);
void WM_SendToParent(WM_HWIN h, WM_MESSAGE* msg);
void WM_NotifyParent(WM_HWIN h, int code);
void WM_DefaultProc(WM_MESSAGE* msg);

// Focus and keys.
WM_HWIN WM_SetFocus(WM_HWIN h);
WM_HWIN WM_GetFocus();
int WM_OnKey(int key, int pressed);
void GUI_SetKeyState(int key, int pressed);
// The last key state: the code, and through `pressed` whether it is pressed.
int GUI_GetKeyState(int* pressed);
int GUI_GetKey();
void GUI_StoreKey(int key);
void GUI_StoreKeyMsg(int key, int pressedCount);

// One pass of the kit: the stored key message, every waiting key, then repaints until
// nothing visible is invalid. 1 when it did something.
int GUI_Exec();
// Makes the window manager ready; after GUI_Init it changes nothing.
void WM_Init();
