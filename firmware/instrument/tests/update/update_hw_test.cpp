// The hardware update of a part on the simulated instrument: the order and conditions of
// its steps, the refused pending values, the request codes of coupled parts, the coherent
// switches and the set-device handshake with a coupled instrument.
#include <array>
#include <string>
#include <vector>

#include "firmware/instrument/ImageUpdateSteps.h"
#include "firmware/instrument/tests/RecordingLink.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

class UpdateHwTest : public CmdsTest {
 protected:
  SUPDATE_FLAG& flag(std::uint16_t part) { return instr->updateFlag(part); }
  std::uint16_t call(std::uint16_t part) { return img().doUpdateHardware(&flag(part), part); }
  std::string pending(std::uint16_t part) const {
    Flags f{};
    f[part] = instr->updateFlag(part).bytes;
    return show(f);
  }
};

// ---- the update's edge cases ----------------------------------------------------------------

TEST_F(UpdateHwTest, BitsWithoutARequestStayAndGiveNothing) {
  flag(0).bytes = {0x20, 0, 0x04, 0, 0, 0, 0xE0, 0xFF};
  rig.fpga.clearLog();
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(flag(0).bytes, (std::array<std::uint8_t, 8>{0x20, 0, 0x04, 0, 0, 0, 0xE0, 0xFF}));
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(UpdateHwTest, TimerWaitsOnlyForAnEarlierReprogrammingRequest) {
  // Set-device raised after the timer's step (by the settings variables) does not hold
  // it; raised before it (by the DDS reference) does.
  flag(0).raise(UPD_INT_TIMER);
  flag(0).raise(UPD_SETTINGS_VARS);
  img().m_settings.m_varsUpdated = false;
  EXPECT_EQ(call(0), 0);
  EXPECT_FALSE(flag(0).isPending(UPD_INT_TIMER));

  flag(0).raise(UPD_INT_TIMER);
  flag(0).raise(UPD_DDS_REF);
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(pending(0), "0:2.08");
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(pending(0), "");
}

TEST_F(UpdateHwTest, RefusedPendingValuesAreRestored) {
  struct Case {
    const char* label;
    void (*prepare)(CImageInstr&, SUPDATE_FLAG&);
    bool (*restored)(const CImageInstr&);
    const char* left;  // requests after the refusal
  };
  const Case cases[] = {
      {"bus trigger with a bus event",
       [](CImageInstr& i, SUPDATE_FLAG& f) {
         i.m_operatingMode[0].SetTempSource(1);
         i.m_arm[0].setTempSource(0);
         i.m_arm[0].setSource(1);
         f.raise(UPD_TRIG_ARM_SOURCE);
       },
       [](const CImageInstr& i) {
         return i.m_operatingMode[0].getTempSource() == i.m_operatingMode[0].getSource() &&
                i.m_arm[0].getTempSource() == 1;
       },
       ""},
      {"high-voltage amplitude 4.0 with offset 0.01",
       [](CImageInstr& i, SUPDATE_FLAG& f) {
         COutput& o = i.m_output[0];
         o.setVoltLimit(1);
         o.setTempAmpl(4.0f, 1);
         o.setTempOffs(0.01f);
         f.raise(UPD_AMPL_OFFS_CH0);
         f.raise(UPD_PART_TRAIN);
       },
       [](const CImageInstr& i) {
         const COutput& o = i.m_output[0];
         return o.getTempAmpl(1) == o.getAmpl(1) && o.getTempOffs() == o.getOffs();
       },
       "0:1.08"},
      {"external clock 150 MHz / 4",
       [](CImageInstr& i, SUPDATE_FLAG& f) {
         CSclk& c = i.m_sampleClock;
         c.setSclkSource(1);
         c.setTempExtSclkVal(150e6);
         c.setTempRasterDivider(4);
         f.raise(UPD_EXT_SCLK);
       },
       [](const CImageInstr& i) {
         const CSclk& c = i.m_sampleClock;
         return c.getTempExtSclkVal() == c.getExtSclkVal() && c.getTempRasterDivider() == c.getRasterDivider();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    start("C");
    c.prepare(img(), flag(0));
    EXPECT_EQ(call(0), 16);
    EXPECT_TRUE(c.restored(img()));
    EXPECT_EQ(pending(0), c.left);
    EXPECT_EQ(call(0), 0);
    EXPECT_EQ(pending(0), "");
  }
}

TEST_F(UpdateHwTest, AcceptedPendingValuesAreApplied) {
  // Trigger from the bus with the event from outside: both taken, the variables asked for.
  img().m_operatingMode[0].SetTempSource(1);
  img().m_arm[0].setTempSource(1);
  flag(0).raise(UPD_TRIG_ARM_SOURCE);
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(img().m_operatingMode[0].getSource(), 1);
  EXPECT_EQ(img().m_arm[0].getSource(), 1);
  // 150 MHz / 2 is exactly 75 MHz: applied, the source to be written again.
  CSclk& clk = img().m_sampleClock;
  clk.setSclkSource(1);
  clk.setTempExtSclkVal(150e6);
  clk.setTempRasterDivider(2);
  img().m_settings.setMustUpSrc(0, 0);
  setPartsCoupled(1);  // the re-programming is handed on (and the mark stays to be seen)
  flag(0).raise(UPD_EXT_SCLK);
  EXPECT_EQ(call(0), UPD_RESULT_COUPLED_SET_DEVICE);
  EXPECT_EQ(clk.getExtSclkVal(), 150e6);
  EXPECT_EQ(clk.getRasterDivider(), 2);
  EXPECT_EQ(img().m_settings.getMustUpSrc(0), 1);
  setPartsCoupled(0);
  // The internal clock: the request is dropped and nothing changes.
  clk.setSclkSource(0);
  clk.setTempExtSclkVal(10e6);
  flag(0).raise(UPD_EXT_SCLK);
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(clk.getExtSclkVal(), 150e6);
}

TEST_F(UpdateHwTest, DcShapePlaysAtTheLevelWhateverThePendingPair) {
  COutput& o = img().m_output[0];
  img().m_stdWave[0].setActiveWaveShape(8, 0);
  ASSERT_EQ(img().m_dc.setLevel(0.3f, 0), 1);
  o.setTempAmpl(2.0f, 0);
  o.setTempOffs(1.0f);  // a pair the output would refuse
  flag(0).raise(UPD_AMPL_OFFS_CH0);
  EXPECT_EQ(call(0), 0);
  EXPECT_FLOAT_EQ(o.hardData().hardAmpl, 0.1f);
  EXPECT_FLOAT_EQ(o.hardData().hardOffs, 0.3f);
}

TEST_F(UpdateHwTest, CoupledRequestsAnswerTheirCodes) {
  setPartsCoupled(1);
  // Set-device: part 0 hands it to part 1; part 1 raises its coupled form first.
  flag(0).raise(UPD_SET_DEVICE);
  EXPECT_EQ(call(0), UPD_RESULT_COUPLED_SET_DEVICE);
  EXPECT_EQ(pending(0), "");
  flag(1).raise(UPD_SET_DEVICE);
  EXPECT_EQ(call(1), UPD_RESULT_COUPLED_SET_DEVICE);
  EXPECT_EQ(pending(1), "1:3.80");
  EXPECT_EQ(call(1), 0);
  EXPECT_EQ(pending(1), "");
  // Bus and manual trigger: one code per call, in this order.
  flag(0).raise(UPD_BUS_TRIGGER);
  flag(0).raise(UPD_MANUAL_TRIGGER);
  EXPECT_EQ(call(0), UPD_RESULT_COUPLED_BUS_TRIGGER);
  EXPECT_EQ(pending(0), "0:5.40");
  EXPECT_EQ(call(0), UPD_RESULT_COUPLED_MANUAL_TRIGGER);
  EXPECT_EQ(call(0), 0);
  // The couple offset, and the abort that asks for the coupled re-programming.
  flag(0).raise(UPD_COUPLE_OFFSET);
  EXPECT_EQ(call(0), UPD_RESULT_COUPLE_OFFSET);
  flag(0).raise(UPD_ABORT);
  EXPECT_EQ(call(0), UPD_RESULT_COUPLED_SET_DEVICE);
  EXPECT_TRUE(img().m_settings.getAbortArrivedFlag(0));
}

TEST_F(UpdateHwTest, CoupledBusTriggerGoesToBankZeroThroughPartOne) {
  // A triggered part 0: the bus trigger pulses bank 0, sent by part 1's update.
  send(":INIT:CONT OFF;:TRIG:SOUR BUS");
  setPartsCoupled(1);
  rig.fpga.clearLog();
  flag(0).raise(UPD_BUS_TRIGGER);
  instr->updateHw();
  // The trigger pulse: bit 5 of bank register +0x00 set and cleared again.
  EXPECT_EQ(rig.fpga.writesTo(0x1400).size(), 2u);
  EXPECT_TRUE(rig.fpga.writesTo(0x1800).empty());
  EXPECT_TRUE(flag(0).nothingPending());
  EXPECT_TRUE(flag(1).nothingPending());
}

TEST_F(UpdateHwTest, SequenceResetsAskForTheReprogrammingInTheirModes) {
  setPartsCoupled(1);  // 1.10 shows as the coupled code
  struct Case {
    std::uint16_t funcMode;
    SUpdateRequest request;
    std::uint16_t result;
  };
  for (const Case& c : {Case{3, UPD_ASEQ_RESET, UPD_RESULT_COUPLED_SET_DEVICE}, Case{2, UPD_ASEQ_RESET, 0},
                        Case{2, UPD_SEQ_RESET, UPD_RESULT_COUPLED_SET_DEVICE}, Case{0, UPD_SEQ_RESET, 0}}) {
    img().m_operatingMode[0].setFuncModeVal(c.funcMode);
    flag(0).raise(c.request);
    EXPECT_EQ(call(0), c.result) << c.funcMode;
    EXPECT_EQ(pending(0), "") << c.funcMode;
  }
}

TEST_F(UpdateHwTest, CalibrationPointIsSetUpFirstAndItsCodeEndsTheCall) {
  // The coupled point answers its code before any later request is handled; its own
  // requests are cleared, the others stay for the next call.
  img().m_calib.setStatus(1);
  ASSERT_NE(img().m_calib.setCalNb(35), 2);
  flag(0).raise(UPD_CALIB);
  flag(0).raise(UPD_PART_TRAIN);
  EXPECT_EQ(call(0), UPD_RESULT_CALIB_COUPLED);
  EXPECT_EQ(pending(0), "0:1.08");
  EXPECT_EQ(img().m_couple.getState(), 1);
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(pending(0), "");
}

// ---- coherent switches ---------------------------------------------------------------------

TEST_F(UpdateHwTest, CoherentSegmentSwitchCountsTheBurst) {
  CsegInf& table = img().m_segInf[0];
  table.defineEntry(3, 384);
  table.setActiveUserSegment(3);
  COperatingMode& mode = img().m_operatingMode[0];
  mode.setFuncModeVal(1);
  mode.SetInitContState(0);
  ASSERT_EQ(mode.SetTrgCount(5), 1);
  mode.setRunMode();
  ASSERT_EQ(mode.getRunMode(), 2);
  img().m_settings.m_jumpMode[0] = 1;
  rig.fpga.clearLog();
  flag(0).raise(UPD_SEG_CHANGE);
  flag(0).setMarkerField(3);
  EXPECT_EQ(call(0), 0);
  EXPECT_EQ(pending(0), "");
  const auto recs = rig.fpga.tableRecords(0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].start(), table.GetRamSegEntry(3)->getStartAdd());
  EXPECT_EQ(recs[0].count(), 5u + 2u);
  EXPECT_FALSE(rig.fpga.writesTo(0x1414).empty());
  // Continuous: count 0.
  mode.SetInitContState(1);
  mode.setRunMode();
  rig.fpga.clearLog();
  flag(0).raise(UPD_SEG_CHANGE);
  EXPECT_EQ(call(0), 0);
  ASSERT_EQ(rig.fpga.tableRecords(0).size(), 1u);
  EXPECT_EQ(rig.fpga.tableRecords(0)[0].count(), 0u);
}

TEST_F(UpdateHwTest, CoherentSequenceSwitchWarnsAboveSixteenBits) {
  img().m_settings.m_HWSeqCount[0] = 9;
  // The start line as a longer store would give it.
  testing::internal::CaptureStdout();
  image_update::coherentSeqSwitch(img(), 0, false, {70000u, 0u});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WRN: CImageInstr::doUpdateHardware() (line "), std::string::npos) << out;
  EXPECT_NE(out.find("): seqStartAddr=70000 exceeds upper bound.\n"), std::string::npos) << out;
  const auto sent = rig.fpga.tableRecords(0);
  rig.fpga.clearLog();
  img().m_parallel.writeHWSeqStartAddrCoherent(0, 4464, 9);
  const auto want = rig.fpga.tableRecords(0);
  ASSERT_FALSE(want.empty());
  ASSERT_GE(sent.size(), want.size());
  EXPECT_EQ(sent[sent.size() - want.size()].words, want[0].words);

  testing::internal::CaptureStdout();
  image_update::coherentSeqSwitch(img(), 0, true, {12u, 70001u});
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "): either seqStartAddrA=12 or seqStartAddrB=70001 exceed upper bound.\n"),
            std::string::npos);
}

// ---- the set-device handshake with a coupled instrument --------------------------------------

TEST_F(UpdateHwTest, HandshakeTables) {
  struct Case {
    std::uint16_t status, step, enable;
    bool reprograms;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sent;  // id, origin byte
    std::uint16_t stepAfter;
    bool raisesEnable;
  };
  const Case setDevice[] = {
      {0, 0, 0, true, {}, 0, false},
      {3, 5, 0, true, {}, 5, false},
      {4, 2, 0, true, {}, 2, false},
      {1, 0, 0, true, {{1500, 2}}, 4, false},
      {1, 0, 1, true, {{1500, 2}}, 4, true},
      {2, 0, 0, false, {{1500, 5}}, 0, false},
      {1, 2, 0, true, {}, 4, false},
      {2, 1, 0, true, {{1501, 5}}, 3, false},
      {1, 1, 0, false, {}, 1, false},
      {1, 7, 0, false, {}, 7, false},
      {2, 2, 0, false, {}, 2, false},
      {2, 6, 0, false, {}, 6, false},
  };
  coupling_state::RecordingLink recorder;
  // A fresh instrument in a link status and handshake situation, sending to the recorder.
  const auto arm = [&](std::uint16_t status, std::uint16_t step, std::uint16_t enable) {
    start("C");
    setLinkStatus(status);
    img().m_xInstCouple.setLink(&recorder);
    recorder.records.clear();
    img().m_xInstCouple.setSetDeviceSituationFlag(step);
    img().m_xInstCouple.setReceiveEnableCmdFlag(enable);
    rig.fpga.clearLog();
  };
  for (const Case& c : setDevice) {
    SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.step));
    arm(c.status, c.step, c.enable);
    SUPDATE_FLAG f;
    image_update::coupledSetDevice(img(), f);
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sent;
    for (const auto& r : recorder.records) sent.emplace_back(r.id(), r.flag());
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(img().m_xInstCouple.getSetDeviceSituationFlag(), c.stepAfter);
    EXPECT_EQ(f.isPending(UPD_XINST_ENABLE), c.raisesEnable);
    EXPECT_EQ(!rig.fpga.writes().empty(), c.reprograms);
    img().m_xInstCouple.setLink(nullptr);
  }

  struct EnableCase {
    std::uint16_t status, step, enable;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sent;
    std::uint16_t stepAfter, enableAfter;
    bool permits;  // the trigger path released (run enable set)
  };
  const EnableCase enable[] = {
      {1, 4, 1, {{1501, 2}}, 6, 0, true},
      {2, 3, 1, {{1506, 5}}, 7, 0, false},
      {1, 4, 0, {}, 4, 0, false},
      {2, 3, 0, {}, 3, 0, false},
      {1, 3, 1, {}, 3, 1, false},
      {2, 4, 1, {}, 4, 1, false},
      {0, 4, 1, {}, 4, 1, false},
  };
  for (const EnableCase& c : enable) {
    SCOPED_TRACE("enable " + std::to_string(c.status) + "/" + std::to_string(c.step) + "/" +
                 std::to_string(c.enable));
    arm(c.status, c.step, c.enable);
    image_update::xinstEnableStep(img());
    std::vector<std::pair<std::uint16_t, std::uint8_t>> sent;
    for (const auto& r : recorder.records) sent.emplace_back(r.id(), r.flag());
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(img().m_xInstCouple.getSetDeviceSituationFlag(), c.stepAfter);
    EXPECT_EQ(img().m_xInstCouple.getReceiveEnableCmdFlag(), c.enableAfter);
    EXPECT_EQ(!rig.fpga.writesTo(0x1408).empty(), c.permits);
    img().m_xInstCouple.setLink(nullptr);
  }
}

