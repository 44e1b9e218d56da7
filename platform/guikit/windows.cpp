// Windows: creation, deletion, visibility, geometry and selection for drawing.
#include <functional>

#include "platform/guikit/wm_state.h"

namespace guikit::detail {

// A function-local static, so every guikit file shares one manager, created on first use.
WindowManager& wm() {
  static WindowManager m;
  return m;
}

// Handle 0 never names a window. The pointer is owned by the map and dangles once the window is
// erased.
Window* find(WM_HWIN h) {
  if (h == 0) return nullptr;
  const auto it = wm().windows.find(h);
  return it == wm().windows.end() ? nullptr : it->second.get();
}

// Handles cycle through 1..32767, so 0 stays free to mean "none". Example: last 32767 gives 1
// next, or 2 if 1 is live. After 32767 tries every value has been tested, and 0 is returned;
// `last` moves forward even then.
WM_HWIN nextHandle(WM_HWIN& last, bool (*inUse)(WM_HWIN)) {
  for (int tries = 0; tries < 32767; ++tries) {
    last = static_cast<WM_HWIN>(last >= 32767 ? 1 : last + 1);
    if (!inUse(last)) return last;
  }
  return 0;
}

namespace {

bool windowInUse(WM_HWIN h) { return wm().windows.count(h) != 0; }

// Inside a dispatch, the Window is parked until endDispatch, so a callback that is still running
// keeps a live object. Otherwise it is freed when `w` goes out of scope.
void bury(std::unique_ptr<Window> w) {
  if (wm().dispatchDepth > 0) wm().graveyard.push_back(std::move(w));
}

// Set by the first resetWindowManager. Window creation, WM_Init and GUI_Exec start the manager
// when it is still false.
bool ready = false;

}  // namespace

bool initialised() { return ready; }

void resetWindowManager() {
  auto& m = wm();
  // No WM_DELETE is sent and extra blocks are not freed one by one; resetAllocator empties the
  // allocator instead.
  for (auto& [h, w] : m.windows) bury(std::move(w));
  m.windows.clear();
  resetAllocator();
  m.focus = m.selected = m.painting = 0;
  m.keyUnconsumed = false;
  m.keyCode = m.keyPressed = m.keyBuffer = 0;
  m.hasStoredKey = false;
  m.storedKey = m.storedCount = 0;
  auto desktop = std::make_unique<Window>();
  // lastHandle is not reset, so after a restart the desktop usually gets a different handle than
  // before.
  desktop->handle = nextHandle(m.lastHandle, &windowInUse);
  desktop->rect = kScreen;
  desktop->shown = true;
  desktop->type = "desktop";
  m.desktop = desktop->handle;
  m.windows[m.desktop] = std::move(desktop);
  m.selected = m.desktop;
  // Until another window is selected, drawing goes to the whole screen at origin (0,0).
  selectForDrawing(*find(m.desktop), kScreen);
  ready = true;
}

bool shows(const Window& w) {
  // Climbs until find fails, which happens at the desktop, whose parent is 0.
  for (const Window* p = &w; p != nullptr; p = find(p->parent))
    if (!p->shown) return false;
  return true;
}

Box visibleRect(const Window& w) {
  Box b = intersect(w.rect, kScreen);
  // Rectangles are all in screen pixels, so each ancestor's rectangle cuts the box directly,
  // without offsets.
  for (const Window* p = find(w.parent); p != nullptr; p = find(p->parent)) b = intersect(b, p->rect);
  return b;
}

// Depth-first, parent before children, siblings in creation order. Example: desktop D with
// children A (child A1) and B gives D, A, A1, B, so B is drawn over A's subtree.
std::vector<WM_HWIN> paintOrder(WM_HWIN root) {
  std::vector<WM_HWIN> order;
  std::function<void(WM_HWIN)> walk = [&](WM_HWIN h) {
    const Window* w = find(h);
    if (w == nullptr) return;
    order.push_back(h);
    for (const WM_HWIN c : w->children) walk(c);
  };
  walk(root);
  return order;
}

void selectForDrawing(const Window& w, const Box& clip) {
  // Sets the origin at the window's top-left, so the callback draws in window-relative
  // coordinates.
  setWindowOrigin(w.rect.x0, w.rect.y0);
  setWindowClip(clip);
}

void beginDispatch() { ++wm().dispatchDepth; }

void endDispatch() {
  // Only the outermost dispatch frees parked windows and deferred memory; nested sends leave them
  // for it.
  if (--wm().dispatchDepth == 0) {
    wm().graveyard.clear();
    releaseDeferredMemory();
  }
}

}  // namespace guikit::detail

using guikit::detail::Box;
using guikit::detail::find;
using guikit::detail::Window;
using guikit::detail::wm;

