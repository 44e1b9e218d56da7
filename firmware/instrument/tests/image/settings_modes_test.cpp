/*
 * Checks how Csettings turns the image's state into hardware codes: sequencer mode, advance mode
 * and step count, operating mode and start trigger, trigger source with its timer number,
 * smart-trigger type and numbers, slope type and jump mode. ModesFixture builds one CImageInstr,
 * plugs a scripted unit in as generator unit 4 of each part, and initialises both operating modes
 * and arms. setPart, putSources and putLinkStatus then write the inputs each table row names
 * before the call under test. All rows share one image, so a row sees every input an earlier row
 * left unless it writes that input again.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/ScriptedUnit.h"

namespace {

class ModesFixture : public ::testing::Test {
 protected:
  ModesFixture() {
    // The scripted units replace generator unit 4 of both parts; the repetitive-trigger test
    // scripts part 1's unit.
    for (std::uint16_t p = 0; p < 2; ++p) image.substituteGeneratorUnit(4, p, &modulation[p]);
    for (int p = 0; p < 2; ++p) {
      // Both inits give every test the same starting state, e.g. the arm source whose code is 1.
      image.m_operatingMode[p].init(2);
      image.m_arm[p].init();
    }
  }
  Csettings& s() { return image.m_settings; }
  // F, R, A and N go straight into m_funcMode, m_runMode, m_advanceMode and m_HWSeqCount of one
  // part.
  void setPart(std::uint16_t part, std::uint16_t F, std::uint16_t R, std::uint16_t A = 0, std::uint32_t N = 0) {
    s().m_funcMode[part] = F;
    s().m_runMode[part] = R;
    s().m_advanceMode[part] = A;
    s().m_HWSeqCount[part] = N;
  }

  // The sequence stores' control source and timing and the segment tables' jump source
  // and timing of both parts.
  void putSources(std::uint16_t C, std::uint16_t Ct, std::uint16_t J, std::uint16_t Jt) {
    for (std::uint16_t p = 0; p < 2; ++p) putSources(p, C, Ct, J, Jt);
  }
  // A return of 2 counts as a refusal; a failing ASSERT here leaves only this helper, and the
  // caller goes on.
  void putSources(std::uint16_t part, std::uint16_t C, std::uint16_t Ct, std::uint16_t J, std::uint16_t Jt) {
    ASSERT_NE(image.m_seqInf[part].setControlSource(C), 2);
    ASSERT_NE(image.m_seqInf[part].setControlTiming(Ct), 2);
    ASSERT_NE(image.m_segInf[part].setJumpSource(J), 2);
    ASSERT_NE(image.m_segInf[part].setJumpTiming(Jt), 2);
  }
  void putLinkStatus(std::uint16_t status) { coupling_state::putXInstStatus(image, status); }

  CImageInstr image;
  std::array<scripted_unit::CScriptedUnit, 2> modulation;
};

// Inputs come first: F, R, A and N as setPart stores them, C the control source, J the jump source
// and arm the state of part 1's arm; then come the expected sequencer mode, advance mode and
// count.
struct SeqCase {
  std::uint16_t F, R, A;
  std::uint32_t N;
  std::uint16_t C;
  std::uint16_t J;
  std::uint16_t arm;
  std::uint16_t couple;  // inter-instrument coupling status
  std::uint16_t seqMode, advMode;
  std::uint32_t count;
};

// The sequencer-mode table, row by row.
const SeqCase kSeqCases[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0},
    {0, 2, 0, 0, 0, 0, 0, 0, 5, 2, 0},
    {1, 1, 0, 0, 0, 1, 0, 0, 9, 2, 0},
    {1, 2, 0, 0, 0, 1, 0, 0, 10, 2, 0},
    {1, 2, 0, 0, 0, 0, 0, 0, 5, 2, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0},
    // F 2, R 0
    {2, 0, 0, 0, 1, 0, 0, 0, 12, 17, 0},
    {2, 0, 0, 0, 1, 0, 1, 0, 12, 17, 0},
    {2, 0, 0, 0, 1, 0, 0, 2, 13, 17, 0},
    {2, 0, 0, 0, 1, 0, 0, 4, 13, 17, 0},
    {2, 0, 3, 0, 0, 0, 1, 0, 13, 2, 0},
    {2, 0, 0, 0, 0, 0, 0, 0, 12, 2, 0},
    {2, 0, 1, 1, 0, 0, 0, 0, 14, 2, 1},
    {2, 0, 1, 7, 0, 0, 0, 0, 15, 3, 9},
    {2, 0, 2, 0, 0, 0, 0, 0, 16, 2, 0},
    // F 2, R 1/2
    {2, 1, 0, 0, 1, 0, 0, 0, 18, 17, 0},
    {2, 2, 3, 0, 0, 0, 0, 0, 17, 2, 0},
    {2, 1, 1, 1, 0, 0, 0, 0, 18, 2, 1},
    {2, 1, 1, 2, 0, 0, 0, 0, 19, 2, 4},
    {2, 1, 1, 7, 0, 0, 0, 0, 20, 2, 9},
    {2, 2, 2, 0, 0, 0, 0, 0, 21, 2, 0},
    {2, 3, 0, 0, 1, 0, 0, 0, 22, 17, 0},
    {2, 3, 0, 0, 0, 0, 0, 0, 22, 2, 0},
    // F 3
    {3, 0, 0, 0, 0, 0, 1, 0, 26, 7, 0},
    {3, 0, 3, 0, 0, 0, 0, 2, 26, 7, 0},
    {3, 0, 0, 0, 0, 0, 0, 0, 23, 6, 0},
    {3, 0, 1, 1, 0, 0, 0, 0, 23, 8, 1},
    {3, 0, 1, 5, 0, 0, 0, 0, 23, 9, 7},
    {3, 0, 2, 0, 0, 0, 0, 0, 23, 10, 0},
    {3, 1, 0, 0, 0, 0, 0, 0, 23, 11, 0},
    {3, 2, 1, 1, 0, 0, 0, 0, 24, 12, 3},
    {3, 1, 1, 4, 0, 0, 0, 0, 25, 13, 6},
    {3, 2, 2, 0, 0, 0, 0, 0, 27, 14, 0},
    {3, 3, 0, 0, 0, 0, 0, 0, 28, 15, 0},
};

// Each row drives part 1 with both timings 0; in this table the count is nonzero only in rows with
// A 1, e.g. A 1 with N 7 gives 9.
TEST_F(ModesFixture, SequencerModeTable) {
  for (const SeqCase& c : kSeqCases) {
    setPart(1, c.F, c.R, c.A, c.N);
    putSources(c.C, 0, c.J, 0);
    image.m_arm[1].setState(c.arm);
    putLinkStatus(c.couple);
    // The 0xAAAA seeds make an output the call never wrote fail, instead of matching a row that
    // expects 0.
    std::uint16_t sm = 0xAAAA, am = 0xAAAA;
    std::uint32_t count = 0xAAAA;
    s().setHWSeqMode(1, &image, &sm, &am, &count, 0, 0);
    EXPECT_EQ(sm, c.seqMode) << "F" << c.F << " R" << c.R << " A" << c.A << " N" << c.N << " C" << c.C;
    EXPECT_EQ(am, c.advMode) << "F" << c.F << " R" << c.R << " A" << c.A << " N" << c.N << " C" << c.C;
    EXPECT_EQ(count, c.count) << "F" << c.F << " R" << c.R << " A" << c.A << " N" << c.N;
  }
}

// The coupled second part: J and arm from part 0, control source never read, the once
// count of the advanced sequence decides rows 24/25.
TEST_F(ModesFixture, SequencerModeSlaveVariant) {
  struct Case {
    std::uint16_t F, R, A;
    std::uint32_t N;
    std::uint16_t C, J0, J1, arm0, arm1;
    std::uint32_t onceCount;
    std::uint16_t seqMode, advMode;
    std::uint32_t count;
  };
  // The first two rows show that only part 0's jump source counts (J0 1 gives mode 9, J1 1 gives
  // 1), and rows three and four show the same for the arm, 13 against 12.
  const Case cases[] = {
      {1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 9, 2, 0},    // J of part 0
      {1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 2, 0},
      {2, 0, 0, 0, 1, 0, 0, 1, 0, 1, 13, 2, 0},   // C = 1 ignored; arm of part 0
      {2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 12, 2, 0},
      {2, 0, 1, 1, 1, 0, 0, 0, 0, 1, 14, 2, 1},
      {2, 1, 0, 0, 1, 0, 0, 0, 0, 1, 17, 2, 0},   // no C = 1 row
      {2, 3, 0, 0, 1, 0, 0, 0, 0, 1, 22, 2, 0},
      {3, 0, 0, 0, 0, 0, 0, 1, 0, 1, 26, 7, 0},
      {3, 0, 0, 0, 0, 0, 0, 0, 1, 1, 23, 6, 0},
      {3, 1, 1, 1, 0, 0, 0, 0, 0, 5, 25, 13, 3},  // once count of the advanced sequence decides
      {3, 2, 1, 7, 0, 0, 0, 0, 0, 1, 24, 12, 9},
  };
  for (const Case& c : cases) {
    setPart(1, c.F, c.R, c.A, c.N);
    // Jump source of part 0 versus part 1.
    putSources(0, c.C, 0, c.J0, 0);
    putSources(1, c.C, 0, c.J1, 0);
    // The once count is written on every row because the image keeps it between rows.
    ASSERT_NE(image.m_advSeqInf[1].setOnceCount(c.onceCount), 2);
    image.m_arm[0].setState(c.arm0);
    image.m_arm[1].setState(c.arm1);
    std::uint16_t sm = 0, am = 0;
    std::uint32_t count = 0;
    s().setHWSeqModeSlave(1, &image, &sm, &am, &count, 0, 0);
    EXPECT_EQ(sm, c.seqMode) << "F" << c.F << " R" << c.R << " A" << c.A;
    EXPECT_EQ(am, c.advMode) << "F" << c.F << " R" << c.R << " A" << c.A;
    EXPECT_EQ(count, c.count) << "F" << c.F << " R" << c.R << " A" << c.A;
  }
}

TEST_F(ModesFixture, OperatingModeTable) {
  struct Case {
    std::uint16_t R, F;
    std::uint32_t delay;
    std::uint16_t arm, A, C, B;
    std::uint16_t code, startTrigger;
  };
  // Each row calls updateHWOperatingMode directly for part 0 with every input passed in, e.g. R 1
  // and F 1 give 7 with B 0 or 1 but 5 with B 2.
  const Case cases[] = {
      {0, 0, 0, 1, 0, 0, 2, 1, 0},  {0, 1, 0, 0, 0, 0, 2, 2, 1},  {0, 2, 0, 1, 0, 0, 2, 1, 1},
      {0, 3, 0, 1, 1, 0, 2, 2, 1},  {0, 2, 0, 0, 0, 0, 2, 2, 1},
      // triggered
      {1, 2, 0, 0, 0, 1, 2, 11, 0}, {1, 3, 0, 0, 2, 0, 2, 11, 0}, {1, 2, 0, 0, 0, 0, 2, 12, 0},
      {1, 1, 0, 0, 0, 0, 0, 7, 0},  {1, 1, 0, 0, 0, 0, 1, 7, 0},  {1, 1, 0, 0, 0, 0, 2, 5, 0},
      {1, 0, 8, 0, 0, 0, 3, 7, 0},
      // burst
      {2, 2, 0, 0, 1, 1, 2, 11, 0}, {2, 3, 0, 0, 0, 0, 2, 12, 0}, {2, 3, 0, 0, 1, 0, 1, 7, 0},
      {2, 2, 9, 0, 1, 0, 3, 5, 0},  {2, 0, 0, 0, 0, 0, 0, 8, 0},  {2, 1, 5, 0, 0, 0, 2, 8, 0},
      {2, 1, 0, 0, 0, 0, 3, 6, 0},
      // gated
      {3, 0, 0, 0, 0, 0, 2, 10, 0}, {3, 1, 0, 0, 0, 0, 2, 10, 0}, {3, 2, 0, 0, 0, 0, 2, 9, 0},
      {3, 3, 0, 0, 0, 0, 2, 11, 0},
  };
  for (const Case& c : cases) {
    // The start trigger is seeded with 7, which no row expects, so each row shows the call wrote
    // it.
    s().m_startTrigger[0] = 7;
    EXPECT_EQ(s().updateHWOperatingMode(0, c.R, c.F, c.delay, c.arm, c.A, c.C, c.B), c.code)
        << "R" << c.R << " F" << c.F << " d" << c.delay << " arm" << c.arm << " A" << c.A << " C" << c.C << " B" << c.B;
    EXPECT_EQ(s().m_startTrigger[0], c.startTrigger) << "R" << c.R << " F" << c.F;
  }
}

TEST_F(ModesFixture, OperatingModeOfAPartReadsTheImage) {
  // Triggered single segment on the revision the options record holds (C until it
  // reads the EEPROM): 5 without a delay, 7 with one.
  ASSERT_EQ(image.getMainBoardRev(), CDevOpts::MAIN_BOARD_C);
  setPart(0, 1, 1);
  EXPECT_EQ(s().setHWOperatingMode(0, &image), 5);
  ASSERT_EQ(image.m_operatingMode[0].setDelay(4), 1);
  EXPECT_EQ(s().setHWOperatingMode(0, &image), 7);
  // The delay goes back to 0 so the checks below see no delay.
  ASSERT_EQ(image.m_operatingMode[0].setDelay(0), 1);
  // Continuous sequence, slave: arm 0 and C 0 when F 2, R 0, A 0.
  setPart(0, 2, 0, 0);
  image.m_arm[0].setState(1);
  // Coupling status 2 gives code 2 for this continuous sequence, against 1 uncoupled.
  putLinkStatus(2);
  EXPECT_EQ(s().setHWOperatingMode(0, &image), 2);
  putLinkStatus(0);
  EXPECT_EQ(s().setHWOperatingMode(0, &image), 1);
  // Coupled second part: part 1's R and F, part 0's A and arm.
  setPart(1, 0, 0);
  image.m_arm[0].setState(1);
  image.m_arm[1].setState(0);
  // The overload without a part computes part 1, and it sets that part's start trigger to 0.
  EXPECT_EQ(s().setHWOperatingMode(&image), 1);
  EXPECT_EQ(s().m_startTrigger[1], 0);
}

TEST_F(ModesFixture, TriggerSourceCodes) {
  // Continuous run: coupling slave, arm state and arm source.
  setPart(0, 0, 0);
  // With the arm off the code is 0; once it is on, arm sources 0 and 4 give 8 and 0xFFFF, and
  // coupling status 4 gives 2.
  EXPECT_EQ(s().setHWSourceType(0, &image), 0);
  image.m_arm[0].setState(1);
  EXPECT_EQ(s().setHWSourceType(0, &image), 1);  // arm source EVENt after init
  image.m_arm[0].setSource(0);
  EXPECT_EQ(s().setHWSourceType(0, &image), 8);
  image.m_arm[0].setSource(4);
  EXPECT_EQ(s().setHWSourceType(0, &image), 0xFFFF);
  putLinkStatus(4);
  EXPECT_EQ(s().setHWSourceType(0, &image), 2);
  putLinkStatus(0);

  // Triggered run by trigger source.
  setPart(0, 0, 1);
  struct Case {
    std::uint16_t T, code;
  };
  // Trigger sources 4 and 6 give 0xFFFF.
  for (const Case c : {Case{0, 2}, Case{1, 8}, Case{3, 1}, Case{4, 0xFFFF}, Case{6, 0xFFFF}}) {
    s().m_trgSource[0] = c.T;
    EXPECT_EQ(s().setHWSourceType(0, &image), c.code) << c.T;
  }
}

TEST_F(ModesFixture, TriggerSourceTimer) {
  setPart(0, 0, 1);
  s().m_trgSource[0] = 2;
  COperatingMode& op = image.m_operatingMode[0];
  ASSERT_EQ(op.timer().setTimeVal(5e-3, 2), 1);  // range 3; 5e-3 / 2e-5 is 249.99...
  s().m_startTrigger[0] = 0;
  // In its default mode the timer gives 13 and stores 248 without raising the start trigger; mode
  // 1 gives 17 and raises it.
  EXPECT_EQ(s().setHWSourceType(0, &image), 13);
  EXPECT_EQ(op.getHWIntTimerNb(), 248);
  EXPECT_EQ(s().m_startTrigger[0], 0);
  ASSERT_EQ(op.timer().setMode(1), 1);
  EXPECT_EQ(s().setHWSourceType(0, &image), 17);
  EXPECT_EQ(s().m_startTrigger[0], 1);
}

TEST_F(ModesFixture, TriggerSourceRepetitiveTrigger) {
  setPart(1, 4, 1);
  s().m_trgSource[1] = 5;
  COperatingMode& op = image.m_operatingMode[1];
  struct Case {
    std::optional<double> period;
    std::uint16_t code;
    std::uint16_t timerNb;
  };
  // The timer number is seeded with 0xBEEF on every row, so rows expecting 0xBEEF show nothing was
  // written: periods 25 and 1e-7, and no repetitive trigger at all, all give 19.
  const Case cases[] = {
      {25.0, 19, 0xBEEF},    {20.01, 16, 999},     {2e-7, 10, 9}, {1e-7, 19, 0xBEEF},
      {std::nullopt, 19, 0xBEEF}, {1e-3, 12, 499},
  };
  genunit_test::FakeGen& gen = modulation[1].Gen();
  for (const Case& c : cases) {
    gen.repTrigger = c.period.has_value();
    gen.repPeriod = c.period.value_or(0.0);
    op.setHwIntTimerNb(0xBEEF);
    EXPECT_EQ(s().setHWSourceType(1, &image), c.code) << (c.period ? *c.period : -1.0);
    EXPECT_EQ(op.getHWIntTimerNb(), c.timerNb);
  }
  // When the scripted unit throws, the call returns 0xFFFF, prints an ERR line naming
  // updateHWSourceType to stderr and sets the image's failure mark.
  gen.repThrows = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(s().setHWSourceType(1, &image), 0xFFFF);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CSettings::updateHWSourceType() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("): no design.\n"), std::string::npos) << err;
  EXPECT_TRUE(image.m_failureMark.take());
}

TEST_F(ModesFixture, SmartTriggerTypeAndNumbers) {
  COperatingMode& op = image.m_operatingMode[0];
  setPart(0, 0, 0);
  op.smart(COperatingMode::kHoldOff).setState(1);
  // Hold-off changes nothing in continuous and gated runs; only the triggered run gives type 4.
  EXPECT_EQ(s().setSmartTrgType(0, &image), 0);  // continuous
  setPart(0, 0, 3);
  EXPECT_EQ(s().setSmartTrgType(0, &image), 0);  // gated
  setPart(0, 0, 1);
  EXPECT_EQ(s().setSmartTrgType(0, &image), 4);
  op.smart(COperatingMode::kHoldOff).setState(0);
  op.smart(COperatingMode::kLowPass).setState(1);
  // Low-pass alone gives 1, low-pass with high-pass gives 3 and high-pass alone gives 2.
  EXPECT_EQ(s().setSmartTrgType(0, &image), 1);
  op.smart(COperatingMode::kHighPass).setState(1);
  EXPECT_EQ(s().setSmartTrgType(0, &image), 3);
  op.smart(COperatingMode::kLowPass).setState(0);
  EXPECT_EQ(s().setSmartTrgType(0, &image), 2);

  // Type 0 returns 0.
  EXPECT_EQ(s().setSmartTypeNumbers(0, 0, &image), 0);
  ASSERT_EQ(op.smart(COperatingMode::kLowPass).setDValue(2e-8, 1e-8, 2.0), 1);
  ASSERT_EQ(op.smart(COperatingMode::kHighPass).setDValue(5e-6, 1e-8, 2.0), 1);
  // Type 2 sets only the high-pass number.
  EXPECT_EQ(s().setSmartTypeNumbers(0, 2, &image), 1);
  EXPECT_EQ(op.getHWSmartHpassNb(), 2500u);
  EXPECT_EQ(op.getHWSmartLpassNb(), 500000u);  // type 2 leaves the low-pass number
  EXPECT_EQ(s().setSmartTypeNumbers(0, 3, &image), 1);
  EXPECT_EQ(op.getHWSmartLpassNb(), 0x8000000Au);
  // A second call with the same type and unchanged values returns 0 where the first returned 1;
  // the same holds for type 4.
  EXPECT_EQ(s().setSmartTypeNumbers(0, 3, &image), 0);
  ASSERT_EQ(op.smart(COperatingMode::kHoldOff).setDValue(1e-5, 1e-7, 2.0, 0.0), 1);
  EXPECT_EQ(s().setSmartTypeNumbers(0, 4, &image), 1);
  EXPECT_EQ(op.getHWHoldOffNb(), 5000u);
  EXPECT_EQ(s().setSmartTypeNumbers(0, 4, &image), 0);
  // Type 5 returns 0.
  EXPECT_EQ(s().setSmartTypeNumbers(0, 5, &image), 0);
}

TEST_F(ModesFixture, SlopeTypeTable) {
  struct Case {
    std::uint16_t R, F, slope;
    int smartOn;  // -1 none, else the index switched on
    std::uint16_t type;
  };
  // With a smart trigger on, triggered and burst rows give 2; without one, a triggered run gives 1
  // for slope 2 and 0 for slope 1, and gated gives 3 only for F 1.
  const Case cases[] = {
      {0, 0, 2, 0, 3},  {3, 2, 0, -1, 0}, {3, 3, 0, -1, 0}, {3, 1, 0, -1, 3}, {1, 0, 2, -1, 1}, {1, 0, 1, -1, 0},
      {2, 0, 0, -1, 0}, {1, 0, 2, 0, 2},  {2, 1, 2, 1, 2},  {1, 2, 0, 2, 2},
  };
  for (const Case& c : cases) {
    COperatingMode& op = image.m_operatingMode[1];
    // Re-initialising part 1 each row clears any smart trigger an earlier row switched on.
    op.init(2);
    if (c.smartOn >= 0) op.smart(c.smartOn).setState(1);
    op.setSlope(c.slope);
    setPart(1, c.F, c.R);
    EXPECT_EQ(s().setSlopetype(1, &image), c.type) << "R" << c.R << " F" << c.F << " slope" << c.slope;
  }
}

TEST_F(ModesFixture, JumpModeTable) {
  struct Case {
    std::uint16_t F, R, seqMode, J, Jt, C, Ct;
    std::uint16_t mode;
  };
  // F 0 follows the stored sequencer mode (12 gives 2, 1 gives 0); F 1 follows the jump source,
  // where J 1 gives 5 for R 1 or 2 and 4 for R 0 or 3; F 2 follows the control source and its
  // timing.
  const Case cases[] = {
      {0, 0, 12, 0, 0, 0, 0, 2}, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 0, 0, 5}, {1, 2, 0, 1, 0, 0, 0, 5},
      {1, 0, 0, 1, 0, 0, 0, 4}, {1, 3, 0, 1, 0, 0, 0, 4}, {1, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0},
      {2, 1, 0, 0, 0, 1, 0, 8}, {2, 0, 0, 0, 0, 1, 0, 6}, {2, 0, 0, 0, 0, 0, 0, 3}, {2, 2, 0, 0, 0, 0, 1, 2},
      {3, 1, 0, 1, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    setPart(0, c.F, c.R);
    // m_HWSeqMode is written directly because the F 0 rows differ only in it.
    s().m_HWSeqMode[0] = c.seqMode;
    // putSources sets both parts, though only part 0 is queried here.
    putSources(c.C, c.Ct, c.J, c.Jt);
    EXPECT_EQ(s().setJumpMode(0, &image), c.mode) << "F" << c.F << " R" << c.R << " J" << c.J << " C" << c.C;
  }
}

}  // namespace