// The partner's records through the coupling callback drive the exchange: a master goes
// 4 then 6, a slave 1, 3 then 7, and the offset exchange returns both to 0.
TEST_F(UpdateHwTest, HandshakeExchangeDrivenByThePartnersRecords) {
  coupling_state::RecordingLink recorder;
  const auto partner = [](std::uint16_t id, std::int32_t origin) {
    TCQUEUEOF<CEXE_CMD> q;
    CEXE_CMD c;
    c.id = id;
    c.origin = origin;
    q.AppendItem(c);
    EXPECT_EQ(CouplingAttributeCallback(q, nullptr, 0, 0), 0);
  };
  const auto ids = [&recorder]() {
    std::vector<std::uint16_t> out;
    for (const auto& r : recorder.records) out.push_back(r.id());
    recorder.records.clear();
    return out;
  };
  const auto x = [this]() -> CXInstCouple& { return img().m_xInstCouple; };

  // Master: its own coupled set-device starts the exchange.
  setLinkStatus(1);
  x().setLink(&recorder);
  flag(1).raise(UPD_COUPLED_SET_DEVICE);
  instr->updateHw();
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 4);
  EXPECT_EQ(ids(), (std::vector<std::uint16_t>{1500}));
  partner(1501, kCmdOriginSync);  // the slave re-programmed
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 6);
  EXPECT_EQ(x().getReceiveEnableCmdFlag(), 0);
  EXPECT_EQ(ids(), (std::vector<std::uint16_t>{1501}));
  partner(1506, kCmdOriginSync);
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 0);
  x().setLink(nullptr);

  // Slave: the master's set-device, then its enable, then its offset.
  start("C");
  setLinkStatus(2);
  x().setLink(&recorder);
  recorder.records.clear();
  partner(1500, kCmdOriginMaster);
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 3);
  EXPECT_EQ(ids(), (std::vector<std::uint16_t>{1501}));
  partner(1501, kCmdOriginMaster);
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 7);
  EXPECT_EQ(ids(), (std::vector<std::uint16_t>{1506}));
  partner(1506, kCmdOriginMaster);
  EXPECT_EQ(x().getSetDeviceSituationFlag(), 0);
  EXPECT_TRUE(flag(0).nothingPending());
  EXPECT_TRUE(flag(1).nothingPending());
  x().setLink(nullptr);
}

}  // namespace
}  // namespace cmds_test

