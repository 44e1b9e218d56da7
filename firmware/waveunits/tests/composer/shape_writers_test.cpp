// The shape writers: codes at the ends of the range for both widths, the shapes' marks
// within a cycle, the chunk loop, and the sine against an independent evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "firmware/waveunits/CDcWaveWriter.h"
#include "firmware/waveunits/CExpWaveWriter.h"
#include "firmware/waveunits/CGaussWaveWriter.h"
#include "firmware/waveunits/CNoiseWaveWriter.h"
#include "firmware/waveunits/CSinWaveWriter.h"
#include "firmware/waveunits/CSincWaveWriter.h"
#include "firmware/waveunits/CSquareWaveWriter.h"
#include "firmware/waveunits/CTriagleWaveWriter.h"
#include "firmware/waveunits/tests/composer/SineGolden.h"
#include "platform/random.h"

namespace {

using Codes = std::vector<std::uint16_t>;

// Every code of a writer, pulled in chunks of `chunk`.
Codes all(CWaveWriter& w, std::uint32_t chunk = 1024) {
  // Adds chunk spare words filled with 0xA5A5, so a writer that writes past its points changes
  // them. The loop stops on the first call that returns 0.
  Codes out(w.NumPoints() + chunk, 0xA5A5);
  std::uint32_t at = 0;
  while (std::uint32_t n = w.WriteNextChunk(out.data() + at, chunk)) at += n;
  EXPECT_EQ(at, w.NumPoints());
  EXPECT_TRUE(std::all_of(out.begin() + at, out.end(), [](std::uint16_t v) { return v == 0xA5A5; }))
      << "written past the points";
  out.resize(at);
  return out;
}

// Each golden row gives the writer's arguments and the numpy codes. Every code must be within 1,
// at most 4 may differ at all, and the first must match exactly.
TEST(ShapeWriters, SineAgainstIndependentEvaluation) {
  for (const composer_test::SineGolden& g : composer_test::sineGoldens()) {
    SCOPED_TRACE(g.label);
    CSinWaveWriter w(g.points, g.cycles, g.level1, g.level2, g.phase, static_cast<WPT_BITS>(g.width));
    const Codes got = all(w);
    ASSERT_EQ(got.size(), g.codes.size());
    int exact = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_LE(std::abs(got[i] - g.codes[i]), 1) << "point " << i;
      exact += got[i] == g.codes[i];
    }
    EXPECT_GE(exact, static_cast<int>(got.size()) - 4);
    EXPECT_EQ(got[0], g.codes[0]);
  }
}

// Ends of the code range for both widths, the levels in either order.
TEST(ShapeWriters, CodeRangeOfBothWidths) {
  struct Case {
    WPT_BITS width;
    std::uint16_t mid, max;
  };
  // Full levels -8192 and 8191 map to 0 and the top code of each width. A phase-0 sine starts at
  // mid.
  for (const Case c : {Case{WPT_12BITS, 2048, 4095}, Case{WPT_14BITS, 8192, 16383}}) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << c.width << (swapped ? " levels high, low" : " levels low, high"));
      // Swapping the levels must give the same codes, so the writer orders the two levels itself.
      const float a = swapped ? 8191.0f : -8192.0f;
      const float b = swapped ? -8192.0f : 8191.0f;
      CSinWaveWriter sine(4096, 1, a, b, 0.0f, c.width);
      const Codes s = all(sine);
      EXPECT_EQ(s[0], c.mid);
      EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
      EXPECT_EQ(*std::max_element(s.begin(), s.end()), c.max);
      // 100 points at 50% duty: points 0-49 sit at the top code and points 50-99 at 0.
      CSquareWaveWriter square(100, 1, a, b, 50.0f, c.width);
      const Codes q = all(square);
      EXPECT_EQ(q[0], c.max);
      EXPECT_EQ(q[49], c.max);
      EXPECT_EQ(q[50], 0);
      EXPECT_EQ(q[99], 0);
    }
  }
  // The same wave from either order of the levels.
  CTriagleWaveWriter t1(300, 2, 1000.0f, -3000.0f, 30.0f, WPT_14BITS);
  CTriagleWaveWriter t2(300, 2, -3000.0f, 1000.0f, 30.0f, WPT_14BITS);
  EXPECT_EQ(all(t1), all(t2));
}

