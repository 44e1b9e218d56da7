// The settings cache's clock, skew, coupling, output and sync-output writes on the image
// over the simulated FPGA, read back through the simulator's decoders.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/ImageTrace.h"
#include "firmware/instrument/tests/ScriptedUnit.h"

namespace {

using platform::fpga::bitsLsbFirst;
using platform::fpga::partTrainWords;

// Fixture for the write tests: each helper reads the simulator's access log since the last mark(),
// so a check sees only the accesses of the calls made after that mark.
class WritesTest : public image_trace::ImageTraceTest {
 protected:
  // Undoes what single tests change globally: SetDevOpts(0) drops options such as
  // kDevOptNewOutputOnOff, and the generator units of modes 4 to 6 are set back to null. This also
  // covers a scripted unit left in place when an ASSERT leaves a loop early, or when a test never
  // removes it, as SyncAddress does.
  void TearDown() override {
    SetDevOpts(0);
    for (std::uint16_t mode = 4; mode <= 6; ++mode) image().substituteGeneratorUnit(mode, 0, nullptr);
    ImageTraceTest::TearDown();
  }
  // Every write goes through the settings cache held inside the image, so the cache and the
  // image's other objects share one state.
  Csettings& s() { return image().m_settings; }
  // Only write accesses to exactly this address are kept, in the order they happened; reads are
  // ignored. The result is empty when nothing was written since the mark.
  std::vector<std::uint16_t> writes(std::uint16_t address) const {
    std::vector<std::uint16_t> out;
    for (const auto& a : accessesSinceMark()) {
      if (a.address == address && a.kind == platform::fpga::Access::Kind::Write) out.push_back(a.value);
    }
    return out;
  }
  // The 11-bit words sent to a delay line since the mark.
  std::vector<std::uint16_t> lineWords(std::uint16_t strobe) const {
    std::vector<std::uint16_t> out;
    for (const auto& t : trainsTo(strobe)) out.push_back(static_cast<std::uint16_t>(bitsLsbFirst(t.bits, 0, 11)));
    return out;
  }
  // The words of the last part train sent to a strobe since the mark.
  std::vector<std::uint16_t> lastTrain(std::uint16_t strobe) const {
    // An empty vector when no train reached the strobe, so the size assertions that follow fail
    // cleanly instead of indexing past the end.
    const auto t = trainsTo(strobe);
    return t.empty() ? std::vector<std::uint16_t>{} : partTrainWords(t.back().bits);
  }
};

// --- clock source and divider ---

TEST_F(WritesTest, ExternalClockOfPartZero) {
  s().m_sclk[0] = 600e6;  // divider step 2: row 1 of the part-0 table
  ASSERT_EQ(CSclk::searchSclkDivider(600e6), 2);
  // With part 1 the external-clock call makes no access at all, so its result is checked before
  // the part-0 run.
  s().setSclkExternal(1, &image());
  EXPECT_TRUE(accessesSinceMark().empty());

  // The DDS is recorded as powered up, so the part-0 call must power it down: one 0x1064 write
  // with bit 0x10 set, and the recorded mode becomes 0.
  image().m_dds.setDDSPowerMode(0, 1);
  mark();
  s().setSclkExternal(0, &image());
  const auto dds = writes(0x1064);
  ASSERT_EQ(dds.size(), 1u);
  EXPECT_EQ(dds[0] & 0x10, 0x10);
  EXPECT_EQ(image().m_dds.getDDSPowerMode(0), 0);
  auto w = lastTrain(0x1000);
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[3] & 0x2074, 0);         // source 1: every source bit clear
  EXPECT_EQ(w[8] >> 12, 8);            // divider row 1
  EXPECT_EQ((w[3] >> 11) & 0x3, 1);
  EXPECT_EQ(writes(0x1428).size(), 1u);  // the clock range, then the compensation
  EXPECT_FALSE(trainsTo(0x1028).empty());
  // Powered down already: the DDS bit is not written again.
  mark();
  s().setSclkExternal(0, &image());
  EXPECT_TRUE(writes(0x1064).empty());
  EXPECT_EQ(trainsTo(0x1000).size(), 1u);
  // A synchronised slave takes its partner's clock (source 2).
  coupling_state::putXInstStatus(image(), 2);
  mark();
  s().setSclkExternal(0, &image());
  w = lastTrain(0x1000);
  ASSERT_EQ(w.size(), 9u);
  EXPECT_NE(w[3] & 0x2074, 0);
}

