// The two digital pods behind their manager: routing of the line numbers, the selection,
// levels, delays, modes and the power-up and calibration writes.
#include <gtest/gtest.h>

#include <cmath>

#include "firmware/waveunits/CDigitalPodManag.h"
#include "firmware/waveunits/tests/pods/PodRig.h"

namespace {

using platform::fpga::PodTrainKind;

class PodsTest : public PodRigTest {
 protected:
  void SetUp() override {
    PodRigTest::SetUp();
    pods.setPwrUpInf(&image);
    rig.fpga.clearLog();
  }
  CDigitalPodManag& pods = image.m_digitalPods;
};

TEST_F(PodsTest, PowerUpWritesEveryTrainOnceAndSwitchesAllLinesOff) {
  rig.fpga.clearLog();
  pods.setPwrUpInf(&image);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(podTrains(p, PodTrainKind::Delay).size(), 1u);
    EXPECT_EQ(lastDelay(p).clockRate, 1);
    for (auto code : lastDelay(p).codes) EXPECT_EQ(code, 444);
    ASSERT_EQ(atten(p, 0).size(), 8u);
    ASSERT_EQ(atten(p, 1).size(), 6u);
    std::vector<int> channels;
    for (const auto& a : atten(p, 1)) {
      EXPECT_EQ(a.code, 72);
      channels.push_back(a.channel);
    }
    EXPECT_EQ(channels, (std::vector<int>{1, 0, 2, 3, 4, 5}));
    const auto o = offsets(p);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].a.command, 2);
    EXPECT_EQ(o[0].b.address, 15);
    EXPECT_EQ(o[0].a.data, 2355);
    EXPECT_EQ(o[0].b.data, 2355);
  }
  EXPECT_EQ(writesTo(0x1A8), (std::vector<std::uint16_t>{0xFFFF}));
  EXPECT_EQ(writesTo(0x1AC), (std::vector<std::uint16_t>{0xFFFF}));
  EXPECT_EQ(pods.getSelectedPod(), 2);
  EXPECT_TRUE(pods.isPodExist());
  EXPECT_EQ(pods.getDelayMode(), 1);
  EXPECT_EQ(pods.getLevelMode(), 1);
  EXPECT_EQ(pods.getClkRate(), 1);
}

