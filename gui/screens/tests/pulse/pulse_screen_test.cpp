// The digital pulse screen on the rig: its menu and value labels for every pulse
// configuration, the sketch, the field editors and the pulse-mode list, the percent
// choice, the configuration view and the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/PulsePictures.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/Menu.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "platform/guikit/WM.h"

// The screen's id list for its value labels, read up to the first 0 or 21 entries.
extern std::uint16_t plsg_tblIDs[21];
// Declared here so ModeWriterRefusesModesOutsideTheList can call the screen's writer directly.
int DigitalPulseGen_SetVal(unsigned short id, S_GenAtt* value);

namespace pulse_test {
namespace {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "DigitalPulseGen window";
constexpr int kMenuId = 370;
constexpr int kEditorId = 256;
constexpr int kListId = 272;
constexpr std::uint32_t kGreen = 0x4AB539;
constexpr std::uint32_t kGrey = 0x999999;

// Ids written to the fake; the ids 1230 to 1248 in the tests stay as raw numbers.
constexpr std::uint16_t kChannel = 1002;
constexpr std::uint16_t kCoupleState = 1006;
constexpr std::uint16_t kFunctionMode = 1060;
constexpr std::uint16_t kConfigure = 1229;
constexpr std::uint16_t kLevelControl = 1234;
constexpr std::uint16_t kMode = 1239;
constexpr std::uint16_t kPolarity = 1240;
constexpr std::uint16_t kTransition = 1246;
constexpr std::uint16_t kPatternMode = 1249;

// Raw values written into the fake: mode 0 to 2, percent 0 or 1, transition 0 to 2, level control
// 0 to 3, as in PulseMenu's ranges.
struct Config {
  int mode, percent, transition, level;
};

// Must run before the screen opens, because the screen reads these values then. 1247 is where the
// typed width lands (see TypedWidthIsWrittenAndShown). Polarity is always 0 here; tests that need
// another value set it after seeding.
void seed(ScreenRig& rig, const Config& c) {
  rig.fw().set(kMode, screen_rig::u16(static_cast<std::uint16_t>(c.mode)));
  rig.fw().set(kConfigure, screen_rig::u8(static_cast<std::uint8_t>(c.percent)));
  rig.fw().set(kTransition, screen_rig::u16(static_cast<std::uint16_t>(c.transition)));
  rig.fw().set(kLevelControl, screen_rig::u16(static_cast<std::uint16_t>(c.level)));
  rig.fw().set(kPolarity, screen_rig::u16(0));
  rig.fw().set(1247, screen_rig::f64(2e-4));
  rig.fw().set(1232, screen_rig::f64(1e-4));
}

std::optional<Widget> frameOf(const ScreenRig& rig) {
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == kFrame) return w;
  return std::nullopt;
}
// Returns the first widget whose parent is the frame.
std::optional<Widget> clientOf(const ScreenRig& rig) {
  const auto frame = frameOf(rig);
  if (!frame) return std::nullopt;
  for (const Widget& w : rig.widgets())
    if (w.parent == frame->handle) return w;
  return std::nullopt;
}
// Keeps the last widget with the id, so if two children share an id the later-listed one wins.
std::optional<Widget> screenWidget(const ScreenRig& rig, int id) {
  const auto client = clientOf(rig);
  if (!client) return std::nullopt;
  std::optional<Widget> found;
  for (const Widget& w : rig.widgets())
    if (w.parent == client->handle && w.id == id) found = w;
  return found;
}
// The value labels: (x, y) of each STATIC of the screen.
std::vector<std::pair<int, int>> labelPlaces(const ScreenRig& rig) {
  std::vector<std::pair<int, int>> out;
  const auto client = clientOf(rig);
  if (!client) return out;
  for (const Widget& w : rig.widgets())
    if (w.parent == client->handle && w.type == "STATIC") out.emplace_back(w.x0, w.y0);
  // Sorting makes the comparison independent of the order in which labels were created.
  std::sort(out.begin(), out.end());
  return out;
}
std::vector<std::uint16_t> menuIds(const ScreenRig& rig) {
  std::vector<std::uint16_t> out;
  const auto menu = screenWidget(rig, kMenuId);
  if (!menu) return out;
  const auto h = static_cast<short>(menu->handle);
  for (int i = 0; const MENU* item = MENU_GetItem(h, i); ++i) out.push_back(item->Id);
  return out;
}
std::vector<std::uint16_t> labelIds() {
  std::vector<std::uint16_t> out;
  for (int i = 0; i < 21 && plsg_tblIDs[i] != 0; ++i) out.push_back(plsg_tblIDs[i]);
  return out;
}

// From the standard screen: the pulse key, OK to its question.
void openPulse(ScreenRig& rig) {
  rig.start();
  // A failed assertion here ends only this helper, not the calling test.
  rig.keys({132, 16, 13});
  rig.runUntilIdle();
  ASSERT_TRUE(frameOf(rig)) << "the pulse screen did not open";
}

int count(const std::vector<AttCall>& calls, AttCall::Kind kind, std::uint16_t id) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const AttCall& c) { return c.kind == kind && c.id == id; }));
}

