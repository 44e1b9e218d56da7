#pragma once
// The window manager's state, shared by its files.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/guikit/WM.h"
#include "platform/guikit/WindowTree.h"
#include "platform/guikit/kit_state.h"

namespace guikit::detail {

struct Window {
  WM_HWIN handle = 0;
  WM_HWIN parent = 0;
  std::vector<WM_HWIN> children;  // creation order: later ones lie above
  Box rect;                       // screen pixels
  bool shown = false;
  bool deleting = false;
  WM_CALLBACK callback = nullptr;
  GUI_HMEM extra = 0;
  Box invalid;  // screen pixels, empty when nothing to repaint
  int narrowing = 0;
  bool widget = false;
  std::string type = "window";
  WindowDescriber describe = nullptr;
};

struct WindowManager {
  std::map<WM_HWIN, std::unique_ptr<Window>> windows;
  std::vector<std::unique_ptr<Window>> graveyard;  // deleted while a message was handled
  WM_HWIN lastHandle = 0;
  WM_HWIN desktop = 0;
  WM_HWIN selected = 0;
  WM_HWIN focus = 0;
  WM_HWIN painting = 0;  // the window whose paint message runs
  Box paintClip;
  int dispatchDepth = 0;
  int paintDepth = 0;
  bool keyUnconsumed = false;
  int keyCode = 0;
  int keyPressed = 0;
  int keyBuffer = 0;
  bool hasStoredKey = false;
  int storedKey = 0;
  int storedCount = 0;
};

WindowManager& wm();
Window* find(WM_HWIN h);
// A handle no live window or memory block uses: a running counter that skips live ones.
WM_HWIN nextHandle(WM_HWIN& last, bool (*inUse)(WM_HWIN));

// Every window deleted without messages, the allocator emptied, focus, keys and the
// stored key message cleared, a new desktop.
void resetWindowManager();
bool initialised();

// The window and all its ancestors are shown.
bool shows(const Window& w);
// The window's rectangle cut by its ancestors' and the screen.
Box visibleRect(const Window& w);
// Windows in painter's order from `root` on: the root, then each child's subtree.
std::vector<WM_HWIN> paintOrder(WM_HWIN root);
void invalidateFrom(WM_HWIN h, const Box& area);
// Points the drawing at a window, clipped to `clip`.
void selectForDrawing(const Window& w, const Box& clip);

// Messages run inside a dispatch; what is deleted meanwhile is freed at its end.
void beginDispatch();
void endDispatch();

// The allocator's side of the restart and of the dispatch rule.
void resetAllocator();
void releaseDeferredMemory();

}  // namespace guikit::detail
