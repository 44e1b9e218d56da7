#pragma once
// What the tests of the pulse screen's pattern views read back through the screen rig:
// the screen's own widgets and menu, the composer model's cells, and a rig started on the
// pattern function.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/PulsComposer.h"
#include "gui/screens/PulseState.h"
#include "gui/screens/tests/funcgen/funcgen_probe.h"
#include "gui/shell/Header.h"
#include "gui/shell/Menu.h"

namespace pattern_test {

using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kFrame = "DigitalPulseGen window";
inline constexpr int kMenuId = 370;
inline constexpr int kListId = 272;
inline constexpr int kEditorId = 256;
inline constexpr int kTableId = 576;
inline constexpr int kTotalId = 528;
inline constexpr std::uint32_t kGreen = 0x4AB539;

inline std::optional<Widget> screenWidget(const ScreenRig& rig, int id) {
  return funcgen_test::childOf(rig, kFrame, id);
}

inline std::vector<std::uint16_t> menuIds(const ScreenRig& rig) {
  std::vector<std::uint16_t> out;
  const auto menu = screenWidget(rig, kMenuId);
  if (!menu) return out;
  for (int i = 0; const MENU* item = MENU_GetItem(static_cast<short>(menu->handle), i); ++i) out.push_back(item->Id);
  return out;
}

inline bool offers(const ScreenRig& rig, std::uint16_t id) {
  const std::vector<std::uint16_t> ids = menuIds(rig);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A menu choice (141 from the MENU), then the GUI runs.
inline void pick(ScreenRig& rig, std::uint16_t id) {
  const auto menu = screenWidget(rig, kMenuId);
  const auto client = funcgen_test::clientOf(rig, kFrame);
  ASSERT_TRUE(menu && client);
  WM_MESSAGE msg{141, static_cast<WM_HWIN>(client->handle), static_cast<WM_HWIN>(menu->handle), {0}};
  msg.data.v = id;
  WM__SendMessage(msg.target, &msg);
  rig.runUntilIdle();
}

// A message to the screen's client, then the GUI runs.
inline void send(ScreenRig& rig, int id, long data = 0) {
  const auto client = funcgen_test::clientOf(rig, kFrame);
  ASSERT_TRUE(client);
  WM_MESSAGE msg{id, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = data;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
  rig.runUntilIdle();
}

inline std::vector<std::string> titlePath() {
  std::vector<std::string> out;
  for (int level = 1; level <= DT_GetLevel(); ++level)
    if (const MENU* m = DT_GetMenuLevelInfo(level)) out.emplace_back(m->Text);
  return out;
}

inline int itemCount(const ScreenRig& rig) {
  const auto table = screenWidget(rig, kTableId);
  return table ? LISTCTRL_GetItemCount(static_cast<short>(table->handle)) : -1;
}

inline bool boxShown(const ScreenRig& rig) { return rig.widgetOfType("MESSAGEBOX").has_value(); }

// The composer model: the current row and the cells of a row.
inline int selectRow(std::uint32_t row) {
  S_GenAtt v = screen_rig::u32(row);
  return PulsCnf_SetVal(pulsegen::kIdEditStep, &v);
}
inline int setCell(std::uint32_t row, std::uint16_t id, double value) {
  selectRow(row);
  const bool level = id == pulsegen::kIdInitialLevel || id == pulsegen::kIdFinalLevel || id == pulsegen::kIdFastLevel;
  S_GenAtt v = level ? screen_rig::f32(static_cast<float>(value)) : screen_rig::f64(value);
  return PulsCnf_SetVal(id, &v);
}
inline double cell(std::uint32_t row, std::uint16_t id) {
  const std::uint32_t current = pulsegen::m_Pulse.draft.current;
  selectRow(row);
  S_GenAtt v{};
  char text[32] = {};
  PulsCnf_Valtostr(id, &v, 0, text);
  selectRow(current);
  return screen_rig::numberOf(v);
}
inline std::uint32_t rowCount() { return pulsegen::m_Pulse.draft.count; }
inline double total() { return pulsegen::m_Pulse.draft.total; }

// The table made of `rows` fresh rows (appended to an emptied draft).
inline void freshRows(std::uint32_t rows) {
  pulsegen::deleteRow(-2);
  for (std::uint32_t i = 0; i < rows; ++i) pulsegen::insertRow(2);
}

// A rig on the instrument with the pattern function in composed mode on the given
// transition type ("FAST" or "LIN"), started: the screen opens on the composer table.
struct ComposerRig {
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kInstrument};
  explicit ComposerRig(const char* transition, const char* extra = nullptr) {
    rig.scpi(std::string(":FUNC:MODE PATT;:PATT:MODE COMP;:PATT:COMP:TRAN:TYPE ") + transition);
    if (extra != nullptr) rig.scpi(extra);
    rig.start();
  }
};

}  // namespace pattern_test