namespace cmds_test {
namespace {

// ---- design output settings ------------------------------------------------------------------

class DesignOutputTest : public UpdateHwTest {
 protected:
  // Design channel 0 of part 0 is firmware channel 1, design channel 1 firmware channel 0.
  std::uint16_t apply(std::array<float, 4> ampl, std::array<float, 4> offs, std::uint8_t mask) {
    return img().UpdateDevOutputSettings(0, ampl.data(), offs.data(), mask);
  }
  // The output of firmware channel c with the user's amplitude a applied in mode m.
  void userAmplitude(std::uint16_t c, std::uint8_t m, float a) {
    COutput& o = img().m_output[c];
    o.setVoltLimit(m);
    ASSERT_NE(o.setTempAmpl(a, m), 2);
    ASSERT_EQ(o.checkAmpOffsValues(), 0);
    o.computeAmplOffsNumbers(img().amplCalByte(c));
  }
  static std::array<std::uint16_t, 3> numbers(const COutput& o) {
    return {o.hardData().amplDacNb, o.hardData().offsDacNb, o.hardData().attnStep};
  }
};

TEST_F(DesignOutputTest, RangesMasksAndModes) {
  COutput& ch1 = img().m_output[1];
  COutput& ch0 = img().m_output[0];
  // Mask 0: nothing changes.
  const auto before = numbers(ch1);
  EXPECT_EQ(apply({1.0f, 1.0f}, {0.1f, 0.1f}, 0), 0);
  EXPECT_EQ(numbers(ch1), before);
  // 3 V in mode 0 is refused with its log line; the other design channel still applies.
  testing::internal::CaptureStderr();
  EXPECT_EQ(apply({3.0f, 1.0f}, {0.0f, 0.0f}, 0x0F), 16);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CImageInstr::UpdateDevOutputSettings() (line="), std::string::npos) << err;
  EXPECT_NE(err.find("): ampl=3.00 is out of range [0.05:2.00] (part=0, usrChan=1).\n"), std::string::npos) << err;
  EXPECT_FLOAT_EQ(ch0.hardData().hardAmpl, 1.0f);
  // 2 V exactly is accepted.
  EXPECT_EQ(apply({2.0f, 2.0f}, {0.0f, 0.0f}, 0x03), 0);
  EXPECT_FLOAT_EQ(ch1.hardData().hardAmpl, 2.0f);
  // Mask 2 (offset only) keeps the amplitude on the output.
  EXPECT_EQ(apply({0.0f, 0.0f}, {0.25f, 0.0f}, 0x02), 0);
  EXPECT_FLOAT_EQ(ch1.hardData().hardAmpl, 2.0f);
  EXPECT_FLOAT_EQ(ch1.hardData().hardOffs, 0.25f);
}

TEST_F(DesignOutputTest, DoubledModesWorkInTheUsersUnits) {
  // A design amplitude of 1.0 in mode 2 gives the numbers of the user's 1.0.
  userAmplitude(1, 2, 1.0f);
  const auto users = numbers(img().m_output[1]);
  userAmplitude(1, 2, 0.5f);
  EXPECT_EQ(apply({1.0f, 0.0f}, {0.0f, 0.0f}, 0x03), 0);
  EXPECT_EQ(numbers(img().m_output[1]), users);
  // An offset-only design on an output at the user's 1.0 V (the top of mode 2) is taken.
  userAmplitude(1, 2, 1.0f);
  EXPECT_EQ(apply({0.0f, 0.0f}, {0.1f, 0.0f}, 0x02), 0);
  EXPECT_EQ(img().m_output[1].hardData().amplDacNb, users[0]);
}

}  // namespace
}  // namespace cmds_test
