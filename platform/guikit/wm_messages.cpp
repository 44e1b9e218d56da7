// Messages to window callbacks, the focus and the keys.
#include "platform/guikit/wm_state.h"

using guikit::detail::find;
using guikit::detail::wm;

// The callback is copied before dispatch, and the dispatch bracket parks any window deleted
// meanwhile. With no callback, the default handler runs.
void WM__SendMessage(WM_HWIN h, WM_MESSAGE* msg) {
  const guikit::detail::Window* w = find(h);
  if (w == nullptr || msg == nullptr) return;
  msg->target = h;
  const WM_CALLBACK callback = w->callback;
  guikit::detail::beginDispatch();
  if (callback != nullptr)
    callback(msg);
  else
    WM_DefaultProc(msg);
  guikit::detail::endDispatch();
}

// The desktop's parent is 0, so a message sent to the desktop's parent is dropped.
void WM_SendToParent(WM_HWIN h, WM_MESSAGE* msg) {
  const guikit::detail::Window* w = find(h);
  if (w == nullptr || msg == nullptr) return;
  msg->source = h;
  WM__SendMessage(w->parent, msg);
}

void WM_NotifyParent(WM_HWIN h, int code) {
  WM_MESSAGE msg{WM_NOTIFY_PARENT, 0, h, {0}};
  msg.data.v = code;
  WM_SendToParent(h, &msg);
}

// A key goes on to the parent; at a top-level window it ends unconsumed.
void WM_DefaultProc(WM_MESSAGE* msg) {
  if (msg == nullptr || msg->id != WM_KEY) return;
  const guikit::detail::Window* w = find(msg->target);
  if (w == nullptr) return;
  // The flag is read by WM_OnKey to learn that no window took the key.
  if (w->parent == 0 || w->parent == wm().desktop) {
    wm().keyUnconsumed = true;
    return;
  }
  WM_SendToParent(msg->target, msg);
}

// Focus is set before either message goes out, so both handlers see the new focus. If the previous
// focus is 0, the losing message finds no window and is dropped.
WM_HWIN WM_SetFocus(WM_HWIN h) {
  auto& m = wm();
  const WM_HWIN previous = m.focus;
  if (find(h) == nullptr || h == previous) return previous;
  m.focus = h;
  WM_MESSAGE lose{WM_SET_FOCUS, 0, 0, {0}};
  WM__SendMessage(previous, &lose);
  WM_MESSAGE gain{WM_SET_FOCUS, 0, 0, {0}};
  gain.data.v = 1;
  WM__SendMessage(h, &gain);
  return previous;
}

WM_HWIN WM_GetFocus() { return find(wm().focus) != nullptr ? wm().focus : 0; }

// Returns 0 when there is no focused window. The outer flag is saved and restored, so a WM_OnKey
// issued from inside a key handler does not change the outer call's result.
int WM_OnKey(int key, int pressed) {
  auto& m = wm();
  if (find(m.focus) == nullptr) return 0;
  WM_KEY_INFO info{key, pressed};
  WM_MESSAGE msg{WM_KEY, 0, 0, {0}};
  msg.data.p = &info;
  const bool outer = m.keyUnconsumed;
  m.keyUnconsumed = false;
  WM__SendMessage(m.focus, &msg);
  const bool taken = !m.keyUnconsumed;
  m.keyUnconsumed = outer;
  return taken ? 1 : 0;
}

void GUI_SetKeyState(int key, int pressed) {
  wm().keyCode = key;
  wm().keyPressed = pressed;
}

int GUI_GetKeyState(int* pressed) {
  if (pressed != nullptr) *pressed = wm().keyPressed;
  return wm().keyCode;
}

// A single-slot buffer: reading it empties it, and GUI_StoreKey overwrites whatever it held.
int GUI_GetKey() {
  const int key = wm().keyBuffer;
  wm().keyBuffer = 0;
  return key;
}

void GUI_StoreKey(int key) { wm().keyBuffer = key; }

// Held until the next GUI_Exec, which delivers it and clears the flag. A second call before that
// replaces it.
void GUI_StoreKeyMsg(int key, int pressedCount) {
  auto& m = wm();
  m.hasStoredKey = true;
  m.storedKey = key;
  m.storedCount = pressedCount;
}
