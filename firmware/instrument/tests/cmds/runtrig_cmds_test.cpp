// Run mode, trigger and arm settings: the parts they address, the requests they leave,
// the rows they refuse with and the answers of their queries.
#include <cstring>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

// With user channel 3 active the active part (and setting part) is 1, so a request in
// part 0 shows a case that addresses part 0 on purpose.
TEST_F(CmdsTest, RunTriggerArmTable) {
  const SettingCase cases[] = {
      {3, ":ABOR", {}, "1:5.01", nullptr, nullptr},
      {3, ":ARM:ECL", {}, "0:1.08", ":ARM:LEV?", "-1.300000"},
      {1, ":ARM:ECL", {}, "0:1.08", ":ARM:LEV?", "-1.300000"},
      {3, ":ARM:LEV 2.5", {}, "0:1.08", ":ARM:LEV?", "2.500000"},
      {3, ":ARM:LEV 5.5", {17}, "", ":ARM:LEV?", "1.600000"},
      {3, ":ARM:LEV 1.6", {}, "", ":ARM:LEV?", "1.600000"},
      {3, ":ARM:SLOP NEG", {}, "1:5.02", ":ARM:SLOP?", "NEG"},
      {3, ":ARM:SLOP POS", {}, "", ":ARM:SLOP?", "POS"},
      {3, ":ARM:TTL", {}, "0:1.08", ":ARM:LEV?", "1.600000"},
      {3, ":ENAB", {}, "", nullptr, nullptr},
      {3, ":INIT:CONT:ENAB ARM", {}, "1:1.01", ":INIT:CONT:ENAB?", "ARM"},
      // The pending source changes; the query answers the source the update applied.
      {3, ":INIT:CONT:ENAB:SOUR BUS", {}, "1:4.80", ":INIT:CONT:ENAB:SOUR?", "BUS"},
      {3, ":INIT:CONT:ENAB:SOUR EVEN", {}, "", ":INIT:CONT:ENAB:SOUR?", "EVEN"},
      {3, ":INIT:CONT OFF", {}, "1:0.40", ":INIT:CONT?", "OFF"},
      {3, ":INIT:CONT ON", {}, "", ":INIT:CONT?", "ON"},
      {3, ":INIT:GATE ON", {}, "1:0.40", ":INIT:GATE?", "ON"},
      {3, ":INIT:GATE OFF", {}, "1:0.40", ":INIT:GATE?", "OFF"},  // unchanged, requested anyway
      {3, ":TRIG", {}, "1:1.80", nullptr, nullptr},
      {3, ":TRIG:COUN 5", {}, "1:0.80", ":TRIG:COUN?", "5"},
      {3, ":TRIG:COUN 1", {}, "1:0.80", ":TRIG:COUN?", "1"},  // unchanged, requested anyway
      {3, ":TRIG:COUN 0", {17}, "", ":TRIG:COUN?", "1"},
      {3, ":TRIG:COUN 8000000", {}, "1:0.80", ":TRIG:COUN?", "8000000"},
      {3, ":TRIG:COUN 8000001", {17}, "", ":TRIG:COUN?", "1"},
      {3, ":TRIG:DEL 2", {17}, "", ":TRIG:DEL?", "0"},
      {3, ":TRIG:DEL 4", {}, "1:1.01", ":TRIG:DEL?", "4"},
      {3, ":TRIG:DEL 4194304", {}, "1:1.01", ":TRIG:DEL?", "4194304"},
      {3, ":TRIG:DEL 4194305", {17}, "", ":TRIG:DEL?", "0"},
      {3, ":TRIG:DEL 0", {}, "", ":TRIG:DEL?", "0"},
      {3, ":TRIG:ECL", {}, "0:1.08", ":TRIG:LEV?", "-1.300e+00"},
      {3, ":TRIG:TTL", {}, "0:1.08", ":TRIG:LEV?", "1.600e+00"},
      {3, ":TRIG:LEV -5", {}, "0:1.08", ":TRIG:LEV?", "-5.000e+00"},
      {3, ":TRIG:LEV 5.1", {17}, "", ":TRIG:LEV?", "1.600e+00"},
      {3, ":TRIG:FILT:HPAS:WIDT 1e-6", {}, "1:1.01", ":TRIG:FILT:HPAS:WIDT?", "1.000000e-06"},
      {3, ":TRIG:FILT:HPAS:WIDT 9e-9", {17}, "", ":TRIG:FILT:HPAS:WIDT?", "1.000000e-01"},
      {3, ":TRIG:FILT:HPAS:WIDT 2.1", {17}, "", ":TRIG:FILT:HPAS:WIDT?", "1.000000e-01"},
      {3, ":TRIG:FILT:HPAS ON", {}, "1:1.01", ":TRIG:FILT:HPAS?", "ON"},
      {3, ":TRIG:FILT:LPAS:WIDT 2", {}, "1:1.01", ":TRIG:FILT:LPAS:WIDT?", "2.000000e+00"},
      {3, ":TRIG:FILT:LPAS:WIDT 1e-8", {}, "1:1.01", ":TRIG:FILT:LPAS:WIDT?", "1.000000e-08"},
      {3, ":TRIG:FILT:LPAS ON", {}, "1:1.01", ":TRIG:FILT:LPAS?", "ON"},
      {3, ":TRIG:HOLD 1e-6", {}, "1:1.01", ":TRIG:HOLD?", "1.000000e-06"},
      {3, ":TRIG:HOLD 5e-8", {17}, "", ":TRIG:HOLD?", "0.000000e+00"},
      {3, ":TRIG:HOLD 0", {}, "", ":TRIG:HOLD?", "0.000000e+00"},
      {3, ":TRIG:HOLD:STAT ON", {}, "1:1.01", ":TRIG:HOLD:STAT?", "ON"},
      {3, ":TRIG:MODE OVER", {}, "", ":TRIG:MODE?", "OVER"},
      {3, ":TRIG:SLOP EITH", {}, "1:5.04", ":TRIG:SLOP?", "EITH"},
      {3, ":TRIG:SOUR TIM", {}, "1:4.80", ":TRIG:SOUR?", "TIM"},
      {3, ":TRIG:TIM:MODE DEL", {}, "1:1.01", ":TRIG:TIM:MODE?", "DEL"},
      {3, ":TRIG:TIM:DEL 3", {17}, "", ":TRIG:TIM:DEL?", "152"},
      {3, ":TRIG:TIM:DEL 1000", {}, "1:1.01", ":TRIG:TIM:DEL?", "1000"},
      {3, ":TRIG:TIM:TIME 1e-3", {}, "1:2.08", ":TRIG:TIM:TIME?", "1.000000e-03"},
      {3, ":TRIG:TIM:TIME 1e-7", {17}, "", ":TRIG:TIM:TIME?", "1.500000e-05"},
      {3, ":TRIG:INP:IMP 50", {}, "", ":TRIG:INP:IMP?", "50"},
      {3, ":TRIG:INP:IMP 10K", {}, "", ":TRIG:INP:IMP?", "10K"},
  };
  for (const SettingCase& c : cases) check(c);
}

