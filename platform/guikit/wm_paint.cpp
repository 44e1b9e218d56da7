// Invalidation and painting in painter's order, and the kit's executor.
#include <cstdio>

#include "platform/guikit/GUI_X.h"
#include "platform/guikit/wm_state.h"

namespace guikit::detail {
namespace {

// The bounding box of both boxes; an empty side is ignored. Example: (0,0)-(9,9) and
// (20,5)-(29,14) give (0,0)-(29,14).
Box unite(const Box& a, const Box& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1};
}

// Sends the paint message with the drawing pointed at the window and clipped.
void paint(WM_HWIN h, const Box& clip) {
  auto& m = wm();
  // The outer paint state is saved so a paint started from inside a paint handler can restore it.
  const WM_HWIN selected = m.selected;
  const WM_HWIN painting = m.painting;
  const Box paintClip = m.paintClip;
  // Dereferenced without a check: every caller here passes a live handle.
  const Window* w = find(h);
  m.painting = h;
  m.paintClip = clip;
  m.selected = h;
  selectForDrawing(*w, clip);
  ++m.paintDepth;
  WM_MESSAGE msg{WM_PAINT, 0, 0, {0}};
  WM__SendMessage(h, &msg);
  --m.paintDepth;
  m.painting = painting;
  m.paintClip = paintClip;
  // Restores the selection and recomputes its clip, now using the restored paint clip.
  WM_SelectWindow(selected);
}

// Only invalid area that is actually visible counts, so invalid hidden windows do not keep
// GUI_Exec repainting.
bool anyVisibleInvalid() {
  for (const auto& [h, w] : wm().windows)
    if (!w->invalid.empty() && shows(*w) && !intersect(w->invalid, visibleRect(*w)).empty()) return true;
  return false;
}

// One pass over the tree; true when something was painted.
bool paintPass() {
  bool painted = false;
  for (const WM_HWIN h : paintOrder(wm().desktop)) {
    Window* w = find(h);
    if (w == nullptr || w->invalid.empty() || !shows(*w)) continue;
    const Box clip = intersect(visibleRect(*w), w->invalid);
    // Cleared before painting, so a handler that invalidates again marks new area for the next
    // pass instead of losing it.
    w->invalid = Box{};
    if (clip.empty()) continue;
    paint(h, clip);
    painted = true;
  }
  return painted;
}

}  // namespace

// Marks h and every window after it in paint order, each by its own share of the screen-pixel
// area. Example: with order D, A, A1, B, starting at A marks A, A1 and B but not D.
void invalidateFrom(WM_HWIN h, const Box& area) {
  if (area.empty()) return;
  const std::vector<WM_HWIN> order = paintOrder(wm().desktop);
  bool from = false;
  for (const WM_HWIN c : order) {
    from = from || c == h;
    if (!from) continue;
    Window* w = find(c);
    const Box part = intersect(area, w->rect);
    if (!part.empty()) w->invalid = unite(w->invalid, part);
  }
}

}  // namespace guikit::detail

using guikit::detail::find;
using guikit::detail::wm;

void WM_InvalidateRect(WM_HWIN h, const GUI_RECT* rect) {
  const guikit::detail::Window* w = find(h);
  if (w == nullptr) return;
  guikit::detail::Box area = w->rect;
  if (rect != nullptr)
    area = intersect(area, {w->rect.x0 + rect->x0, w->rect.y0 + rect->y0, w->rect.x0 + rect->x1, w->rect.y0 + rect->y1});
  guikit::detail::invalidateFrom(h, area);
}

void WM_InvalidateWindow(WM_HWIN h) { WM_InvalidateRect(h, nullptr); }

// Paints at once over the whole visible rectangle, discarding any pending invalid area.
void WM_Paint(WM_HWIN h) {
  guikit::detail::Window* w = find(h);
  if (w == nullptr || !guikit::detail::shows(*w)) return;
  w->invalid = guikit::detail::Box{};
  guikit::detail::paint(h, guikit::detail::visibleRect(*w));
}

int GUI_Exec() {
  if (!guikit::detail::initialised()) guikit::detail::resetWindowManager();
  auto& m = wm();
  int did = 0;
  // A stored key message is delivered first. A key no window took, and that is still down, goes to
  // the single-slot buffer for GUI_GetKey, but only if that buffer is empty.
  if (m.hasStoredKey) {
    m.hasStoredKey = false;
    const int key = m.storedKey;
    const int count = m.storedCount;
    GUI_SetKeyState(key, count > 0 ? 1 : 0);
    if (!WM_OnKey(key, count)) {
      int pressed = 0;
      GUI_GetKeyState(&pressed);
      if (pressed && m.keyBuffer == 0) GUI_StoreKey(key);
    }
    did = 1;
  }
  while (GUI_PollKeyMsg()) did = 1;
  constexpr int kMaxPasses = 32;
  int passes = 0;
  // Painting may invalidate more windows, so passes repeat until nothing visible is invalid, up to
  // 32 passes. Returns 1 if a key was handled or anything was painted.
  while (guikit::detail::anyVisibleInvalid()) {
    if (passes == kMaxPasses) {
      std::fprintf(stderr, "WARN: GUI_Exec(): windows still invalid after %d repaint passes\n", kMaxPasses);
      break;
    }
    ++passes;
    if (guikit::detail::paintPass()) did = 1;
  }
  return did;
}