namespace {

// Deletes the subtree of `h`, deepest first, each window with its delete message.
void deleteTree(WM_HWIN h) {
  Window* w = find(h);
  // The flag stops a WM_DELETE handler from deleting the same window again, and
  // WM_CreateWindowAsChild refuses it as a parent.
  if (w == nullptr || w->deleting) return;
  w->deleting = true;
  while ((w = find(h)) != nullptr && !w->children.empty()) deleteTree(w->children.front());
  WM_MESSAGE msg{WM_DELETE, 0, 0, {0}};
  WM__SendMessage(h, &msg);
  while ((w = find(h)) != nullptr && !w->children.empty()) deleteTree(w->children.front());
  // If h vanished while its messages ran, nothing is left to unlink.
  if (w == nullptr) return;
  auto& m = wm();
  if (Window* parent = find(w->parent)) std::erase(parent->children, h);
  if (m.focus == h) m.focus = 0;
  if (m.painting == h) m.painting = 0;
  GUI_MemFree(w->extra);
  // The node is moved out before the map entry is erased, so it can be parked or freed at the end
  // of this call.
  auto node = std::move(m.windows[h]);
  m.windows.erase(h);
  // The selected window must stay valid for drawing, so selection falls back to the desktop with
  // the full screen.
  if (m.selected == h) {
    m.selected = m.desktop;
    guikit::detail::selectForDrawing(*find(m.desktop), guikit::detail::kScreen);
  }
  if (m.dispatchDepth > 0) m.graveyard.push_back(std::move(node));
}

}  // namespace

// x0 and y0 are relative to the parent's top-left and are stored in screen pixels. Example: parent
// at (10,20), x0 5, y0 5, size 30x10 gives (15,25)-(44,34). Parent 0 means the desktop.
WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, int flags, WM_CALLBACK callback,
                               int extraBytes) {
  if (!guikit::detail::initialised()) guikit::detail::resetWindowManager();
  auto& m = wm();
  Window* p = find(parent == 0 ? m.desktop : parent);
  if (p == nullptr || p->deleting || extraBytes < 0) return 0;
  // A size of 0 or less fills the parent. Example: a parent 100 wide with narrowing 8 yields width
  // 92.
  if (xsize <= 0) xsize = p->rect.x1 - p->rect.x0 + 1 - p->narrowing;
  if (ysize <= 0) ysize = p->rect.y1 - p->rect.y0 + 1;
  GUI_HMEM extra = 0;
  if (extraBytes > 0 && (extra = GUI_MemAlloc(extraBytes)) == 0) return 0;
  // A captureless lambda converts to the plain function pointer that nextHandle takes.
  const WM_HWIN h = guikit::detail::nextHandle(m.lastHandle, [](WM_HWIN c) { return wm().windows.count(c) != 0; });
  if (h == 0) {
    // The extra block was allocated before the handle, so it is returned here to avoid leaking it.
    GUI_MemFree(extra);
    return 0;
  }
  auto w = std::make_unique<Window>();
  w->handle = h;
  w->parent = p->handle;
  w->rect = {p->rect.x0 + x0, p->rect.y0 + y0, p->rect.x0 + x0 + xsize - 1, p->rect.y0 + y0 + ysize - 1};
  w->shown = (flags & WM_CF_SHOW) != 0;
  w->callback = callback;
  w->extra = extra;
  p->children.push_back(h);
  m.windows[h] = std::move(w);
  WM_MESSAGE msg{WM_CREATE, 0, 0, {0}};
  WM__SendMessage(h, &msg);
  WM_InvalidateWindow(h);
  // Returns 0 when the WM_CREATE handler deleted the window it was given.
  return find(h) != nullptr ? h : 0;
}

// The desktop cannot be deleted.
void WM_DeleteWindowEx(WM_HWIN h, int invalidate) {
  const Window* w = find(h);
  if (w == nullptr || h == wm().desktop) return;
  // Visibility and area are taken before the tree goes, because afterwards the window no longer
  // exists.
  const bool wasShown = guikit::detail::shows(*w);
  const Box area = guikit::detail::visibleRect(*w);
  deleteTree(h);
  // As with hiding: not while a paint message is handled, which would mark the window
  // being painted again without end.
  if (invalidate && wasShown && wm().paintDepth == 0) guikit::detail::invalidateFrom(wm().desktop, area);
}

void WM_DeleteWindow(WM_HWIN h) { WM_DeleteWindowEx(h, 1); }

void WM_ShowWindow(WM_HWIN h) {
  Window* w = find(h);
  if (w == nullptr || w->shown) return;
  w->shown = true;
  // Invalidating from h marks h and every later window in paint order over its area.
  WM_InvalidateWindow(h);
}

void WM_HideWindow(WM_HWIN h) {
  Window* w = find(h);
  if (w == nullptr || !w->shown) return;
  // Checks the ancestors too: hiding a window whose parent is already hidden needs no repaint.
  const bool wasShown = guikit::detail::shows(*w);
  const Box area = guikit::detail::visibleRect(*w);
  w->shown = false;
  // Inside a paint, a window shown, painted and hidden again must not mark the window
  // being painted: it would be painted again without end.
  if (wasShown && wm().paintDepth == 0) guikit::detail::invalidateFrom(wm().desktop, area);
}