TEST_F(PodsTest, OutputStateRouting) {
  struct Case {
    std::uint16_t line;
    std::uint16_t result;
    std::uint16_t reg;     // mask register written (0: none)
    std::uint16_t mask;
  };
  const Case cases[] = {
      {1, 1, 0x1A8, 0xFFFE},  {14, 1, 0x1A8, 0xDFFF}, {15, 1, 0x1A8, 0xBFFF}, {16, 1, 0x1A8, 0x7FFF},
      {17, 1, 0x1AC, 0xFFFE}, {30, 1, 0x1AC, 0xDFFF}, {31, 1, 0x1AC, 0xBFFF}, {32, 1, 0x1AC, 0x7FFF},
      {33, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    pods.resetParamTable();
    rig.fpga.clearLog();
    EXPECT_EQ(pods.setBitOutputState(c.line, 1), c.result);
    if (c.reg == 0) {
      EXPECT_TRUE(writesTo(0x1A8).empty() && writesTo(0x1AC).empty());
      continue;
    }
    EXPECT_EQ(writesTo(c.reg), (std::vector<std::uint16_t>{c.mask}));
    EXPECT_EQ(pods.getBitOutputState(c.line), 1);
    // Setting it again changes nothing and still answers 1.
    EXPECT_EQ(pods.setBitOutputState(c.line, 1), 1);
  }
  EXPECT_EQ(pods.setBitOutputState(3, 2), 2);
  // Line 0 answers 0 whatever happened, and switches the selected pods.
  pods.resetParamTable();
  ASSERT_EQ(pods.selectPort(1), 1);
  rig.fpga.clearLog();
  EXPECT_EQ(pods.setBitOutputState(0, 1), 0);
  EXPECT_TRUE(writesTo(0x1A8).empty());
  EXPECT_EQ(writesTo(0x1AC), (std::vector<std::uint16_t>{0x0000}));
  EXPECT_EQ(pods.getBitOutputState(0), 1);
  EXPECT_EQ(pods.getBitOutputState(20), 1);
  EXPECT_EQ(pods.getBitOutputState(3), 0);
  EXPECT_EQ(pods.setBitOutputState(0, 7), 0);
  EXPECT_EQ(pods.getBitOutputState(33), 0);
}

TEST_F(PodsTest, SelectionAndTheBothPodsRule) {
  EXPECT_EQ(pods.selectPort(3), 2);
  EXPECT_EQ(pods.selectPort(2), 0);
  EXPECT_EQ(pods.selectPort(0), 1);
  // Levels of line 0 in SEParate mode: stored, not applied: 0 for the one pod.
  EXPECT_EQ(pods.setHighLevel(1.0f, 0), 0);
  EXPECT_EQ(pods.getHighLevel(0), 1.0f);
  EXPECT_EQ(pods.pod(1).getHighLevel(0), 0.5f);
  // Both pods: the first pod already holds 1.0 (0), the second changes (0 too: not in
  // use) -> 0; a value refused by both -> 2.
  ASSERT_EQ(pods.selectPort(2), 1);
  EXPECT_EQ(pods.setHighLevel(1.0f, 0), 0);
  EXPECT_EQ(pods.setHighLevel(5.0f, 0), 2);
  // Modes: the first pod changes (1), the second too -> 1; again -> 0 for both -> 0.
  EXPECT_EQ(pods.setLevelMode(0), 1);
  EXPECT_EQ(pods.setLevelMode(0), 0);
  // The first pod alone changed before: r1 = 0, r2 = 1 -> r2.
  ASSERT_EQ(pods.selectPort(0), 1);
  EXPECT_EQ(pods.setClkRate(0), 1);
  ASSERT_EQ(pods.selectPort(2), 1);
  EXPECT_EQ(pods.setClkRate(0), 1);
  EXPECT_EQ(pods.setClkRate(0), 0);
  EXPECT_EQ(pods.setClkRate(2), 2);
  // Queries of pod-wide settings read the second pod only when it alone is selected.
  ASSERT_EQ(pods.selectPort(1), 1);
  EXPECT_EQ(pods.setDelayMode(0, &image), 1);
  EXPECT_EQ(pods.getDelayMode(), 0);
  ASSERT_EQ(pods.selectPort(2), 1);
  EXPECT_EQ(pods.getDelayMode(), 1);
  // Unknown lines.
  EXPECT_EQ(pods.getHighLevel(15), 0.5f);
  EXPECT_EQ(pods.getLowLevel(31), 0.0f);
  EXPECT_EQ(pods.getDelayLineVal(40), 0.0);
  EXPECT_EQ(pods.setHighLevel(1.0f, 15), 2);
  EXPECT_EQ(pods.setDelayLineVal(1e-9, 31), 2);
  // Entries with both selected: 0 .. 14 the first pod, 15 .. 28 the second pod's lines.
  ASSERT_EQ(pods.setLowLevel(0.1f, 17), 0);  // stored (COMMon mode since above)
  EXPECT_EQ(pods.getParamTable(15).low, 0.1f);
  EXPECT_EQ(pods.getParamTable(1).low, 0.0f);
}

TEST_F(PodsTest, LevelPairOfOneLine) {
  // SEParate mode, line 3 (first attenuator, frame B, channel/address 6).
  rig.fpga.clearLog();
  EXPECT_EQ(pods.setLowLevel(1.0f, 3), 2);  // low above high
  EXPECT_EQ(pods.getLowLevel(3), 1.0f);     // kept in the table
  EXPECT_EQ(pods.setHighLevel(1.8f, 3), 2);  // offset 1.4 V
  EXPECT_EQ(pods.getHighLevel(3), 1.8f);
  EXPECT_TRUE(rig.fpga.trains().empty());
  EXPECT_EQ(pods.setHighLevel(1.5f, 3), 1);
  EXPECT_FLOAT_EQ(pods.pod(0).getAmplitude(3), 0.5f);
  EXPECT_FLOAT_EQ(pods.pod(0).getOffset(3), 1.25f);
  const auto a = atten(0, 0);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].code, 72);
  EXPECT_EQ(a[0].channel, 6);
  const auto o = offsets(0);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].b.command, 3);
  EXPECT_EQ(o[0].b.address, 6);
  EXPECT_EQ(o[0].b.data, COffsetCntrlTrain::offsetCode(1.25f));
  EXPECT_EQ(o[0].a.command, 15);
  // Ranges of each field.
  EXPECT_EQ(pods.setHighLevel(2.01f, 3), 2);
  EXPECT_EQ(pods.setLowLevel(-2.01f, 3), 2);
  EXPECT_EQ(pods.setHighLevel(std::nanf(""), 3), 2);
  // A pair just inside its limits after rounding (0.7 - 0.5 is a little below 0.2).
  EXPECT_EQ(pods.setHighLevel(0.7f, 4), 1);
  EXPECT_EQ(pods.setLowLevel(0.5f, 4), 1);
}