TEST_F(WritesTest, PartOneFedFromPartZero) {
  s().m_sclk[0] = 600e6;
  s().setSclkSlave(&image());
  const auto w = lastTrain(0x1004);
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[3] & 0x0014, 0);  // source 2
  EXPECT_EQ(w[3] & 0x7F60, 0x0C40);  // divider entry 2
  EXPECT_EQ(writes(0x1828).size(), 1u);
  EXPECT_FALSE(trainsTo(0x1070).empty());
  EXPECT_TRUE(trainsTo(0x1028).empty());
}

// --- clock compensation ---

struct CompCase {
  const char* name;
  bool coupled, digital;
  std::uint16_t point;  // calibration point in progress, 0 for none
  int bank0, bank1, bank2;  // -1: not written; 1000 + i: the computed value i
};

// Each row gives, for banks 0, 1 and 2, either no write, a literal value, or one of the three
// computed compensation values, which the lambda below turns into the expected register word.
TEST_F(WritesTest, CompensationRegisters) {
  constexpr int kNotWritten = -1;
  constexpr int kAnalog0 = 1000, kAnalog1 = 1001, kDigital = 1002;
  const CompCase cases[] = {
      {"uncoupled", false, false, 0, 0, 0, kNotWritten},
      {"uncoupled digital", false, true, 0, kAnalog0, 0, kDigital},
      {"coupled", true, false, 0, kAnalog0, kAnalog1, kNotWritten},
      {"coupled digital", true, true, 0, kAnalog0, kAnalog1, kDigital},
      {"coupled low bound", true, false, 35, 0, 0, kNotWritten},
      {"coupled high bound", true, true, 36, 0, 0, kDigital},
      {"digital clock point", false, true, 67, kAnalog0, 0, 0},
  };
  constexpr double f = 600e6;
  for (const CompCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts again from revision C, because each row sets its own option, coupling and
    // calibration state.
    start("C");
    image().m_clkComp.computeRanges(800e6, 900e6);
    // Same as asserting the return is not 2, the failure value checked by the other setters in
    // these tests.
    ASSERT_EQ(image().m_devOpts.SetDigDatOpt(c.digital ? 1 : 0, false) == 2, false);
    image().m_couple.setState(c.coupled ? 1 : 0);
    if (c.point != 0) {
      image().m_calib.setStatus(1);
      ASSERT_NE(image().m_calib.setCalNb(c.point), 2);
    }
    // The expected values come from copies of the two compensation objects. Computing on the
    // copies leaves the image's own objects as they were before setCLKXComp runs.
    CCompensation analog = image().m_clkComp;
    analog.computeCompensationValue(f);
    CCompensation digital = image().m_clkCompDig;
    digital.computeCompensationValueDig(f);
    // The register keeps the low 5 bits and moves bits 5 and 6 up to bits 7 and 8. For example, n
    // = 0x6F gives 0x0F | 0x180 = 0x18F. A literal 0 passes through as 0.
    auto reg = [&](int v) -> std::vector<std::uint16_t> {
      if (v == kNotWritten) return {};
      const std::uint16_t n = v == kAnalog0   ? analog.getCompensationValue(0)
                              : v == kAnalog1 ? analog.getCompensationValue(1)
                              : v == kDigital ? digital.getCompensationValue(0)
                                              : static_cast<std::uint16_t>(v);
      return {static_cast<std::uint16_t>((n & 0x1F) | ((n & 0x60) << 2))};
    };
    mark();
    s().setCLKXComp(0, f, &image());
    EXPECT_EQ(writes(0x1470), reg(c.bank0));
    EXPECT_EQ(writes(0x1870), reg(c.bank1));
    EXPECT_EQ(writes(0x0170), reg(c.bank2));
  }
  // The figure of the calibrated clocks 800 and 900 MHz at 600 MHz.
  start("C");
  image().m_clkComp.computeRanges(800e6, 900e6);
  image().m_devOpts.SetDigDatOpt(1, false);
  mark();
  s().setCLKXComp(1, 600e6, &image());
  EXPECT_EQ(writes(0x1470), std::vector<std::uint16_t>{0x000F});
  EXPECT_EQ(writes(0x1870), std::vector<std::uint16_t>{0});
}

