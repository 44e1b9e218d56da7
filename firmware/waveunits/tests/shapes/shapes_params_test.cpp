// Parameters of the wave shapes, the ramp's pending record, the noise source and the
// period-copying routines of the shape base.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "firmware/waveunits/CStdDc.h"
#include "firmware/waveunits/CStdExponent.h"
#include "firmware/waveunits/CStdGauss.h"
#include "firmware/waveunits/CStdNoise.h"
#include "firmware/waveunits/CStdRamp.h"
#include "firmware/waveunits/CStdSinc.h"
#include "firmware/waveunits/CStdSine.h"
#include "firmware/waveunits/CStdSquare.h"
#include "firmware/waveunits/CStdTriangle.h"
#include "platform/random.h"

namespace {

// Every comparison with NaN is false, so a range check written as lower ≤ v ≤ upper rejects it;
// the cases below expect 2.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct StdShapes {
  CStdSine sine;
  CStdTriangle triangle;
  CStdSquare square;
  CStdRamp ramp;
  CStdSinc sinc;
  CStdGauss gauss;
  CStdExponent exponent;
  CStdDc dc;
};

// Setter result codes as the cases use them: 0 means the value equals the stored one, 1 means
// stored and changed, 2 means refused.
struct SetterCase {
  const char* label;
  std::function<std::uint16_t(StdShapes&)> set;
  std::uint16_t expected;
};

// The accepted ranges the cases bracket: phase 0 to 360, duty from 0 up to but excluding 100, zero
// crossings 4 to 100, Gauss constant 1 to 200, exponent −100 to 100, level −1 to 1, and ramp times
// 0 to 100.
TEST(ShapeSetters, RangesAndResults) {
  const SetterCase cases[] = {
      {"phase 360.5", [](StdShapes& s) { return s.sine.setPhase(360.5f, 0); }, 2},
      {"phase -0.1", [](StdShapes& s) { return s.sine.setPhase(-0.1f, 0); }, 2},
      {"phase 360", [](StdShapes& s) { return s.sine.setPhase(360.0f, 0); }, 1},
      {"phase 0 again", [](StdShapes& s) { return s.sine.setPhase(0.0f, 0); }, 0},
      {"triangle phase 360.5", [](StdShapes& s) { return s.triangle.setPhase(360.5f, 0); }, 2},
      {"triangle phase 90", [](StdShapes& s) { return s.triangle.setPhase(90.0f, 0); }, 1},
      {"duty 100", [](StdShapes& s) { return s.square.setDutyCycle(100.0f, 0); }, 2},
      {"duty 99.99", [](StdShapes& s) { return s.square.setDutyCycle(99.99f, 0); }, 1},
      {"duty 50 again", [](StdShapes& s) { return s.square.setDutyCycle(50.0f, 0); }, 0},
      {"duty -1", [](StdShapes& s) { return s.square.setDutyCycle(-1.0f, 0); }, 2},
      {"zero crossings 3", [](StdShapes& s) { return s.sinc.setZeroCrossNum(3, 0); }, 2},
      {"zero crossings 101", [](StdShapes& s) { return s.sinc.setZeroCrossNum(101, 0); }, 2},
      {"zero crossings 4", [](StdShapes& s) { return s.sinc.setZeroCrossNum(4, 0); }, 1},
      {"zero crossings 10 again", [](StdShapes& s) { return s.sinc.setZeroCrossNum(10, 0); }, 0},
      {"gauss 0", [](StdShapes& s) { return s.gauss.setGaussConst(0, 0); }, 2},
      {"gauss 201", [](StdShapes& s) { return s.gauss.setGaussConst(201, 0); }, 2},
      {"gauss 200", [](StdShapes& s) { return s.gauss.setGaussConst(200, 0); }, 1},
      {"exp -101", [](StdShapes& s) { return s.exponent.setExpConst(-101, 0); }, 2},
      {"exp 101", [](StdShapes& s) { return s.exponent.setExpConst(101, 0); }, 2},
      {"exp -100", [](StdShapes& s) { return s.exponent.setExpConst(-100, 0); }, 1},
      {"exp -1 again", [](StdShapes& s) { return s.exponent.setExpConst(-1, 0); }, 0},
      {"level 1.0", [](StdShapes& s) { return s.dc.setLevel(1.0f, 0); }, 1},
      {"level 1.01", [](StdShapes& s) { return s.dc.setLevel(1.01f, 0); }, 2},
      {"level -1.0", [](StdShapes& s) { return s.dc.setLevel(-1.0f, 0); }, 1},
      {"ramp delay 100.5", [](StdShapes& s) { return s.ramp.setTempDelay(100.5f, 0); }, 2},
      {"ramp rise 100", [](StdShapes& s) { return s.ramp.setTempRise(100.0f, 0); }, 1},
      {"ramp fall 60 again", [](StdShapes& s) { return s.ramp.setTempFall(60.0f, 0); }, 0},
      {"ramp fall -1", [](StdShapes& s) { return s.ramp.setTempFall(-1.0f, 0); }, 2},
      // An index without parameters is refused.
      {"phase of index 4", [](StdShapes& s) { return s.sine.setPhase(10.0f, 4); }, 2},
      {"gauss of index 4", [](StdShapes& s) { return s.gauss.setGaussConst(20, 4); }, 2},
      {"ramp delay of index 4", [](StdShapes& s) { return s.ramp.setTempDelay(5.0f, 4); }, 2},
      // A NaN (as the coupling link can deliver it) fails every float range.
      {"phase NaN", [](StdShapes& s) { return s.sine.setPhase(kNaN, 0); }, 2},
      {"triangle phase NaN", [](StdShapes& s) { return s.triangle.setPhase(kNaN, 0); }, 2},
      {"duty NaN", [](StdShapes& s) { return s.square.setDutyCycle(kNaN, 0); }, 2},
      {"level NaN", [](StdShapes& s) { return s.dc.setLevel(kNaN, 0); }, 2},
      {"ramp delay NaN", [](StdShapes& s) { return s.ramp.setTempDelay(kNaN, 0); }, 2},
      {"ramp rise NaN", [](StdShapes& s) { return s.ramp.setTempRise(kNaN, 0); }, 2},
      {"ramp fall NaN", [](StdShapes& s) { return s.ramp.setTempFall(kNaN, 0); }, 2},
  };
  // Each case gets freshly constructed shapes, so "again" means equal to the initial value (phase
  // 0, duty 50, zero crossings 10, exponent −1, ramp fall 60).
  for (const auto& c : cases) {
    StdShapes s;
    EXPECT_EQ(c.set(s), c.expected) << c.label;
  }
}