// ---- Menu and labels for every configuration ----

class PulseMenu : public ::testing::TestWithParam<std::tuple<int, int, int, int>> {};

// 3 × 2 × 3 × 4 = 72 configurations, each opened on a fresh fake.
INSTANTIATE_TEST_SUITE_P(Configs, PulseMenu,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(0, 1),
                                            ::testing::Values(0, 1, 2), ::testing::Values(0, 1, 2, 3)));

TEST_P(PulseMenu, EntriesAndLabelsFollowTheConfiguration) {
  const auto [mode, percent, transition, level] = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seed(rig, {mode, percent, transition, level});
  openPulse(rig);

  const bool pc = percent != 0;
  // Mode 2 takes its own delay ids, 1232 for time and 1233 for percent; the other modes use 1230
  // and 1231.
  const std::uint16_t delay = mode == 2 ? (pc ? 1233 : 1232) : (pc ? 1231 : 1230);
  std::vector<std::uint16_t> levels;
  switch (level) {
    case 0: levels = {1235, 1236}; break;
    case 1: levels = {1237, 1238}; break;
    case 2: levels = {1235}; break;
    default: levels = {1236}; break;
  }
  // Example: mode 2, percent 1, transition 2, level 3 gives {1241, 1248, 1233, 1236, 1243, 1245,
  // 4100, 9001, 4101}.
  std::vector<std::uint16_t> menu = {1241, static_cast<std::uint16_t>(pc ? 1248 : 1247)};
  if (mode != 0) menu.push_back(delay);
  menu.insert(menu.end(), levels.begin(), levels.end());
  if (transition != 0) {
    menu.push_back(pc ? 1243 : 1242);
    menu.push_back(pc ? 1245 : 1244);
  }
  menu.insert(menu.end(), {4100, 9001, 4101});
  EXPECT_EQ(menuIds(rig), menu);

  // The id list keeps the delay's time or percent id; only the leading edge when symmetrical.
  std::vector<std::uint16_t> ids = {1241, static_cast<std::uint16_t>(pc ? 1248 : 1247)};
  // The id list always uses 1230 or 1231 for the delay, even in mode 2. With the example above it
  // reads {1241, 1248, 1231, 1236, 1243, 1229, 1239, 1240, 1246, 1234}.
  if (mode != 0) ids.push_back(pc ? 1231 : 1230);
  ids.insert(ids.end(), levels.begin(), levels.end());
  if (transition != 0) ids.push_back(pc ? 1243 : 1242);
  if (transition == 1) ids.push_back(pc ? 1245 : 1244);
  ids.insert(ids.end(), {1229, 1239, 1240, 1246, 1234});
  EXPECT_EQ(labelIds(), ids);

  // Four labels are always placed. The rest follow delay, the levels shown and the edges.
  std::vector<std::pair<int, int>> places = {{115, 32}, {115, 45}, {146, 71}, {246, 123}};
  if (mode != 0) places.emplace_back(115, 58);
  if (level != 3) places.emplace_back(254, 154);
  if (level != 2) places.emplace_back(254, 166);
  if (transition != 0) places.emplace_back(127, 154);
  if (transition == 1) places.emplace_back(127, 166);
  std::sort(places.begin(), places.end());
  EXPECT_EQ(labelPlaces(rig), places);

  const auto lead = rig.findText("LEAD:");
  ASSERT_TRUE(lead);
  // Without transitions, LEAD: is grey beside MIN. Transition 2 shows =LEAD instead of a trailing
  // value.
  EXPECT_EQ(lead->colour, transition == 0 ? kGrey : kGreen);
  EXPECT_EQ(rig.findText("MIN").has_value(), transition == 0);
  EXPECT_EQ(rig.findText("=LEAD").has_value(), transition == 2);
  EXPECT_EQ(rig.findText("DLY:").has_value(), mode != 0);
  EXPECT_EQ(rig.findText("+0.000V").has_value(), level >= 2);
}

