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

namespace cmds_test {
namespace {

TEST_F(CmdsTest, CalibrationDateAndSerialNumberInTheEeprom) {
  EXPECT_EQ(send(":SYST:INF:SER?;:SYST:INF:CAL?"), "0000000000;01-JAN-1900");
  EXPECT_EQ(send(":SYST:INF:CAL 05-MAR-2019;:SYST:INF:CAL?"), "05-MAR-2019");
  const struct {
    const char* text;
    const char* answer;
    int error;
  } serials[] = {{"99", "0000000099", 0},           {"0099abc", "0000000099", 0},
                 {"abc", "0000000000", 0},          {"4294967295", "0000000000", 0},  // the erased word: no serial
                 {"1234", "0000001234", 0},         {"4294967296", "0000001234", -222},
                 {"-1", "0000001234", -222}};
  for (const auto& c : serials) {
    send("*CLS");
    EXPECT_EQ(send(std::string(":SYST:INF:SER \"") + c.text + "\";:SYST:INF:SER?"), c.answer) << c.text;
    EXPECT_EQ(errors(), c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error}) << c.text;
  }
}

}  // namespace
}  // namespace cmds_test

namespace cmds_test {
namespace {

TEST_F(CmdsTest, HardwareVersionTexts) {
  const struct {
    const char* text;
    const char* answer;
    int error;
  } cases[] = {{"C", "C", 0}, {"2B", "2B", 0}, {"TBD", "TBD", 0}, {"TBX", "TBD", -224},
               {"ABC", "TBD", -224}, {"\"B-\"", "TBD", -224}};
  for (const auto& c : cases) {
    send("*CLS");
    EXPECT_EQ(send(std::string(":SYST:INF:HARD ") + c.text + ";:SYST:INF:HARD?"), c.answer) << c.text;
    EXPECT_EQ(errors(), c.error == 0 ? std::vector<int>{} : std::vector<int>{c.error}) << c.text;
  }
  // An empty or missing text (the front panel's record) is refused too.
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    _ALL_TYPE_ v{};
    v.pStr = text;
    run(1276, v);
    EXPECT_EQ(errors(), std::vector<int>{-224});
  }
}

}  // namespace
}  // namespace cmds_test
