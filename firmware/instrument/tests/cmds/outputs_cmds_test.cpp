// Output relay, output coupling and sync output settings: the table of requests, rows
// and answers, and the register writes that output state and coupling make at once.
#include <algorithm>
#include <string>
#include <vector>

#include "firmware/hardware/CCalib.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, OutputAndSyncTable) {
  const SettingCase cases[] = {
      {1, ":OUTP ON", {}, "", ":OUTP?", "ON"},
      {1, ":OUTP OFF", {}, "", ":OUTP?", "OFF"},
      {3, ":OUTP:ALL ON", {}, "", nullptr, nullptr},
      {1, ":OUTP:COUP HV", {}, "0:1.40", ":OUTP:COUP?", "HV"},
      {2, ":OUTP:COUP LDC", {}, "0:1.20", ":OUTP:COUP?", "LDC"},
      {3, ":OUTP:COUP LHV", {}, "1:1.40", ":OUTP:COUP?", "LHV"},
      {4, ":OUTP:COUP DC", {}, "", ":OUTP:COUP?", "DC"},
      {3, ":OUTP:COUP:ALL LHV", {}, "0:1.20,1.40 1:1.20,1.40", nullptr, nullptr},
      {3, ":OUTP:SYNC:FUNC WCOM", {}, "1:3.20", ":OUTP:SYNC:FUNC?", "WCOM"},
      {1, ":OUTP:SYNC:FUNC PULS", {}, "", ":OUTP:SYNC:FUNC?", "PULS"},
      {3, ":OUTP:SYNC:FUNC:TRIG PULS", {}, "1:3.20", ":OUTP:SYNC:FUNC:TRIG?", "PULS"},
      {3, ":OUTP:SYNC:POS 123456", {}, "1:3.20", ":OUTP:SYNC:POS?", "123456"},
      {1, ":OUTP:SYNC:SOUR 3", {}, "0:3.20 1:3.20", ":OUTP:SYNC:SOUR?", "3"},
      // Channel 2 is in the same part as channel 1: no request, but the choice is kept.
      {1, ":OUTP:SYNC:SOUR CH2", {}, "", ":OUTP:SYNC:SOUR?", "2"},
      {3, ":OUTP:SYNC ON", {}, "0:3.20 1:3.20", ":OUTP:SYNC?", "ON"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, RefusedOutputValues) {
  struct Case {
    std::uint16_t id;
    std::uint16_t value;
    std::uint16_t row;
  };
  for (const Case& c : {Case{1045, 2, 18}, Case{1046, 2, 18}, Case{1047, 4, 17}, Case{1048, 4, 18},
                        Case{1049, 2, 17}, Case{1050, 2, 17}, Case{1052, 0, 18}, Case{1052, 5, 18},
                        Case{1053, 2, 18}}) {
    SCOPED_TRACE(c.id);
    start("C");
    run(c.id, u16(c.value));
    EXPECT_EQ(errors(), codes({c.row}));  // one row, also for the commands on all channels
    EXPECT_EQ(show(flags()), "");
    EXPECT_TRUE(rig.fpga.writes().empty());
  }
}

// What an output-state write put on the bus, as tokens: "Rxxxx=vvvv" for the register
// writes of interest and "T1000" for a train to the strobe.
std::vector<std::string> busTokens(const platform::fpga::SimulatedFpga& fpga) {
  std::vector<std::pair<std::uint64_t, std::string>> items;
  for (const auto& w : fpga.writes()) {
    if (w.address == 0x1408 || w.address == 0x1808 || w.address == 0x1050 || w.address == 0x1010) {
      char t[16];
      std::snprintf(t, sizeof t, "R%04X=%04X", w.address, w.value);
      items.emplace_back(w.seq, t);
    }
  }
  for (const auto& t : fpga.trains()) {
    char s[16];
    std::snprintf(s, sizeof s, "T%04X", t.strobe);
    items.emplace_back(t.seq, s);
  }
  std::sort(items.begin(), items.end());
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(i.second);
  return out;
}

TEST_F(CmdsTest, OutputOnIsWrittenInOrder) {
  // User channel 1 is firmware channel 1 of part 0: control-train bit of channel 1 and
  // LED bit 0, inside a dropped run enable of bank 0.
  EXPECT_EQ(send(":OUTP ON;:OUTP?"), "ON");
  const std::vector<std::string> want = {"R1408=0000", "T1000", "R1050=0001", "R1408=0100"};
  EXPECT_EQ(busTokens(rig.fpga), want);
  const auto trains = rig.fpga.trains();
  ASSERT_EQ(trains.size(), 1u);
  // Word 3 of the part-0 train starts at bit 42; its bit 1 is the output of channel 1.
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[0].bits, 42, 16) & 0x2u, 0x2u);
  rig.fpga.clearLog();
  send(":OUTP ON");  // already on: nothing written
  EXPECT_TRUE(rig.fpga.writes().empty());
  EXPECT_EQ(send(":OUTP OFF;:OUTP?"), "OFF");
  const std::vector<std::string> off = {"R1408=0000", "T1000", "R1050=0000", "R1408=0100"};
  EXPECT_EQ(busTokens(rig.fpga), off);
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, OutputOnOfAChannelOfPartOne) {
  img().setActiveChannel(4);  // firmware channel 2: part-1 train, LED bit 3
  send(":OUTP ON");
  const std::vector<std::string> want = {"R1808=0000", "T1004", "R1050=0008", "R1808=0100"};
  EXPECT_EQ(busTokens(rig.fpga), want);
}

