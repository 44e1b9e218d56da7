// Carrier-cycle writers and wave functions.
#include "wavgen/digmod/WaveBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "wavgen/core/CWaveCycleBuff.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

// A value outside the [-1, 1] range of every shape, so any sample still holding it was never
// written.
constexpr double kUnwritten = 42.0;

std::vector<double> Cycle(uint32_t n, double phase, WaveShapeType shape) {
  std::vector<double> buf(n, kUnwritten);
  WaveBuilder::WriteCycle(buf.data(), n, phase, shape);
  return buf;
}

TEST(WriteCycle, PinnedCycles) {
  const double s45 = std::sin(std::numbers::pi / 4);
  struct Case {
    const char* what;
    uint32_t n;
    double phase;
    WaveShapeType shape;
    std::vector<double> expect;
  };
  // Ramp 4 / 90 is ramp 4 / 0 rotated left by one sample (a quarter cycle). Shape 7 names no
  // shape: 16 samples stay unwritten, yet a single-sample buffer gets 1.0 for any shape, ramp
  // included.
  const Case cases[] = {
      {"sine 8 / 0", 8, 0.0, WaveShape::Sine, {0, s45, 1, s45, 0, -s45, -1, -s45}},
      {"sine 2 / 45", 2, 45.0, WaveShape::Sine, {1.0, -1.0}},
      {"triangle 2 / 45", 2, 45.0, WaveShape::Triangle, {1.0, -1.0}},
      {"triangle 8 / 0", 8, 0.0, WaveShape::Triangle, {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5}},
      {"ramp 4 / 0", 4, 0.0, WaveShape::Ramp, {-1, -0.5, 0, 0.5}},
      {"ramp 4 / 90", 4, 90.0, WaveShape::Ramp, {-0.5, 0, 0.5, -1}},
      {"square 4 / 45", 4, 45.0, WaveShape::Square, {1, 1, -1, -1}},
      {"square 4 / 46", 4, 46.0, WaveShape::Square, {1, -1, -1, 1}},
      {"square 5 / 0", 5, 0.0, WaveShape::Square, {1, 1, -1, -1, -1}},
      {"square 2 / 0", 2, 0.0, WaveShape::Square, {1, -1}},
      {"ramp 2 / 0", 2, 0.0, WaveShape::Ramp, {-1, 0}},
      {"one sample, any shape", 1, 123.0, 7, {1.0}},
      {"one sample, ramp", 1, 0.0, WaveShape::Ramp, {1.0}},
      {"no shape", 16, 0.0, 7, std::vector<double>(16, kUnwritten)},
  };
  // Vectors are compared exactly, with no tolerance, so every sample must match bit for bit.
  for (const Case& k : cases) EXPECT_EQ(Cycle(k.n, k.phase, k.shape), k.expect) << k.what;

  const std::vector<double> s90 = Cycle(8, 90.0, WaveShape::Sine);  // general path
  EXPECT_EQ(s90[0], 1.0);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(s90[i], std::cos(i * std::numbers::pi / 4), 1e-15) << i;
  // With 6 samples, sample 1 sits at 60 degrees, giving sin = sqrt(3)/2.
  const std::vector<double> s6 = Cycle(6, 0.0, WaveShape::Sine);
  EXPECT_EQ(s6[0], 0.0);
  EXPECT_NEAR(s6[1], std::sin(std::numbers::pi / 3), 1e-15);
  const std::vector<double> t3 = Cycle(3, 0.0, WaveShape::Triangle);
  EXPECT_EQ(t3[0], 0.0);
  // A third of a cycle gives (1/3 - 0.5) * -4 = 0.6667.
  EXPECT_NEAR(t3[1], (1.0 / 3 - 0.5) * -4.0 + 0.0, 1e-15);  // 1/3 lies in the second quarter
}

// A null buffer must not be touched, and zero samples must leave the buffer as it was.
TEST(WriteCycle, NothingForNoBufferOrNoSamples) {
  WaveBuilder::WriteCycle(nullptr, 8, 0.0, WaveShape::Sine);
  std::vector<double> buf(4, kUnwritten);
  WaveBuilder::WriteCycle(buf.data(), 0, 0.0, WaveShape::Sine);
  EXPECT_EQ(buf, std::vector<double>(4, kUnwritten));
}

TEST(WriteCycle, PhaseIsFolded) {
  for (WaveShapeType shape : {WaveShape::Sine, WaveShape::Square, WaveShape::Triangle, WaveShape::Ramp}) {
    SCOPED_TRACE(shape);
    // -90 folds to 270, and 750 folds to 30; the folded phase must give bit-identical cycles.
    EXPECT_EQ(Cycle(12, -90.0, shape), Cycle(12, 270.0, shape));
    EXPECT_EQ(Cycle(12, 360.0, shape), Cycle(12, 0.0, shape));
    EXPECT_EQ(Cycle(12, 720.0 + 30.0, shape), Cycle(12, 30.0, shape));
    // A phase that is not finite counts as 0 instead of reaching an integer conversion.
    EXPECT_EQ(Cycle(12, NAN, shape), Cycle(12, 0.0, shape));
    EXPECT_EQ(Cycle(12, INFINITY, shape), Cycle(12, 0.0, shape));
  }
}

