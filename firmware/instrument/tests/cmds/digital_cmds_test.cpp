// The digital-output commands with and without the digital-board option: rows, answers,
// the bit commands' argument order, the transfers they select and no update request.
#include <gtest/gtest.h>

#include <string>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

class DigitalCmdsTest : public CmdsTest {
 protected:
  // Writes the factory EEPROM with the given digital-board option and then runs m_devOpts.Init so
  // the option is read back; the update flags are cleared last, so later flag checks see only the
  // test's own requests.
  void withOption(char option) {
    platform::fpga::FactoryIdentity id;
    id.digitalOption = option;
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    img().m_devOpts.Init();
    instr->resetUpdateFlags();
  }
  CDigitalPodManag& pods() { return img().m_digitalPods; }
};

// With option '0', each digital setting is refused with row 116 and each query answers "N/A".
TEST_F(DigitalCmdsTest, WithoutTheOption) {
  withOption('0');
  ASSERT_EQ(instr->GetDevDigitalOpt(), 0);
  const char* settings[] = {":DIG:CLOC DDR", ":DIG:PORT 2", ":DIG ON", ":DIG:BIT3:STAT ON", ":DIG:BIT3:DEL 1e-9",
                            ":DIG:BIT3:HIGH 1", ":DIG:BIT3:LOW 0", ":DIG:DEL 1e-9", ":DIG:DEL:MOD SEP",
                            ":DIG:VOLT:HIGH 1", ":DIG:VOLT:LOW 0", ":DIG:VOLT:MOD SEP", ":DIG:OFFS 3", ":DIG:RES"};
  // Each setting is checked on its own, so a failure names the command.
  for (const char* s : settings) {
    send(s);
    EXPECT_EQ(errors(), codes({116})) << s;
  }
  const char* queries[] = {":DIG:CLOC?", ":DIG:PORT?", ":DIG:PORT:PRES?", ":DIG?", ":DIG:BIT3:STAT?",
                           ":DIG:BIT3:DEL?", ":DIG:BIT3:HIGH?", ":DIG:BIT3:LOW?", ":DIG:DEL?", ":DIG:DEL:MOD?",
                           ":DIG:VOLT:HIGH?", ":DIG:VOLT:LOW?", ":DIG:VOLT:MOD?", ":DIG:OFFS?"};
  for (const char* q : queries) EXPECT_EQ(send(q), "N/A") << q;
  // The refused settings leave the default pod selection (2) and the panel read offset (0)
  // unchanged.
  EXPECT_EQ(pods().getSelectedPod(), 2);
  EXPECT_EQ(instr->GetDPodGuiRdOffset(), 0u);

  // The digital data needs no option; the pods' parameter table does.
  run(1200, u16(0));  // :DIG:DATA; its block goes to the download
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(instr->dwlDatParms().type, DDT_DIG_OUT_DATA);
  EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC);
  // 1201 is refused with 116 and leaves the download type that 1200 selected.
  run(1201, u16(0));  // :DIG:PAR without its block
  EXPECT_EQ(errors(), codes({116}));
  EXPECT_EQ(instr->dwlDatParms().type, DDT_DIG_OUT_DATA);
  // None of these commands raises an update request.
  EXPECT_EQ(show(flags()), "");
}

// With option '1', settings take effect; an out-of-range high level (7) gives row 18 and keeps the
// previous 1.000, and :DIG:RES returns the port to BOTH.
TEST_F(DigitalCmdsTest, WithTheOption) {
  withOption('1');
  ASSERT_EQ(instr->GetDevDigitalOpt(), 1);
  struct Case {
    const char* setting;
    std::vector<std::uint16_t> rows;
    const char* query;
    const char* answer;
  };
  const Case cases[] = {
      {":DIG:PORT 2", {}, ":DIG:PORT?", "2"},
      {":DIG:RES", {}, ":DIG:PORT?", "BOTH"},
      {":DIG:CLOC DDR", {}, ":DIG:CLOC?", "DDR"},
      {":DIG:VOLT:HIGH 1", {}, ":DIG:VOLT:HIGH?", "1.000"},
      {":DIG:VOLT:LOW -0.5", {}, ":DIG:VOLT:LOW?", "-0.500"},
      {":DIG:VOLT:HIGH 7", {18}, ":DIG:VOLT:HIGH?", "1.000"},
      {":DIG:VOLT:MOD SEP", {}, ":DIG:VOLT:MOD?", "SEP"},
      {":DIG:DEL:MOD SEP", {}, ":DIG:DEL:MOD?", "SEP"},
      {":DIG:OFFS 4000", {}, ":DIG:OFFS?", "4000"},
      {":DIG:PORT:PRES?", {}, ":DIG:PORT:PRES?", "1"},
      {":DIG:BIT33:HIGH?", {}, ":DIG:BIT33:HIGH?", "N/A"},
  };
  // Rows are turned into SCPI codes through scpiCode; for query-only cases the "setting" is the
  // query itself, and its answer is discarded.
  for (const Case& c : cases) {
    send(c.setting);
    std::vector<int> want;
    for (std::uint16_t r : c.rows) want.push_back(scpiCode(r));
    EXPECT_EQ(errors(), want) << c.setting;
    EXPECT_EQ(send(c.query), c.answer) << c.setting;
  }
  // With the option, 1201 selects the channel parameter table for the download.
  run(1201, u16(0));
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(instr->dwlDatParms().type, DDT_CH_PARAM_TBL);
  EXPECT_EQ(show(flags()), "");
}

TEST_F(DigitalCmdsTest, BitCommandsReachTheirBit) {
  withOption('1');
  // Both modes are set to separate before the per-bit values are sent.
  send(":DIG:VOLT:MOD SEP;:DIG:DEL:MOD SEP");
  ASSERT_EQ(errors(), std::vector<int>{});
  // The bit is the first value; the level or delay the second.
  send(":DIG:BIT3:HIGH 1.25;:DIG:BIT3:LOW -0.25;:DIG:BIT5:DEL 1e-9;:DIG:BIT6:STAT ON");
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_FLOAT_EQ(pods().getHighLevel(3), 1.25f);
  EXPECT_FLOAT_EQ(pods().getLowLevel(3), -0.25f);
  // Bit 4 keeps its own level, so the value reached bit 3 and not its neighbour.
  EXPECT_NE(pods().getHighLevel(4), 1.25f);
  EXPECT_NEAR(pods().getDelayLineVal(5), 1e-9, 1e-11);
  // Bit 6 received only a state, so its delay stays at zero.
  EXPECT_NEAR(pods().getDelayLineVal(6), 0.0, 1e-11);
  EXPECT_EQ(send(":DIG:BIT3:HIGH?"), "1.250");
  EXPECT_EQ(send(":DIG:BIT3:LOW?"), "-0.250");
  EXPECT_EQ(send(":DIG:BIT4:HIGH?"), send(":DIG:VOLT:HIGH?"));
  EXPECT_EQ(pods().getBitOutputState(6), 1);
  EXPECT_EQ(send(":DIG:BIT6:STAT?"), "ON");
  EXPECT_EQ(send(":DIG:BIT7:STAT?"), "OFF");
  EXPECT_EQ(show(flags()), "");
}

// :DIG:LINE is a command error even with the option, and its query answers "N/A".
TEST_F(DigitalCmdsTest, LineTakesTheDefaultBranches) {
  withOption('1');
  send(":DIG:LINE 1");
  EXPECT_EQ(send(":SYST:ERR?"), "-100, Command error");
  EXPECT_EQ(send(":DIG:LINE?"), "N/A");
}

}  // namespace
}  // namespace cmds_test
