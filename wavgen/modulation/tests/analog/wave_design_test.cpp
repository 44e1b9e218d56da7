// Designs of the analog waves: clocks, segments and factors of the pinned examples, the
// refused ratios, the clock range, the markers and the setters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/analog/AnalogWaves.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::DesignLogged;
using testing::ModConstsFixture;

// Pins the designs of the analog waves against fixed numbers. It checks the clock and segment each
// wave picks for given frequencies and periods, the factors and actual frequencies AM and FM
// report, and the ratios and clock range that designs refuse with 79 or fail with 76. It also
// checks the marker positions of FM, sweep and chirp, and the return codes and design flag of
// every setter. Results are read after DesignWave returns 0; several refusals are also checked to
// leave the clock and factors of the previous design in place. DesignLogged and CaptureStderr keep
// error lines out of the test output and let some tests check their text.
TEST(ModNoneDesign, PinnedCarriers) {
  ModConstsFixture f;
  struct Case {
    double freq;
    double sclk;
    uint32_t segLen;
  };
  // Each clock gives a whole number of points per carrier cycle: 1.28e9 / 1e6 = 1280, 2e9 / 1e9 =
  // 2, 6.4e8 / 1e4 = 64000 and 1.92e9 / 3e7 = 64.
  const Case cases[] = {
      {1e6, 1.28e9, 1280}, {1e9, 2e9, 768}, {1e4, 6.4e8, 64000}, {3e7, 1.92e9, 768},
  };
  for (const Case& c : cases) {
    CModNone w(f.consts, nullptr);
    // Setting 1 MHz reports 0, meaning unchanged, while every other frequency reports 1.
    ASSERT_EQ(w.SetCwFreq(c.freq), c.freq == 1e6 ? 0 : 1);
    ASSERT_EQ(w.DesignWave(0), 0) << c.freq;
    EXPECT_EQ(w.GetSclk(), c.sclk) << c.freq;
    EXPECT_EQ(w.SegLen(), c.segLen) << c.freq;
    EXPECT_EQ(w.NumMwCycles(), 1u);
    EXPECT_FALSE(w.IsDesginNeeded(0));
    EXPECT_EQ(w.GetMarkerPos(), 0u);
  }
}

TEST(ModNoneDesign, RandomCarriersGiveWholeCyclesInRange) {
  ModConstsFixture f;
  std::mt19937_64 rng(54);
  std::uniform_real_distribution<double> logF(std::log(1e4), std::log(1e9));
  for (int i = 0; i < 400; ++i) {
    CModNone w(f.consts, nullptr);
    const double freq = std::exp(logF(rng));
    ASSERT_EQ(w.SetCwFreq(freq), 1);
    ASSERT_EQ(w.DesignWave(0), 0) << freq;
    // cycle is the number of points per carrier cycle. It must be whole to within 1e-12 relative,
    // and the segment must hold a whole number of such cycles.
    const double cycle = w.GetSclk() / w.CwFreq();
    const double len = std::round(cycle);
    EXPECT_NEAR(cycle, len, len * 1e-12) << freq;
    // Every design keeps its clock between 8e7 and 2.3e9.
    EXPECT_GE(w.GetSclk(), 8e7);
    EXPECT_LE(w.GetSclk(), 2.3e9);
    EXPECT_TRUE(f.consts.ValidSegLen(w.SegLen()));
    EXPECT_LE(w.SegLen(), 102400u);
    EXPECT_EQ(w.SegLen() % static_cast<uint32_t>(len), 0u) << freq;
  }
}

TEST(ModNoneDesign, CarrierLimits) {
  ModConstsFixture f;
  CModNone w(f.consts, nullptr);
  // A refused value keeps the old one: 1e9 + 1 is above the top, so CwFreq stays at 1e6.
  EXPECT_EQ(w.SetCwFreq(1e9 + 1), 2);
  EXPECT_EQ(w.CwFreq(), 1e6);
  // Two steps above 1e9 is accepted with 1 and reads back as exactly 1e9; setting 1e9 afterwards
  // then counts as no change.
  EXPECT_EQ(w.SetCwFreq(std::nextafter(std::nextafter(1e9, 2e9), 2e9)), 1);
  EXPECT_EQ(w.CwFreq(), 1e9);
  EXPECT_EQ(w.SetCwFreq(1e9), 0);
  // 9999 Hz is refused below the range, and shape 4 is refused past the last shape, 3.
  EXPECT_EQ(w.SetCwFreq(9999.0), 2);
  EXPECT_EQ(w.SetCwShape(4), 2);
  EXPECT_EQ(w.SetCwShape(2), 1);
  EXPECT_EQ(w.SetCwShape(2), 0);
}