// ---- The screen on one backend ----

class PulseScreen : public ::testing::TestWithParam<Backend> {
 protected:
  // root is declared before rig, so the directory exists when rig is built from it.
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Both, PulseScreen, screen_rig::kBothBackends, screen_rig::backendName);

// Opening writes the pulse function, lights its LED and shows the default labels.
TEST_P(PulseScreen, OpensOnThePulseFunctionWithItsLabels) {
  // The fake holds no pulse values until seeded; the instrument starts from its own defaults.
  if (rig.fake()) seed(rig, {0, 0, 0, 0});
  openPulse(rig);
  if (rig.fake())
    EXPECT_EQ(rig.fw().number(kFunctionMode), 5);
  else
    EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "PULS");
  const auto mode = rig.textAt(246, 123);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->text, "SINGLE");
  const auto wid = rig.findText("WID:");
  ASSERT_TRUE(wid);
  EXPECT_EQ(wid->x, 87);
  EXPECT_EQ(wid->y, 45);
  EXPECT_EQ(wid->colour, kGreen);
  // A fresh instrument has linear edges; the fake answers 0 (fast).
  EXPECT_TRUE(rig.findText(rig.fake() ? "TRANSITION [FAST]" : "TRANSITION [LIN]"));
  EXPECT_TRUE(rig.findText("LEVEL"));
}

// The typed width reaches the instrument and its label (the e2e path in process).
TEST_P(PulseScreen, TypedWidthIsWrittenAndShown) {
  if (rig.fake()) seed(rig, {0, 0, 0, 0});
  openPulse(rig);
  // The second soft key opens the editor for the menu's second entry, the width (1247).
  rig.keys({33});
  const auto editor = screenWidget(rig, kEditorId);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x0, 140);
  EXPECT_EQ(editor->x1 - editor->x0 + 1, 148);
  rig.type("0.0003");
  rig.keys({13, 13});
  rig.runUntilIdle();
  if (!rig.fake()) EXPECT_DOUBLE_EQ(std::stod(rig.scpi(":PULS:WIDT?")), 3e-4);
  else EXPECT_DOUBLE_EQ(rig.fw().number(1247), 3e-4);
  const auto value = rig.textAt(115, 45);
  ASSERT_TRUE(value);
  // 3e-4 is shown in a smaller unit, so the label is checked only for its leading 300.
  EXPECT_EQ(value->text.rfind("300", 0), 0U) << value->text;
}

// Config, Pulse Mode Double, back: the double delay, its label and the double sketch.
TEST_P(PulseScreen, DoubleModeFromTheConfigurationView) {
  if (rig.fake()) seed(rig, {0, 0, 1, 0});  // linear edges, as a fresh instrument
  openPulse(rig);
  // With seed {0, 0, 1, 0} the menu is 1241, 1247, 1235, 1236, 1242, 1244, 4100, 9001, 4101, which
  // is nine entries.
  ASSERT_EQ(menuIds(rig).size(), 9U);
  // Three steps down: "Config" on the last soft key.
  rig.keys({19, 19, 19, 35});
  rig.runUntilIdle();
  EXPECT_EQ(menuIds(rig), (std::vector<std::uint16_t>{1229, 1239, 1240, 1246, 1234}));
  rig.keys({33});  // "Pulse\nMode"
  const auto list = screenWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->field("sel"), 0);
  // Two knob steps move the mode list from 0 to 2, Enter closes it, and 8 goes back to the pulse
  // view. That view now offers 1232, mode 2's delay.
  rig.keys({23, 23, 13});
  rig.keys({8});
  rig.runUntilIdle();
  const std::vector<std::uint16_t> pulse = menuIds(rig);
  EXPECT_NE(std::find(pulse.begin(), pulse.end(), 1232), pulse.end());
  EXPECT_TRUE(rig.textAt(115, 58));
  if (rig.fake())
    EXPECT_EQ(rig.fw().number(kMode), 2);
  else
    EXPECT_EQ(rig.scpi(":PULS:MODE?"), "DOUB");
  // Modes 1 and 2 both draw the sketch with options 0x3020.
  EXPECT_EQ(WFM_GetState().options, 0x3020);
}

