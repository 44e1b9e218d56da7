// The entry points of the screens that are not built yet: each writes one warning the
// first time it is asked and opens nothing (handle 0). The main window then leaves the
// work area empty under the header. Each screen's own source replaces its entry here.
#include "firmware/foundation/Log.h"
#include "gui/shell/ScreenEntries.h"

namespace {

WM_HWIN _NotBuilt(const char* name, int line, bool& warned) {
  if (!warned) {
    warned = true;
    LOG_WRN("%s() (line %d): this screen is not built yet.\n", name, line);
  }
  return 0;
}

}  // namespace

WM_HWIN SaveRecall_InitDialog(WM_HWIN) {
  static bool warned = false;
  return _NotBuilt(__func__, __LINE__, warned);
}
