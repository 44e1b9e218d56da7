// The modulation screen as the LCD shows it, compared with pictures that were looked at:
// no modulation, AM with a square modulating signal on a triangle carrier, a sweep whose
// start lies above its stop, a chirp, QPSK and the user-defined QAM.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "gui/screens/tests/mod/mod_probe.h"

namespace mod_test {
namespace {

struct Picture {
  const char* name;
  std::initializer_list<std::string> commands;
};

class ModGolden : public ::testing::TestWithParam<Picture> {};

const Picture kPictures[] = {
    {"mod_off", {":MOD:TYPE OFF"}},
    {"mod_am_square_tri", {":MOD:TYPE AM", ":AM:FUNC:SHAP SQU", ":MOD:CARR:FUNC TRI"}},
    {"mod_sweep_down", {":MOD:TYPE SWE", ":SWE:FREQ:STAR 5e6", ":SWE:FREQ:STOP 1e6", ":SWE:DIR UP"}},
    {"mod_chirp", {":MOD:TYPE CHIR"}},
    {"mod_psk_qpsk", {":MOD:TYPE PSK", ":PSK:TYPE QPSK"}},
    {"mod_qam_user", {":MOD:TYPE QAM", ":QAM:TYPE USER"}},
};

INSTANTIATE_TEST_SUITE_P(Types, ModGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(ModGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, GetParam().commands);
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
}  // namespace mod_test