TEST(AmFmDesign, PinnedExamples) {
  ModConstsFixture f;
  {
    CModAm am(f.consts, nullptr);
    // With the defaults the design uses all 102400 points at 104 MHz. One modulating cycle then
    // plays at 104e6 / 102400 = 1015.625 Hz, which is what the 1.015625 factor reports, while the
    // carrier factor stays 1.
    ASSERT_EQ(am.DesignWave(0), 0);
    EXPECT_EQ(am.SegLen(), 102400u);
    EXPECT_EQ(am.NumMwCycles(), 1u);
    EXPECT_EQ(am.GetSclk(), 104e6);
    EXPECT_EQ(am.CwFreqFactor(), 1.0);
    EXPECT_EQ(am.MwFreqFactor(), 1.015625);
    EXPECT_EQ(am.ModDepth(), 50.0);
  }
  {
    CModAm am(f.consts, nullptr);
    ASSERT_EQ(am.SetCwFreq(1e7), 1);
    ASSERT_EQ(am.SetMwFreq(1e5), 1);
    ASSERT_EQ(am.DesignWave(0), 0);
    // 2.28e9 / 1e7 = 228 points per carrier cycle, so the carrier is exact. The 22992-point
    // segment gives 2.28e9 / 22992 = 99164.93 Hz of modulation, which is 0.991649 of the 100 kHz
    // asked for.
    EXPECT_EQ(am.SegLen(), 22992u);
    EXPECT_EQ(am.GetSclk(), 2.28e9);
    EXPECT_DOUBLE_EQ(am.ActCwFreq(), 1e7);
    EXPECT_NEAR(am.MwFreqFactor(), 0.991649, 1e-6);
    EXPECT_NEAR(am.ActMwFreq(), 99164.93, 0.01);
  }
  {
    CModFm fm(f.consts, nullptr);
    ASSERT_EQ(fm.DesignWave(0), 0);
    EXPECT_EQ(fm.SegLen(), 102400u);
    // 1.024e9 / 102400 gives exactly 10 kHz of modulation, with 1024 points per carrier cycle and
    // 100 carrier cycles per modulating cycle.
    EXPECT_EQ(fm.GetSclk(), 1.024e9);
    EXPECT_EQ(fm.CwCyclesPerMwCycle(), 100u);
    EXPECT_EQ(fm.CwFreqFactor(), 1.0);
    EXPECT_EQ(fm.ActMwFreq(), 1e4);
    EXPECT_EQ(fm.GetMarkerPos(), 0u);  // 1 MHz with a sine modulation
  }
  {
    CModFm fm(f.consts, nullptr);
    ASSERT_EQ(fm.SetMwFreq(1e8), 1);
    ASSERT_EQ(fm.SetCwFreq(1e9), 1);
    ASSERT_EQ(fm.DesignWave(0), 0);
    // At 2 GHz a 100 MHz modulating cycle is 20 points and the 1 GHz carrier 2 points, so 10
    // carrier cycles fit in each; 12 modulating cycles fill the 240-point segment.
    EXPECT_EQ(fm.SegLen(), 240u);
    EXPECT_EQ(fm.NumMwCycles(), 12u);
    EXPECT_EQ(fm.GetSclk(), 2e9);
    EXPECT_EQ(fm.CwCyclesPerMwCycle(), 10u);
  }
  {
    // The carrier played is a whole number of cycles per modulating cycle, told truly.
    CModFm fm(f.consts, nullptr);
    ASSERT_EQ(fm.SetMwFreq(1e5), 1);
    ASSERT_EQ(fm.SetCwFreq(1.99e6), 1);
    ASSERT_EQ(fm.DesignWave(0), 0);
    // 1.99 MHz / 100 kHz = 19.9 rounds to 20 carrier cycles, so the carrier plays at 20 * 100 kHz
    // = 2 MHz.
    EXPECT_EQ(fm.CwCyclesPerMwCycle(), 20u);
    EXPECT_NEAR(fm.ActCwFreq(), 2e6, 1e-6);
  }
}