TEST_F(WritesTest, CompensationPointBeingCalibrated) {
  CCalib& cal = image().m_calib;
  cal.setStatus(1);
  ASSERT_NE(cal.setCalNb(20), 2);
  ASSERT_EQ(cal.setCalibValue(0, &image()), 0);
  ASSERT_EQ(cal.getCalibValues(0, 19), 0);
  image().m_couple.setState(1);
  // The line's recorded number is taken first so the end of the test can show the call leaves it
  // unchanged.
  const std::int16_t held = image().m_clkCompDelay[0].getDelayNb();
  mark();
  s().setCLKXComp(0, 600e6, &image());
  EXPECT_EQ(lineWords(0x1028), (std::vector<std::uint16_t>{0x40D, 0x000}));  // -259
  EXPECT_EQ(writes(0x1428).size(), 1u);
  EXPECT_TRUE(writes(0x1470).empty());
  EXPECT_TRUE(writes(0x1870).empty());
  // The number is sent at once, without slewing, and not recorded.
  EXPECT_EQ(image().m_clkCompDelay[0].getDelayNb(), held);
}

// --- skew lines and coupling bits ---

TEST_F(WritesTest, CouplingBitsAndInterInstrumentSkew) {
  // Statuses 1 and 3 are the only ones that count as driving. They clear bit 0x40 in the single
  // 0x1400 write, send a train to 0x101C and record 10 steps on the skew line. The other statuses
  // set 0x40, send no train and leave the number at 0.
  for (const std::uint16_t status : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(status);
    coupling_state::putXInstStatus(image(), status);
    ASSERT_NE(image().m_xInstCouple.setSkew(1.1e-10), 2);  // 10 steps
    // The skew line is reset to 0 on each pass, so an expected 10 comes from this pass's move and
    // not from the one before.
    image().m_xInstSkewDelay.setDelayNb(0);
    mark();
    s().setHwXInstCoupleBits(&image());
    const auto r00 = writes(0x1400);
    ASSERT_EQ(r00.size(), 1u);
    const bool drives = status == 1 || status == 3;
    EXPECT_EQ((r00[0] & 0x40) != 0, !drives);
    EXPECT_EQ(trainsTo(0x101C).empty(), !drives);
    EXPECT_EQ(image().m_xInstSkewDelay.getDelayNb(), drives ? 10 : 0);
    // Bit 0x0008 of word 3 of train A stays clear under every status.
    EXPECT_EQ(image().m_trainPartA.word(3) & 0x0008, 0);
  }
}

TEST_F(WritesTest, DelayLineMoves) {
  // The compensation line holds its number: nothing is sent.
  image().m_clkCompDelay[1].setDelayNb(12);
  mark();
  s().setDelayClkx(1, &image());
  EXPECT_TRUE(trainsTo(0x1070).empty());
  EXPECT_EQ(image().m_clkCompDelay[1].getDelayInt(), 12);
  // The inter-channel skew line of part 1: from point 19 of firmware channel 3 and the
  // skew it holds, in steps of at most 10.
  CDelays& line = image().m_skewDelay[1];
  ASSERT_EQ(line.setDelayDouble(5.5e-11), 1);
  const std::int16_t want = CDelays::computeDelayNumber(image().calib().getCalibValues(3, 18), 5.5e-11);
  // After the call both the target number and the current number equal the computed value, so the
  // stepping reaches the target within this one call. The moves go to 0x1078 and none go to
  // 0x1044.
  s().setInterChanSkewVal(1, &image());
  EXPECT_EQ(line.getDelayNb(), want);
  EXPECT_EQ(line.getDelayInt(), want);
  EXPECT_FALSE(trainsTo(0x1078).empty());
  EXPECT_TRUE(trainsTo(0x1044).empty());
}