// ---- Fake-only paths ----

class PulseFake : public ::testing::Test {
 protected:
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
  void open(const Config& c) {
    seed(rig, c);
    openPulse(rig);
  }
  void pick(std::uint16_t id) {
    const auto menu = screenWidget(rig, kMenuId);
    ASSERT_TRUE(menu);
    // clientOf is not checked here: the menu was found through it, so it exists.
    WM_MESSAGE msg{141, static_cast<WM_HWIN>(clientOf(rig)->handle), static_cast<WM_HWIN>(menu->handle), {0}};
    msg.data.v = id;
    WM__SendMessage(msg.target, &msg);
    rig.runUntilIdle();
  }
};

TEST_F(PulseFake, ModeWriterRefusesModesOutsideTheList) {
  open({1, 0, 0, 0});
  rig.clearCalls();
  // Mode 3 is refused, so the writer returns 1 and nothing reaches the fake. The mode list then
  // opens on the seeded mode 1.
  S_GenAtt v = screen_rig::u8(3);
  EXPECT_EQ(DigitalPulseGen_SetVal(1239, &v), 1);
  EXPECT_EQ(count(rig.calls(), AttCall::kSet, kMode), 0);
  pick(4100);
  pick(1239);
  const auto list = screenWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->field("sel"), 1);  // the flags' mode
}

// The time/percent list writes 1229 at each step; back in the pulse view the percent ids.
TEST_F(PulseFake, PercentChoiceWritesAtOnceAndTheMenuFollows) {
  open({1, 0, 1, 0});
  pick(4100);
  pick(1229);
  rig.clearCalls();
  // One knob step in the time/percent list writes 1229 once, as an 8-bit 1, before Enter.
  rig.keys({23});
  ASSERT_EQ(rig.fw().sets(kConfigure).size(), 1U);
  EXPECT_EQ(rig.fw().sets(kConfigure)[0].tag(), kGenAttU8);
  EXPECT_EQ(rig.fw().sets(kConfigure)[0].number(), 1);
  // Enter, then cancel back to the pulse view. With transition 1, the width, delay and both edges
  // switch to their percent ids.
  rig.keys({13, 8});
  rig.runUntilIdle();
  const std::vector<std::uint16_t> ids = menuIds(rig);
  for (const std::uint16_t id : {1248, 1231, 1243, 1245})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

// A pick while the mode list shows a new mode: the picked id looked up in the rebuilt menu.
TEST_F(PulseFake, PickAfterAModeChangeOpensOnlyWhatIsStillOffered) {
  open({0, 0, 0, 0});
  pick(4100);
  pick(1239);
  // The knob step writes mode 1 while the list is open. The pick of 1240 then finds polarity in
  // the rebuilt menu and opens its list.
  rig.keys({23});  // Delayed, written by the list
  EXPECT_EQ(rig.fw().number(kMode), 1);
  pick(1240);
  const auto list = screenWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->y0, 57);  // the polarity list
  // The same id again changes nothing.
  const auto before = list->handle;
  // The handle is unchanged, so the second pick of the same id left the open list in place.
  pick(1240);
  EXPECT_EQ(screenWidget(rig, kListId)->handle, before);
}

TEST_F(PulseFake, PickBeforeTheFirstPaintOnlyClearsTheSelection) {
  seed(rig, {0, 0, 0, 0});
  rig.start();
  // Opened hidden and never painted.
  ASSERT_NE(DigitalPulseGen_InitDialog(WM_GetDesktopWindow(), 0, 0), 0);
  const auto menu = screenWidget(rig, kMenuId);
  ASSERT_TRUE(menu);
  MENU_SetSel(static_cast<short>(menu->handle), 0);
  WM_MESSAGE msg{141, static_cast<WM_HWIN>(clientOf(rig)->handle), static_cast<WM_HWIN>(menu->handle), {0}};
  msg.data.v = 1241;
  WM__SendMessage(msg.target, &msg);
  // No editor opens, and the menu's selection is cleared to -1.
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  EXPECT_EQ(MENU_GetSel(static_cast<short>(menu->handle)), -1);
}