TEST_F(PodsTest, CommonAgainstSeparateLevels) {
  // Common levels, then high 1.0 V on line 0 for both pods: code 48 on all 14 lines and
  // one offset train with command 2, address 15 and data 2662.
  EXPECT_EQ(pods.setLevelMode(0), 1);
  rig.fpga.clearLog();
  // COMMon: a line's level is stored without a write.
  EXPECT_EQ(pods.setHighLevel(1.0f, 5), 0);
  EXPECT_TRUE(rig.fpga.trains().empty());
  EXPECT_EQ(pods.setHighLevel(1.0f, 0), 1);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    auto a = atten(p, 0);
    const auto b = atten(p, 1);
    a.insert(a.end(), b.begin(), b.end());
    ASSERT_EQ(a.size(), 14u);
    for (const auto& t : a) EXPECT_EQ(t.code, 48);
    const auto o = offsets(p);
    ASSERT_EQ(o.size(), 1u);
    for (const auto& f : {o[0].a, o[0].b}) {
      EXPECT_EQ(f.command, 2);
      EXPECT_EQ(f.address, 15);
      EXPECT_EQ(f.data, 2662);
    }
  }
  // Back to SEParate: every line's own levels (line 5's stored 1.0 V high among them),
  // lines 1-4, 6-9, 5, 10-14, each attenuator followed by its offset.
  rig.fpga.clearLog();
  ASSERT_EQ(pods.selectPort(0), 1);
  EXPECT_EQ(pods.setLevelMode(1), 1);
  std::vector<std::uint16_t> strobeOrder;
  for (auto s : strobes()) strobeOrder.push_back(s);
  ASSERT_EQ(strobeOrder.size(), 28u);
  for (std::size_t i = 0; i < 28; i += 2) EXPECT_EQ(strobeOrder[i + 1], 0x18C);
  EXPECT_EQ(strobeOrder[16], 0x190);  // line 5 after the eight lines of the first attenuator
  const auto second = atten(0, 1);
  ASSERT_EQ(second.size(), 6u);
  EXPECT_EQ(second[0].channel, 1);
  EXPECT_EQ(second[0].code, 48);  // line 5: 1.0 V high, 0 V low
  EXPECT_EQ(offsets(0)[8].a.data, COffsetCntrlTrain::offsetCode(0.5f));
}

