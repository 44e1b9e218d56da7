// The run-mode screen as the LCD shows it, compared with pictures that were looked at:
// the continuous layout of a fresh instrument, the triggered layout with source INT on
// the first board revision and with source EXT on a later one, and the gated layout.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/tests/runmode/runmode_probe.h"
#include "gui/shell/panel/CGUICtrl.h"

namespace runmode_test {
namespace {

struct Picture {
  const char* name;
  Backend backend;
  std::uint16_t boardRev;  // the fake's revision
  std::uint16_t source;    // 1039 before the screen opens
  std::initializer_list<int> keys;  // after RUN MODE
};

class RunModeGolden : public ::testing::TestWithParam<Picture> {};

const Picture kPictures[] = {
    {"runmode_continuous", Backend::kInstrument, 0, 0, {}},
    // The instrument of the rig is a later revision: the first one on the fake.
    {"runmode_triggered_int_rev0", Backend::kFake, 0, runmode::kSourceTimer, {33}},
    {"runmode_triggered_ext_later", Backend::kInstrument, 0, runmode::kSourceExternal, {33}},
    {"runmode_gated", Backend::kInstrument, 0, 0, {34}},
    // The layout built again after the source list's commit (EXT -> BUS), the list focused:
    // the fields painted before the screen leave the texts' alignment as it was.
    {"runmode_triggered_bus_committed", Backend::kInstrument, 0, runmode::kSourceExternal, {33, 18, 13, 23, 13}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, RunModeGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(RunModeGolden, ScreenMatchesItsPicture) {
  const Picture& p = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), p.backend);
  if (rig.fake()) {
    rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
    rig.fw().hwRevision = p.boardRev;
    rig.fw().set(runmode::kAttSource, screen_rig::u16(p.source));
  } else if (p.source == runmode::kSourceTimer) {
    rig.scpi(":TRIG:SOUR:ADV TIM");
  }
  rig.start();
  // As on arbmain once start-up has finished: the header is drawn.
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({133});
  for (const int key : p.keys) rig.keys({key});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + p.name + ".png"));
}

}  // namespace
}  // namespace runmode_test