TEST(ShapeSetters, StoredValuesAndIndicesAreIndependent) {
  StdShapes s;
  // The first set changes the level and returns 1; repeating the same value returns 0.
  EXPECT_EQ(s.dc.setLevel(1.0f, 0), 1);
  EXPECT_EQ(s.dc.setLevel(1.0f, 0), 0);
  EXPECT_EQ(s.dc.getLevel(0), 1.0f);
  // Index 3 was never set, so it still reads the initial level.
  EXPECT_EQ(s.dc.getLevel(3), 0.0f);

  EXPECT_EQ(s.sine.setPhase(45.0f, 3), 1);
  EXPECT_EQ(s.square.setDutyCycle(20.0f, 3), 1);
  EXPECT_EQ(s.sinc.setZeroCrossNum(20, 3), 1);
  EXPECT_EQ(s.gauss.setGaussConst(30, 3), 1);
  EXPECT_EQ(s.exponent.setExpConst(7, 3), 1);
  EXPECT_EQ(s.sine.getPhase(3), 45.0f);
  // Index 0 kept its initial phase after index 3 was changed, so the indices are stored
  // separately.
  EXPECT_EQ(s.sine.getPhase(0), 0.0f);
  EXPECT_EQ(s.square.getDutyCycle(0), 50.0f);
  EXPECT_EQ(s.sinc.getZeroCrossNum(0), 10);
  EXPECT_EQ(s.gauss.getGaussConst(0), 10);
  EXPECT_EQ(s.exponent.getExpConst(0), -1);
  // An index without parameters reads the initial value.
  EXPECT_EQ(s.square.getDutyCycle(7), 50.0f);

  // The shape of index 3 follows its own parameters only.
  std::vector<std::uint16_t> a(224), b(224), c(224);
  // Indices 0 and 1 both hold the initial phase and must give identical periods; index 3 holds 45
  // degrees and must differ.
  s.sine.CreateWaveShape(224, a.data(), 0);
  s.sine.CreateWaveShape(224, b.data(), 3);
  s.sine.CreateWaveShape(224, c.data(), 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, c);

  // init returns every index to the initial values.
  s.sine.init();
  // The triangle and ramp are not reset here; the ramp's init is covered in
  // PendingValuesDoNotShapeTheWaveUntilAccepted.
  s.square.init();
  s.sinc.init();
  s.gauss.init();
  s.exponent.init();
  s.dc.init();
  EXPECT_EQ(s.sine.getPhase(3), 0.0f);
  EXPECT_EQ(s.square.getDutyCycle(3), 50.0f);
  EXPECT_EQ(s.sinc.getZeroCrossNum(3), 10);
  EXPECT_EQ(s.gauss.getGaussConst(3), 10);
  EXPECT_EQ(s.exponent.getExpConst(3), -1);
  EXPECT_EQ(s.dc.getLevel(0), 0.0f);
}