// For n divisible by 4 at phase 0, the quarter points come out exactly 0, 1, 0 and -1, and the
// halves mirror each other bit for bit.
TEST(WriteCycle, QuarterWavePathIsExactlyOddSymmetric) {
  for (uint32_t n : {4u, 8u, 64u, 1000u, 4096u}) {
    for (WaveShapeType shape : {WaveShape::Sine, WaveShape::Triangle}) {
      const std::vector<double> c = Cycle(n, 0.0, shape);
      EXPECT_EQ(c[0], 0.0);
      EXPECT_EQ(c[n / 4], 1.0);
      EXPECT_EQ(c[n / 2], 0.0);
      EXPECT_EQ(c[3 * n / 4], -1.0);
      for (uint32_t i = 1; i < n / 2; ++i) {
        // ASSERT stops at the first mismatch instead of flooding the output for n = 4096.
        ASSERT_EQ(c[n - i], -c[i]) << n << " " << i;     // odd symmetry
        ASSERT_EQ(c[n / 2 - i], c[i]) << n << " " << i;  // even about the peak
      }
      for (uint32_t i = 0; i < n; ++i) {
        const double law =
            shape == WaveShape::Sine ? std::sin(2 * std::numbers::pi * i / n) : WaveBuilder::TriangleWave(2 * std::numbers::pi * i / n);
        ASSERT_NEAR(c[i], law, 1e-14) << n << " " << i;
      }
    }
  }
}

// Negative arguments wrap: RampWave(-pi/2) equals the value at 3pi/2, -1 + 2 * 0.75 = 0.5, and
// TriangleWave(-pi/2) gives -1.
TEST(WaveFunctions, PinnedValues) {
  EXPECT_EQ(WaveBuilder::SquareWave(std::numbers::pi), 1.0);
  EXPECT_EQ(WaveBuilder::SquareWave(-std::numbers::pi / 2), -1.0);
  EXPECT_EQ(WaveBuilder::SquareWave(0.0), 1.0);
  EXPECT_EQ(WaveBuilder::SquareWave(4.0), -1.0);
  EXPECT_EQ(WaveBuilder::RampWave(0.0), -1.0);
  EXPECT_EQ(WaveBuilder::RampWave(std::numbers::pi), 0.0);
  EXPECT_NEAR(WaveBuilder::RampWave(-std::numbers::pi / 2), 0.5, 1e-15);
  EXPECT_EQ(WaveBuilder::TriangleWave(std::numbers::pi / 2), 1.0);
  EXPECT_EQ(WaveBuilder::TriangleWave(0.0), 0.0);
  EXPECT_NEAR(WaveBuilder::TriangleWave(3 * std::numbers::pi / 2), -1.0, 1e-15);
  EXPECT_NEAR(WaveBuilder::TriangleWave(-std::numbers::pi / 2), -1.0, 1e-15);
}

TEST(WriteCycle, ServesTheCycleCache) {
  CWaveCycleBuff cache;
  // WriteCycle is passed to the cache as its fill function; the second Build, with a new phase and
  // shape, replaces the stored cycle.
  cache.Build(8, 0.0, WaveShape::Sine, &WaveBuilder::WriteCycle);
  ASSERT_NE(cache.WavCycle(), nullptr);
  EXPECT_EQ(cache.WavCycle()[2], 1.0);
  cache.Build(8, 90.0, WaveShape::Square, &WaveBuilder::WriteCycle);
  EXPECT_EQ(cache.WavCycle()[0], 1.0);
  EXPECT_EQ(cache.WavCycle()[6], 1.0);  // rotated by two samples
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore

namespace KavorElectronics::WavGen::ModCore {
namespace {

// SineCycleValue must reproduce each sample WriteCycle writes, over odd and even n and phases that
// are negative, past 360 or fractional.
TEST(SineCycleValue, EverySampleOfTheWrittenCycle) {
  for (uint32_t n : {1u, 2u, 3u, 4u, 8u, 12u, 64u, 100u, 2288u, 1281u}) {
    for (double phase : {0.0, 360.0, 0.15734265734265734, 90.0, 180.0, 271.3, -45.0, 725.0}) {
      std::vector<double> buf(n, 7.0);
      WaveBuilder::WriteCycle(buf.data(), n, phase, WaveShape::Sine);
      for (uint32_t i = 0; i < n; ++i) {
        const double v = WaveBuilder::SineCycleValue(n, phase, i);
        // memcmp rather than == also tells -0.0 apart from 0.0.
        ASSERT_EQ(std::memcmp(&v, &buf[i], sizeof v), 0) << n << " " << phase << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
