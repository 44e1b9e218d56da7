#pragma once
// What the modulation screen's tests share: a rig on the real instrument put into the
// modulation mode by SCPI before the panel starts, the screen's windows, and its state
// record as the screen keeps it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/ModCnfState.h"
#include "gui/screens/tests/funcgen/funcgen_probe.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "platform/guikit/WM.h"

namespace mod_test {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kFrame = "ModCnf window";
inline constexpr int kMenuId = 370;
inline constexpr int kEditorId = 256;
inline constexpr int kListId = 272;
inline constexpr std::uint32_t kGreen = 0x4AB539;
inline constexpr std::uint32_t kGrey = 0x999999;

// The instrument told `commands` (SCPI, one a line) before the GUI starts in the
// modulation mode; the screen painted with the header as on arbmain.
inline void startModulation(ScreenRig& rig, std::initializer_list<std::string> commands) {
  rig.scpi(":FUNC:MODE MOD");
  for (const std::string& c : commands) rig.scpi(c);
  rig.startWithHeader();
  rig.runUntilIdle();
}

inline std::optional<Widget> clientOf(const ScreenRig& rig) { return funcgen_test::clientOf(rig, kFrame); }

// The newest widget of an id inside the screen's client.
inline std::optional<Widget> screenWidget(const ScreenRig& rig, int id) {
  return funcgen_test::childOf(rig, kFrame, id);
}

// The ids of the soft-key entries now.
inline std::vector<std::uint16_t> menuIds() {
  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i < modcnf::m_ModCnf.menuCount; ++i) ids.push_back(modcnf::m_ModCnf.menu[i].Id);
  return ids;
}
inline std::vector<std::string> menuTexts() {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < modcnf::m_ModCnf.menuCount; ++i)
    texts.emplace_back(modcnf::m_ModCnf.menu[i].Text);
  return texts;
}

// Sends the screen's client a message, as the main window does.
inline void sendToScreen(const ScreenRig& rig, int id, long data = 0) {
  const auto client = clientOf(rig);
  ASSERT_TRUE(client);
  WM_MESSAGE msg{id, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = data;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
}

// The attribute writes (id and value) among the calls since the last clearCalls().
inline std::vector<AttCall> writes(const ScreenRig& rig) {
  std::vector<AttCall> out;
  for (const AttCall& c : rig.calls())
    if (c.kind == AttCall::kSet) out.push_back(c);
  return out;
}

}  // namespace mod_test
