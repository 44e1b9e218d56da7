// Frame windows: top-level windows that keep a title for the tree and paint nothing.
#include <cstring>
#include <string>

#include "platform/guikit/WIDGET.h"
#include "platform/guikit/WindowTree.h"

namespace {

// Reads the title stored in the window's extra data and wraps it in quotes. A window with no title
// gives "\"\"".
std::string describeFrame(WM_HWIN h) {
  const auto* title = static_cast<const char*>(WM_GetExtraData(h));
  return std::string("\"") + (title != nullptr ? title : "") + "\"";
}

}  // namespace

WM_HWIN FRAMEWIN_Create(const char* title, WM_CALLBACK callback, int flags, int x0, int y0, int xsize, int ysize) {
  // Forwards to the child form with parent 0.
  return FRAMEWIN_CreateAsChild(x0, y0, xsize, ysize, 0, title, callback, flags);
}

WM_HWIN FRAMEWIN_CreateAsChild(int x0, int y0, int xsize, int ysize, WM_HWIN parent, const char* title,
                               WM_CALLBACK callback, int flags) {
  const std::size_t length = title != nullptr ? std::strlen(title) : 0;
  // The extra data is one byte longer than the title: 6 bytes for "Setup", and 1 byte when there
  // is no title.
  const WM_HWIN h = WM_CreateWindowAsChild(x0, y0, xsize, ysize, parent, flags, callback, static_cast<int>(length + 1));
  if (h == 0) return 0;
  if (length > 0) std::memcpy(WM_GetExtraData(h), title, length);
  guikit::setWindowType(h, "FRAMEWIN", &describeFrame);
  return h;
}