TEST(AmFmDesign, WriterConstantsOfTheFmDefaults) {
  // N = 100 carrier cycles in P = 102400 points, D = 50, a steps 5242: the carrier index
  // of sample j of an unmodulated-looking start follows from them.
  ModConstsFixture f;
  CModFm fm(f.consts, nullptr);
  ASSERT_EQ(fm.SetMaxFreqDeviation(0.01), 1);
  ASSERT_EQ(fm.DesignWave(0), 0);
  const testing::Written w = testing::WriteWave(fm, 1024, false);
  ASSERT_EQ(w.samples.size(), 102400u);
  // 100 whole cycles: sample 1024 starts the second cycle at index 0 again (the sum of
  // the modulating samples moves the phase by far less than a table point).
  EXPECT_EQ(w.samples[1024], w.samples[0]);
  EXPECT_EQ(w.samples[256], 4094);  // a quarter cycle: sine peak
}

TEST(AmFmDesign, FrequencyRatioLimits) {
  ModConstsFixture f;
  // The lowest modulating frequency above 100 kHz whose ratio to 1 MHz falls below 10:
  // almost equal to 10.
  double justAbove = 1e5;
  while (!(1e6 / justAbove < 10.0)) justAbove = std::nextafter(justAbove, 2e5);
  ASSERT_TRUE(AlmostEqual(1e6 / justAbove, 10.0));
  struct Case {
    double cw, mw;
    uint16_t am, fm;
  };
  // FM accepts ratios from exactly 10 to exactly 40000 and refuses anything outside that with 79.
  // AM also accepts the ratio that is only almost 10, but finds no clock for 40000 and fails with
  // 76.
  const Case cases[] = {
      {1e6, 1e5, 0, 0},          // exactly 10
      {1e6, justAbove, 0, 79},
      {9.99e5, 1e5, 79, 79},
      {1e9, 25e3, 76, 0},                       // exactly 40000; AM has no clock for it
      {1e9, 24999, 79, 79},
  };
  for (const Case& c : cases) {
    CModAm am(f.consts, nullptr);
    CModFm fm(f.consts, nullptr);
    am.SetCwFreq(c.cw);
    am.SetMwFreq(c.mw);
    fm.SetCwFreq(c.cw);
    fm.SetMwFreq(c.mw);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(am.DesignWave(0), c.am) << c.cw << "/" << c.mw;
    EXPECT_EQ(fm.DesignWave(0), c.fm) << c.cw << "/" << c.mw;
    ::testing::internal::GetCapturedStderr();
  }
}

TEST(AmFmDesign, PeriodsOutsideTheClockRangeFail) {
  ModConstsFixture f;
  // Each case designs the defaults first, then fails with 76 and keeps clock and factors.
  struct AmCase {
    double cw, mw;
  };
  // 100 and 500 Hz modulation need longer segments than the limit below allows. The 600 MHz and 1
  // GHz carriers find no AM clock, even though FM plays 1 GHz.
  for (const AmCase c : {AmCase{1e6, 100}, AmCase{1e6, 500}, AmCase{6e8, 1e6}, AmCase{1e9, 1e6}}) {
    CModAm am(f.consts, nullptr);
    ASSERT_EQ(am.DesignWave(0), 0);
    const double sclk = am.GetSclk(), mwf = am.MwFreqFactor(), cwf = am.CwFreqFactor();
    am.SetCwFreq(c.cw);
    am.SetMwFreq(c.mw);
    const testing::Designed d = DesignLogged(am);
    EXPECT_EQ(d.row, 76) << c.cw << "/" << c.mw;
    EXPECT_TRUE(d.log.starts_with("ERR: CModAm::DesignWave() (line ")) << d.log;
    EXPECT_TRUE(d.log.ends_with("): failed.\n")) << d.log;
    // After the failure the flag stays raised, but clock and factors keep the values of the
    // previous design.
    EXPECT_TRUE(am.IsDesginNeeded(0));
    EXPECT_EQ(am.GetSclk(), sclk);
    EXPECT_EQ(am.MwFreqFactor(), mwf);
    EXPECT_EQ(am.CwFreqFactor(), cwf);
  }
  for (double mw : {100.0, 500.0, 781.0}) {
    CModFm fm(f.consts, nullptr);
    ASSERT_EQ(fm.DesignWave(0), 0);
    fm.SetCwFreq(1e6);
    fm.SetMwFreq(mw);
    const testing::Designed d = DesignLogged(fm);
    EXPECT_EQ(d.row, 76) << mw;
    EXPECT_TRUE(d.log.ends_with("): failed.\n")) << d.log;
    EXPECT_EQ(fm.GetSclk(), 1.024e9);
  }
  // 781.25 Hz fits exactly at the lowest clock.
  CModFm fm(f.consts, nullptr);
  fm.SetMwFreq(781.25);
  // 8e7 / 102400 = 781.25 Hz: the longest segment at the lowest clock holds exactly one cycle, so
  // 781 Hz fails while 781.25 Hz passes.
  EXPECT_EQ(fm.DesignWave(0), 0);
  EXPECT_EQ(fm.GetSclk(), 8e7);
}