// A failure inside a write: logged with the operation's name, the later steps not done,
// marked for the error queue.
TEST_F(WritesTest, WriteFailures) {
  struct Case {
    std::uint16_t failAt;
    const char* op;
  };
  // Each case throws on the first write to its address. The operation name, compared as a string,
  // picks which call to make.
  for (const Case c : {Case{0x1428, "setCLKXComp"}, Case{0x1000, "setSclkExternal"}, Case{0x1400, "sendEnable"}}) {
    SCOPED_TRACE(c.op);
    // The hook captures the case by reference and is cleared right after the call, so accesses
    // made later in the test raise nothing.
    onAccess = [&](const platform::fpga::Access& a) {
      if (a.kind == platform::fpga::Access::Kind::Write && a.address == c.failAt) throw std::runtime_error("bus fault");
    };
    s().m_sclk[0] = 600e6;
    // Without a start trigger sendEnable makes no access (see EnableOfPartZero), so its failure
    // address would never be reached.
    s().m_startTrigger[0] = 1;
    mark();
    // The error line is read from stderr in the form "ERR: CSettings::<op>() (line N): bus
    // fault.".
    testing::internal::CaptureStderr();
    if (std::string(c.op) == "setCLKXComp") s().setCLKXComp(0, 600e6, &image());
    if (std::string(c.op) == "setSclkExternal") s().setSclkExternal(0, &image());
    if (std::string(c.op) == "sendEnable") s().sendEnable(&image());
    const std::string err = testing::internal::GetCapturedStderr();
    onAccess = nullptr;
    EXPECT_NE(err.find(std::string("ERR: CSettings::") + c.op + "() (line "), std::string::npos) << err;
    EXPECT_NE(err.find("): bus fault.\n"), std::string::npos) << err;
    EXPECT_TRUE(trainsTo(0x1028).empty());  // the compensation line is not reached
    EXPECT_TRUE(writes(0x1444).empty());
    EXPECT_TRUE(image().m_failureMark.take());
  }
}

// --- outputs ---

TEST_F(WritesTest, OutputsOffAndRestoredByTheRelays) {
  // Channel 1 (firmware 1) on, channel 2 (firmware 0) off.
  ASSERT_NE(image().m_output[1].setOutputState(1), 2);
  ASSERT_NE(image().m_output[0].setOutputState(0), 2);
  // The LED state is saved so the check after TurnOutputStateOff can show the LEDs are left alone
  // and 0x1050 is not written.
  const std::uint16_t leds = image().m_parallel.getOutputLedsState();
  s().TurnOutputStateOff(0, &image());
  auto w = lastTrain(0x1000);
  ASSERT_EQ(w.size(), 9u);
  // Turning the outputs off clears bits 0 and 1 of word 3 of the part-0 train.
  EXPECT_EQ(w[3] & 0x3, 0);
  EXPECT_TRUE(writes(0x1050).empty());
  EXPECT_EQ(image().m_parallel.getOutputLedsState(), leds);
  mark();
  s().UpdateOutputState(0, &image());
  w = lastTrain(0x1000);
  ASSERT_EQ(w.size(), 9u);
  EXPECT_EQ(w[3] & 0x3, 0x2);  // bit 1 channel 1 on, bit 0 channel 2 off
  const auto led = writes(0x1050);
  ASSERT_EQ(led.size(), 1u);
  // Part 1: both off, the part-1 train.
  mark();
  s().UpdateOutputState(1, &image());
  w = lastTrain(0x1004);
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[3] & 0x3, 0);
  EXPECT_TRUE(trainsTo(0x1000).empty());
}

TEST_F(WritesTest, OutputsOffAndRestoredByTheNewAlgorithm) {
  // The new on/off algorithm is used until TearDown clears the options again.
  SetDevOpts(kDevOptNewOutputOnOff);
  ASSERT_NE(image().m_output[3].setOutputState(1), 2);
  ASSERT_NE(image().m_output[2].setOutputState(1), 2);
  // Part 0's outputs are off: untouched both ways.
  s().TurnOutputStateOff(0, &image());
  s().UpdateOutputState(0, &image());
  EXPECT_TRUE(accessesSinceMark().empty());
  // Part 1: each channel's path and LED, channel 3 (firmware 3) first.
  s().TurnOutputStateOff(1, &image());
  // The new algorithm writes the LEDs once per channel, two writes in each direction, and the last
  // LED word written differs between off and restored.
  auto led = writes(0x1050);
  ASSERT_EQ(led.size(), 2u);
  const std::uint16_t offLeds = led.back();
  mark();
  s().UpdateOutputState(1, &image());
  led = writes(0x1050);
  ASSERT_EQ(led.size(), 2u);
  EXPECT_NE(led.back(), offLeds);
}