// result is what checkParamValue returns: 1 when the pending times fit and are applied, −1 when
// they are refused and the record is restored.
struct RampCase {
  const char* label;
  float delay, rise, fall;
  std::int16_t result;
};

// Index 1 only. On 1 the applied values become delay, rise, zero high and fall; on −1 they go back
// to CStdRamp::kInitialPulse.
TEST(ShapeRamp, CheckParamValueAcceptsOrRestores) {
  const RampCase cases[] = {
      {"delay 50 + fall 60", 50.0f, 20.0f, 60.0f, -1},
      {"10 / 20 / 60", 10.0f, 20.0f, 60.0f, 1},
      {"all 100 in rise", 0.0f, 100.0f, 0.0f, 1},
      // Sums taken in single precision, delay + fall + high + rise: exactly 100 there
      // (the exact sum of the three floats lies above 100).
      {"0 / 0.7 / 99.3", 0.0f, 0.7f, 99.3f, 1},
      {"0.3 / 64.3 / 35.4", 0.3f, 64.3f, 35.4f, 1},
      // Above 100 in that order, though not when the rise is added before the fall.
      {"0.3 / 0.4 / 99.3", 0.3f, 0.4f, 99.3f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CStdRamp ramp;
    ramp.setTempDelay(c.delay, 1);
    ramp.setTempRise(c.rise, 1);
    ramp.setTempFall(c.fall, 1);
    EXPECT_EQ(ramp.checkParamValue(1), c.result);
    // The expected applied record; high is always 0 because no setter for it is used.
    const SW_PULSE want = c.result == 1 ? SW_PULSE{c.delay, c.rise, 0.0f, c.fall} : CStdRamp::kInitialPulse;
    EXPECT_EQ(ramp.getDelay(1), want.delay);
    EXPECT_EQ(ramp.getRise(1), want.rise);
    EXPECT_EQ(ramp.getFall(1), want.fall);
    EXPECT_EQ(ramp.getHigh(1), 0.0f);
    // Pending equals applied again either way.
    const SW_PULSE& p = ramp.getPending(1);
    // The pending record is rewritten to the applied one in both outcomes, so a later check cannot
    // reapply refused values.
    EXPECT_EQ(p.delay, want.delay);
    EXPECT_EQ(p.rise, want.rise);
    EXPECT_EQ(p.fall, want.fall);
    // The other indices keep the initial record.
    EXPECT_EQ(ramp.getDelay(0), 0.0f);
    EXPECT_EQ(ramp.getFall(0), 60.0f);
  }
}

TEST(ShapeRamp, PendingValuesDoNotShapeTheWaveUntilAccepted) {
  CStdRamp ramp;
  std::vector<std::uint16_t> before(224), pending(224), after(224);
  ramp.CreateWaveShape(224, before.data(), 0);
  // Accepted into pending only: the applied delay still reads 0 and the wave stays unchanged.
  EXPECT_EQ(ramp.setTempDelay(10.0f, 0), 1);
  EXPECT_EQ(ramp.getDelay(0), 0.0f);
  ramp.CreateWaveShape(224, pending.data(), 0);
  EXPECT_EQ(pending, before);
  EXPECT_EQ(ramp.checkParamValue(0), 1);
  EXPECT_EQ(ramp.getDelay(0), 10.0f);
  ramp.CreateWaveShape(224, after.data(), 0);
  EXPECT_NE(after, before);
  // Index 4 has no ramp record, so the check refuses it.
  EXPECT_EQ(ramp.checkParamValue(4), -1);
  // init clears the applied record and the pending one.
  ramp.init();
  EXPECT_EQ(ramp.getDelay(0), 0.0f);
  EXPECT_EQ(ramp.getPending(0).delay, 0.0f);
}

TEST(ShapeSquare, LongPeriodNearlyAllHigh) {
  CStdSquare square;
  // Just under the refused value of 100.
  ASSERT_EQ(square.setDutyCycle(99.99f, 0), 1);
  std::vector<std::uint16_t> buf(8192, 0x1234);
  square.CreateWaveShape(8192, buf.data(), 0);
  // Sample 0 is low, as in the golden duty-50 square. 99.99 % of 8192 is about 8191.2, which
  // covers all of samples 1 to 8191.
  EXPECT_EQ(buf[0], 0);
  for (std::size_t i = 1; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0x0FFF) << i;
}

TEST(ShapeNoise, SeededSourceGivesFreshPeriodsOfTwelveBitCodes) {
  // The seed fixes the sequence of platform::random draws, so the first period after it can be
  // reproduced.
  platform::seedRandom(1234);
  CStdNoise noise;
  std::vector<std::uint16_t> a(8192), b(8192);
  noise.CreateWaveShape(8192, a.data(), 0);
  // The second call continues the same draw sequence, which is why it differs from the first.
  noise.CreateWaveShape(8192, b.data(), 1);
  EXPECT_NE(a, b);  // two channels built at once differ
  for (auto v : a) ASSERT_LE(v, 0x0FFF);
  for (auto v : b) ASSERT_LE(v, 0x0FFF);
  // Spread over the codes (8192 draws reach about 3500 of the 4096).
  EXPECT_GT(std::set<std::uint16_t>(a.begin(), a.end()).size(), 3000u);
  // The same seed repeats the same period.
  platform::seedRandom(1234);
  // Reseeding with 1234 restarts the sequence, so the first period comes back exactly.
  std::vector<std::uint16_t> again(8192);
  noise.CreateWaveShape(8192, again.data(), 0);
  EXPECT_EQ(again, a);
}

// Lengths of 192 and above pass through unchanged, and 0 gives 0. Below 192 the result is the
// smallest common multiple of the period and 16 that is at least 192. Examples: 22 gives 176
// (below 192), so 352; 100 gives 400; 190 gives 1520; 2 and 3 give 192.
TEST(ShapeBase, SegmentLengths) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {2, 192},   {22, 352},    {100, 400}, {190, 1520}, {192, 192},
      {200, 200}, {7664, 7664}, {0, 0},     {1, 192},    {3, 192},
  };
  for (const auto& [len, seg] : cases) {
    EXPECT_EQ(CArbWaveBase::setSegLen(len), seg) << len;
  }
  // Below 192: a multiple of the period and of 16, at least 192.
  for (std::uint32_t len = 1; len < 192; ++len) {
    const std::uint32_t seg = CArbWaveBase::setSegLen(len);
    ASSERT_EQ(seg % len, 0u) << len;
    ASSERT_EQ(seg % 16, 0u) << len;
    ASSERT_GE(seg, 192u) << len;
  }
}