TEST_F(CmdsTest, AllOutputsOnPartByPart) {
  send(":OUTP:ALL ON");
  const std::vector<std::string> want = {"R1408=0000", "T1000",      "R1050=0001", "T1000",      "R1050=0003",
                                         "R1408=0100", "R1808=0000", "T1004",      "R1050=0007", "T1004",
                                         "R1050=000F", "R1808=0100"};
  EXPECT_EQ(busTokens(rig.fpga), want);
  for (std::uint16_t ch = 1; ch <= 4; ++ch) {
    img().setActiveChannel(ch);
    EXPECT_EQ(send(":OUTP?"), "ON") << ch;
  }
}

TEST_F(CmdsTest, NewOutputAlgorithmSwitchesTheOutputPath) {
  SetDevOpts(kDevOptNewOutputOnOff);
  start("C");
  send(":OUTP ON");
  SetDevOpts(0);
  const std::vector<std::string> tokens = busTokens(rig.fpga);
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens.front(), "R1408=0000");
  EXPECT_EQ(tokens.back(), "R1408=0100");
  EXPECT_EQ(tokens[tokens.size() - 2], "R1050=0001");
  // The output path register is written (amplifier of firmware channel 1 selected)
  // instead of the control-train output bit.
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), "R1010=0022"), tokens.end()) << ::testing::PrintToString(tokens);
}

TEST_F(CmdsTest, CouplingSelectsAmplifierAndTrimmer) {
  const CCalib& calib = img().m_calib;
  FakeUnits units;
  instr->connectFuncModeUnits(&units);
  rig.fpga.clearLog();

  send(":OUTP:COUP:ALL LHV");
  // Every channel: the amplifier bit cleared, the path bit set; then the baseline
  // trimmer of class 1 (the second trimmer value of the channel).
  EXPECT_EQ(rig.fpga.slot(0x1010), 0x00F0);
  // The trimmer trains come first; the update's amplitude trains follow.
  std::vector<std::uint16_t> strobes;
  for (const auto& t : rig.fpga.trains()) strobes.push_back(t.strobe);
  ASSERT_GE(strobes.size(), 4u);
  strobes.resize(4);
  EXPECT_EQ(strobes, (std::vector<std::uint16_t>{0x1030, 0x1034, 0x1048, 0x104C}));
  const auto trains = rig.fpga.trains();
  for (std::uint16_t k = 0; k < 4; ++k) {
    ASSERT_EQ(trains[k].bits.size(), 8u);
    EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[k].bits, 0, 8), calib.getBlockByte(1 + 3 * k + 2)) << k;
  }
  EXPECT_EQ(show(flags()), show(bits("0:1.20,1.40 1:1.20,1.40")));
  EXPECT_EQ(units.calls, (std::vector<std::string>{"module(0,0,0,0)", "module(1,0,1,0)"}));

  // One channel back to DC: its amplifier again, and the first trimmer value.
  rig.fpga.clearLog();
  units.calls.clear();
  img().setActiveChannel(3);  // firmware channel 3
  send(":OUTP:COUP DC");
  EXPECT_EQ(rig.fpga.slot(0x1010), 0x00F8);
  ASSERT_GE(rig.fpga.trains().size(), 1u);
  EXPECT_EQ(rig.fpga.trains()[0].strobe, 0x104C);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(rig.fpga.trains()[0].bits, 0, 8), calib.getBlockByte(1 + 3 * 3 + 1));
  EXPECT_EQ(units.calls, (std::vector<std::string>{"module(1,0,1,0)"}));
}

}  // namespace
}  // namespace cmds_test
