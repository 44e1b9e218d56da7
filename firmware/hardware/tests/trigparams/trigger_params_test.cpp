/*
 * Checks the range rules, defaults and arithmetic of the trigger settings: COperatingMode with its
 * timer and smart-trigger parts, Carm, and the bus and manual trigger decisions made against a
 * CImageInstr. As the tests read them, setters answer 0 when the value is already set, 1 when it
 * is taken and 2 when it is refused, and a refused value leaves the old one. setFuncMode can also
 * answer 3. Every case starts from a freshly initialised object, so no earlier setter can change a
 * result. The arithmetic tests pin the hardware numbers derived from counts, periods and widths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "firmware/hardware/COperatingMode.h"
#include "firmware/hardware/Carm.h"
#include "firmware/instrument/CImageInstr.h"

namespace {

// Shows that each range-checked double setter refuses NaN, which fails every range comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The revision picks some defaults; for example, input impedance is 2 under revision 0 and 1 under
// revision 1.
COperatingMode freshMode(std::uint16_t rev = 2) {
  COperatingMode m;
  m.init(rev);
  return m;
}

// One table of setter ranges: each row sets a value on a fresh object and expects 0/1/2.
struct SetterCase {
  const char* name;
  // A captureless lambda converts to this function pointer, which lets the table be a plain
  // constant array.
  std::uint16_t (*apply)(COperatingMode&);
  std::uint16_t expected;
};

// The bounds this table shows: delay 4 to 4194304 (1 to 3 refused), count 1 to 8000000, level -5
// to 5, and timer delay 4 to 4194304. The period runs from 2e-7 s up to a limit set by the
// revision argument: 10 s is refused at 1 and taken at 2; 20.01 s is taken and 20.02 s refused at
// 3. Low-pass starts at 1e-8, and hold-off starts at 1e-7, with 0 taken as the extra value.
const SetterCase kSetterCases[] = {
    {"delay 0 (already 0)", [](COperatingMode& m) { return m.setDelay(0); }, 0},
    {"delay 3", [](COperatingMode& m) { return m.setDelay(3); }, 2},
    {"delay 1", [](COperatingMode& m) { return m.setDelay(1); }, 2},
    {"delay 4", [](COperatingMode& m) { return m.setDelay(4); }, 1},
    {"delay 4194300", [](COperatingMode& m) { return m.setDelay(4194300); }, 1},
    {"delay 4194304", [](COperatingMode& m) { return m.setDelay(4194304); }, 1},
    {"delay 4194305", [](COperatingMode& m) { return m.setDelay(4194305); }, 2},
    {"count 0", [](COperatingMode& m) { return m.SetTrgCount(0); }, 2},
    {"count 1 (already 1)", [](COperatingMode& m) { return m.SetTrgCount(1); }, 0},
    {"count 8000000", [](COperatingMode& m) { return m.SetTrgCount(8000000); }, 1},
    {"count 8000001", [](COperatingMode& m) { return m.SetTrgCount(8000001); }, 2},
    {"level 5", [](COperatingMode& m) { return m.setLevel(5.0f); }, 1},
    {"level -5.01", [](COperatingMode& m) { return m.setLevel(-5.01f); }, 2},
    {"level NaN", [](COperatingMode& m) { return m.setLevel(std::numeric_limits<float>::quiet_NaN()); }, 2},
    {"level 1.6 (default)", [](COperatingMode& m) { return m.setLevel(1.6f); }, 0},
    {"temp source 3", [](COperatingMode& m) { return m.SetTempSource(3); }, 1},
    {"temp source 4", [](COperatingMode& m) { return m.SetTempSource(4); }, 2},
    {"slope 2", [](COperatingMode& m) { return m.setSlope(2); }, 1},
    {"slope 3", [](COperatingMode& m) { return m.setSlope(3); }, 2},
    {"trigger mode 2", [](COperatingMode& m) { return m.setMode(2); }, 2},
    {"gate state 2", [](COperatingMode& m) { return m.SetGateState(2); }, 2},
    {"func mode 7", [](COperatingMode& m) { return m.setFuncMode(7); }, 2},
    {"impedance 0", [](COperatingMode& m) { return m.setInputImpedance(0); }, 1},
    {"impedance 2", [](COperatingMode& m) { return m.setInputImpedance(2); }, 2},
    {"timer delay 0", [](COperatingMode& m) { return m.timer().setDelayVal(0); }, 2},
    {"timer delay 3", [](COperatingMode& m) { return m.timer().setDelayVal(3); }, 2},
    {"timer delay 4", [](COperatingMode& m) { return m.timer().setDelayVal(4); }, 1},
    {"timer delay 152 (default)", [](COperatingMode& m) { return m.timer().setDelayVal(152); }, 0},
    {"timer delay 4194305", [](COperatingMode& m) { return m.timer().setDelayVal(4194305); }, 2},
    {"period 10 s rev 1", [](COperatingMode& m) { return m.timer().setTimeVal(10.0, 1); }, 2},
    {"period 2 s rev 1", [](COperatingMode& m) { return m.timer().setTimeVal(2.0, 1); }, 1},
    {"period 10 s rev 2", [](COperatingMode& m) { return m.timer().setTimeVal(10.0, 2); }, 1},
    {"period 20.01 s rev 3", [](COperatingMode& m) { return m.timer().setTimeVal(20.01, 3); }, 1},
    {"period 20.02 s rev 3", [](COperatingMode& m) { return m.timer().setTimeVal(20.02, 3); }, 2},
    {"period 1.9e-7 s", [](COperatingMode& m) { return m.timer().setTimeVal(1.9e-7, 2); }, 2},
    {"period 2e-7 s", [](COperatingMode& m) { return m.timer().setTimeVal(2e-7, 2); }, 1},
    {"period NaN", [](COperatingMode& m) { return m.timer().setTimeVal(kNaN, 2); }, 2},
    {"timer mode 2", [](COperatingMode& m) { return m.timer().setMode(2); }, 2},
    {"low-pass 1e-8", [](COperatingMode& m) { return m.smart(0).setDValue(1e-8, 1e-8, 2.0); }, 1},
    {"low-pass 9e-9", [](COperatingMode& m) { return m.smart(0).setDValue(9e-9, 1e-8, 2.0); }, 2},
    {"low-pass 1 ms (default)", [](COperatingMode& m) { return m.smart(0).setDValue(1e-3, 1e-8, 2.0); }, 0},
    {"high-pass 2.0", [](COperatingMode& m) { return m.smart(1).setDValue(2.0, 1e-8, 2.0); }, 1},
    {"high-pass NaN", [](COperatingMode& m) { return m.smart(1).setDValue(kNaN, 1e-8, 2.0); }, 2},
    {"hold-off 0 (extra)", [](COperatingMode& m) { return m.smart(2).setDValue(0.0, 1e-7, 2.0, 0.0); }, 0},
    {"hold-off 5e-8", [](COperatingMode& m) { return m.smart(2).setDValue(5e-8, 1e-7, 2.0, 0.0); }, 2},
    {"hold-off 1e-7", [](COperatingMode& m) { return m.smart(2).setDValue(1e-7, 1e-7, 2.0, 0.0); }, 1},
    {"hold-off NaN", [](COperatingMode& m) { return m.smart(2).setDValue(kNaN, 1e-7, 2.0, 0.0); }, 2},
    {"smart state 2", [](COperatingMode& m) { return m.smart(0).setState(2); }, 2},
};

TEST(OperatingModeSetters, RangeTable) {
  for (const SetterCase& c : kSetterCases) {
    // A fresh mode for each row, so a "(default)" or "already" row answers 0 only because of init.
    COperatingMode m = freshMode();
    EXPECT_EQ(c.apply(m), c.expected) << c.name;
  }
}

TEST(OperatingModeSetters, RefusedValueLeavesTheOldOne) {
  COperatingMode m = freshMode();
  // Asserted first so that the refusal and the read-back below are measured against a value that
  // was really set.
  ASSERT_EQ(m.setDelay(100), 1);
  EXPECT_EQ(m.setDelay(2), 2);
  EXPECT_EQ(m.getDelay(), 100u);
  ASSERT_EQ(m.timer().setTimeVal(1e-3, 2), 1);
  EXPECT_EQ(m.timer().setTimeVal(kNaN, 2), 2);
  EXPECT_EQ(m.timer().getTimeVal(), 1e-3);
}

TEST(OperatingModeSetters, FuncModeResults) {
  struct Case {
    std::uint16_t from, to, expected;
  };
  const Case cases[] = {{2, 4, 1}, {4, 1, 3}, {0, 1, 3}, {1, 0, 1}, {3, 6, 1}, {6, 5, 3}, {5, 5, 0}, {5, 9, 2}};
  for (const Case& c : cases) {
    COperatingMode m = freshMode();
    m.setFuncModeVal(c.from);
    EXPECT_EQ(m.setFuncMode(c.to), c.expected) << c.from << "->" << c.to;
    // A refusal keeps the old function mode; every other answer, 3 included, applies the new one.
    EXPECT_EQ(m.getFuncMode(), c.expected == 2 ? c.from : c.to);
  }
}

TEST(OperatingModeSetters, RunModeChoiceAndDerivedRunMode) {
  COperatingMode m = freshMode();
  EXPECT_EQ(m.setRunMode(0), 0);  // already continuous
  // Choosing gated clears the initial continuous state and sets the gate state.
  EXPECT_EQ(m.setRunMode(2), 1);
  EXPECT_EQ(m.getInitContState(), 0);
  EXPECT_EQ(m.getGateState(), 1);
  EXPECT_EQ(m.setRunMode(2), 0);
  // Without an argument, setRunMode derives the run mode from the choice and answers true only
  // when the mode changed: gated gives run mode 3 and GUI mode 2.
  EXPECT_TRUE(m.setRunMode());
  EXPECT_EQ(m.getRunMode(), 3);
  EXPECT_EQ(m.getGUIRunMode(), 2);
  EXPECT_FALSE(m.setRunMode());

  EXPECT_EQ(m.setRunMode(1), 1);
  EXPECT_TRUE(m.setRunMode());
  EXPECT_EQ(m.getRunMode(), 1);
  ASSERT_EQ(m.SetTrgCount(5), 1);
  // Triggered with count 1 gives run mode 1; with count 5 it gives 2, and both show as GUI mode 1.
  EXPECT_TRUE(m.setRunMode());
  EXPECT_EQ(m.getRunMode(), 2);
  EXPECT_EQ(m.getGUIRunMode(), 1);
  EXPECT_EQ(m.setRunMode(3), 2);
}

TEST(OperatingModeInit, DefaultsAndImpedanceByRevision) {
  COperatingMode m0 = freshMode(0);
  EXPECT_EQ(m0.getInputImpedance(), 2);
  COperatingMode m = freshMode(1);
  EXPECT_EQ(m.getInputImpedance(), 1);
  EXPECT_EQ(m.getLevel(), 1.6f);
  EXPECT_EQ(m.getTrgCount(), 1u);
  EXPECT_EQ(m.getInitContState(), 1);
  EXPECT_EQ(m.timer().getTimeVal(), 15e-6);
  EXPECT_EQ(m.timer().getDelayVal(), 152u);
  // These match the smart-trigger table below: 1 ms gives 500000, 0.1 s gives 50000000 and 0 gives
  // 0x80000000.
  EXPECT_EQ(m.getHWSmartLpassNb(), 500000u);
  EXPECT_EQ(m.getHWSmartHpassNb(), 50000000u);
  EXPECT_EQ(m.getHWHoldOffNb(), 0x80000000u);
  // init leaves the timer and delay numbers alone.
  m.setHwIntTimerNb(42);
  m.setHwTrigDelNb(DWORD_FIELDS(0x1234));
  m.init(1);
  EXPECT_EQ(m.getHWIntTimerNb(), 42);
  EXPECT_EQ(m.getHWtrigDelVal(), 0x1234u);
}

TEST(TriggerArithmetic, ComputeTrigDelay) {
  struct Case {
    std::uint32_t count;
    std::uint32_t expected;
  };
  // The count maps to n = count / 4 + 1 (100 gives 26). For n below 16 the high half is 0x8000 and
  // the low half is n; otherwise the high half is n / 16 and the low half n mod 16 (26 gives
  // 0x0001000A).
  const Case cases[] = {
      {0, 0x00008001},        // n = 1
      {100, 0x0001000A},      // n = 26
      {124, 0x00010000},      // n = 32: mod 16 is 0 and n / 16 = 2 -> 1
      {4, 0x00008002},        // n = 2
      {60, 0x00010000},       // n = 16: mod 16 is 0, n / 16 = 1 stays
      {56, 0x0000800F},       // n = 15
      {4194296, 0xFFFF000F},  // n = 1048575, the largest number
      // From count 4194300 n reaches 2^20; held at the largest number instead of
      // wrapping to a short delay.
      {4194300, 0xFFFF000F},
      {4194304, 0xFFFF000F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(COperatingMode::computeTrigDelay(c.count).dw, c.expected) << c.count;
  }
}

TEST(TriggerArithmetic, InternalTimerNumberAndRange) {
  struct Case {
    double t;
    std::uint8_t range;
    std::uint16_t number;
  };
  // The rows fit number = truncate(t / (2e-8 * 10^range)) - 1, where each range spans up to 1000
  // units; for example, 15e-6 at range 0 gives 750 - 1 = 749.
  const Case cases[] = {
      {15e-6, 0, 749}, {2e-7, 0, 9}, {2e-5, 0, 999}, {2.0001e-5, 1, 99}, {1e-3, 2, 499},
      // The quotient is truncated as computed: 0.02 / 2e-5 is 999.999..., so 998.
      {2e-2, 3, 998}, {0.15, 4, 748}, {2.0, 5, 999}, {10.0, 6, 499}, {20.0, 6, 999},
      {20.01, 6, 999},  // above the last bound: the last range
  };
  for (const Case& c : cases) {
    CTrigTimer t;
    t.init();
    EXPECT_EQ(t.computeInternalTriggerNb(c.t), c.number) << c.t;
    EXPECT_EQ(t.getRange(), c.range) << c.t;
  }
  CTrigTimer t;
  t.init();
  ASSERT_EQ(t.setTimeVal(10.0, 2), 1);
  // Without an argument the stored period is used: 10 s lands in range 6 with 500 - 1 = 499.
  EXPECT_EQ(t.computeInternalTriggerNb(), 499);
  EXPECT_EQ(t.getRange(), 6);
}

TEST(TriggerArithmetic, SmartTriggerNumber) {
  struct Case {
    double width;
    std::uint32_t expected;
  };
  // The number is width * 5e8, truncated (1 ms gives 500000). Counts under 16 come with bit 31
  // set: 1e-8 gives 5, so 0x80000005; 3.1e-8 gives 15.5, so 0x8000000F; 3.2e-8 gives a plain 16. 2
  // s, which is 1e9, is held at 999999999.
  const Case cases[] = {{1e-3, 500000}, {0.1, 50000000}, {0.0, 0x80000000}, {1e-8, 0x80000005},
                        {3.1e-8, 0x8000000F}, {3.2e-8, 16}, {2.0, 999999999}};
  for (const Case& c : cases) {
    CTrgSmart s;
    s.init(c.width, 1);
    EXPECT_EQ(s.computeDValue(), c.expected) << c.width;
  }
}

TEST(ArmSetters, RangesAndDefaults) {
  Carm a;
  a.init();
  EXPECT_EQ(a.getSource(), 1);
  EXPECT_EQ(a.getTempSource(), 1);
  EXPECT_EQ(a.getLevel(), 1.6f);
  // Carm's temperature-source range is narrower than COperatingMode's: 2 is refused here, while
  // the operating mode takes 3.
  EXPECT_EQ(a.setTempSource(0), 1);
  EXPECT_EQ(a.setTempSource(2), 2);
  EXPECT_EQ(a.setSlope(1), 1);
  EXPECT_EQ(a.setSlope(1), 0);
  EXPECT_EQ(a.setState(2), 2);
  EXPECT_EQ(a.setLevel(-5.0f), 1);
  EXPECT_EQ(a.setLevel(5.5f), 2);
  // The refused 5.5 leaves the -5.0 set just before it.
  EXPECT_EQ(a.getLevel(), -5.0f);
}

// Bus and manual triggers: which kind each run mode, function mode and source gives.
struct TriggerCase {
  std::uint16_t runChoice;  // 0 continuous, 1 triggered, 2 gated
  std::uint16_t funcMode;
  std::uint16_t trigSource;
  std::uint16_t armSource;
  std::uint16_t armState;
  // Applied to both the sequence and the advanced sequence of channel 1.
  std::uint16_t advance;  // advance mode of the sequence and the advanced sequence
  // The expected answers of isBusRelevant and isManualRelevant, each -1, 0 or 1.
  std::int16_t bus;
  std::int16_t manual;
};

TEST(SoftwareTrigger, BusAndManualMatrix) {
  const TriggerCase cases[] = {
      // continuous
      {0, 0, 0, 0, 1, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, -1, 0},
      {0, 1, 0, 1, 1, 0, -1, 0},
      {0, 2, 0, 0, 0, 0, 1, 1},
      {0, 3, 0, 1, 0, 0, -1, 1},
      // triggered
      {1, 0, 1, 1, 0, 0, 0, -1},
      {1, 0, 0, 0, 0, 0, -1, 0},
      {1, 2, 0, 0, 0, 1, 1, 0},
      {1, 2, 2, 0, 0, 0, -1, -1},
      {1, 2, 3, 1, 0, 2, -1, -1},
      {1, 3, 0, 0, 0, 2, 1, 0},
      {1, 3, 3, 0, 0, 0, -1, -1},
      {1, 1, 2, 0, 1, 1, -1, -1},
      // gated
      {2, 0, 1, 0, 1, 0, -1, -1},
      {2, 2, 0, 0, 1, 1, -1, -1},
  };
  for (const TriggerCase& c : cases) {
    // A new image for each row, so channel 1's sequence, arm and mode state starts from
    // construction.
    CImageInstr image;
    ASSERT_NE(image.m_seqInf[1].setAdvanceMode(c.advance), 2);
    ASSERT_NE(image.m_advSeqInf[1].setAdvanceMode(c.advance), 2);
    COperatingMode& m = image.m_operatingMode[1];
    m.init(2);
    image.m_arm[1].init();
    // The choice must come before the argument-free call, which derives the run mode from it and
    // from the default count of 1.
    ASSERT_NE(m.setRunMode(c.runChoice), 2);
    m.setRunMode();
    // Sets the function mode directly, the same way FuncModeResults seeds its start value.
    m.setFuncModeVal(c.funcMode);
    m.setSource(c.trigSource);
    image.m_arm[1].setSource(c.armSource);
    image.m_arm[1].setState(c.armState);
    EXPECT_EQ(m.isBusRelevant(1, &image), c.bus)
        << "run " << c.runChoice << " func " << c.funcMode << " src " << c.trigSource << " arm " << c.armSource;
    EXPECT_EQ(m.isManualRelevant(1, &image), c.manual)
        << "run " << c.runChoice << " func " << c.funcMode << " src " << c.trigSource;
  }
}

}  // namespace
