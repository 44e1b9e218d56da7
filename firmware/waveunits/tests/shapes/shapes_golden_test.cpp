// Every shape against its transcription in Python (gen_shapes_golden.py), sample for
// sample, including the samples a shape leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/waveunits/CSine4.h"
#include "firmware/waveunits/CSquare16.h"
#include "firmware/waveunits/CSquare2.h"
#include "firmware/waveunits/CSquare4.h"
#include "firmware/waveunits/CStdDc.h"
#include "firmware/waveunits/CStdExponent.h"
#include "firmware/waveunits/CStdGauss.h"
#include "firmware/waveunits/CStdRamp.h"
#include "firmware/waveunits/CStdSinc.h"
#include "firmware/waveunits/CStdSine.h"
#include "firmware/waveunits/CStdSquare.h"
#include "firmware/waveunits/CStdTriangle.h"

namespace {

// One golden entry: kind picks the shape object and which of p1 to p3 configure() uses, and the
// size of samples is the period length handed to CreateWaveShape.
struct GoldenShape {
  enum Kind { Sine, Triangle, Square, Ramp, Sinc, Gauss, Exponent, Dc, Sine4, Square4, Square16, Square2 };
  const char* label;
  Kind kind;
  double p1, p2, p3;
  std::vector<std::uint16_t> samples;
};

// Entries come from the generated include; golden() returns the first entry with a matching label,
// so each label must be unique for PinnedPoints to check the intended entry.
const GoldenShape kGolden[] = {
#include "firmware/waveunits/tests/shapes/shapes_golden.inc"
};

// Guard value for the four samples after each period; 0xA5A5 lies above 0x0FFF, so it can never
// equal a sample the shapes are expected to produce.
constexpr std::uint16_t kFill = 0xA5A5;

// The shapes of one set, parameters set on index 2 (index 0 keeps its initial values).
struct Shapes {
  CStdSine sine;
  CStdTriangle triangle;
  CStdSquare square;
  CStdRamp ramp;
  CStdSinc sinc;
  CStdGauss gauss;
  CStdExponent exponent;
  CStdDc dc;
  CSine4 sine4;
  CSquare4 square4;
  CSquare16 square16;
  CSquare2 square2;