TEST(AmFmDesign, AmCarrierStaysExactWhenTheClockMoves) {
  ModConstsFixture f;
  // 400 MHz at 1 MHz: c = 57.5 -> n = 56 at 22.4 GHz, above the range; n moves to 4.
  CModAm am(f.consts, nullptr);
  am.SetCwFreq(4e8);
  am.SetMwFreq(1e6);
  ASSERT_EQ(am.DesignWave(0), 0);
  EXPECT_EQ(am.SegLen(), 2288u);  // 2300 points rounded down to 16
  EXPECT_EQ(am.GetSclk(), 1.6e9);
  EXPECT_DOUBLE_EQ(am.ActCwFreq(), 4e8);
  // The modulation moves instead, to 1.6e9 / 2288, about 699.3 kHz.
  EXPECT_DOUBLE_EQ(am.ActMwFreq(), 1.6e9 / 2288);
  // Carriers up to 575 MHz keep n = 4.
  am.SetCwFreq(5.75e8);
  ASSERT_EQ(am.DesignWave(0), 0);
  // 4 points per cycle at 575 MHz is 2.3e9, the top of the clock range.
  EXPECT_EQ(am.GetSclk(), 2.3e9);
}

TEST(AmFmDesign, FmMarker) {
  ModConstsFixture f;
  CModFm fm(f.consts, nullptr);
  ASSERT_EQ(fm.DesignWave(0), 0);
  const double P = 102400;
  fm.SetMarkedFreq(1e6);
  EXPECT_EQ(fm.GetMarkerPos(), 0u);
  fm.SetMarkedFreq(1.5e6);  // fc + dev: the peak, a quarter of the cycle
  // The sine peak sits a quarter of the way through P: floor(102399 / 4 + 0.5) = 25600, the same
  // point the clamp below gives.
  EXPECT_EQ(fm.GetMarkerPos(), static_cast<uint32_t>(std::floor((P - 1) / 4 + 0.5)));
  fm.SetMarkedFreq(1.4e9);  // above fc + dev: clamped to the peak
  EXPECT_EQ(fm.GetMarkerPos(), 25600u);
  fm.SetMarkedFreq(0.5e6);  // the trough, falling half
  // On the falling half the trough lies at 51200 + 25600 = 76800.
  EXPECT_EQ(fm.GetMarkerPos(), static_cast<uint32_t>(P / 2 + std::floor((P - 1) / 4 + 0.5)));
  // Shape 2 marks only point 0, whatever the frequency. Shape 3 reaches the carrier halfway, at
  // 51199. Shape 1 reaches 1.25 MHz, half the rise, at 12800, and 0.75 MHz at 51200 + 12800 =
  // 64000.
  fm.SetMwShape(2);
  for (double m : {0.0, 0.7e6, 1e6, 1.3e6}) {
    fm.SetMarkedFreq(m);
    EXPECT_EQ(fm.GetMarkerPos(), 0u);
  }
  fm.SetMwShape(3);
  fm.SetMarkedFreq(1e6);
  EXPECT_EQ(fm.GetMarkerPos(), static_cast<uint32_t>((P - 1) / 2));
  fm.SetMwShape(1);
  fm.SetMarkedFreq(1.25e6);
  EXPECT_EQ(fm.GetMarkerPos(), 12800u);
  fm.SetMarkedFreq(0.75e6);
  EXPECT_EQ(fm.GetMarkerPos(), 64000u);
  // Deviation wider than the carrier: the marked frequency is kept at least 0.
  fm.SetMaxFreqDeviation(5e6);
  fm.SetMarkedFreq(0.0);
  EXPECT_LT(fm.GetMarkerPos(), fm.SegLen());
}

