// The arbitrary-waveform screen as the LCD shows it, compared with pictures that were
// looked at: a fresh instrument in the arbitrary mode (no segment: flat preview,
// frequency 0), and with channel coupling and the digital option, the common segment's
// pair editor open.
#include <gtest/gtest.h>

#include <string>

#include "gui/screens/tests/arbgen/arbgen_probe.h"

namespace arbgen_test {
namespace {


std::string golden(const char* name) { return std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + name + ".png"; }

TEST(ArbGenGolden, FreshInstrument) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useArbitraryMode(rig);
  startWithHeader(rig);
  EXPECT_TRUE(rig.matchesGolden(golden("arbgen_fresh")));
}

TEST(ArbGenGolden, CoupledWithTheDigitalOptionAndThePairEditor) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  useArbitraryMode(rig);
  rig.fw().setShared(kCoupleState, screen_rig::u8(1));
  rig.fw().set(kDigitalOption, screen_rig::u8(1));
  rig.fw().setMany(kCommonSegment, {screen_rig::u16(3), screen_rig::u16(17)});
  startWithHeader(rig);
  EXPECT_EQ(menuTexts(rig).size(), 11u);
  rig.keys({22, 22, 22, 22, 22, 22, 22, 22});  // the column back to its start
  choose(rig, kCommonSegment);
  ASSERT_TRUE(screenWidget(rig, kPairId));
  EXPECT_TRUE(rig.matchesGolden(golden("arbgen_coupled_digital")));
}

}  // namespace
}  // namespace arbgen_test
