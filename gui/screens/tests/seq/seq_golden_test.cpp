// The sequence screen as the LCD shows it, compared with pictures that were looked at:
// the normal main level of a fresh instrument, the Config level with advance mode Once,
// and the advanced main level with output coupling LDC.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "gui/screens/tests/seq/seq_probe.h"

namespace seq_test {
namespace {

struct Picture {
  const char* name;
  const char* scpi[2];  // before the GUI starts (null: none)
  std::initializer_list<int> keys;
};

class SeqGolden : public ::testing::TestWithParam<Picture> {};

const Picture kPictures[] = {
    {"seq_normal", {nullptr, nullptr}, {130}},
    {"seq_config_once", {nullptr, nullptr}, {130, 19, 19, 19, 19, 35, 33, 23, 13}},
    {"seq_advanced_ldc", {":OUTP:COUP LDC", ":FUNC:MODE ASEQ"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Levels, SeqGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(SeqGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  for (const char* line : GetParam().scpi)
    if (line != nullptr) rig.scpi(line);
  rig.startWithHeader();
  for (const int key : GetParam().keys) rig.keys({key});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
}  // namespace seq_test