int WM_IsVisible(WM_HWIN h) {
  const Window* w = find(h);
  return w != nullptr && guikit::detail::shows(*w) ? 1 : 0;
}

int WM_IsWindow(WM_HWIN h) { return find(h) != nullptr ? 1 : 0; }

WM_HWIN WM_GetDesktopWindow() { return wm().desktop; }

WM_HWIN WM_SelectWindow(WM_HWIN h) {
  auto& m = wm();
  const WM_HWIN previous = m.selected;
  const Window* w = find(h);
  // An unknown handle selects the desktop. Only when even the desktop is missing does nothing
  // change.
  if (w == nullptr) w = find(m.desktop);
  if (w == nullptr) return previous;
  m.selected = w->handle;
  const Box visible = guikit::detail::visibleRect(*w);
  // While a window is painting, drawing into it is also kept to the area being painted.
  guikit::detail::selectForDrawing(*w, w->handle == m.painting ? intersect(visible, m.paintClip) : visible);
  return previous;
}

WM_HWIN WM_GetParent(WM_HWIN h) {
  const Window* w = find(h);
  return w == nullptr ? 0 : w->parent;
}

void WM_GetClientRect(WM_HWIN h, GUI_RECT* rect) {
  // Handle 0 means the selected window.
  const Window* w = find(h == 0 ? wm().selected : h);
  if (rect == nullptr) return;
  if (w == nullptr) {
    *rect = {0, 0, -1, -1};
    return;
  }
  *rect = {0, 0, static_cast<std::int16_t>(w->rect.x1 - w->rect.x0 - w->narrowing),
           static_cast<std::int16_t>(w->rect.y1 - w->rect.y0)};
}

void WM_GetWindowRect(WM_HWIN h, GUI_RECT* rect) {
  const Window* w = find(h == 0 ? wm().selected : h);
  if (rect == nullptr) return;
  if (w == nullptr) {
    *rect = {0, 0, -1, -1};
    return;
  }
  *rect = {static_cast<std::int16_t>(w->rect.x0), static_cast<std::int16_t>(w->rect.y0),
           static_cast<std::int16_t>(w->rect.x1), static_cast<std::int16_t>(w->rect.y1)};
}

void* WM_GetExtraData(WM_HWIN h) {
  const Window* w = find(h);
  return w == nullptr ? nullptr : GUI_MemPtr(w->extra);
}

// Returns the previous callback, or null for an unknown window.
WM_CALLBACK WM_SetCallback(WM_HWIN h, WM_CALLBACK callback) {
  Window* w = find(h);
  if (w == nullptr) return nullptr;
  const WM_CALLBACK previous = w->callback;
  w->callback = callback;
  return previous;
}

void WM_Init() {
  if (!guikit::detail::initialised()) guikit::detail::resetWindowManager();
}

namespace guikit {

void setWindowType(WM_HWIN h, const char* typeName, WindowDescriber describe) {
  if (detail::Window* w = detail::find(h)) {
    // A null type name falls back to "window".
    w->type = typeName != nullptr ? typeName : "window";
    w->describe = describe;
  }
}

const char* windowType(WM_HWIN h) {
  const detail::Window* w = detail::find(h);
  // The pointer stays valid only while the window lives and its type is not set again.
  return w == nullptr ? nullptr : w->type.c_str();
}

void markWidget(WM_HWIN h) {
  if (detail::Window* w = detail::find(h)) w->widget = true;
}

bool isWidget(WM_HWIN h) {
  const detail::Window* w = detail::find(h);
  return w != nullptr && w->widget;
}

void setClientNarrowing(WM_HWIN h, int pixels) {
  // Negative widths clamp to 0.
  if (detail::Window* w = detail::find(h)) w->narrowing = pixels < 0 ? 0 : pixels;
}

int clientNarrowing(WM_HWIN h) {
  const detail::Window* w = detail::find(h);
  return w == nullptr ? 0 : w->narrowing;
}

// One line per window in paint order, indented two spaces per level. Example: "  3 parent 1
// (15,25)-(44,34) visible focus window".
std::string dumpWindowTree() {
  std::string out;
  std::function<void(WM_HWIN, int)> walk = [&](WM_HWIN h, int depth) {
    const detail::Window* w = detail::find(h);
    if (w == nullptr) return;
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(h) + " parent " +
           std::to_string(w->parent) + " (" + std::to_string(w->rect.x0) + "," + std::to_string(w->rect.y0) + ")-(" +
           std::to_string(w->rect.x1) + "," + std::to_string(w->rect.y1) + ") " +
           (detail::shows(*w) ? "visible" : "hidden") + (detail::wm().focus == h ? " focus" : "") + " " + w->type;
    if (w->describe != nullptr) out += " " + w->describe(h);
    out += "\n";
    for (const WM_HWIN c : w->children) walk(c, depth + 1);
  };
  walk(detail::wm().desktop, 0);
  return out;
}

}  // namespace guikit
