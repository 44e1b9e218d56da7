#pragma once
// The arbitrary-waveform screen on the screen rig: the instrument in the arbitrary mode
// (on the fake, the screen's attributes copied from a fresh instrument), and what the
// tests read back of the screen's windows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/tests/funcgen/funcgen_probe.h"
#include "gui/shell/panel/CGUICtrl.h"

namespace arbgen_test {

using funcgen_test::Label;
using funcgen_test::labels;
using funcgen_test::menuTexts;
using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kTitle = "ArbGen window";
inline constexpr int kMenuId = 370;
inline constexpr int kEditorId = 256;
inline constexpr int kListId = 272;
inline constexpr int kPairId = 592;
inline constexpr std::uint32_t kGreen = 0x4AB539;
inline constexpr std::uint32_t kGrey = 0x999999;

inline constexpr std::uint16_t kChannel = 1002;
inline constexpr std::uint16_t kCoupleState = 1006;
inline constexpr std::uint16_t kXInstrumentMode = 1007;
inline constexpr std::uint16_t kFunctionMode = 1060;
inline constexpr std::uint16_t kTarget = 1000;
inline constexpr std::uint16_t kResolution = 1001;
inline constexpr std::uint16_t kSampleClock = 1055;
inline constexpr std::uint16_t kOffset = 1074;
inline constexpr std::uint16_t kDeleteAll = 1222;
inline constexpr std::uint16_t kSegment = 1224;
inline constexpr std::uint16_t kJumpSource = 1225;
inline constexpr std::uint16_t kJumpTiming = 1226;
inline constexpr std::uint16_t kCommonSegment = 1227;
inline constexpr std::uint16_t kDigitalOption = 1278;
inline constexpr std::uint16_t kSegmentLength = 2020;
inline constexpr std::uint16_t kHUnit = 2003;

// Prepares a rig for the screen before start(): the arbitrary mode, and on the fake the
// screen's attributes as a fresh instrument answers them.
inline void useArbitraryMode(ScreenRig& rig) {
  if (rig.fake()) {
    rig.fw().seedFrom(*dev_GetFwApi(),
                      {kTarget, kResolution, kSampleClock, kSegment, kJumpSource, kJumpTiming, kDigitalOption,
                       kSegmentLength},
                      {});
    // The common segment answers two values (a one-value read would take the second
    // past its end): set by hand.
    rig.fw().setMany(kCommonSegment, {screen_rig::u16(1), screen_rig::u16(1)});
    rig.fw().set(kDeleteAll, screen_rig::u8(0));
    rig.fw().set(kFunctionMode, screen_rig::u16(1));
  } else {
    rig.scpi(":FUNC:MODE USER");
  }
}

inline std::optional<Widget> screenWidget(const ScreenRig& rig, int id) {
  return funcgen_test::childOf(rig, kTitle, id);
}

inline std::vector<Widget> screenWidgetsOfType(const ScreenRig& rig, const std::string& type) {
  std::vector<Widget> out;
  const auto client = funcgen_test::clientOf(rig, kTitle);
  if (!client) return out;
  for (const Widget& w : rig.widgets())
    if (w.parent == client->handle && w.type == type) out.push_back(w);
  return out;
}

inline void sendToScreen(const ScreenRig& rig, int id, long data = 0) {
  const auto client = funcgen_test::clientOf(rig, kTitle);
  ASSERT_TRUE(client);
  WM_MESSAGE msg{id, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = data;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
}

// The text shown in the value field at (x, y) (white or grey 6x9), "" when none.
inline std::string valueAt(ScreenRig& rig, int x, int y) {
  for (const GuiText& t : rig.shownTexts())
    if (t.font == "GUI_Font6x9" && t.x == x && t.y == y && t.colour != kGreen) return t.text;
  return "";
}

// Starts the GUI as arbmain has it once start-up has finished: the header draws.
inline void startWithHeader(ScreenRig& rig) {
  rig.start();
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
}

// Chooses a menu item as the MENU does when its soft key is pressed.
inline void choose(ScreenRig& rig, std::uint16_t id) {
  const auto client = funcgen_test::clientOf(rig, kTitle);
  const auto menu = screenWidget(rig, kMenuId);
  ASSERT_TRUE(client && menu);
  WM_MESSAGE msg{141, static_cast<WM_HWIN>(client->handle), static_cast<WM_HWIN>(menu->handle), {0}};
  msg.data.v = id;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
  rig.runUntilIdle();
}

// A rig on one backend in the arbitrary mode.
class ArbGenScreen : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { useArbitraryMode(rig); }
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};

}  // namespace arbgen_test