// Choice values outside a table: what the front panel or a coupled instrument can send
// and the parser never lets through.
TEST_F(CmdsTest, RefusedChoicesQueueIllegalParameter) {
  const std::uint16_t ids[] = {1019, 1022, 1023, 1024, 1025, 1031, 1033, 1035, 1037, 1038, 1039, 1040, 1044};
  for (std::uint16_t id : ids) {
    SCOPED_TRACE(id);
    start("C");
    run(id, u16(4));
    EXPECT_EQ(errors(), codes({18}));
    EXPECT_EQ(show(flags()), "");
  }
}

TEST_F(CmdsTest, TriggerLevelsReachThePartTrain) {
  const CSerialTrain1PartA& train = img().m_trainPartA;
  send(":TRIG:TTL");
  EXPECT_EQ(train.word(5), static_cast<std::uint16_t>(CSerialTrain1PartA::levelCode(1.6f) << 2));
  send(":TRIG:LEV -2.5");
  EXPECT_EQ(train.word(5), static_cast<std::uint16_t>(CSerialTrain1PartA::levelCode(-2.5f) << 2));
  send(":ARM:ECL");
  EXPECT_EQ(train.word(4), static_cast<std::uint16_t>(CSerialTrain1PartA::levelCode(-1.3f) << 2));
  // The codes are written by the update (1.08): part 0's train, nothing else.
  ASSERT_FALSE(rig.fpga.trains().empty());
  for (const auto& t : rig.fpga.trains()) EXPECT_EQ(t.strobe, 0x1000);
}