TEST_F(WritesTest, EnableOfPartZero) {
  ASSERT_EQ(image().m_couple.setOffset(88), 1);
  ASSERT_EQ(image().m_couple.setHWOffset(), 1);
  ASSERT_EQ(image().m_couple.getRealfastNb(), 2);
  // With the start trigger at 0 the enable makes no access. With it at 1 there are two 0x1400
  // writes: bit 0x20 set, then cleared, and two 0x1444 writes but none to 0x1844.
  s().m_startTrigger[0] = 0;
  s().sendEnable(&image());
  EXPECT_TRUE(accessesSinceMark().empty());
  s().m_startTrigger[0] = 1;
  s().sendEnable(&image());
  const auto r00 = writes(0x1400);
  ASSERT_EQ(r00.size(), 2u);
  EXPECT_EQ(r00[0] & 0x20, 0x20);
  EXPECT_EQ(r00[1] & 0x20, 0);
  EXPECT_EQ(writes(0x1444).size(), 2u);
  EXPECT_TRUE(writes(0x1844).empty());
  ASSERT_FALSE(recorder.waits().empty());
  // 10000 microseconds, a 10 ms wait, is the first wait recorded.
  EXPECT_EQ(recorder.waits().front().microseconds, 10000u);
}

// --- sync output ---

struct SyncModeCase {
  const char* name;
  std::uint16_t F, R, A;
  std::uint16_t type, trig;
  std::uint16_t burst;  // short standard wave with this burst status; 0: a long wave
  bool sequencer;        // of the generator unit
  std::uint16_t code;
};

TEST_F(WritesTest, SyncModeTable) {
  const SyncModeCase cases[] = {
      {"std short 1", 0, 1, 0, 0, 1, 1, false, 1},
      {"std short 3 wcom", 0, 2, 0, 1, 0, 3, false, 2},
      {"std short 2", 0, 2, 0, 0, 0, 2, false, 4},
      {"std short 4", 0, 2, 0, 0, 0, 4, false, 3},
      {"std short, no burst", 0, 1, 0, 0, 0, 5, false, 0xFFFF},
      {"std continuous", 0, 0, 0, 1, 0, 0, false, 2},
      {"std triggered", 0, 1, 0, 0, 1, 0, false, 4},
      {"std triggered pulse", 0, 2, 0, 1, 0, 0, false, 1},
      {"user continuous wcom", 1, 0, 0, 1, 0, 0, false, 2},
      {"user triggered wcom", 1, 1, 0, 0, 1, 0, false, 4},
      {"user triggered pulse", 1, 1, 0, 1, 0, 0, false, 1},
      {"seq R0 A0", 2, 0, 0, 0, 0, 0, false, 1},
      {"seq R0 A2", 2, 0, 2, 0, 1, 0, false, 3},
      {"seq R0 A1", 2, 0, 1, 0, 1, 0, false, 4},
      {"seq R1 A3", 2, 1, 3, 0, 1, 0, false, 4},
      {"seq R1 A0 pulse", 2, 1, 0, 0, 0, 0, false, 1},
      {"seq R1 A1", 2, 1, 1, 0, 0, 0, false, 4},
      {"seq R2", 2, 2, 1, 0, 1, 0, false, 4},
      {"seq R3", 2, 3, 0, 0, 0, 0, false, 1},
      {"adv R0", 3, 0, 0, 0, 0, 0, false, 3},
      {"adv R2", 3, 2, 0, 0, 0, 0, false, 4},
      {"modulation sequenced", 4, 0, 0, 0, 0, 0, true, 3},
      {"pulse sequenced", 5, 0, 0, 0, 0, 0, true, 2},
      {"pattern sequenced", 6, 1, 0, 0, 0, 0, true, 3},
      {"pulse", 5, 0, 0, 1, 0, 0, false, 2},
      {"pattern triggered", 6, 1, 0, 0, 1, 0, false, 4},
  };
  // One scripted unit serves every row with F of 4 or more. It is redesigned at 1e9 with the row's
  // sequencer flag, set in before the call and removed after it.
  scripted_unit::CScriptedUnit unit;
  for (const SyncModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    start("C");
    CsyncOut& sync = image().m_syncOut;
    ASSERT_NE(sync.setState(1), 2);
    ASSERT_NE(sync.setSource(1), 2);  // user channel 1: part 0
    ASSERT_NE(sync.setType(c.type, 0), 2);
    ASSERT_NE(sync.setTypeTrig(c.trig, 0), 2);
    image().m_operatingMode[0].setFuncModeVal(c.F);
    if (c.F >= 4) {
      unit.design(1e9, c.sequencer);
      image().substituteGeneratorUnit(c.F, 0, &unit);
    }
    if (c.burst != 0) {
      CStdWaveManag& sw = image().m_stdWave[0];
      ASSERT_EQ(sw.setFreq(100e6), 1);
      sw.createStdWaveForm(0, &image());
      // The burst status indexes the count table: 1 gives one segment's worth of periods, 2 three
      // times that, 3 and 4 one period more. If the segment held 10 periods, that gives 10, 30, 11
      // and 31. Status 5 sets no count, and 0 builds no standard wave.
      const std::uint32_t periods = sw.getSegLen() / sw.getWaveLen();
      const std::uint32_t counts[] = {0, periods, 3 * periods, periods + 1, 3 * periods + 1};
      if (c.burst <= 4) sw.setShortWaveBurst(0, counts[c.burst], &image());
    }
    s().m_runMode[0] = c.R;
    s().m_advanceMode[0] = c.A;
    EXPECT_EQ(s().setHWsyncMode(0, &image()), c.code);
    if (c.F >= 4) image().substituteGeneratorUnit(c.F, 0, nullptr);
  }
  // Off, and on for the other part.
  start("C");
  EXPECT_EQ(s().setHWsyncMode(0, &image()), 0);
  ASSERT_NE(image().m_syncOut.setState(1), 2);
  ASSERT_NE(image().m_syncOut.setSource(3), 2);  // part 1
  EXPECT_EQ(s().setHWsyncMode(0, &image()), 6);
}