TEST(ShapeBase, InPlaceCopyMakesTheSegmentAndTheIdlePeriod) {
  // 22 points in a segment of 352: 16 periods, then one period and 330 idle samples.
  std::vector<std::uint16_t> buf(2 * 352 + 8, 0xBEEF);
  for (std::uint16_t i = 0; i < 22; ++i) buf[i] = static_cast<std::uint16_t>(100 + i);
  CStdSine shape;
  // Arguments: period length, segment length, period count and a buffer holding one period at its
  // start. It fills 352 samples with 16 periods, then one more period, then the first sample up to
  // 704.
  shape.prepareShortWaveBuff(22, 352, 16, buf);
  for (std::uint32_t i = 0; i < 352 + 22; ++i) ASSERT_EQ(buf[i], 100 + i % 22) << i;
  for (std::uint32_t i = 352 + 22; i < 2 * 352; ++i) ASSERT_EQ(buf[i], 100) << i;
  // Nothing is written past twice the segment length.
  for (std::uint32_t i = 2 * 352; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xBEEF) << i;

  // A buffer too short for the idle samples is filled up to its end and no further.
  std::vector<std::uint16_t> shortBuf(400, 0);
  for (std::uint16_t i = 0; i < 22; ++i) shortBuf[i] = i;
  // The span is cut to 390 samples; the copy must stop at the span's end instead of writing all
  // 704.
  CArbWaveBase::prepareShortWaveBuff(22, 352, 16, std::span<std::uint16_t>(shortBuf).first(390));
  for (std::uint32_t i = 0; i < 374; ++i) ASSERT_EQ(shortBuf[i], i % 22) << i;
  for (std::uint32_t i = 374; i < 390; ++i) ASSERT_EQ(shortBuf[i], 0) << i;
  for (std::uint32_t i = 390; i < 400; ++i) ASSERT_EQ(shortBuf[i], 0) << i;
}

