// The digital outputs screen's pictures on the simulated instrument with the digital
// option: the control view with common modes, with both modes separate (the common
// levels and delay greyed), and the table view over both ports.
#include "gui/screens/tests/digout/digout_probe.h"

namespace digout_test {
namespace {

std::string golden(const char* name) { return std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + name + ".png"; }

TEST(DigoutGolden, ControlViewWithCommonModes) {
  InstrumentScreen s({":DIG:VOLT:MOD COMM", ":DIG:DEL:MOD COMM"}, true);
  ASSERT_TRUE(frameOpen(*s, kFrame));
  EXPECT_TRUE(s->matchesGolden(golden("digout_common")));
}

TEST(DigoutGolden, ControlViewWithBothModesSeparate) {
  InstrumentScreen s({":DIG:VOLT:MOD SEP", ":DIG:DEL:MOD SEP"}, true);
  ASSERT_TRUE(frameOpen(*s, kFrame));
  EXPECT_TRUE(s->matchesGolden(golden("digout_separate")));
}

TEST(DigoutGolden, TableViewWithBothPorts) {
  InstrumentScreen s({":DIG:PORT BOTH", ":DIG:VOLT:MOD COMM", ":DIG:DEL:MOD COMM"}, true);
  s->keys({33});
  s->runUntilIdle();
  ASSERT_NE(table(*s), 0);
  EXPECT_TRUE(s->matchesGolden(golden("digout_table_both")));
}

}  // namespace
}  // namespace digout_test
