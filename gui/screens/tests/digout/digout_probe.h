#pragma once
// What the digital outputs screen's tests share: the rig on the simulated instrument with
// the digital option fitted (or on the fake), opened through the marker screen's
// "Digital\nPattern" key, and what they read back of the screen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "gui/screens/DigitalOutputs.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/screens/tests/rig/SetupFieldsProbe.h"
#include "gui/shell/Header.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/MenuItem.h"
#include "firmware/instrument/CInstrument.h"

namespace digout_test {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kFrame = "DigOutputs Config Dialog";
inline constexpr const char* kMarkerFrame = "Marker Config Dialog";
inline constexpr int kTableId = 576;
inline constexpr int kMenuId = 370;
inline constexpr int kLeft = 16, kUp = 17, kRight = 18, kDown = 19, kKnobBack = 22, kKnob = 23;

// The rig's instrument with the digital board fitted (or not), for this run only.
inline void fitDigitalOption(bool fitted = true) {
  ASSERT_NE(gb_pCInstrument, nullptr);
  gb_pCInstrument->SetDevDigitalOpt(fitted ? 1 : 0, false);
}

inline bool frameOpen(const ScreenRig& rig, const std::string& title) {
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == title) return true;
  return false;
}

inline std::vector<Widget> controls(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
inline int focusedControl(const ScreenRig& rig) { return screen_rig::focusedSetupField(rig, kFrame); }

inline std::optional<Widget> screenWidget(const ScreenRig& rig, int id) { return rig.widget(id, kFrame); }
inline WM_HWIN table(const ScreenRig& rig) {
  const auto t = screenWidget(rig, kTableId);
  return t ? static_cast<WM_HWIN>(t->handle) : 0;
}

// A message to the screen's client.
inline void sendToScreen(const ScreenRig& rig, int id, long data = 0) {
  int frame = -1;
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == kFrame) frame = w.handle;
  for (const Widget& w : rig.widgets()) {
    if (frame < 0 || w.parent != frame) continue;
    WM_MESSAGE msg{id, static_cast<WM_HWIN>(w.handle), 0, {0}};
    msg.data.v = data;
    WM__SendMessage(static_cast<WM_HWIN>(w.handle), &msg);
    return;
  }
  ADD_FAILURE() << "no client of " << kFrame;
}

inline std::vector<std::string> titlePath() {
  std::vector<std::string> out;
  for (int level = 1; level <= DT_GetLevel(); ++level)
    if (const MENU* m = DT_GetMenuLevelInfo(level)) out.emplace_back(m->Text);
  return out;
}

// The model's value of an id as a number, and a write to it.
inline double modelNumber(unsigned short id) {
  S_GenAtt v{};
  char text[64] = {};
  if (id == digout::kIdEnable)
    BitsCnf_GetVal(id, &v);
  else
    BitsCnf_Valtostr(id, &v, 0, text);
  return screen_rig::numberOf(v);
}
inline std::string modelText(unsigned short id) {
  char text[64] = {};
  BitsCnf_Valtostr(id, nullptr, 0, text);
  return text;
}
inline int setModel(unsigned short id, double value) {
  S_GenAtt v = screen_rig::f64(value);
  return BitsCnf_SetVal(id, &v);
}

// The instrument rig with the digital option, set up by SCPI messages, the marker
// screen opened, then the digital outputs screen (MARKERS, "Digital\nPattern").
struct InstrumentScreen {
  found3::TempTree root;
  std::optional<ScreenRig> rig;
  explicit InstrumentScreen(std::initializer_list<const char*> setup = {}, bool header = false, bool fitted = true) {
    rig.emplace(root.dir(), Backend::kInstrument);
    fitDigitalOption(fitted);
    for (const char* message : setup) rig->scpi(message);
    if (header)
      rig->startWithHeader();
    else
      rig->start();
    rig->keys({136});
    rig->runUntilIdle();
    rig->keys({34});
    rig->runUntilIdle();
  }
  ScreenRig& operator*() { return *rig; }
  ScreenRig* operator->() { return &*rig; }
};

}  // namespace digout_test
