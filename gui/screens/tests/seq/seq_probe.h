#pragma once
// What the sequence screen's tests read back through the screen rig: the screen's own
// widgets, its soft keys and labels, and a rig on a sequence mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screens/tests/funcgen/funcgen_probe.h"
#include "gui/shell/Header.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/panel/DevHwApi.h"

namespace seq_test {

using funcgen_test::clientOf;
using funcgen_test::count;
using funcgen_test::frameOf;
using funcgen_test::Label;
using funcgen_test::labels;
using funcgen_test::menuTexts;
using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

inline constexpr const char* kFrame = "SeqCnf window";
inline constexpr int kMenuId = 370;
inline constexpr int kEditorId = 256;
inline constexpr int kListId = 272;
inline constexpr int kPairId = 592;
inline constexpr int kTableId = 576;
inline constexpr std::uint32_t kGreen = 0x4AB539;

inline constexpr std::uint16_t kChannel = 1002;
inline constexpr std::uint16_t kCoupleState = 1006;
inline constexpr std::uint16_t kXMode = 1007;
inline constexpr std::uint16_t kXState = 1009;
inline constexpr std::uint16_t kCoupling = 1047;
inline constexpr std::uint16_t kFuncMode = 1060;
inline constexpr std::uint16_t kSeqAdvance = 1095;
inline constexpr std::uint16_t kSeqSelect = 1103;
inline constexpr std::uint16_t kCommonSeq = 1106;
inline constexpr std::uint16_t kSeqReset = 1109;
inline constexpr std::uint16_t kAdvAdvance = 1111;
inline constexpr std::uint16_t kAdvReset = 1118;
inline constexpr std::uint16_t kRunMode = 2000;

// The sequence screen's attributes the fake does not serve from the start, with the
// fresh instrument's answers.
inline const std::vector<std::uint16_t>& sequenceAttributes() {
  static const std::vector<std::uint16_t> ids = {1009, 1055, 1095, 1101, 1103, 1104, 1105, 1107,
                                                 1108, 1111, 1116, 1117};
  return ids;
}

// Seeds the fake with the sequence screen's attributes (a no-op on the instrument).
inline void seedSequence(ScreenRig& rig) {
  if (!rig.fake()) return;
  rig.fw().seedFrom(*dev_GetFwApi(), sequenceAttributes(), {1009});
  rig.fw().setMany(kCommonSeq, {screen_rig::u16(1), screen_rig::u16(1)});
}

// The function mode of channel 1 before the GUI starts: 2 normal, 3 advanced sequences.
inline void setMode(ScreenRig& rig, int mode) {
  if (rig.fake())
    rig.fw().set(kFuncMode, screen_rig::u16(static_cast<std::uint16_t>(mode)));
  else
    rig.scpi(mode == 3 ? ":FUNC:MODE ASEQ" : ":FUNC:MODE SEQ");
}

inline std::optional<Widget> seqWidget(const ScreenRig& rig, int id) {
  return funcgen_test::childOf(rig, kFrame, id);
}

// The title path as the header holds it.
inline std::vector<std::string> titlePath() {
  std::vector<std::string> out;
  for (int level = 1; level <= DT_GetLevel(); ++level)
    if (const MENU* m = DT_GetMenuLevelInfo(level)) out.emplace_back(m->Text);
  return out;
}

inline void sendToSeq(const ScreenRig& rig, int id, long data = 0) {
  const auto client = clientOf(rig, kFrame);
  ASSERT_TRUE(client);
  WM_MESSAGE msg{id, static_cast<WM_HWIN>(client->handle), 0, {0}};
  msg.data.v = data;
  WM__SendMessage(static_cast<WM_HWIN>(client->handle), &msg);
}

// A rig on one backend with channel 1 in a sequence mode, not started.
class SeqScreen : public ::testing::TestWithParam<Backend> {
 protected:
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
  void SetUp() override { seedSequence(rig); }
};

}  // namespace seq_test
