// The pattern views as the LCD shows them, compared with pictures that were looked at:
// the predefined view (two levels) without and with the loop count, the fast composer
// table of three default rows and the linear table with its total.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "gui/screens/tests/pattern/pattern_probe.h"

namespace pattern_test {
namespace {

struct Picture {
  const char* name;
  const char* scpi;
  std::uint16_t pick;  // a menu choice first (0: none)
  std::initializer_list<int> keys;
};

class PatternGolden : public ::testing::TestWithParam<Picture> {};

const Picture kPictures[] = {
    {"pattern_predefined", ":FUNC:MODE PATT;:PATT:MODE PRED", 0, {}},
    {"pattern_predefined_loop", ":FUNC:MODE PATT;:PATT:MODE PRED;:INIT:CONT OFF", 0, {}},
    // "Delete Table", Yes (one fresh row), two rows appended.
    {"pattern_fast_three_rows", ":FUNC:MODE PATT;:PATT:MODE COMP;:PATT:COMP:TRAN:TYPE FAST", pulsegen::kIdDeleteTable,
     {16, 13, 35, 35}},
    {"pattern_linear_total", ":FUNC:MODE PATT;:PATT:MODE COMP;:PATT:COMP:TRAN:TYPE LIN", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Views, PatternGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(PatternGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.scpi(GetParam().scpi);
  rig.startWithHeader();
  if (GetParam().pick != 0) pick(rig, GetParam().pick);
  for (const int key : GetParam().keys) rig.keys({key});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
}  // namespace pattern_test
