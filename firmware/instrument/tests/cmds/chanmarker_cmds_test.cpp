// Data format, channel selection, channel skew, the markers and the standard shapes'
// parameters: requests, rows and answers, the marker fields, the front panel's raw
// choices and the function-mode hand-over of a channel change.
#include <array>
#include <string>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/instrument/tests/cmds/CountingUnit.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, ChannelAndFormatTable) {
  const SettingCase cases[] = {
      {1, ":INST 3", {}, "", ":INST?", "3"},
      {1, ":INST CH2", {}, "", ":INST?", "2"},
      {3, ":INST:SKEW 1e-10", {}, "1:2.10", ":INST:SKEW?", "1.000000e-10"},
      {1, ":INST:SKEW -1.01e-10", {}, "0:2.10", ":INST:SKEW?", "-1.010000e-10"},
      {1, ":INST:SKEW 1.005e-10", {17}, "", ":INST:SKEW?", "0.000000e+00"},
      {1, ":INST:SKEW -1.02e-10", {17}, "", ":INST:SKEW?", "0.000000e+00"},
      // Without the digital option only the separate format exists.
      {1, ":FORM COMM", {116}, "", ":FORM?", "SEP"},
      {1, ":FORM SEP", {}, "", ":FORM?", "SEP"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, MarkerTable) {
  const SettingCase cases[] = {
      {1, ":MARK:SEL 2", {}, "", ":MARK:SEL?", "2"},
      {1, ":MARK:DEL 1e-9", {}, "0:4.02", ":MARK:DEL?", "1.000000e-09"},
      {3, ":MARK:DEL 4e-9", {18}, "", ":MARK:DEL?", "0.000000e+00"},
      {1, ":MARK:POS 100", {}, "0:2.40", ":MARK:POS?", "100"},
      {4, ":MARK:SEL 2;:MARK:POS 100", {}, "1:2.80", ":MARK:POS?", "100"},
      {1, ":MARK:POS 16000001", {17}, "", ":MARK:POS?", "0"},
      {1, ":MARK:WIDT 5", {}, "0:2.40", ":MARK:WIDT?", "6"},
      {1, ":MARK:WIDT 1", {17}, "", ":MARK:WIDT?", "4"},
      {1, ":MARK:SOUR USER", {}, "", ":MARK:SOUR?", "USER"},
      {1, ":MARK:SOUR USER;:MARK:SOUR WAVE", {}, "0:2.40,2.80", ":MARK:SOUR?", "WAVE"},
      {1, ":MARK ON", {}, "", ":MARK?", "ON"},
      {3, ":MARK:VOLT:HIGH 1", {}, "1:6.01", ":MARK:VOLT:HIGH?", "1.000000"},
      {1, ":MARK:SEL 2;:MARK:VOLT:LOW 0.2", {16}, "0:6.02", ":MARK:VOLT:LOW?", "0.000000"},
      {1, ":MARK:VOLT:HIGH 1.3", {17}, "", nullptr, nullptr},
      {1, ":MARK:VOLT:LOW 0.9", {17}, "", nullptr, nullptr},
      // The values already pending change nothing.
      {1, ":MARK:VOLT:HIGH 0.5;:MARK:VOLT:LOW 0", {}, "", nullptr, nullptr},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, ShapeParameterTable) {
  // Power-up: every channel plays the sine; the parameters are per firmware channel.
  const SettingCase cases[] = {
      {1, ":SIN:PHAS 90", {}, "0:0.10", ":SIN:PHAS?", "90.000"},
      {4, ":SIN:PHAS 90", {}, "1:0.10", ":SIN:PHAS?", "90.000"},
      {1, ":SIN:PHAS 360.5", {17}, "", ":SIN:PHAS?", "0.000"},
      {3, ":TRI:PHAS 45", {}, "", ":TRI:PHAS?", "45.000"},
      {1, ":FUNC:SHAP TRI;:TRI:PHAS 45", {}, "0:0.10", ":TRI:PHAS?", "45.000"},
      {1, ":SQU:DCYC 100", {17}, "", ":SQU:DCYC?", "50.000"},
      {2, ":FUNC:SHAP SQU;:SQU:DCYC 20", {}, "0:0.10", ":SQU:DCYC?", "20.000"},
      // Ramp times are pending until the update checks them, which the message's update
      // does; the check is requested for the user channel whatever the shape.
      {1, ":RAMP:DEL 10", {}, "0:0.01", ":RAMP:DEL?", "10.000"},
      {2, ":RAMP:TRAN 30", {}, "0:0.02", ":RAMP:TRAN?", "30.000"},
      {3, ":RAMP:TRAN:TRA 40", {}, "1:0.04", ":RAMP:TRAN:TRA?", "40.000"},
      {4, ":RAMP:DEL 101", {17}, "", ":RAMP:DEL?", "0.000"},
      {1, ":SINC:NCYC 20", {}, "", ":SINC:NCYC?", "20"},
      {1, ":SINC:NCYC 3", {17}, "", ":SINC:NCYC?", "10"},
      {1, ":FUNC:SHAP GAUS;:GAUS:EXP 200", {}, "0:0.10", ":GAUS:EXP?", "200"},
      {1, ":EXP:EXP -100", {}, "", ":EXP:EXP?", "-100"},
      {1, ":EXP:EXP -101", {17}, "", ":EXP:EXP?", "-1"},
      {1, ":DC 0.5", {}, "", ":DC?", "0.500"},
      {2, ":FUNC:SHAP DC;:DC -0.5", {}, "0:0.10,1.20", ":DC?", "-0.500"},
      {1, ":DC 1.5", {17}, "", ":DC?", "0.000"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, ParameterOfThePlayedShapeRebuildsItsChannel) {
  CStdWaveManag& std0 = img().m_stdWave[0];
  // User channel 1 (channel-in-part 1): bit 0x04; user channel 2: bit 0x02.
  std0.setUpdateFlags(0);
  EXPECT_EQ(rebuildMasksOf(":SIN:PHAS 30")[0], CStdWaveManag::kRebuildCh1);
  img().setActiveChannel(2);
  std0.setUpdateFlags(0);
  EXPECT_EQ(rebuildMasksOf(":SIN:PHAS 30")[0], CStdWaveManag::kRebuildCh0);
  // A parameter of another shape only stores the value.
  std0.setUpdateFlags(0);
  instr->resetUpdateFlags();
  send(":SQU:DCYC 10");
  EXPECT_EQ(std0.getUpdateFlags(), 0);
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(img().m_square.getDutyCycle(0), 10.0f);
  EXPECT_EQ(img().m_square.getDutyCycle(1), 50.0f);
  // The DC level of a channel playing DC goes out through amplitude and offset.
  send(":FUNC:SHAP DC");
  instr->resetUpdateFlags();
  send(":DC 0.25");
  EXPECT_EQ(show(flags()), show(bits("0:1.20")));
}

TEST_F(CmdsTest, MarkerFieldsCollectTheMarkerNumbers) {
  // Position on marker 1, width on marker 2: both bits.
  send(":MARK:POS 64;:MARK:SEL 2;:MARK:WIDT 8");
  EXPECT_EQ(show(flags()), show(bits("0:2.40,2.80")));
  // The user refresh replaces the field with the active channel's marker (channel 1 is
  // channel-in-part 1: marker 2; channel 2 marker 1).
  img().setActiveChannel(2);
  instr->resetUpdateFlags();
  send(":MARK:SOUR:USER:REFR 1");
  EXPECT_EQ(show(flags()), show(bits("0:2.40")));
  EXPECT_EQ(img().m_markers[0][0].getState(), 1);
  EXPECT_EQ(img().m_markers[0][1].getState(), 0);
  // Levels: marker 1 then marker 2.
  instr->resetUpdateFlags();
  send(":MARK:SEL 1;:MARK:VOLT:HIGH 1;:MARK:SEL 2;:MARK:VOLT:LOW 0.1");
  EXPECT_EQ(show(flags()), show(bits("0:6.01,6.02")));
  EXPECT_EQ(img().m_markers[0][0].getTempHighLevel(), 1.0f);
  EXPECT_EQ(img().m_markers[0][1].getTempLowLevel(), 0.1f);
}

TEST_F(CmdsTest, MarkerLevelsNeedTheLevelDac) {
  struct Case {
    const char* board;
    std::initializer_list<std::uint16_t> highRows, lowRows;
    bool highAnswered, lowAnswered;
  };
  const Case cases[] = {
      {"B", {39}, {39}, false, false},
      {"B1", {}, {39}, true, false},
      {"C", {}, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    start(c.board);
    send(":MARK:VOLT:HIGH 0.9");
    EXPECT_EQ(errors(), codes(c.highRows));
    send(":MARK:VOLT:LOW 0.2");
    EXPECT_EQ(errors(), codes(c.lowRows));
    EXPECT_EQ(show(flags()), c.highRows.size() != 0 ? "" : show(bits("0:6.01")));  // marker 1 selected
    // The update applied the pair where the board has the level DAC.
    EXPECT_EQ(send(":MARK:VOLT:HIGH?") == "0.900000", c.highAnswered);
    EXPECT_EQ(send(":MARK:VOLT:LOW?") == "0.200000", c.lowAnswered);
    EXPECT_EQ(errors(), codes({}));
  }
}

TEST_F(CmdsTest, MarkerSourceAndState) {
  // To USER: the defined active user segment is flagged as holding both markers' bits,
  // the two spare entries are dropped; nothing is requested.
  CsegInf& table = img().m_segInf[0];
  ASSERT_EQ(table.defineEntry(3, 192), 0);
  table.setActiveUserSegment(3);
  table.GetRamSegEntry(33010)->defineEntry(192, 100);
  table.GetRamSegEntry(33011)->defineEntry(192, 200);
  send(":MARK:SOUR USER");
  EXPECT_EQ(table.GetRamSegEntry(3)->GetStatusBits(0xC000), 0xC000);
  EXPECT_EQ(table.GetRamSegEntry(33010)->getStatus(), CRAMSegEntry::kDeleted);
  EXPECT_EQ(table.GetRamSegEntry(33011)->getStatus(), CRAMSegEntry::kDeleted);
  EXPECT_EQ(img().m_markers[0][0].getSource(), 1);
  EXPECT_EQ(img().m_markers[0][1].getSource(), 1);
  EXPECT_EQ(show(flags()), "");
  // An undefined active segment gets no flags.
  start("C");
  img().m_segInf[0].setActiveUserSegment(4);
  send(":MARK:SOUR USER");
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(4)->getStatus1(), 0);
  // The state is written to the bank at once, without a request.
  rig.fpga.clearLog();
  send(":INST 3;:MARK:SEL 2;:MARK ON");
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(img().m_markers[1][1].getState(), 1);
  EXPECT_FALSE(rig.fpga.log().empty());
}

TEST_F(CmdsTest, FrontPanelChoicesOutsideTheList) {
  struct Case {
    std::uint16_t id, value;
  };
  for (const Case& c : {Case{1076, 3}, Case{1076, 0}, Case{1002, 5}, Case{1002, 0}, Case{1080, 2}, Case{1082, 2},
                        Case{1000, 2}}) {
    SCOPED_TRACE(c.id);
    run(c.id, u16(c.value), kCmdOriginPanel);
    EXPECT_EQ(errors(), codes({18}));
  }
  EXPECT_EQ(img().m_activeMarker[0], 0);
  EXPECT_EQ(img().getUserActiveChannel(), 1);
  EXPECT_EQ(show(flags()), "");
}

TEST_F(CmdsTest, ChannelChangeHandsTheGeneratorRequestsOver) {
  std::array<CountingUnit, 2> units;
  for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(4, p, &units[p]);
  img().m_operatingMode[0].setFuncModeVal(4);
  img().m_operatingMode[1].setFuncModeVal(4);
  // From part 0 to part 1: part 0's design is dropped, part 1's is requested.
  send(":INST 4");
  EXPECT_EQ(units[0].cleared, 1);
  EXPECT_EQ(units[1].cleared, 0);
  EXPECT_EQ(show(flags()), show(bits("1:1.04")));
  // Within the part: its design is dropped and requested again.
  instr->resetUpdateFlags();
  send(":INST 3");
  EXPECT_EQ(units[1].cleared, 1);
  EXPECT_EQ(show(flags()), show(bits("1:1.04")));
  // Coupled: the old setting part is part 0, both parts are handled.
  start("C");
  for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(4, p, &units[p]);
  for (auto& u : units) u.cleared = 0;
  setPartsCoupled(1);
  img().m_operatingMode[0].setFuncModeVal(4);
  send(":INST 3");
  EXPECT_EQ(units[0].cleared, 1);
  EXPECT_EQ(units[1].cleared, 1);
  setPartsCoupled(0);
  // A calibration running: 2.02 in the new active part; an unchanged channel raises nothing.
  start("C");
  img().m_calib.setStatus(1);
  send(":INST 4");
  EXPECT_EQ(show(flags()), show(bits("1:2.02")));
  instr->resetUpdateFlags();
  send(":INST 4");
  EXPECT_EQ(show(flags()), "");
  img().m_calib.setStatus(0);
}

}  // namespace
}  // namespace cmds_test