  // Applies the entry's parameters to index ch and returns the chosen shape through its base.
  // Kinds without parameters (Dc, Sine4, Square4, Square16, Square2) are returned as constructed.
  CArbWaveBase& configure(const GoldenShape& g, std::uint16_t ch) {
    // The golden table holds doubles while the phase, duty and ramp setters take floats, so values
    // are narrowed here.
    const auto f = [](double v) { return static_cast<float>(v); };
    switch (g.kind) {
      case GoldenShape::Sine:
        sine.setPhase(f(g.p1), ch);
        return sine;
      case GoldenShape::Triangle:
        triangle.setPhase(f(g.p1), ch);
        return triangle;
      case GoldenShape::Square:
        square.setDutyCycle(f(g.p1), ch);
        return square;
      case GoldenShape::Ramp:
        // The ramp setters only fill the pending record; checkParamValue below must accept it
        // before the wave changes, as PendingValuesDoNotShapeTheWaveUntilAccepted shows.
        ramp.setTempDelay(f(g.p1), ch);
        ramp.setTempRise(f(g.p2), ch);
        ramp.setTempFall(f(g.p3), ch);
        // EXPECT, not ASSERT, because this function returns a reference. A refused record falls
        // back to the initial pulse, so the sample comparison that follows would fail as well.
        EXPECT_EQ(ramp.checkParamValue(ch), 1);
        return ramp;
      case GoldenShape::Sinc:
        // The cast drops any fraction of p1; zero-crossing counts are integers in the table.
        sinc.setZeroCrossNum(static_cast<std::uint16_t>(g.p1), ch);
        return sinc;
      case GoldenShape::Gauss:
        gauss.setGaussConst(static_cast<std::uint16_t>(g.p1), ch);
        return gauss;
      case GoldenShape::Exponent:
        // Signed cast, because exponent constants can be negative, as in "exponent e -1".
        exponent.setExpConst(static_cast<std::int16_t>(g.p1), ch);
        return exponent;
      case GoldenShape::Dc:
        return dc;
      case GoldenShape::Sine4:
        return sine4;
      case GoldenShape::Square4:
        return square4;
      case GoldenShape::Square16:
        return square16;
      case GoldenShape::Square2:
        return square2;
    }
    // Reached only for a Kind value outside the enumerators; it keeps every path returning a
    // shape.
    return dc;
  }
};

TEST(ShapesGolden, EveryShapeMatchesItsTranscription) {
  for (const GoldenShape& g : kGolden) {
    SCOPED_TRACE(g.label);
    // A fresh set per entry, so parameters set for an earlier entry cannot leak into this one.
    Shapes shapes;
    CArbWaveBase& shape = shapes.configure(g, 2);
    const auto len = static_cast<std::uint32_t>(g.samples.size());
    // Four extra samples past the period, all set to kFill, to detect writes beyond len.
    std::vector<std::uint16_t> buf(len + 4, kFill);
    // Index 2 matches the index configure() set, so the entry's parameters are the ones used.
    shape.CreateWaveShape(len, buf.data(), 2);
    for (std::uint32_t i = 0; i < len; ++i) {
      ASSERT_EQ(buf[i], g.samples[i]) << "sample " << i;
    }
    for (std::uint32_t i = len; i < buf.size(); ++i) ASSERT_EQ(buf[i], kFill) << "written past the period";
  }
}

// Linear search by label; an unknown label throws, which gtest reports as a failure of the calling
// test.
const std::vector<std::uint16_t>& golden(const std::string& label) {
  for (const GoldenShape& g : kGolden) {
    if (label == g.label) return g.samples;
  }
  throw std::invalid_argument(label);
}

TEST(ShapesGolden, PinnedPoints) {
  // With 224 points a quarter period is 56 and three quarters is 168, so these are the crossing,
  // the crest and the trough of the sine.
  const auto& sine0 = golden("sine phase 0");
  EXPECT_EQ(sine0[0], 2048);
  EXPECT_EQ(sine0[56], 4094);
  EXPECT_EQ(sine0[168], 1);
  EXPECT_EQ(golden("sine phase 90")[0], 4094);
  for (const char* s : {"sine phase 0", "sine phase 90", "sine 22 phase 45"}) {
    // Sine codes stay below 4095 even at the crest, unlike the triangle, which reaches 4095 at
    // sample 56.
    for (auto v : golden(s)) ASSERT_LT(v, 4095) << s;
  }
  const auto& tri = golden("triangle phase 0");
  EXPECT_EQ(tri[0], 2048);
  EXPECT_EQ(tri[56], 4095);
  EXPECT_EQ(tri[168], 1);
  // The triangle is strictly monotone between its turning points: rising over 0 to 56, falling
  // over 56 to 168, rising again to 223.
  for (int i = 1; i <= 56; ++i) ASSERT_GT(tri[i], tri[i - 1]) << i;
  for (int i = 57; i <= 168; ++i) ASSERT_LT(tri[i], tri[i - 1]) << i;
  for (int i = 169; i < 224; ++i) ASSERT_GT(tri[i], tri[i - 1]) << i;
  const auto& sq = golden("square duty 50");
  EXPECT_EQ(sq[0], 0);
  // Duty 50 on 224 points gives 112 high samples, shifted one place: sample 0 is low, samples 1 to
  // 112 are high, and 113 onward are low.
  for (int i = 1; i <= 112; ++i) ASSERT_EQ(sq[i], 0x0FFF) << i;
  for (int i = 113; i < 224; ++i) ASSERT_EQ(sq[i], 0) << i;
  for (auto v : golden("square duty 0")) ASSERT_EQ(v, 0);
  const auto& ramp = golden("ramp defaults");
  // With the default ramp the rise covers 45 samples. Example: 4095 / 45 = 91, so ramp[44] is 44 ×
  // 91 = 4004.
  for (int i = 0; i < 45; ++i) ASSERT_EQ(ramp[i], i * 91) << i;            // 45 points rising by 4095 / 45
  // The fall divides 4095 into 135 steps of about 30.33, so ramp[45] is 4064 after truncation.
  EXPECT_EQ(ramp[45], static_cast<std::uint16_t>(4095.0 - 4095.0 / 135));  // 134 falling points
  // The last falling sample: 4095 − 134 × 30.33 ≈ 30.33, which truncates to 30. From sample 179
  // onward the value is 0.
  EXPECT_EQ(ramp[178], static_cast<std::uint16_t>(4095.0 - 134 * (4095.0 / 135)));
  for (int i = 179; i < 224; ++i) ASSERT_EQ(ramp[i], 0) << i;
  for (auto v : golden("ramp delay 10")) ASSERT_EQ(v, 0);
  const auto& sinc = golden("sinc z 10");
  EXPECT_EQ(sinc[0], 2048);
  EXPECT_EQ(sinc[112], 4095);
  // The sinc peaks mid-period at 112 and is mirrored about it, so sample 223 equals sample 1.
  EXPECT_EQ(sinc[223], sinc[1]);
  const auto& gauss = golden("gauss g 10");
  // max_element returns the first maximum, so this also proves that no earlier sample reaches the
  // peak.
  EXPECT_EQ(std::max_element(gauss.begin(), gauss.end()) - gauss.begin(), 111);
  EXPECT_EQ(gauss[111], 4095);
  for (auto v : golden("exponent e 0")) ASSERT_EQ(v, 0x0FFF);
  const auto& decay = golden("exponent e -1");
  EXPECT_EQ(decay[0], 4095);
  EXPECT_LE(decay[223], 2);
  // The DC shape at its initial level gives 0x0800 on every sample.
  for (auto v : golden("dc")) ASSERT_EQ(v, 0x0800);
}

}  // namespace