TEST_F(PodsTest, DelaysAndModes) {
  EXPECT_EQ(pods.setDelayLineVal(2e-9, 3), 1);
  EXPECT_EQ(pods.setDelayLineVal(2.0000001e-9, 3), 2);
  EXPECT_EQ(pods.setDelayLineVal(-2.0000001e-9, 3), 2);
  EXPECT_EQ(pods.setDelayLineVal(2e-9, 3), 0);
  EXPECT_EQ(lastDelay(0).codes[2], 887);
  EXPECT_EQ(podTrains(0, PodTrainKind::Delay).size(), 1u);
  EXPECT_EQ(pods.getDelayLineVal(3), 2e-9);
  // Line 0 in SEParate mode: stored only.
  rig.fpga.clearLog();
  EXPECT_EQ(pods.setDelayLineVal(-1e-9, 0), 0);
  EXPECT_TRUE(rig.fpga.trains().empty());
  // COMMon: all lines take the common delay, one train per pod.
  EXPECT_EQ(pods.setDelayMode(0, &image), 1);
  for (int p = 0; p < 2; ++p) {
    ASSERT_EQ(podTrains(p, PodTrainKind::Delay).size(), 1u);
    for (auto code : lastDelay(p).codes) EXPECT_EQ(code, 222);
  }
  // Back to SEParate: the lines' own delays again, line 3 of the first pod at 887.
  rig.fpga.clearLog();
  EXPECT_EQ(pods.setDelayMode(1, &image), 1);
  EXPECT_EQ(lastDelay(0).codes[2], 887);
  EXPECT_EQ(lastDelay(0).codes[3], 444);
  EXPECT_EQ(pods.setDelayMode(2, &image), 2);
  // The clock rate resends the delay train with bit 0 changed.
  rig.fpga.clearLog();
  EXPECT_EQ(pods.setClkRate(0), 1);
  EXPECT_EQ(lastDelay(0).clockRate, 0);
  EXPECT_EQ(lastDelay(0).codes[2], 887);
  EXPECT_EQ(lastDelay(1).clockRate, 0);
}

TEST_F(PodsTest, CalibrationHook) {
  // Pod 2 does nothing.
  pods.setCalValue(100, 1, 1, 2);
  EXPECT_TRUE(rig.fpga.writes().empty());
  EXPECT_EQ(pods.getSelectedPod(), 2);
  // Mode 1 on line 1 of the second pod: all its lines on, common levels 0.5 / -0.5 V,
  // the raw value x 2.3 ps without trim on line 1.
  calib.trims[14] = 40;
  pods.setCalValue(100, 1, 1, 1);
  EXPECT_EQ(pods.getSelectedPod(), 1);
  EXPECT_EQ(writesTo(0x1AC), (std::vector<std::uint16_t>{0x0000}));
  EXPECT_EQ(pods.getLevelMode(), 0);
  EXPECT_EQ(pods.getHighLevel(0), 0.5f);
  EXPECT_EQ(pods.getLowLevel(0), -0.5f);
  const auto a = atten(1, 0);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.back().code, CAttenTrain::getAttenuatorVal(1.0f));
  EXPECT_EQ(lastDelay(1).codes[0], CDelayLineTrain::delayCode(100 * 2.3e-12, 0));
  // Mode 0: levels 1.0 / -1.0 V, no delay written.
  rig.fpga.clearLog();
  pods.setCalValue(0, 1, 0, 0);
  EXPECT_EQ(pods.pod(0).getHighLevel(0), 1.0f);
  EXPECT_EQ(pods.pod(0).getLowLevel(0), -1.0f);
  EXPECT_TRUE(podTrains(0, PodTrainKind::Delay).empty());
  EXPECT_EQ(atten(0, 0).back().code, CAttenTrain::getAttenuatorVal(2.0f));
}

TEST_F(PodsTest, CalibrationPointsReachThePodsThroughTheImagesCalibration) {
  CCalib& cal = image.m_calib;
  cal.setStatus(1);
  ASSERT_EQ(cal.setCalNb(52), 1);  // second pod, line 2
  ASSERT_EQ(image.setActiveChannel(1), 0);
  ASSERT_EQ(cal.setCalibValue(200, &image), 0);
  EXPECT_EQ(pods.getSelectedPod(), 1);
  EXPECT_EQ(lastDelay(1).codes[1], CDelayLineTrain::delayCode(200 * 2.3e-12, 0));
}

}  // namespace
