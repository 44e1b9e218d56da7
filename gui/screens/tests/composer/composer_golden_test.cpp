// The wave composer over the arbitrary-waveform screen as the LCD shows it, compared with
// pictures that were looked at: Sine (cycles and start phase, the frequency shown) and
// Random Noise (no parameters, the display list disabled on Period).
#include <gtest/gtest.h>

#include <string>

#include "gui/screens/tests/composer/composer_probe.h"

namespace composer_test {
namespace {

std::string golden(const char* name) { return std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + name + ".png"; }

TEST(ComposerGolden, SineWithCyclesAndStartPhase) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useComposer(rig);
  rig.scpi(":COMP:POINT 1024;:COMP:SIN:CYCL 2");
  openComposer(rig);
  ASSERT_TRUE(composerOpen(rig));
  EXPECT_TRUE(rig.matchesGolden(golden("composer_sine")));
}

TEST(ComposerGolden, RandomNoise) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useComposer(rig);
  rig.scpi(":COMP:SHAP NOIS;:COMP:POINT 4096");
  openComposer(rig);
  ASSERT_TRUE(composerOpen(rig));
  EXPECT_TRUE(rig.matchesGolden(golden("composer_noise")));
}

}  // namespace
}  // namespace composer_test
