// The pulse constants: every pulse value as the table gives it, the pattern values, and the
// device values forwarded to the bound base constants.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wavgen/pattern/CDPulseConsts.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

// Each entry pairs a readable name with a getter called through the IDPulseConsts interface.
// Because the getter widens to double, float, integer and double constants fit one table.
struct Value {
  const char* name;
  std::function<double(const IDPulseConsts&)> get;
  double want;
};

// #op gives the name as text, and the lambda calls that member on the constants.
#define V(op, want) Value{#op, [](const IDPulseConsts& c) { return static_cast<double>(c.op()); }, want}

TEST(DPulseConsts, PulseValuesBeforeInit) {
  // The constants are never bound with Init, which shows that the pulse and pattern values do not
  // depend on the device.
  const CDPulseConsts c;  // unbound: the pulse values answer all the same
  const Value values[] = {
      V(MinPulsePeriod, 5e-9),        V(MaxPulsePeriod, 5.0),         V(DefPulsePeriod, 1e-3),
      V(MinPulseWidthTm, 2e-9),       V(MaxPulseWidthTm, 5.0),        V(DefPulseWidthTm, 2e-4),
      V(MinPulseDelayTm, 1e-9),       V(MaxPulseDelayTm, 1.0),        V(DefPulseDelayTm, 1e-4),
      V(MinPulseDoublDelayTm, 1e-9),  V(MaxPulseDoublDelayTm, 1.0),   V(DefPulseDoublDelayTm, 1e-4),
      V(MinPulseLeadTm, 1e-9),        V(MaxPulseLeadTm, 0.1),         V(DefPulseLeadTm, 1e-4),
      V(MinPulseTrailTm, 1e-9),       V(MaxPulseTrailTm, 0.1),        V(DefPulseTrailTm, 1e-4),
      V(MinPulseWidthPct, 0.01f),     V(MaxPulseWidthPct, 99.99f),    V(DefPulseWidthPct, 20),
      V(MinPulseDelayPct, 0.01f),     V(MaxPulseDelayPct, 99.99f),    V(DefPulseDelayPct, 10),
      V(MinPulseDoublDelayPct, 0.01f), V(MaxPulseDoublDelayPct, 99.99f), V(DefPulseDoublDelayPct, 10),
      V(MinPulseLeadPct, 0.01f),      V(MaxPulseLeadPct, 99.99f),     V(DefPulseLeadPct, 10),
      V(MinPulseTrailPct, 0.01f),     V(MaxPulseTrailPct, 99.99f),    V(DefPulseTrailPct, 10),
      V(MinPulseLowLevel, -2.0),      V(MaxPulseLowLevel, 2.0),       V(DefPulseLowLevel, 0.5),
      V(MinPulseHighLevel, -2.0),     V(MaxPulseHighLevel, 2.0),      V(DefPulseHighLevel, 1.5),
      V(MinPulseAmpl, 0.0),           V(MaxPulseAmpl, 2.0),           V(DefPulseAmpl, 1.0),
      V(MinPulseOffs, -1.0),          V(MaxPulseOffs, 1.0),           V(DefPulseOffs, 0.5),
      V(DefPulseConfigType, 0),       V(DefPulseLevCtlType, 0),       V(DefPulseMode, 0),
      V(DefPulsePolarity, 0),         V(DefPulseTranState, 1),
      // Pattern values.
      V(MaxPattLen, 25),              V(MaxPattNumPts, 16000000),     V(DefSclk, 2.3e9),
      V(MinPattLevel, -2.0),          V(MaxPattLevel, 2.0),           V(DefPattHiLevel, 1.5),
      V(DefPattLoLevel, 0.5),         V(MinPattDwell, 9.99e-10),      V(MaxPattDwell, 1.00001),
      V(DefPattDwell, 2e-4),          V(MaxTotPattDwell, 20.0),       V(MinSclk, 80e6),
      V(MaxSclk, 2.3e9),
  };
  // The count catches a dropped row: 50 pulse values (15 rows of min, max and default plus 5
  // defaults) and 13 pattern values.
  EXPECT_EQ(std::size(values), 50u + 13u);
  // Exact equality holds for the float limits because each expected float literal is widened in
  // the same way as the getter's result.
  for (const Value& v : values) EXPECT_EQ(v.get(c), v.want) << v.name;
  // The percentage limits are the floats nearest to 0.01 and 99.99.
  EXPECT_EQ(c.MinPulseWidthPct(), 0.01f);
  // The widened float differs from the double 0.01. This is why the table must write these limits
  // as float literals.
  EXPECT_NE(static_cast<double>(c.MinPulseWidthPct()), 0.01);
}

#undef V

TEST(DPulseConsts, DeviceValuesComeFromTheBoundConstants) {
  testing::PattFixture f;
  CDPulseConsts c;
  // Binding to the fixture device makes the device-dependent getters forward to its constants.
  c.Init(f.device);
  EXPECT_EQ(c.DacMaxAbsVal(), 4095);
  // 2047.5 is exactly half of 4095.
  EXPECT_EQ(c.HalfDacMaxVal(), 2047.5);
  EXPECT_EQ(c.PtsPerAddr(), f.device.PtsPerAddr());
  EXPECT_EQ(c.MinSclk(), 80e6);
  // MinSclk is the pulse constants' own 80 MHz and differs from the device's value, so MinSclk is
  // not forwarded.
  EXPECT_NE(f.device.MinSclk(), 80e6);
  CDPulseConsts copy;
  // CopyInfo also carries the binding: the copy answers device values without its own Init.
  copy.CopyInfo(c);
  EXPECT_EQ(copy.DacMaxAbsVal(), 4095);
  EXPECT_EQ(copy.NumAmplTypes(), f.device.NumAmplTypes());
}

}  // namespace
}  // namespace KavorElectronics::WavGen