// The hold-off count reaches the part's first count register pair (+0x34 low half) in
// the triggered run mode, when the hold-off is switched on and each time its time changes
// while it is on.
TEST_F(CmdsTest, HoldoffTimeReachesItsCountRegisters) {
  constexpr std::uint16_t kCountLow = 0x1434;
  send(":INIT:CONT OFF;:TRIG:HOLD 1e-6;:TRIG:HOLD:STAT ON");
  const COperatingMode& m = img().m_operatingMode[0];
  EXPECT_EQ(m.getHWHoldOffNb(), m.smart(COperatingMode::kHoldOff).computeDValue());
  ASSERT_FALSE(rig.fpga.writesTo(kCountLow).empty());
  EXPECT_EQ(rig.fpga.writesTo(kCountLow).back(), m.getHWHoldOffNb() & 0xFFFF);
  const std::uint32_t before = m.getHWHoldOffNb();
  rig.fpga.clearLog();
  send(":TRIG:HOLD 2e-6");
  ASSERT_FALSE(rig.fpga.writesTo(kCountLow).empty());
  EXPECT_EQ(m.getHWHoldOffNb(), m.smart(COperatingMode::kHoldOff).computeDValue());
  EXPECT_GT(m.getHWHoldOffNb(), before);
  EXPECT_EQ(rig.fpga.writesTo(kCountLow).back(), m.getHWHoldOffNb() & 0xFFFF);
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, TriggerCountIsRequestedAgainAndReplacesTheGateRequest) {
  send(":INIT:GATE ON");
  EXPECT_EQ(show(flags()), "0:0.40");
  instr->resetUpdateFlags();
  send(":TRIG:COUN 5");
  EXPECT_EQ(show(flags()), "0:0.80");
  instr->resetUpdateFlags();
  send(":TRIG:COUN 5");
  EXPECT_EQ(show(flags()), "0:0.80");
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, InitContinuousInPatternModeRequestsThePattern) {
  img().m_operatingMode[0].setFuncModeVal(6);
  send(":INIT:CONT OFF");
  EXPECT_EQ(show(flags()), show(bits("0:0.40,3.04")));
}

TEST_F(CmdsTest, TimerPeriodLimitDependsOnTheBoard) {
  struct Case {
    const char* hw;
    std::vector<std::uint16_t> rows;
    const char* answer;
  };
  for (const Case& c : {Case{"B", {17}, "1.500000e-05"}, Case{"B1", {17}, "1.500000e-05"},
                        Case{"C", {}, "1.000000e+01"}}) {
    SCOPED_TRACE(c.hw);
    start(c.hw);
    send(":TRIG:TIM:TIME 10");
    std::vector<int> want;
    for (std::uint16_t r : c.rows) want.push_back(scpiCode(r));
    EXPECT_EQ(errors(), want);
    EXPECT_EQ(send(":TRIG:TIM:TIME?"), c.answer);
    send(":TRIG:TIM:TIME 2");
    EXPECT_EQ(send(":TRIG:TIM:TIME?"), "2.000000e+00");
  }
  start("C");
  send(":TRIG:TIM:TIME 20.02");
  EXPECT_EQ(errors(), codes({17}));
}

TEST_F(CmdsTest, InputImpedanceIsWrittenAtOnceExceptOnRevisionZero) {
  const auto impedanceBit = [this]() { return img().m_trainPartA.word(8) & 0x0200; };
  send(":TRIG:INP:IMP 50");
  ASSERT_EQ(rig.fpga.trains().size(), 1u);
  EXPECT_EQ(rig.fpga.trains()[0].strobe, CSerialTrain1PartA::kStrobe);
  EXPECT_NE(impedanceBit(), 0);
  send(":TRIG:INP:IMP 10K");
  EXPECT_EQ(rig.fpga.trains().size(), 2u);
  EXPECT_EQ(impedanceBit(), 0);
  send(":TRIG:INP:IMP 10K");  // unchanged: nothing written
  EXPECT_EQ(rig.fpga.trains().size(), 2u);
  EXPECT_TRUE(errors().empty());

  start("B");
  send(":TRIG:INP:IMP 50");
  EXPECT_EQ(errors(), codes({39}));
  EXPECT_TRUE(rig.fpga.trains().empty());
  EXPECT_EQ(send(":TRIG:INP:IMP?"), "N/A");
  EXPECT_EQ(errors(), std::vector<int>{});  // a query adds no row
}

