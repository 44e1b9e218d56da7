#pragma once
// The fields of a setup screen that shows all its fields at once (the rig's `fieldsOf`:
// the EDITEX and LISTBOXEX children of the screen's client in creation order): whether
// one is enabled, and which has the focus.
#include <string>
#include <vector>

#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/WidgetFrame.h"

namespace screen_rig {

inline bool fieldEnabled(const Widget& w) { return WIDGET_IsObjActive(static_cast<short>(w.handle)) != 0; }

// The index of the focused field, -1 when the focus is elsewhere.
inline int focusedSetupField(const ScreenRig& rig, const std::string& frameTitle) {
  const auto f = fieldsOf(rig, frameTitle);
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].focus) return static_cast<int>(i);
  return -1;
}

}  // namespace screen_rig