// The sketch: double and inverted by mode and polarity, options 0x3020 for modes 1 and 2.
TEST_F(PulseFake, SketchFollowsModeAndPolarity) {
  seed(rig, {2, 0, 0, 0});
  rig.fw().set(kPolarity, screen_rig::u16(1));
  openPulse(rig);
  // Copied before loading the references, because each load replaces the preview state.
  const WFMSTATE shown = WFM_GetState();
  EXPECT_EQ(shown.options, 0x3020);
  WFM_LoadWave(wfmPulseGDI.data(), 256, 0x3020, 214, 27);
  EXPECT_EQ(std::memcmp(&shown.traces, &WFM_GetState().traces, sizeof shown.traces), 0);
  // The non-inverted double picture must differ, so the match above depends on polarity 1.
  WFM_LoadWave(wfmPulseGDN.data(), 256, 0x3020, 214, 27);
  EXPECT_NE(std::memcmp(&shown.traces, &WFM_GetState().traces, sizeof shown.traces), 0);
}

TEST(PulsePictures, BreakpointsAndMirrors) {
  for (int i = 0; i < 256; ++i) {
    // Normal and inverted pictures mirror each other: each pair of samples sums to 16384.
    EXPECT_EQ(wfmPulseGSN[i] + wfmPulseGSI[i], 16384) << i;
    EXPECT_EQ(wfmPulseGDN[i] + wfmPulseGDI[i], 16384) << i;
  }
  EXPECT_EQ(wfmPulseGSN[0], 1);
  EXPECT_EQ(wfmPulseGSN[40], 16383);
  EXPECT_EQ(wfmPulseGSN[129], 1);
  EXPECT_EQ(wfmPulseGDN[76], 1);
  EXPECT_EQ(wfmPulseGDN[88], 16383);
  EXPECT_EQ(wfmPulseGDN[128], 1);
}

// DIG does nothing; 138 writes 1249 = 1 before the slave check.
TEST_F(PulseFake, DigIgnoredPatternKeyWritesPredefinedFirst) {
  open({0, 0, 0, 0});
  rig.clearCalls();
  // With the screen open, the pulse key leaves it visible and writes nothing.
  rig.keys({132});
  EXPECT_TRUE(frameOf(rig)->visible);
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  rig.keys({138});
  const auto sets = rig.fw().setsOfAll();
  ASSERT_FALSE(sets.empty());
  // 1249 = 1 is the first write after the pattern key.
  EXPECT_EQ(sets[0].id, kPatternMode);
  EXPECT_EQ(sets[0].number(), 1);
}

// A channel in another function with coupling off: the screen leaves, LEDs off.
TEST_F(PulseFake, ChannelOfAnotherFunctionLeaves) {
  open({0, 0, 0, 0});
  // Only channel 2's function mode is set, so channel 1 stays in pulse while channel 2 is in
  // another function.
  rig.fw().set(kFunctionMode, 2, screen_rig::u16(0));
  rig.fw().set(kCoupleState, screen_rig::u8(0));
  rig.keys({'2'});
  rig.runUntilIdle();
  EXPECT_EQ(rig.fw().number(kChannel), 2);
  const auto frame = frameOf(rig);
  // The frame either no longer exists or is hidden.
  EXPECT_TRUE(!frame || !frame->visible);
}

// ---- Pictures looked at ----

struct Picture {
  const char* name;
  const char* setup;  // SCPI before the screen opens
};
class PulseGolden : public ::testing::TestWithParam<Picture> {};
const Picture kPictures[] = {
    {"pulse_single_fast", ":PULS:TRAN:STAT FAST"},
    {"pulse_double_linear_percent", ":PULS:MODE DOUB;:PULS:TRAN:STAT LIN;:PULS:CONF PERC"},
    {"pulse_level_positive", ":PULS:TRAN:STAT FAST;:PULS:LEV:CONT POS"},
};
INSTANTIATE_TEST_SUITE_P(Configs, PulseGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(PulseGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.start();
  // Both full-desktop invalidations force a complete repaint, so the compared image is the whole
  // screen drawn after the setup.
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.scpi(GetParam().setup);
  rig.keys({132, 16, 13});
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  ASSERT_TRUE(frameOf(rig));
  // The golden directory comes from the ARB_SCREENS_GOLDEN_DIR macro, and each picture is named
  // after its parameter.
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
}  // namespace pulse_test
