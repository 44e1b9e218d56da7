#pragma once
// What the run-mode screen's tests read back through the screen rig: the screen's fields
// by their creation order, which is enabled and focused, and the soft keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/RunModLayouts.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/screens/tests/rig/SetupFieldsProbe.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/WidgetFrame.h"
#include "gui/shell/panel/DevHwApi.h"

namespace runmode_test {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kFrame = "Output Config Dialog";

// The screen's fields in creation order, which is enabled and which has the focus.
inline std::vector<Widget> fieldsOf(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
inline bool enabled(const Widget& w) { return screen_rig::fieldEnabled(w); }
inline int focusedField(const ScreenRig& rig) { return screen_rig::focusedSetupField(rig, kFrame); }

inline std::optional<Widget> menuOf(const ScreenRig& rig) { return rig.widget(370, kFrame); }

// Gives a field the focus directly (the start of one step of a focus test).
inline void focusField(ScreenRig& rig, int i) {
  WM_SetFocus(static_cast<WM_HWIN>(fieldsOf(rig).at(static_cast<std::size_t>(i)).handle));
  rig.runUntilIdle();
}

// The attributes the screen reads, which the fake takes over from the instrument.
inline const std::vector<std::uint16_t>& screenAttributes() {
  static const std::vector<std::uint16_t> ids = {1016, 1018, 1019, 1022, 1023, 1027, 1028, 1030, 1031, 1032, 1033,
                                                 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1044, 1095,
                                                 1111, 2000};
  return ids;
}

// A rig on the instrument with the run-mode screen open.
class RunModeScreen : public ::testing::TestWithParam<Backend> {
 protected:
  // The fake's store before the screen opens (on the fake only).
  void seed(std::uint16_t id, std::uint16_t value) {
    if (rig.fake()) rig.fw().set(id, screen_rig::u16(value));
  }
  void SetUp() override {
    if (rig.fake()) rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  }
  void open(std::initializer_list<int> before = {}) {
    rig.start();
    for (int k : before) rig.keys({k});
    rig.keys({133});
    rig.runUntilIdle();
    rig.clearCalls();
  }
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};

}  // namespace runmode_test
