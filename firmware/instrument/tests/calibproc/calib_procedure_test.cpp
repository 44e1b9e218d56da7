// One step of the factory calibration on the executor's image: what each point sets up
// (function mode, clock, segment 3, shapes, cycles, pending output values, markers,
// requests, result), with and without the digital option, and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "firmware/instrument/tests/settings/DeviceFixture.h"

namespace device_test {
namespace {

// The arguments of one setCalValue call. The defaulted == lets whole call lists be compared.
struct PodCall {
  std::uint16_t value;
  std::uint8_t line, mode;
  std::uint16_t pod;
  bool operator==(const PodCall&) const = default;
};
struct PodRecorder : IDigitalPodCalib {
  void setCalValue(std::uint16_t value, std::uint8_t line, std::uint8_t mode, std::uint16_t pod) override {
    calls.push_back({value, line, mode, pod});
  }
  std::vector<PodCall> calls;
};

class CalibProcedureTest : public DeviceTest {
 protected:
  // Tests plug in a PodRecorder that ends with the test body, so the image's own pods are
  // reconnected before teardown.
  void TearDown() override {
    cal().connectDigitalPods(&image().m_digitalPods);
    DeviceTest::TearDown();
  }
  CCalib& cal() { return image().m_calib; }
  // One step at `point` with user channel `userChannel` active: the result, the flags of
  // the part and the log.
  std::uint16_t step(std::uint16_t point, std::uint16_t userChannel = 1) {
    // A return of 2 from a setter counts as a refusal; any other value is accepted.
    cal().setStatus(1);
    EXPECT_NE(cal().setCalNb(point), 2);
    EXPECT_NE(image().setActiveChannel(userChannel), 2);
    // Flags are cleared so each isPending check sees only this step's requests.
    flags = SUPDATE_FLAG{};
    testing::internal::CaptureStdout();
    const std::uint16_t r = cal().doCalib(&image(), &flags);
    log = testing::internal::GetCapturedStdout();
    return r;
  }
  // Null when part p has no segment 3; callers assert against null before dereferencing.
  const CRAMSegEntry* seg3(std::uint16_t p) { return image().m_segInf[p].GetRamSegEntry(3); }

