// The standard-waveform screen as the LCD shows it, compared with pictures that were
// looked at: a fresh instrument (Sine), the ramp with its three parameter rows, and DC.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "gui/screens/tests/funcgen/funcgen_probe.h"

namespace funcgen_test {
namespace {

struct Picture {
  const char* name;
  std::initializer_list<int> keys;  // from the fresh instrument's screen
};

class FuncGenGolden : public ::testing::TestWithParam<Picture> {};

const Picture kPictures[] = {
    {"funcgen_sine", {}},
    {"funcgen_ramp", {32, 23, 23, 23, 13}},
    {"funcgen_dc", {32, 23, 23, 23, 23, 23, 23, 23, 13}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, FuncGenGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(FuncGenGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.startWithHeader();
  for (const int key : GetParam().keys) rig.keys({key});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

// A repaint clears the work area in its own grey whatever background colour the last
// drawing left set (an orange box, a black table).
TEST(FuncGenRepaint, ClearsInItsOwnGreyWhateverColourWasLeftSet) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.startWithHeader();
  rig.runUntilIdle();
  WM_HWIN client = 0;
  for (const auto& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == "FuncGen window")
      for (const auto& c : rig.widgets())
        if (c.parent == w.handle && c.type == "window") client = static_cast<WM_HWIN>(c.handle);
  ASSERT_NE(client, 0);
  for (const GUI_COLOR left : {GUI_COLOR{0x7DFC}, GUI_COLOR{0x000000}}) {
    GUI_SetBkColor(left);
    WM_InvalidateWindow(client);  // the client alone, as a closed box leaves it
    rig.runUntilIdle();
    EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/funcgen_sine.png")) << left;
  }
}

}  // namespace
}  // namespace funcgen_test
