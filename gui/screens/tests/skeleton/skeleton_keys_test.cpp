// The panel keys every mode screen shares, on the instrument: each setup key opens its
// setup screen over every mode screen (the pattern views included) and leaves the
// function mode as it was; a channel key towards a channel of another function hands
// over to that function's screen, with the mode key and the status-bar refresh in the
// order of the screen that leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/panel/DevHwApi.h"

namespace skeleton_keys {
namespace {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;

constexpr std::uint16_t kFunctionMode = 1060;
constexpr std::uint16_t kRunMode = 2000;  // read by the status bar's run-mode field

// The screens the main window opened, by screen id, in order.
std::vector<int> opened;

WM_HWIN recordingOpener(int id, WM_HWIN parent, int repaint) {
  opened.push_back(id);
  switch (id) {
    case screen_id::kRunMode: return RunModCnf_InitDialog(parent);
    case screen_id::kOutputs: return OutCnf_InitDialog(parent);
    case screen_id::kMarkers: return MrkCnf_InitDialog(parent);
    case screen_id::kStoreRecall: return SaveRecall_InitDialog(parent);
    case screen_id::kSystem: return Sys_InitDialog(parent);
    case screen_id::kStandard: return FuncGen_InitDialog(parent, repaint);
    case screen_id::kArbitrary: return ArbGen_InitDialog(parent, repaint);
    case screen_id::kSequence: return SeqCnf_InitDialog(parent, repaint);
    case screen_id::kModulation: return ModCnf_InitDialog(parent, repaint, screen_id::kModulation);
    case screen_id::kPulse: return DigitalPulseGen_InitDialog(parent, repaint, 0);
    case screen_id::kPatternGen: return DigitalPulseGen_InitDialog(parent, repaint, 1);
    default: return 0;
  }
}

std::optional<screen_rig::Widget> frame(const ScreenRig& rig, const std::string& title) {
  for (const auto& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == title) return w;
  return std::nullopt;
}

class KeysOnTheInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    opened.clear();
    _SetScreenOpener(recordingOpener);
  }
  void TearDown() override { _SetScreenOpener(nullptr); }
};

// ---- setup keys --------------------------------------------------------------------------

struct ModeScreen {
  const char* name;
  const char* setup;  // SCPI before the GUI starts
  int screenId;
  const char* frame;
  const char* mode;  // :FUNC:MODE? throughout
};
const ModeScreen kModeScreens[] = {
    {"Standard", ":FUNC:MODE FIX", screen_id::kStandard, "FuncGen window", "FIX"},
    {"Arbitrary", ":FUNC:MODE USER", screen_id::kArbitrary, "ArbGen window", "USER"},
    {"Sequence", ":FUNC:MODE SEQ", screen_id::kSequence, "SeqCnf window", "SEQ"},
    {"Modulation", ":FUNC:MODE MOD", screen_id::kModulation, "ModCnf window", "MOD"},
    {"Pulse", ":FUNC:MODE PULS", screen_id::kPulse, "DigitalPulseGen window", "PULS"},
    {"PatternPredefined", ":PATT:MODE PRED;:FUNC:MODE PATT", screen_id::kPatternGen, "DigitalPulseGen window",
     "PATT"},
    {"PatternComposer", ":PATT:MODE COMP;:FUNC:MODE PATT", screen_id::kPatternGen, "DigitalPulseGen window", "PATT"},
};
void PrintTo(const ModeScreen& m, std::ostream* os) { *os << m.name; }

struct SetupKey {
  int key;
  int screenId;
  const char* frame;
  int leds;
};
const SetupKey kSetupKeys[] = {
    {133, screen_id::kRunMode, "Output Config Dialog", 32},
    {134, screen_id::kStoreRecall, "Save/Recall Dialog", 64},
    {135, screen_id::kSystem, "System Dialog", 128},
    {136, screen_id::kMarkers, "Marker Config Dialog", 256},
    {137, screen_id::kOutputs, "Output Config Dialog", 512},
};
void PrintTo(const SetupKey& k, std::ostream* os) { *os << "key " << k.key; }

class SetupKeyOverModeScreen : public KeysOnTheInstrument,
                               public ::testing::WithParamInterface<std::tuple<ModeScreen, SetupKey>> {};