  SUPDATE_FLAG flags;
  std::string log;
};

// --- analog points ---

struct AnalogCase {
  std::uint16_t point, userChannel;
  std::uint16_t funcMode;  // of the active part
  double clock;            // standard frequency (function mode 0) or the part's sample clock
  std::uint32_t seg3Len;   // 0: not looked at
  std::uint16_t shape, cycles;
  std::vector<std::uint16_t> outputs;  // firmware channels switched on
  float ampl, offs;
  // The voltage-limit index, used both to read the pending amplitude and as the expected
  // getVoltLimit.
  std::uint8_t limit;
  bool markers;
  std::uint16_t result;
};

TEST_F(CalibProcedureTest, AnalogPoints) {
  // For example, point 1 on user channel 1 puts the part in function mode 1 at 2 GHz, with a
  // 1600-point segment 3, shape 2 and 80 cycles. Point 5 on user channel 2 switches only firmware
  // output 0 on, at 2.0 V with limit 0.
  const AnalogCase cases[] = {
      {1, 1, 1, 2e9, 1600, 2, 80, {1}, 2.0f, 0.0f, 1, false, 0},
      {2, 1, 0, 10e6, 0, 0, 0, {1}, 0.1f, 0.0f, 1, false, 0},
      {5, 2, 0, 10e3, 0, 0, 0, {0}, 2.0f, 0.0f, 0, false, 0},
      {7, 1, 0, 10e6, 0, 0, 0, {1}, 0.1f, 0.5f, 1, false, 0},
      {14, 1, 0, 10e6, 0, 0, 0, {1}, 0.1f, -1.0f, 1, false, 0},
      {16, 3, 0, 10e6, 0, 2, 0, {3}, 2.0f, 0.0f, 1, false, 0},
      {17, 1, 1, 1e9, 1024, 2, 1, {1, 0}, 1.0f, 0.0f, 0, true, 0},
      {20, 3, 1, 800e6, 1024, 0, 1, {3, 2}, 1.0f, 0.0f, 0, true, 0},
      {30, 1, 1, 2.3e9, 1024, 0, 1, {1, 0}, 1.0f, 0.0f, 0, true, 0},
      {31, 1, 0, 10e6, 0, 2, 0, {1}, 1.0f, 0.0f, 0, true, 0},
  };
  for (const AnalogCase& c : cases) {
    const std::uint16_t r = step(c.point, c.userChannel);
    // All later checks follow the part that the active user channel selects.
    const std::uint16_t p = image().getFirmwareActivePart();
    EXPECT_EQ(r, c.result) << c.point;
    EXPECT_EQ(image().m_operatingMode[p].getFuncMode(), c.funcMode) << c.point;
    // Mode-0 rows check the standard-wave manager; the others check the user-wave manager and
    // segment 3. Each branch also asserts that the other wave request stayed clear.
    if (c.funcMode == 0) {
      const CStdWaveManag& sw = image().m_stdWave[p];
      EXPECT_EQ(sw.getFreq(), c.clock) << c.point;
      EXPECT_EQ(sw.getActiveWaveShape(0), c.shape) << c.point;
      EXPECT_EQ(sw.getActiveWaveShape(1), c.shape) << c.point;
      EXPECT_EQ(sw.getWaveShapePtr(0), image().setActiveWavePtr(c.shape)) << c.point;
      EXPECT_EQ(sw.getUpdateFlags(), 6) << c.point;
      EXPECT_TRUE(flags.isPending(UPD_STD_WAVE)) << c.point;
      EXPECT_FALSE(flags.isPending(UPD_USER_WAVE)) << c.point;
    } else {
      EXPECT_EQ(image().m_sampleClock.getSclkVal(p), c.clock) << c.point;
      ASSERT_NE(seg3(p), nullptr);
      EXPECT_EQ(seg3(p)->getLength(), c.seg3Len) << c.point;
      EXPECT_EQ(image().m_segInf[p].getActiveUserSegment(), 3) << c.point;
      const CUserWaveManag& uw = image().m_userWave[p];
      for (std::uint16_t ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(uw.getActiveWaveShape(ch), c.shape) << c.point;
        EXPECT_EQ(uw.getCycle(ch), c.cycles) << c.point;
        EXPECT_EQ(uw.getWaveShapePtr(ch), image().setUserActiveWavePtr(c.shape)) << c.point;
      }
      EXPECT_TRUE(flags.isPending(UPD_USER_WAVE)) << c.point;
      EXPECT_FALSE(flags.isPending(UPD_STD_WAVE)) << c.point;
    }
    // Outputs not listed must be off; amplitude, offset and limit are checked only on the outputs
    // that are on.
    for (std::uint16_t ch = 0; ch < 4; ++ch) {
      const bool on = std::find(c.outputs.begin(), c.outputs.end(), ch) != c.outputs.end();
      EXPECT_EQ(image().m_output[ch].getOutpState(), on ? 1 : 0) << c.point << " channel " << ch;
      if (!on) continue;
      EXPECT_FLOAT_EQ(image().m_output[ch].getTempAmpl(c.limit), c.ampl) << c.point;
      EXPECT_FLOAT_EQ(image().m_output[ch].getTempOffs(), c.offs) << c.point;
      EXPECT_EQ(image().m_output[ch].getVoltLimit(), c.limit) << c.point;
    }
    for (std::uint16_t m = 0; m < 2; ++m) EXPECT_EQ(image().m_markers[p][m].getState(), c.markers ? 1 : 0) << c.point;
    // Common to every analog point: both amplitude/offset requests, the reference and clock marks
    // of the part, and coupling off.
    EXPECT_TRUE(flags.isPending(UPD_AMPL_OFFS_CH0)) << c.point;
    EXPECT_TRUE(flags.isPending(UPD_AMPL_OFFS_CH1)) << c.point;
    EXPECT_EQ(s().getMustUpRef(p), 1) << c.point;
    EXPECT_EQ(s().getMustUpSclk(p), 1) << c.point;
    EXPECT_EQ(image().m_couple.getState(), 0) << c.point;
  }
}

// The mask starts as kFreqChanged and ends as 6 after point 2, so the step sets the mask instead
// of keeping earlier bits.
TEST_F(CalibProcedureTest, StandardMemberTakesItsChangeMaskWhole) {
  image().m_stdWave[0].setUpdateFlags(CStdWaveManag::kFreqChanged);
  step(2);
  EXPECT_EQ(image().m_stdWave[0].getUpdateFlags(), 6);
  EXPECT_EQ(image().m_operatingMode[0].getRunMode(), 1);  // run set up anew: triggered
  step(5);
  EXPECT_EQ(image().m_operatingMode[0].getRunMode(), 0);  // left as initialised
}

TEST_F(CalibProcedureTest, BothChannelsTakeTheOutputsChannelOneFirst) {
  ASSERT_EQ(image().setActiveChannel(1), 0);
  image().init(1);
  mark();
  // With voltage-limit index 1 both channels change amplifier; in the amplifier path
  // register (0x1010) the last write sets channel 0's bits, the one before it already
  // holds channel 1's final bits.
  SUPDATE_FLAG f;
  image().setCalibSettingsSclk(2, 1024, 1, 1e9, 1.0f, 0.0f, 1, 1, &f);
  const auto w = writes(0x1010);
  ASSERT_GE(w.size(), 2u);
  const std::uint16_t last = w.back();
  const std::uint16_t before = w[w.size() - 2];
  // Channel 1's bits already hold their final value in the write before the last, while channel
  // 0's bits change only in the last write. So channel 1 is written first.
  constexpr std::uint16_t kChannel0 = 0x11;
  constexpr std::uint16_t kChannel1 = 0x22;
  EXPECT_EQ(before & kChannel1, last & kChannel1);
  EXPECT_NE(before & kChannel0, last & kChannel0);
}

// Points 35 and 36 on user channel 3 couple both parts at 500 MHz in mode 1, with outputs 0 and 2
// on and outputs 1 and 3 off.
TEST_F(CalibProcedureTest, CoupledPoints) {
  for (const std::uint16_t point : {35, 36}) {
    EXPECT_EQ(step(point, 3), UPD_RESULT_CALIB_COUPLED) << point;
    EXPECT_EQ(image().m_couple.getState(), 1);
    EXPECT_TRUE(image().m_parallel.reg(1, 0x00)->testBit(0x0040));
    EXPECT_EQ(image().m_sampleClock.getSclkVal(0), 500e6);
    for (std::uint16_t p = 0; p < 2; ++p) {
      EXPECT_EQ(image().m_operatingMode[p].getFuncMode(), 1);
      ASSERT_NE(seg3(p), nullptr);
      EXPECT_EQ(seg3(p)->getLength(), 1024u);
      EXPECT_EQ(image().m_userWave[p].getCycle(0), 1);
      EXPECT_EQ(image().m_userWave[p].getActiveWaveShape(1), 2);
    }
    EXPECT_EQ(image().m_operatingMode[0].getRunMode(), 1);
    EXPECT_EQ(image().m_operatingMode[0].getSource(), 0);
    for (const std::uint16_t ch : {0, 2}) EXPECT_EQ(image().m_output[ch].getOutpState(), 1);
    for (const std::uint16_t ch : {1, 3}) EXPECT_EQ(image().m_output[ch].getOutpState(), 0);
    EXPECT_EQ(flags.bytes, SUPDATE_FLAG{}.bytes);  // no request of its own
    EXPECT_NE(log.find("Unhandled error code"), std::string::npos) << log;
  }
  // Point 32 also returns the coupled result, but sets 16 cycles on channel 1 and leaves the run
  // mode at 0.
  EXPECT_EQ(step(32), UPD_RESULT_CALIB_COUPLED);
  EXPECT_EQ(image().m_userWave[0].getCycle(1), 16);
  EXPECT_EQ(image().m_operatingMode[0].getRunMode(), 0);
}

// The log prints calNb one below the point: point 1 gives calNb=0 and point 67 gives 66.
TEST_F(CalibProcedureTest, LogLinesNameThePointMinusOne) {
  step(1);
  EXPECT_NE(log.find("INF: Beginning of CCalib::doCalib() (line="), std::string::npos) << log;
  EXPECT_NE(log.find("): calNb=0.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INF: End of CCalib::doCalib() (line="), std::string::npos) << log;
  EXPECT_NE(log.find("): No error.\n"), std::string::npos) << log;
  step(67);
  EXPECT_NE(log.find("): calNb=66.\n"), std::string::npos) << log;
}

// --- digital points ---

TEST_F(CalibProcedureTest, DigitalPointsWithoutTheOption) {
  PodRecorder pods;
  cal().connectDigitalPods(&pods);
  for (std::uint16_t point = 37; point <= 67; ++point) {
    // 0 when the stored number plus one equals the new point, otherwise 1.
    const int expected = cal().getCalNb() + 1 == point ? 0 : 1;  // read before the call changes it
    ASSERT_EQ(cal().setCalNb(point), expected);
    pods.calls.clear();
    EXPECT_EQ(step(point), 0) << point;
    EXPECT_EQ(image().m_operatingMode[0].getFuncMode(), 0) << point;  // the re-initialisation alone
    if (point <= 50) {
      const auto v = static_cast<std::uint16_t>(cal().getCalibValues(0));
      EXPECT_EQ(pods.calls, (std::vector<PodCall>{{v, static_cast<std::uint8_t>(point - 36), 1, 0}})) << point;
    } else {
      EXPECT_TRUE(pods.calls.empty()) << point;
    }
  }
}

TEST_F(CalibProcedureTest, DigitalPointsWithTheOption) {
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  PodRecorder pods;
  cal().connectDigitalPods(&pods);
  struct Case {
    std::uint16_t point;
    double sclk;
    std::uint32_t len;
    std::uint16_t duty;
    std::uint16_t result;
    std::vector<PodCall> podCalls;
  };
  // Computed at once by selecting point 52, so getCalibValues(1) gives the value that point will
  // write.
  const auto v52 = [&] {
    cal().setStatus(1);
    cal().setCalNb(52);
    return static_cast<std::uint16_t>(cal().getCalibValues(1));
  }();
  const Case cases[] = {
      {37, 2e9, 800, 1, UPD_RESULT_CALIB_DIGITAL, {}},
      {52, 2e9, 800, 1, UPD_RESULT_CALIB_DIGITAL, {{v52, 2, 1, 1}}},
      {65, 81.92e6, 8192, 50, UPD_RESULT_CALIB_DIGITAL, {{0, 1, 0, 0}, {0, 1, 0, 1}}},
      {66, 1.92e9, 192, 50, UPD_RESULT_CALIB_DIGITAL, {{0, 1, 0, 0}, {0, 1, 0, 1}}},
  };
  for (const Case& c : cases) {
    pods.calls.clear();
    EXPECT_EQ(step(c.point), c.result) << c.point;
    EXPECT_EQ(image().m_sampleClock.getSclkVal(0), c.sclk) << c.point;
    ASSERT_NE(seg3(0), nullptr);
    EXPECT_EQ(seg3(0)->getLength(), c.len) << c.point;
    EXPECT_EQ(image().m_digitalWave.getDutyCycle(), c.duty) << c.point;
    EXPECT_EQ(image().m_operatingMode[0].getFuncMode(), 1) << c.point;
    if (c.point == 37) {
      // Only the count is checked, because the expected value is not computed ahead.
      EXPECT_EQ(pods.calls.size(), 1u);  // pod 0's line-1 value
    } else {
      EXPECT_EQ(pods.calls, c.podCalls) << c.point;
    }
  }
}

TEST_F(CalibProcedureTest, DigitalClockPoint) {
  ASSERT_NO_FATAL_FAILURE(powerUp(true));
  struct Case {
    std::int16_t stored;
    double sclk;
  };
  // A stored 2300 gives 2.3 GHz and 1000 gives 1 GHz, a factor of 1e6. A stored 0 also ends at 1
  // GHz.
  for (const Case& c : {Case{0, 1e9}, Case{1000, 1e9}, Case{2300, 2.3e9}}) {
    // The value as the EEPROM holds it (block bytes 146-147); 0 is below what the
    // setter accepts.
    editEeprom([&](platform::fpga::EepromWords& w) { image_trace::putCalib16(w, 146, c.stored); });
    // Re-reads the edited EEPROM so the step sees the new stored value.
    ASSERT_EQ(cal().readCalibValues(), 0);
    EXPECT_EQ(step(67), UPD_RESULT_CALIB_DIGITAL_COMP) << c.stored;
    EXPECT_EQ(image().m_sampleClock.getSclkVal(0), c.sclk) << c.stored;
    EXPECT_EQ(seg3(0)->getLength(), 1024u);
    EXPECT_EQ(image().m_userWave[0].getActiveWaveShape(0), 2);
    EXPECT_FLOAT_EQ(image().m_userSquare.getDutyCycle(1), 50.0f);
    EXPECT_EQ(image().m_output[0].getOutpState(), 1);
    EXPECT_EQ(image().m_output[1].getOutpState(), 1);
    EXPECT_EQ(image().m_operatingMode[0].getSource(), 2);
    EXPECT_EQ(image().m_digitalWave.getDutyCycle(), 50);
  }
}

// --- through the executor's update ---

// What the executor makes of a point's code: the requests it raises, seen as the next pass
// of each part begins, and the marks it sets; a coupled point ends with one coupled
// re-programming (the first stage's five trigger pulses of each part), the others
// re-program part 0 alone.
TEST_F(CalibProcedureTest, PointCodesThroughTheUpdate) {
  struct Case {
    std::uint16_t point;
    bool digital;
    std::vector<std::pair<std::uint16_t, SUpdateRequest>> raised;  // part, request
    bool coupled;
  };
  const std::vector<std::pair<std::uint16_t, SUpdateRequest>> coupledRequests = {
      {0, UPD_AMPL_OFFS_CH0}, {0, UPD_AMPL_OFFS_CH1}, {0, UPD_USER_WAVE},          {1, UPD_AMPL_OFFS_CH0},
      {1, UPD_AMPL_OFFS_CH1}, {1, UPD_USER_WAVE},     {1, UPD_COUPLED_SET_DEVICE}};
  const Case cases[] = {
      {35, false, coupledRequests, true},
      {36, false, coupledRequests, true},
      {37, true, {{0, UPD_AMPL_OFFS_CH0}, {0, UPD_AMPL_OFFS_CH1}, {0, UPD_DIGITAL_WAVE}}, false},
      {66, true, {{0, UPD_AMPL_OFFS_CH0}, {0, UPD_AMPL_OFFS_CH1}, {0, UPD_DIGITAL_WAVE}}, false},
      {67, true,
       {{0, UPD_AMPL_OFFS_CH0}, {0, UPD_AMPL_OFFS_CH1}, {0, UPD_USER_WAVE}, {0, UPD_DIGITAL_WAVE}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ASSERT_NO_FATAL_FAILURE(powerUp(c.digital));
    cal().setStatus(1);
    ASSERT_NE(cal().setCalNb(c.point), 2);
    // Starts with no pending requests, so the only request raised before the update is UPD_CALIB.
    instr->resetUpdateFlags();
    // Part 0's second pass (after the code) and part 1's first; the marks as part 0's
    // second pass begins, before its re-programming takes them.
    std::array<int, 2> passes{};
    std::array<SUPDATE_FLAG, 2> seen{};
    std::array<std::array<std::uint16_t, 2>, 2> marks{};  // [part] = {reference, clock}
    // The watcher counts passes per part. It keeps the flags at part 0's second pass and part 1's
    // first, and captures both parts' marks only at part 0's second pass.
    instr->setUpdatePassWatcher([&](std::uint16_t part, SUPDATE_FLAG& f) {
      if (++passes[part] != (part == 0 ? 2 : 1)) return;
      seen[part] = f;
      if (part != 0) return;
      for (std::uint16_t p = 0; p < 2; ++p) marks[p] = {s().getMustUpRef(p), s().getMustUpSclk(p)};
    });
    // Raising UPD_CALIB drives the step through updateHw instead of calling doCalib directly.
    instr->updateFlag(0).raise(UPD_CALIB);
    mark();
    testing::internal::CaptureStdout();
    instr->updateHw();
    testing::internal::GetCapturedStdout();
    instr->setUpdatePassWatcher(nullptr);
    for (const auto& [part, req] : c.raised) {
      EXPECT_TRUE(seen[part].isPending(req)) << "part " << part << " " << int(req.byte) << "." << int(req.mask);
    }
    // Part 0 is always marked for both reference and clock; part 1 is checked only when the point
    // is coupled.
    EXPECT_EQ(marks[0], (std::array<std::uint16_t, 2>{1, 1}));
    if (c.coupled) {
      EXPECT_EQ(marks[1], (std::array<std::uint16_t, 2>{1, 1}));
    }
    // Only a coupled point re-programs part 1, with five pulses; part 0 gets five or six.
    EXPECT_EQ(runningPulses(1), c.coupled ? 5 : 0);
    EXPECT_GE(runningPulses(0), 5);
    EXPECT_LE(runningPulses(0), 6);
    // The update leaves no request pending on either part and queues no remote error.
    EXPECT_TRUE(instr->updateFlag(0).nothingPending());
    EXPECT_TRUE(instr->updateFlag(1).nothingPending());
    EXPECT_EQ(instr->GetErrorCount(SENDER_REMOTE), 0);
  }
}

// The first point's settings reach the hardware within the message that selects it: the
// user wave written to segment 3 (1600 points, 100 units of 16) and part 0 re-programmed
// at 2 GHz.
TEST_F(CalibProcedureTest, PointIsPlayedWithinItsMessage) {
  mark();
  testing::internal::CaptureStdout();
  send(":CAL:SEC ON");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  const auto ev = events();
  const auto seg = std::find_if(ev.begin(), ev.end(), [](const std::string& e) {
    // rfind from position 0 is a prefix test.
    return e.rfind("table bank0 segment ", 0) == 0;
  });
  ASSERT_NE(seg, ev.end());
  unsigned start = 0, stop = 0;
  ASSERT_EQ(std::sscanf(seg->c_str(), "table bank0 segment start=%u stop=%u", &start, &stop), 2);
  // Start and stop count units of 16 points, inclusive; for example, start 0 and stop 99 give 100
  // units, which is 1600 points.
  EXPECT_EQ((stop - start + 1) * 16, 1600u);
  // Both searches start at the segment event, so the DDS writes must follow the segment write.
  const auto dds = std::find(seg, ev.end(), "train 0x1014 dds part0 register 4 data 858993459");
  EXPECT_NE(dds, ev.end());
  EXPECT_NE(std::find(dds, ev.end(), "train 0x1014 dds part0 register 6 data 200000000"), ev.end());
}

}  // namespace
}  // namespace device_test
