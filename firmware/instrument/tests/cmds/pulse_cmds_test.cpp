// Digital pulse commands: the generator's parameters, their queries and forwarding, and
// the pulse wave in the hardware update.
#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, PulseSettingsTable) {
  const SettingCase cases[] = {
      {1, ":PULS:PER 2e-3", {}, "0:1.02", ":PULS:PER?", "2.000000000e-03"},
      {1, ":PULS:PER 1e-3", {}, "", ":PULS:PER?", "1.000000000e-03"},  // unchanged
      {3, ":PULS:PER 2e-3", {}, "1:1.02", ":PULS:PER?", "2.000000000e-03"},
      {1, ":PULS:PER 10", {123}, "", ":PULS:PER?", "1.000000000e-03"},
      {1, ":PULS:DEL 0", {}, "0:1.02", ":PULS:DEL?", "0.000000000e+00"},
      {1, ":PULS:DEL 5e-10", {123}, "", ":PULS:DEL?", "1.000000000e-04"},
      {1, ":PULS:CONF PERC", {}, "0:1.02", ":PULS:CONF?", "PERC"},
      {1, ":PULS:WIDT:PERC 50", {}, "0:1.02", ":PULS:WIDT:PERC?", "50.000"},
      {1, ":PULS:LEV AOFF", {}, "0:1.02", ":PULS:LEV?", "AOFF"},
      {1, ":PULS:LEV:HIGH 1.8", {}, "0:1.02", ":PULS:LEV:HIGH?", "1.800"},
      {1, ":PULS:MOD DOUB", {}, "0:1.02", ":PULS:MOD?", "DOUB"},
      {1, ":PULS:POL INV", {}, "0:1.02", ":PULS:POL?", "INV"},
      {1, ":PULS:TRAN:STAT SYMM", {}, "0:1.02", ":PULS:TRAN:STAT?", "SYMM"},
      {1, ":PULS:TRAN:TRA 5e-5", {}, "0:1.02", ":PULS:TRAN:TRA?", "5.000000000e-05"},
      {1, "", {}, "", ":PULS:WIDT:PERC?", "20.000"},
      {1, "", {}, "", ":PULS:CONF?", "TIME"},
      {1, "", {}, "", ":PULS:TRAN:STAT?", "LIN"},
  };
  for (const SettingCase& c : cases) {
    check(c);
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(CmdsTest, PulseForwardingAndTheLink) {
  setLinkStatus(1);  // a synchronised master
  const ForwardCase cases[] = {
      {":PULS:PER 2e-3", 1577},         {":PULS:PER 2e-3", 0},        // the same period again
      {":PULS:CONF PERC", 1583},        {":PULS:LEV HLOW", 0},        // unchanged, no fast id
      {":PULS:LEV AOFF", 0},            {":PULS:LEV:HIGH 1.0", 0},    {":PULS:LEV:LOW 0", 0},
      {":PULS:LEV:AMPL 1.5", 0},        {":PULS:LEV:OFFS 0.2", 0},    {":PULS:POL COMP", 0},
      {":PULS:WIDT 1e-4", 1575},        {":PULS:MOD DEL", 1572},
  };
  for (const ForwardCase& c : cases) expectForwarded(c);
  setLinkStatus(0);
  // A fast id from the link changes the same parameter.
  run(1577, dbl(4e-3), kCmdOriginMaster);
  EXPECT_EQ(send(":PULS:PER?"), "4.000000000e-03");
  EXPECT_TRUE(errors().empty());
  // The unit refuses a channel of the other part.
  _ALL_TYPE_ v{};
  v.dVal = 1e-3;
  std::uint16_t err = 0;
  EXPECT_EQ(img().m_dPuls[1].SetParam(1, 1241, &v, &err), 2);
  EXPECT_EQ(err, 117);
  // The value form, as the synchronisation dump will read records 1570 to 1583.
  EXPECT_EQ(img().m_dPuls[0].GetParam(1, 1577, &v), 0);
  EXPECT_EQ(v.dVal, 4e-3);
}

TEST_F(CmdsTest, PulseWaveInTheHardwareUpdate) {
  img().m_operatingMode[0].setFuncModeVal(5);
  SUPDATE_FLAG f{};
  f.raise(UPD_DPULSE_WAVE);
  rig.fpga.clearLog();
  EXPECT_EQ(img().doUpdateHardware(&f, 0), 0);
  // The built wave asked for the re-programming, which the same update did.
  EXPECT_TRUE(f.nothingPending());
  EXPECT_TRUE(reprogrammed(0));
  const auto& gen = img().m_dPuls[0].Gen();
  EXPECT_FLOAT_EQ(img().m_output[1].hardData().hardAmpl, gen.GetDevOutAmpl());
  // A conflict fails the update with the generator's row; nothing is raised.
  send(":PULS:WIDT 2e-3");
  SUPDATE_FLAG g{};
  g.raise(UPD_DPULSE_WAVE);
  rig.fpga.clearLog();
  EXPECT_EQ(img().doUpdateHardware(&g, 0), 111);
  EXPECT_FALSE(g.isPending(UPD_DPULSE_WAVE));
  EXPECT_FALSE(g.isPending(UPD_SET_DEVICE));
  EXPECT_FALSE(reprogrammed(0));
}

}  // namespace
}  // namespace cmds_test
