#pragma once
// The fields of a setup screen that shows all its fields at once, read back through the
// screen rig: the EDITEX and LISTBOXEX children of the screen's client in creation order,
// whether one is enabled, and which has the focus.
#include <string>
#include <vector>

#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/WidgetFrame.h"

namespace screen_rig {

inline std::vector<Widget> setupFields(const ScreenRig& rig, const std::string& frameTitle) {
  const std::vector<Widget> all = rig.widgets();
  int frame = -1, client = -1;
  for (const Widget& w : all)
    if (w.type == "FRAMEWIN" && w.text == frameTitle) frame = w.handle;
  for (const Widget& w : all)
    if (frame >= 0 && w.parent == frame) client = w.handle;
  std::vector<Widget> out;
  for (const Widget& w : all)
    if (client >= 0 && w.parent == client && (w.type == "EDITEX" || w.type == "LISTBOXEX")) out.push_back(w);
  return out;
}

inline bool fieldEnabled(const Widget& w) { return WIDGET_IsObjActive(static_cast<short>(w.handle)) != 0; }

// The index of the focused field, -1 when the focus is elsewhere.
inline int focusedSetupField(const ScreenRig& rig, const std::string& frameTitle) {
  const auto f = setupFields(rig, frameTitle);
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i].focus) return static_cast<int>(i);
  return -1;
}

}  // namespace screen_rig