TEST(ShapeBase, TwoBufferCopyRepeatsThenIdles) {
  const std::vector<std::uint16_t> src = {7, 8, 9, 10, 11};
  std::vector<std::uint16_t> dst(64, 0xBEEF);
  // 3 periods of 5 points in a segment of 48: 15 samples of periods, 33 of src[0].
  CArbWaveBase::prepareShortWaveBuff(5, 48, 3, src, std::span<std::uint16_t>(dst).first(48));
  for (std::uint32_t i = 0; i < 15; ++i) ASSERT_EQ(dst[i], src[i % 5]) << i;
  for (std::uint32_t i = 15; i < 48; ++i) ASSERT_EQ(dst[i], 7) << i;
  // Samples past the span stay untouched.
  for (std::uint32_t i = 48; i < 64; ++i) ASSERT_EQ(dst[i], 0xBEEF) << i;
  // Exactly filled: no idle samples.
  std::vector<std::uint16_t> full(15, 0);
  // Period count times length equals the buffer size, so no idle fill is expected.
  CArbWaveBase::prepareShortWaveBuff(5, 15, 3, src, full);
  for (std::uint32_t i = 0; i < 15; ++i) ASSERT_EQ(full[i], src[i % 5]) << i;
}

TEST(ShapeWrites, NullBufferOrEmptyPeriodWritesNothing) {
  StdShapes s;
  CStdNoise noise;
  CArbWaveBase* all[] = {&s.sine,  &s.triangle, &s.square, &s.ramp, &s.sinc,
                         &s.gauss, &s.exponent, &s.dc,     &noise};
  std::uint16_t guard = 0x1234;
  for (CArbWaveBase* shape : all) {
    // A null buffer with a nonzero length must be handled without writing.
    shape->CreateWaveShape(8, nullptr, 0);
    // A zero length must leave the single guard word untouched.
    shape->CreateWaveShape(0, &guard, 0);
    EXPECT_EQ(guard, 0x1234);
  }
  // Periods of a few points stay inside their buffer; the shortest standard period (2)
  // is written whole.
  for (CArbWaveBase* shape : all) {
    // Lengths 1, 3 and 5 are below the shortest standard period of 2 or odd; only the two guard
    // words after each buffer are checked.
    for (std::uint32_t len : {1u, 2u, 3u, 5u}) {
      std::vector<std::uint16_t> buf(len + 2, 0xBEEF);
      shape->CreateWaveShape(len, buf.data(), 0);
      EXPECT_EQ(buf[len], 0xBEEF);
      EXPECT_EQ(buf[len + 1], 0xBEEF);
      if (len == 2) {
        EXPECT_LE(buf[0], 0x0FFF);
        EXPECT_LE(buf[1], 0x0FFF);
      }
    }
  }
}

}  // namespace