TEST_F(WritesTest, SyncAddress) {
  constexpr std::uint16_t kSeg = 7;
  CRAMSegEntry& e = *image().m_segInf[0].GetRamSegEntry(kSeg);
  e.defineEntry(1024, 100);  // stop 163
  s().m_activeSeg[0] = kSeg;
  image().m_operatingMode[0].setFuncModeVal(1);
  struct Case {
    std::uint32_t position, address;
  };
  // Every expected address fits 100 + ((position / 16 + 6) mod 64). For example, 160 gives 100 +
  // 16 = 116, and 2000 gives 125 + 6 = 131, which is 3 mod 64, so 103.
  for (const Case c : {Case{0, 106}, Case{2000, 103}, Case{1024, 106}, Case{160, 116}, Case{1008, 105}}) {
    ASSERT_NE(image().m_syncOut.setPosition(c.position, 0), 2);
    EXPECT_EQ(s().setSyncAdd(0, &image()), c.address) << c.position;
  }
  // A sequenced modulation design: its marker's position.
  scripted_unit::CScriptedUnit unit;
  unit.design(1e9, true);
  unit.Gen().markerDefined = true;
  unit.Gen().single.markerOffset = 480;
  image().substituteGeneratorUnit(4, 0, &unit);
  image().m_operatingMode[0].setFuncModeVal(4);
  // The marker offset 480 fits the same rule: 480 / 16 + 6 = 36, giving 136. With no marker
  // defined, or in mode 5, the result is 106.
  EXPECT_EQ(s().setSyncAdd(0, &image()), 136u);
  unit.Gen().markerDefined = false;
  EXPECT_EQ(s().setSyncAdd(0, &image()), 106u);
  image().m_operatingMode[0].setFuncModeVal(5);
  EXPECT_EQ(s().setSyncAdd(0, &image()), 106u);
  // An empty or undefined segment: 0. The segment-jump marker keeps the address.
  e.defineEntry(0, 100);
  // A segment defined with length 0, or a segment number with no entry, gives address 0. Segment
  // 33013 returns the cached m_syncAdd unchanged.
  EXPECT_EQ(s().setSyncAdd(0, &image()), 0u);
  s().m_activeSeg[0] = 31000;
  EXPECT_EQ(s().setSyncAdd(0, &image()), 0u);
  s().m_activeSeg[0] = 33013;
  s().m_syncAdd[0] = 4321;
  EXPECT_EQ(s().setSyncAdd(0, &image()), 4321u);
}

}  // namespace