TEST(SweepChirpDesign, PinnedExamples) {
  ModConstsFixture f;
  {
    CModSweep s(f.consts, nullptr);
    ASSERT_EQ(s.DesignWave(0), 0);
    // 22992 / 2.2992e9 = 10 us, the default period, played at the same clock by sweep and chirp.
    EXPECT_EQ(s.SegLen(), 22992u);
    EXPECT_EQ(s.GetSclk(), 2.2992e9);
  }
  {
    CModChirp c(f.consts, nullptr);
    ASSERT_EQ(c.DesignWave(0), 0);
    EXPECT_EQ(c.SegLen(), 22992u);
    EXPECT_EQ(c.GetSclk(), 2.2992e9);
    double period = 0;
    EXPECT_TRUE(c.IsRepTriggerUsed(&period));
    // The chirp repeats on a trigger, and with a null pointer it still answers true.
    EXPECT_EQ(period, 2.5e-5);
    EXPECT_TRUE(c.IsRepTriggerUsed(nullptr));
  }
  // Long runs need low frequencies: 1 -> 2 MHz holds 20,000 cycles at most in 10 ms.
  {
    CModChirp c(f.consts, nullptr);
    ASSERT_EQ(c.SetStartFreq(1e6) + c.SetStopFreq(2e6), 2);
    ASSERT_EQ(c.SetModPeriod(1.27e-3), 1);
    ASSERT_EQ(c.DesignWave(0), 0);
    EXPECT_EQ(c.SegLen(), 102400u);
    // 1.27 ms in 102400 points needs 102400 / 1.27e-3, about 80.63 MHz, just above the 8e7 floor.
    EXPECT_NEAR(c.GetSclk(), 80.63e6, 0.01e6);
    EXPECT_EQ(c.ModPeriod(), 1.27e-3);
  }
  // Longer periods cannot fit. The chirp clamps them to 102400 / 8e7 = 1.28 ms and designs that,
  // whereas the sweep fails instead.
  for (double t : {1.28e-3, 0.01}) {
    CModChirp c(f.consts, nullptr);
    ASSERT_EQ(c.SetStartFreq(1e6) + c.SetStopFreq(2e6), 2);
    c.SetModPeriod(t);
    ASSERT_EQ(c.DesignWave(0), 0) << t;
    EXPECT_EQ(c.SegLen(), 102400u);
    EXPECT_EQ(c.GetSclk(), 8e7);
    EXPECT_EQ(c.ModPeriod(), 1.28e-3);
  }
  {
    CModChirp c(f.consts, nullptr);
    c.SetModPeriod(1.4e-6);
    ASSERT_EQ(c.DesignWave(0), 0);
    // A 1.4 us period gives a 3216-point segment, a multiple of 16.
    EXPECT_EQ(c.SegLen(), 3216u);
  }
}