TEST_F(CmdsTest, EnableActsOnlyAfterAnAbortArrived) {
  send(":ENAB");
  EXPECT_EQ(show(flags()), "");
  img().m_settings.setAbortArrivedFlag(0);
  send(":ENAB");
  EXPECT_EQ(show(flags()), "0:1.80");
  EXPECT_FALSE(img().m_settings.getAbortArrivedFlag(0));
  instr->resetUpdateFlags();
  send(":ENAB");
  EXPECT_EQ(show(flags()), "");

  // A slave only forgets the abort.
  setLinkStatus(2);
  img().m_settings.setAbortArrivedFlag(0);
  send(":ENAB");
  EXPECT_FALSE(img().m_settings.getAbortArrivedFlag(0));
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(errors(), codes({16}));  // a shared setting from a remote user of a slave
}

TEST_F(CmdsTest, SlaveRules) {
  setLinkStatus(2);
  send(":ARM:TTL");  // shared, and refused by its case in a slave
  EXPECT_EQ(errors(), codes({16, 16}));
  EXPECT_EQ(show(flags()), "");
  send(":INIT:CONT:ENAB:SOUR BUS");  // ignored in a slave
  EXPECT_EQ(errors(), codes({16}));
  EXPECT_EQ(img().m_arm[0].getTempSource(), 1);
  send(":TRIG:LEV 2");  // shared: conflict, still applied
  EXPECT_EQ(errors(), codes({16}));
  EXPECT_EQ(send(":TRIG:LEV?"), "2.000e+00");
  // From the coupling link the same setting is no conflict.
  instr->resetUpdateFlags();
  CEXE_CMD c;
  c.id = 1036;
  c.arg[0].fVal = 3.0f;
  c.origin = kCmdOriginMaster;
  instr->doCommand(c);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(show(flags()), "0:1.08");
}

TEST_F(CmdsTest, FastAliasesShareTheirCases) {
  setLinkStatus(0);
  struct Case {
    std::uint16_t id;
    _ALL_TYPE_ value;
    const char* requests;
  };
  const Case cases[] = {
      {1517, u16(0), "0:5.01"},        {1518, u16(0), ""},              {1520, u16(1), "0:1.01"},
      {1521, u16(0), "0:4.80"},        {1540, u16(0), "0:4.80"},        {1522, u16(2), "0:4.80"},
      {1526, u16(0), "0:0.40"},        {1527, u16(1), "0:0.40"},        {1528, dbl(1e-6), "0:1.01"},
      {1529, u16(1), "0:1.01"},        {1530, dbl(1e-6), "0:1.01"},     {1531, u16(1), "0:1.01"},
      {1532, dbl(1e-6), "0:1.01"},     {1533, u16(1), "0:1.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    start("C");
    run(c.id, c.value, kCmdOriginMaster);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(show(flags()), show(bits(c.requests)));
  }
}

TEST_F(CmdsTest, MasterForwardsChangedSettings) {
  setLinkStatus(1);
  send(":TRIG:COUN 5");  // not shared: nothing sent
  send(":INIT:CONT OFF");
  send(":INIT:CONT OFF");  // unchanged: nothing sent
  send(":INIT:GATE OFF");  // unchanged, sent anyway
  send(":TRIG:HOLD 1e-6");
  send(":TRIG:SOUR BUS");  // shared, never forwarded
  send(":TRIG:LEV 2");     // shared, fast id 0
  send(":ABOR");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].id(), 1526);
  EXPECT_EQ(sent[0].flag(), fastCmd_t::kFlagForwarded);
  EXPECT_EQ(sent[0].value(0)[0], 0);
  EXPECT_EQ(sent[1].id(), 1527);
  EXPECT_EQ(sent[2].id(), 1532);
  double d = 0;
  std::memcpy(&d, sent[2].value(0), sizeof d);
  EXPECT_EQ(d, 1e-6);
  EXPECT_EQ(sent[3].id(), 1517);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace cmds_test

namespace cmds_test {
namespace {

// Settings without a query form answer "N/A" (row 121, which the status byte ignores),
// however the record reaches the executor.
TEST_F(CmdsTest, SettingsWithoutQueryAnswerNotApplicable) {
  const std::uint16_t ids[] = {1016, 1017, 1020, 1021, 1026, 1029, 1043, 1046, 1048, 1067, 1069, 1071, 1073, 1075};
  for (std::uint16_t id : ids) {
    SCOPED_TRACE(id);
    CEXE_CMD c;
    c.id = id;
    c.SetQuery(true);
    signed char buf[32];
    EXPECT_EQ(instr->doQuery(c, buf, sizeof buf, nullptr, 0), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf), "N/A");
  }
  EXPECT_EQ(CIEEE4882::GetInstance()->GetESRReg() & CIEEE4882::kEsrQueryError, 0);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace cmds_test
