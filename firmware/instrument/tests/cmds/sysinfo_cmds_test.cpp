// System information queries: version, model, revision code, FPGA revision, temperature.
#include <gtest/gtest.h>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, SystemInformationAnswers) {
  EXPECT_EQ(send(":SYST:VERS?;:SYST:INF:MOD?;:SYST:INF:FIRM:SVN?;:SYST:TEMP?"), "2.25;RV5730D;7132;25.000");
  const struct {
    std::uint16_t word;
    const char* text;
  } revisions[] = {{0x0000, "0.00"}, {0x0005, "0.05"}, {0x0019, "0.25"}, {0x0082, "1.30"}, {0x00FF, "2.55"},
                   {0x1219, "0.25"}};
  for (const auto& r : revisions) {
    rig.fpga.setVersionWord(0, r.word);
    EXPECT_EQ(send(":SYST:INF:HARD:FPGA?"), r.text) << r.word;
  }
  send("*CLS");
  EXPECT_EQ(send(":SYST:VERS 3;:SYST:TEMP 1;:SYST:ERR?"), "-109, missing parameter");
}

}  // namespace
}  // namespace cmds_test