TEST(ShapeWriters, SquareDutyCycle) {
  struct Case {
    float duty;
    std::uint32_t highPoints;  // per cycle of 100
  };
  // Duty 150 behaves as 100, and duty 0 gives no high points in each 100-point cycle.
  for (const Case c : {Case{0.0f, 0}, Case{25.0f, 25}, Case{100.0f, 100}, Case{150.0f, 100}}) {
    SCOPED_TRACE(c.duty);
    CSquareWaveWriter w(200, 2, -8192.0f, 8191.0f, c.duty, WPT_14BITS);
    const Codes q = all(w);
    for (std::uint32_t i = 0; i < 200; ++i) {
      ASSERT_EQ(q[i], (i % 100) < c.highPoints ? 16383 : 0) << "point " << i;
    }
  }
}

TEST(ShapeWriters, TriangleMarksWithinACycle) {
  // 14 bits, full levels: C is code 8192, the high level 16383, the low level 0.
  struct Case {
    float duty;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> marks;
  };
  // Cycles of 100 points. At 50% the peak lies a quarter cycle in. At 0% the wave only falls from
  // mid to low and back; at 100% it only rises, through 12287 at point 25 and to 16383 at point
  // 50.
  const Case cases[] = {
      {50.0f, {{0, 8192}, {25, 16383}, {50, 8192}, {75, 0}, {100, 8192}}},
      {0.0f, {{0, 8192}, {25, 4096}, {50, 0}, {75, 4096}}},
      {100.0f, {{0, 8192}, {25, 12287}, {50, 16383}, {75, 12287}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duty);
    CTriagleWaveWriter w(200, 2, -8192.0f, 8191.0f, c.duty, WPT_14BITS);
    const Codes t = all(w);
    for (const auto& [at, code] : c.marks) EXPECT_NEAR(t[at], code, 1) << "point " << at;
    if (c.duty == 0.0f) {
      EXPECT_LE(*std::max_element(t.begin(), t.end()), 8192);
    }
    if (c.duty == 100.0f) {
      EXPECT_GE(*std::min_element(t.begin(), t.end()), 8191);
    }
  }
}

TEST(ShapeWriters, PeaksOfSincGaussAndExponential) {
  // Levels 1000 / -1000 at 14 bits: high code 9192, low code 7192.
  CSincWaveWriter sinc(1000, 2, -1000.0f, 1000.0f, 8.0f, WPT_14BITS);
  const Codes s = all(sinc);
  EXPECT_EQ(s[250], 9192);  // the middle of each cycle: exactly the high level
  EXPECT_EQ(s[750], 9192);
  EXPECT_LT(*std::max_element(s.begin(), s.begin() + 240), 9192);

  CGaussWaveWriter gauss(1000, 1, -1000.0f, 1000.0f, 100.0f, WPT_14BITS);
  // Exponent 100 over 1000 points: the peak sits at point 500. Point 400, 100 points away, sits
  // near 7192 + 2000/e ≈ 7928, and point 0 is back near the low level.
  const Codes g = all(gauss);
  EXPECT_EQ(g[500], 9192);
  EXPECT_NEAR(g[400], 7192 + 2000 / std::exp(1.0), 1);  // E points away: 1/e of the span
  EXPECT_NEAR(g[0], 7192, 1);

  // A negative exponent falls from the high level, and each 500-point cycle starts again at the
  // top.
  CExpWaveWriter falling(1000, 2, -1000.0f, 1000.0f, -680.0f, WPT_14BITS);
  const Codes f = all(falling);
  EXPECT_EQ(f[0], 9192);
  EXPECT_EQ(f[500], 9192);
  EXPECT_LT(f[499], f[1]);
  CExpWaveWriter rising(1000, 1, -1000.0f, 1000.0f, 100.0f, WPT_14BITS);
  const Codes r = all(rising);
  EXPECT_EQ(r[0], 7192);
  EXPECT_LT(r[68], 9192);                // still rising before E ln 2 = 69.3 points
  EXPECT_EQ(r[70], 9192);                // then at the high level for the rest
  EXPECT_EQ(r[999], 9192);
  // Exponent 0: the limit of a tiny positive exponent.
  CExpWaveWriter zero(100, 2, -1000.0f, 1000.0f, 0.0f, WPT_14BITS);
  const Codes z = all(zero);
  EXPECT_EQ(z[0], 7192);
  // Each 50-point cycle is low on its first point and high on all the others.
  EXPECT_EQ(z[1], 9192);
  EXPECT_EQ(z[50], 7192);
  EXPECT_EQ(z[99], 9192);
}

TEST(ShapeWriters, NoiseWithinItsBandFromTheRandomSource) {
  platform::seedRandom(7);
  CNoiseWaveWriter a(4096, 1, -4000.0f, 4000.0f, WPT_14BITS);
  const Codes first = all(a);
  // Peak to peak H = 4000 centred on the middle code.
  EXPECT_GE(*std::min_element(first.begin(), first.end()), 8192 - 2000);
  EXPECT_LE(*std::max_element(first.begin(), first.end()), 8192 + 2000);
  // The inner bounds require 4096 draws to come within 100 codes of each edge, so a band much
  // narrower than 4000 fails.
  EXPECT_LT(*std::min_element(first.begin(), first.end()), 8192 - 1900);
  EXPECT_GT(*std::max_element(first.begin(), first.end()), 8192 + 1900);
  platform::seedRandom(7);
  CNoiseWaveWriter b(4096, 1, -4000.0f, 4000.0f, WPT_14BITS);
  EXPECT_EQ(all(b), first);  // the writer never seeds the source itself
}

TEST(ShapeWriters, ChunkLoop) {
  CSinWaveWriter w(1124, 1, -8192.0f, 8191.0f, 0.0f, WPT_12BITS);
  std::vector<std::uint16_t> buf(2048, 0);
  // A null buffer or a zero count writes nothing and leaves the position at 0.
  EXPECT_EQ(w.WriteNextChunk(nullptr, 10), 0u);
  EXPECT_EQ(w.WriteNextChunk(buf.data(), 0), 0u);
  EXPECT_EQ(w.CurrPointIdx(), 0u);
  EXPECT_EQ(w.WriteNextChunk(buf.data(), 1024), 1024u);
  EXPECT_EQ(w.CurrPointIdx(), 1024u);
  EXPECT_FALSE(w.IsFinished());
  // Of 1124 points, the second call writes the 100 left over and finishes; any later call returns
  // 0.
  EXPECT_EQ(w.WriteNextChunk(buf.data(), 1024), 100u);
  EXPECT_TRUE(w.IsFinished());
  EXPECT_EQ(w.WriteNextChunk(buf.data(), 1024), 0u);

  // Writers of 0 points are finished at once and write nothing.
  CSinWaveWriter none(0, 1, -100.0f, 100.0f, 0.0f, WPT_12BITS);
  // Default-constructed writers of every shape behave as 0-point writers.
  std::unique_ptr<CWaveWriter> defaults[] = {
      std::make_unique<CSinWaveWriter>(),   std::make_unique<CSquareWaveWriter>(),
      std::make_unique<CTriagleWaveWriter>(), std::make_unique<CSincWaveWriter>(),
      std::make_unique<CGaussWaveWriter>(), std::make_unique<CExpWaveWriter>(),
      std::make_unique<CNoiseWaveWriter>(), std::make_unique<CDcWaveWriter>()};
  // The marker in buf[0] proves that none of the finished writers wrote.
  buf[0] = 0xBEEF;
  EXPECT_TRUE(none.IsFinished());
  EXPECT_EQ(none.WriteNextChunk(buf.data(), 16), 0u);
  for (auto& d : defaults) {
    EXPECT_TRUE(d->IsFinished());
    EXPECT_EQ(d->WriteNextChunk(buf.data(), 16), 0u);
  }
  EXPECT_EQ(buf[0], 0xBEEF);
}

TEST(ShapeWriters, ChunkSizesGiveIdenticalCodes) {
  using Make = std::function<std::unique_ptr<CWaveWriter>()>;
  // Each shape is made three times, so every chunk size starts from a fresh writer.
  const std::pair<const char*, Make> shapes[] = {
      {"sine", [] { return std::make_unique<CSinWaveWriter>(2000, 3, -5000.0f, 7000.0f, 45.0f, WPT_12BITS); }},
      {"square", [] { return std::make_unique<CSquareWaveWriter>(2000, 3, -5000.0f, 7000.0f, 30.0f, WPT_12BITS); }},
      {"triangle", [] { return std::make_unique<CTriagleWaveWriter>(2000, 3, -5000.0f, 7000.0f, 70.0f, WPT_14BITS); }},
      {"sinc", [] { return std::make_unique<CSincWaveWriter>(2000, 3, -5000.0f, 7000.0f, 8.0f, WPT_14BITS); }},
      {"gauss", [] { return std::make_unique<CGaussWaveWriter>(2000, 3, -5000.0f, 7000.0f, 50.0f, WPT_12BITS); }},
      {"exponential", [] { return std::make_unique<CExpWaveWriter>(2000, 3, -5000.0f, 7000.0f, -80.0f, WPT_14BITS); }},
  };
  for (const auto& [name, make] : shapes) {
    SCOPED_TRACE(name);
    auto a = make(), b = make(), c = make();
    const Codes whole = all(*c, 1024);
    // Chunk sizes 1, 16 and 1024 must all give the same codes, so a writer's state carries across
    // chunk boundaries.
    EXPECT_EQ(all(*a, 1), whole);
    EXPECT_EQ(all(*b, 16), whole);
  }
}

TEST(ShapeWriters, TruncValAndConstantWriter) {
  CDcWaveWriter dc;
  // At 12 bits TruncVal cuts toward zero and clamps to 0..4095: 17.9 gives 17, 1e9 gives 4095, and
  // NaN or negative infinity gives 0.
  dc.Init(4, 0.0f, -8192.0f, 8191.0f, WPT_12BITS);
  struct Case {
    float x;
    std::uint16_t code;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{-3.0f, 0}, Case{0.0f, 0}, Case{17.9f, 17}, Case{4095.0f, 4095}, Case{4095.9f, 4095},
                       Case{1e9f, 4095}, Case{nan, 0}, Case{-std::numeric_limits<float>::infinity(), 0}}) {
    EXPECT_EQ(dc.TruncVal(c.x), c.code) << c.x;
  }
  // The constant writer: the low bound at the middle code, the high bound at the top.
  struct DcCase {
    float level, b1, b2;
    std::uint16_t code;
  };
  // Level 0 in -8192..8191 lies halfway and gives 3072, between the middle code 2048 and the top
  // 4095. Swapped bounds put 8191 at the top. 9000 above the bounds of ±100 clamps to 4095, and
  // equal bounds give the middle code.
  for (const DcCase c : {DcCase{-8192.0f, -8192.0f, 8191.0f, 2048}, DcCase{8191.0f, 8191.0f, -8192.0f, 4095},
                         DcCase{0.0f, -8192.0f, 8191.0f, 3072}, DcCase{9000.0f, -100.0f, 100.0f, 4095},
                         DcCase{5.0f, 100.0f, 100.0f, 2048}}) {
    CDcWaveWriter w(3, c.level, c.b1, c.b2, WPT_12BITS);
    EXPECT_EQ(all(w), Codes(3, c.code)) << c.level << " in " << c.b1 << ", " << c.b2;
  }
}

}  // namespace