TEST(SweepChirpDesign, RefusalsAndClockRange) {
  ModConstsFixture f;
  CModSweep s(f.consts, nullptr);
  ASSERT_EQ(s.DesignWave(0), 0);
  s.SetStartFreq(1e4);
  s.SetStopFreq(2e4);
  const uint32_t segLen = s.SegLen();
  // A refusal with 79 leaves the previous segment and clock untouched.
  EXPECT_EQ(DesignLogged(s).row, 79);
  EXPECT_EQ(s.SegLen(), segLen);
  EXPECT_EQ(s.GetSclk(), 2.2992e9);

  CModSweep longer(f.consts, nullptr);
  ASSERT_EQ(longer.SetStartFreq(1e6) + longer.SetStopFreq(2e6), 2);
  ASSERT_EQ(longer.SetModPeriod(0.01), 1);
  const testing::Designed d = DesignLogged(longer);
  // 10 ms is past the 1.28 ms limit. The sweep fails with 76, keeps the period as set, and does
  // not clamp it the way the chirp does.
  EXPECT_EQ(d.row, 76);
  EXPECT_TRUE(d.log.starts_with("ERR: CModSweep::DesignWave() (line ")) << d.log;
  EXPECT_TRUE(d.log.ends_with("): failed.\n")) << d.log;
  EXPECT_EQ(longer.ModPeriod(), 0.01);
  EXPECT_EQ(longer.GetSclk(), 1e9);  // as reset, not clamped

  // The longest sweep that plays its own time.
  CModSweep edge(f.consts, nullptr);
  ASSERT_EQ(edge.SetStartFreq(1e6) + edge.SetStopFreq(2e6), 2);
  ASSERT_EQ(edge.SetModPeriod(1.28e-3), 1);
  // 1.28 ms exactly fills 102400 points at 8e7.
  EXPECT_EQ(edge.DesignWave(0), 0);
  EXPECT_EQ(edge.GetSclk(), 8e7);

  CModChirp c(f.consts, nullptr);
  c.SetStartFreq(1e4);
  c.SetStopFreq(2e4);
  // The chirp refuses the same 10 to 20 kHz run with 79 and keeps its 10 us period.
  EXPECT_EQ(c.DesignWave(0), 79);
  EXPECT_EQ(c.ModPeriod(), 1e-5);
}

TEST(SweepChirpDesign, Markers) {
  ModConstsFixture f;
  for (uint16_t spacing : {0, 1}) {
    CModSweep s(f.consts, nullptr);
    s.SetFreqSpacing(spacing);
    s.SetStopFreq(4e7);  // start = stop
    ASSERT_EQ(s.DesignWave(0), 0);
    EXPECT_EQ(s.GetMarkerPos(), 0u);
    const testing::Written w = testing::WriteWave(s, 1024, false);
    // A constant 40 MHz run: the pattern repeats every 2.2992e9 / 4e7 = 57.48 points... a
    // whole run of 22992 points holds 400 cycles exactly.
    EXPECT_EQ(w.samples.size(), 22992u);
  }
  CModSweep s(f.consts, nullptr);
  ASSERT_EQ(s.DesignWave(0), 0);
  // n = 2.2992e9 * 1e-5 = 22992. The mark 20 MHz above the start is half of the 40 MHz span, so
  // 22991 / 2 + 0.5 truncates to 11496. On log spacing it is ln 1.5 / ln 2 * 22991 + 0.5, giving
  // 13449.
  const double n = s.GetSclk() * s.ModPeriod();
  EXPECT_EQ(s.GetMarkerPos(), static_cast<uint32_t>(2e7 / (4e7 / (n - 1)) + 0.5));
  s.SetFreqSpacing(1);
  EXPECT_EQ(s.GetMarkerPos(), static_cast<uint32_t>(std::log(1.5) / (std::log(2.0) / (n - 1)) + 0.5));
  // Running down, the run starts at 80 MHz, so marking 8e7 gives point 0 and 4e7 gives the last
  // point.
  s.SetFreqDirect(1);
  s.SetMarkedFreq(8e7);
  EXPECT_EQ(s.GetMarkerPos(), 0u);
  s.SetMarkedFreq(4e7);
  EXPECT_EQ(s.GetMarkerPos(), s.SegLen() - 1);
}