TEST_P(SetupKeyOverModeScreen, OpensTheSetupScreenAndKeepsTheFunctionMode) {
  const auto& [mode, setup] = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.scpi(mode.setup);
  rig.start();
  ASSERT_EQ(opened, (std::vector<int>{mode.screenId}));
  ASSERT_TRUE(frame(rig, mode.frame));
  rig.clearCalls();
  rig.keys({setup.key});
  rig.runUntilIdle();
  EXPECT_EQ(opened, (std::vector<int>{mode.screenId, setup.screenId}));
  const auto shown = frame(rig, setup.frame);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->visible);
  const auto hidden = frame(rig, mode.frame);
  ASSERT_TRUE(hidden) << "the mode screen stays under the setup screen";
  EXPECT_FALSE(hidden->visible);
  EXPECT_EQ(dev_GetLEDsState() & 0x3E0, setup.leds);
  EXPECT_TRUE(rig.fw().sets(kFunctionMode).empty()) << "a setup key never writes the function mode";
  EXPECT_EQ(rig.scpi(":FUNC:MODE?"), mode.mode);
}

INSTANTIATE_TEST_SUITE_P(Table, SetupKeyOverModeScreen,
                         ::testing::Combine(::testing::ValuesIn(kModeScreens), ::testing::ValuesIn(kSetupKeys)),
                         [](const ::testing::TestParamInfo<std::tuple<ModeScreen, SetupKey>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param).key);
                         });

// ---- channel keys towards another function -------------------------------------------------

struct ChannelCase {
  const char* name;
  const char* setup;  // channel 1's function; channel 3 (the other part) runs another one
  const char* otherMode;
  int fromScreen;
  int toScreen;
  int toLeds;
  bool modeKeyFirst;
};
const ChannelCase kChannelCases[] = {
    {"StandardRefreshesFirst", ":FUNC:MODE FIX", "USER", screen_id::kStandard, screen_id::kArbitrary, 2, false},
    {"ArbitrarySendsTheModeKeyFirst", ":FUNC:MODE USER", "FIX", screen_id::kArbitrary, screen_id::kStandard, 1,
     true},
    {"PulseSendsTheModeKeyFirst", ":FUNC:MODE PULS", "FIX", screen_id::kPulse, screen_id::kStandard, 1, true},
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class ChannelKeyToAnotherFunction : public KeysOnTheInstrument,
                                    public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelKeyToAnotherFunction, HandsOverInTheScreensOrder) {
  const ChannelCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.scpi(std::string(":INST:SEL 3;:FUNC:MODE ") + c.otherMode + ";:INST:SEL 1");
  rig.scpi(c.setup);
  rig.start();
  ASSERT_EQ(opened, (std::vector<int>{c.fromScreen}));
  rig.clearCalls();
  rig.keys({'3'});
  rig.runUntilIdle();
  EXPECT_EQ(opened, (std::vector<int>{c.fromScreen, c.toScreen}));
  EXPECT_EQ(rig.scpi(":INST:SEL?"), "3");
  // The new screen writes its function mode when it opens (the mode key's effect); the
  // status bar reads the run mode when it refreshes for the channel (201 with 17).
  const std::vector<AttCall>& calls = rig.calls();
  const auto opening = std::find_if(calls.begin(), calls.end(),
                                    [](const AttCall& a) { return a.kind == AttCall::kSet && a.id == kFunctionMode; });
  const auto refresh = std::find_if(calls.begin(), calls.end(),
                                    [](const AttCall& a) { return a.kind == AttCall::kGet && a.id == kRunMode; });
  ASSERT_NE(opening, calls.end());
  ASSERT_NE(refresh, calls.end());
  EXPECT_EQ(opening < refresh, c.modeKeyFirst);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const AttCall& a) { return a.kind == AttCall::kGet && a.id == kRunMode; }),
            1)
      << "one refresh of the base-mode fields";
  // The leaving screen switched the mode LEDs off; the new one lit its own.
  EXPECT_EQ(dev_GetLEDsState() & 0x1F, c.toLeds);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelKeyToAnotherFunction, ::testing::ValuesIn(kChannelCases),
                         [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skeleton_keys