TEST(AnalogSetters, FlagsRangesAndNonFiniteValues) {
  ModConstsFixture f;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CModNone none(f.consts, nullptr);
  CModAm am(f.consts, nullptr);
  CModFm fm(f.consts, nullptr);
  CModSweep sw(f.consts, nullptr);
  CModChirp ch(f.consts, nullptr);
  struct Setter {
    const char* name;
    CModWave* wave;
    std::function<uint16_t(double)> set;
    double good;
    bool raises;
  };
  // good is a valid value that differs from the current one; raises says whether setting it must
  // raise the design flag.
  const Setter setters[] = {
      {"none cw", &none, [&](double v) { return none.SetCwFreq(v); }, 2e6, true},
      {"am cw", &am, [&](double v) { return am.SetCwFreq(v); }, 2e6, true},
      {"am mw", &am, [&](double v) { return am.SetMwFreq(v); }, 2e3, true},
      {"am depth", &am, [&](double v) { return am.SetModDepth(v); }, 80, false},
      {"fm cw", &fm, [&](double v) { return fm.SetCwFreq(v); }, 2e6, true},
      {"fm mw", &fm, [&](double v) { return fm.SetMwFreq(v); }, 2e3, true},
      {"fm dev", &fm, [&](double v) { return fm.SetMaxFreqDeviation(v); }, 1e5, false},
      {"fm marker", &fm, [&](double v) { return fm.SetMarkedFreq(v); }, 1.1e6, false},
      {"sweep start", &sw, [&](double v) { return sw.SetStartFreq(v); }, 3e7, true},
      {"sweep stop", &sw, [&](double v) { return sw.SetStopFreq(v); }, 9e7, true},
      {"sweep period", &sw, [&](double v) { return sw.SetModPeriod(v); }, 2e-5, true},
      {"sweep marker", &sw, [&](double v) { return sw.SetMarkedFreq(v); }, 5e7, false},
      {"chirp start", &ch, [&](double v) { return ch.SetStartFreq(v); }, 3e7, true},
      {"chirp stop", &ch, [&](double v) { return ch.SetStopFreq(v); }, 9e7, true},
      {"chirp period", &ch, [&](double v) { return ch.SetModPeriod(v); }, 2e-5, true},
      {"chirp marker", &ch, [&](double v) { return ch.SetMarkedFreq(v); }, 5e7, false},
      {"chirp repeat", &ch, [&](double v) { return ch.SetRepeatTime(v); }, 1e-4, true},
      {"chirp depth", &ch, [&](double v) { return ch.SetAmDepth(v); }, 10, true},
  };
  for (const Setter& s : setters) {
    // NaN, both infinities, a negative value and 1e12 are each refused with 2.
    for (double bad : {nan, inf, -inf, -1.0, 1e12}) EXPECT_EQ(s.set(bad), 2) << s.name << " " << bad;
    // The refused values must not leave the wave in a state where the design fails with 76.
    ASSERT_EQ(s.wave->DesignWave(0) == 76, false) << s.name;
    // before records whether a design is still needed after this redesign, so the check below
    // demands a raised flag only when raises is set.
    s.wave->ClearTempInfo();
    s.wave->DesignWave(0);
    const bool before = s.wave->IsDesginNeeded(0);
    EXPECT_EQ(s.set(s.good), 1) << s.name;
    EXPECT_EQ(s.wave->IsDesginNeeded(0), s.raises || before) << s.name;
    // A value one rounding step away counts as unchanged and returns 0.
    EXPECT_EQ(s.set(s.good * (1 + 2e-16)), 0) << s.name;
  }
  // The choices: the sweep leaves its spacing and direction to the generator, the chirp
  // raises the flag itself.
  ASSERT_EQ(sw.DesignWave(0), 0);
  // Sweep spacing and direction are accepted without raising the flag, and direction 2 is refused.
  EXPECT_EQ(sw.SetFreqSpacing(1), 1);
  EXPECT_EQ(sw.SetFreqDirect(1), 1);
  EXPECT_EQ(sw.SetFreqDirect(2), 2);
  EXPECT_FALSE(sw.IsDesginNeeded(0));
  ASSERT_EQ(ch.SetStartFreq(4e7) + ch.SetStopFreq(8e7) + ch.SetModPeriod(1e-5), 3);
  ASSERT_EQ(ch.DesignWave(0), 0);
  // The chirp's spacing and envelope direction each raise the flag.
  EXPECT_EQ(ch.SetFreqSpacing(1), 1);
  EXPECT_TRUE(ch.IsDesginNeeded(0));
  ASSERT_EQ(ch.DesignWave(0), 0);
  EXPECT_EQ(ch.SetAmDirect(1), 1);
  EXPECT_TRUE(ch.IsDesginNeeded(0));
  // Envelope spacing 2 and modulating shape 4 are refused; shape 3 is accepted.
  EXPECT_EQ(ch.SetAmSpacing(2), 2);
  EXPECT_EQ(am.SetMwShape(4), 2);
  EXPECT_EQ(am.SetMwShape(3), 1);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
