// The analog waves' common base: shape functions, segment length from a cycle, the
// one-segment script, the writer frame's refusals and the design convention.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/tests/wavcore/test_script.h"
#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/ExactFmod.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/analog/AnalogWaves.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
// Unit tests of what all analog modulation waves share. They cover the 8192-point sine table and
// the shape functions built on it, and how CModWave turns a wanted point count into a segment
// length and cycle count. They also cover the fixed one-segment script every wave reports, the
// checks WriteSegmentChunk makes on its context, the return and logging rules of DesignWave, and
// CopyInfo. Each test builds its own waves on a ModConstsFixture, except where the point is a wave
// without constants. A second group checks ExactFmod and ExactFmodFrom bit for bit against
// std::fmod.
constexpr double kPi = std::numbers::pi;

TEST(StdWavCycl, SineTableAndShapeFunctions) {
  const auto& t = CStdWavCycl::SineSamples;
  // t[1] is pinned to eight decimals, so the loop below allows 5e-9, half a unit in the last of
  // them.
  EXPECT_EQ(t[1], 0.00076699);
  EXPECT_EQ(t[2048], 1.0);
  EXPECT_EQ(t[4096], 0.0);
  // The midpoint is stored as negative zero, and the test pins that sign.
  EXPECT_TRUE(std::signbit(t[4096]));
  EXPECT_EQ(t[6144], -1.0);
  // Steps of 97 sample points spread over the whole cycle without checking all 8192.
  for (uint32_t i = 0; i < CStdWavCycl::CycleLen; i += 97) {
    EXPECT_NEAR(t[i], std::sin(2 * kPi * i / 8192), 5e-9) << i;
  }

  EXPECT_DOUBLE_EQ(CStdWavCycl::Triangle(kPi / 2), 1.0);
  EXPECT_NEAR(CStdWavCycl::Triangle(kPi), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(CStdWavCycl::Triangle(3 * kPi / 2), -1.0);
  // Square is +1 up to and including pi and -1 just past it, so the level change sits exactly at
  // the half cycle.
  EXPECT_EQ(CStdWavCycl::Square(kPi), 1.0);
  EXPECT_EQ(CStdWavCycl::Square(kPi + 1e-9), -1.0);
  EXPECT_EQ(CStdWavCycl::Ramp(0.0), -1.0);
  EXPECT_EQ(CStdWavCycl::RampWav(0), -1.0);
  EXPECT_EQ(CStdWavCycl::RampWav(4096), 0.0);
  EXPECT_EQ(CStdWavCycl::TringWav(2048), 1.0);
  EXPECT_EQ(CStdWavCycl::TringWav(6144), -1.0);
  // The sample form keeps the same edge: index 4096 is still high and 4097 is already low.
  EXPECT_EQ(CStdWavCycl::SquarWav(4096), 1.0);
  EXPECT_EQ(CStdWavCycl::SquarWav(4097), -1.0);
  // Indices past 8192 wrap around to the same cycle.
  EXPECT_EQ(CStdWavCycl::SinWav(8192 + 2048), 1.0);

  // Ids follow the generator's choices; 7 is flat everywhere.
  EXPECT_EQ(CStdWavCycl::GetCwFunc(1)(kPi / 2), 1.0);
  EXPECT_EQ(CStdWavCycl::GetWavCwSampFunc(2)(100), 1.0);
  for (double x : {0.0, 1.0, kPi, 5.0}) EXPECT_EQ(CStdWavCycl::GetCwFunc(7)(x), 0.0);
  for (uint32_t i : {0u, 1000u, 4096u}) EXPECT_EQ(CStdWavCycl::GetWavMwSampFunc(7)(i), 0.0);
}

TEST(ModWave, CalcSegLenTable) {
  ModConstsFixture f;
  CModNone w(f.consts, nullptr);
  struct Case {
    double points;
    uint32_t segLen, cycles;
  };
  // Counts are rounded down to a multiple of 16 (1000.7 gives 992, 193 gives 192) and capped at
  // 102400. Short cycles are packed several to a segment: 23 points give 12 cycles in 240. Counts
  // of 1 or less still give 96 cycles in 192 points, so no case yields an empty segment.
  const Case cases[] = {
      {102400.0, 102400, 1}, {5e6, 102400, 1}, {1000.7, 992, 1}, {193.0, 192, 1},
      {23.0, 240, 12},       {3.9, 192, 96},   {1.0, 192, 96},   {0.0, 192, 96},
  };
  for (const Case& c : cases) {
    w.CalcSegLen(c.points);
    EXPECT_EQ(w.SegLen(), c.segLen) << c.points;
    EXPECT_EQ(w.NumMwCycles(), c.cycles) << c.points;
  }
}

TEST(ModWave, OneSegmentScript) {
  ModConstsFixture f;
  CModAm w(f.consts, nullptr);
  // Before any design the wave already reports a 1 GHz clock and one segment of 102400 points; the
  // memory figure is 16 above the data length.
  EXPECT_EQ(w.GetSclk(), 1e9);
  EXPECT_EQ(w.GetNumSegs(), 1u);
  EXPECT_EQ(w.GetSegmentLen(0), 102400u);
  EXPECT_EQ(w.GetSegmentLen(1), 0u);
  EXPECT_EQ(w.GetSumSegsLen(), 102400u);
  EXPECT_EQ(w.GetTotDataLen(), 102400u);
  EXPECT_EQ(w.GetTotMemUsed(), 102416u);
  EXPECT_FALSE(w.IsSequencerUsed());
  EXPECT_EQ(w.GetNumSeqLines(), 0u);
  // The outputs start at 9, so the zero sum shows that GetSeqLine clears them while returning
  // false.
  uint32_t seg = 9, rep = 9;
  uint8_t flag = 9;
  EXPECT_FALSE(w.GetSeqLine(0, seg, rep, flag));
  EXPECT_EQ(seg + rep + flag, 0u);
  EXPECT_TRUE(w.GetMarkerInfo(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(w.IsIQModulation());
  // There is no IQ modulation, so asking for the Q script returns the main script.
  EXPECT_EQ(w.GetIQModSqript(Q), w.GetModScript());
  float a = 5, o = 5;
  // Returns 0 and zeroes both values it was given, so the caller keeps its own output settings.
  EXPECT_EQ(w.ShouldSetOutputSettings(&a, &o), 0);
  EXPECT_EQ(a + o, 0.0f);
  EXPECT_FALSE(w.IsRepTriggerUsed(nullptr));
  EXPECT_TRUE(w.IsDesginNeeded(0));

  // Without constants there is no segment.
  CModFm bare;
  bare.ResetInfo();
  EXPECT_EQ(bare.GetNumSegs(), 0u);
  EXPECT_EQ(bare.GetTotMemUsed(), 0u);
  EXPECT_EQ(bare.GetSclk(), 0.0);
  // Setters on a wave without constants are refused with 2.
  EXPECT_EQ(bare.SetCwFreq(1e6), 2);
}

TEST(ModWave, WriterRefusesForeignOrWrongContexts) {
  ModConstsFixture f;
  CModNone w(f.consts, nullptr);
  // The writer frame needs a designed wave. Each block below builds a context the frame must
  // refuse, returning zero samples and setting the error bit.
  ASSERT_EQ(w.DesignWave(0), 0);
  uint16_t buf[8];
  CSampBuffWriter sink;

  // A context naming segment 1.
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &sink;
  w.StartWriteSegment(ctx, 0, false);
  // The context is started for segment 0 and then pointed at segment 1, which a one-segment wave
  // does not have.
  ctx.segIdx_ = 1;
  sink.Init(buf, 8);
  EXPECT_EQ(w.WriteSegmentChunk(ctx), 0u);
  EXPECT_TRUE(ctx.ErrorBit());

  // A context started by another script; its end is refused too and left alone.
  testing::TestScript other;
  other.segs = {std::vector<uint16_t>(192, 1)};
  WriteSegs::SegWrCtx foreign;
  foreign.pWriter_ = &sink;
  other.StartWriteSegment(foreign, 0, false);
  sink.Init(buf, 8);
  EXPECT_EQ(w.WriteSegmentChunk(foreign), 0u);
  EXPECT_TRUE(foreign.ErrorBit());
  // Ending a foreign context must leave its owner as the other script, so w neither takes it over
  // nor clears it.
  w.EndWriteSegment(foreign, true);
  EXPECT_EQ(foreign.pOwner_, static_cast<WriteSegs*>(&other));

  // A prefix asked for after samples were written.
  WriteSegs::SegWrCtx late;
  late.pWriter_ = &sink;
  w.StartWriteSegment(late, 0, false);
  sink.Init(buf, 8);
  // The first chunk fills all 8 words. Raising the prefix flag afterwards is refused, and
  // nWritten_ stays at 8.
  EXPECT_EQ(w.WriteSegmentChunk(late), 8u);
  late.status_ |= WriteSegs::SegWrCtx::kWritePrefix;
  sink.Init(buf, 8);
  EXPECT_EQ(w.WriteSegmentChunk(late), 0u);
  EXPECT_TRUE(late.ErrorBit());
  EXPECT_EQ(late.nWritten_, 8u);

  // No sink, or not initialised.
  WriteSegs::SegWrCtx noSink;
  // noSink has no writer at all; fresh has a writer but was never started.
  w.StartWriteSegment(noSink, 0, false);
  EXPECT_EQ(w.WriteSegmentChunk(noSink), 0u);
  EXPECT_TRUE(noSink.ErrorBit());
  WriteSegs::SegWrCtx fresh;
  fresh.pWriter_ = &sink;
  EXPECT_EQ(w.WriteSegmentChunk(fresh), 0u);
  EXPECT_TRUE(fresh.ErrorBit());
}

TEST(ModWave, DesignConventionAndLogLines) {
  // Without constants: 76 with the exception line, flag set.
  struct Case {
    const char* cls;
    testing::Designed (*design)();
  };
  // Each wave is built without constants and designed through DesignLogged, which captures the log
  // line.
  const Case cases[] = {
      {"CModNone", [] { CModNone w; return testing::DesignLogged(w); }},
      {"CModAm", [] { CModAm w; return testing::DesignLogged(w); }},
      {"CModFm", [] { CModFm w; return testing::DesignLogged(w); }},
      {"CModSweep", [] { CModSweep w; return testing::DesignLogged(w); }},
      {"CModChirp", [] { CModChirp w; return testing::DesignLogged(w); }},
  };
  for (const Case& c : cases) {
    const testing::Designed d = c.design();
    EXPECT_EQ(d.row, 76) << c.cls;
    // The log names the class and a source line; the test leaves the line number open.
    EXPECT_TRUE(d.log.starts_with(std::string("ERR: ") + c.cls + "::DesignWave() (line ")) << d.log;
    EXPECT_TRUE(d.log.ends_with("): not initialized.\n")) << d.log;
  }

  // 79 leaves the flag as it was and logs nothing; 0 clears it.
  ModConstsFixture f;
  CModSweep s(f.consts, nullptr);
  ASSERT_EQ(s.DesignWave(0), 0);
  EXPECT_FALSE(s.IsDesginNeeded(0));
  // Each setter returns 1 for a change and raises the design flag; the 10 to 20 kHz run is then
  // refused with 79.
  ASSERT_EQ(s.SetStartFreq(1e4), 1);
  ASSERT_EQ(s.SetStopFreq(2e4), 1);
  const testing::Designed refused = testing::DesignLogged(s);
  EXPECT_EQ(refused.row, 79);
  EXPECT_EQ(refused.log, "");
  EXPECT_TRUE(s.IsDesginNeeded(0));
  // ClearTempInfo leaves the flag set as well.
  s.ClearTempInfo();
  EXPECT_TRUE(s.IsDesginNeeded(0));
}

TEST(ModWave, CopiesTakeEverySetting) {
  ModConstsFixture f;
  CModChirp a(f.consts, nullptr);
  // Sets values on several layers (chirp envelope, sweep spacing, repeat time, carrier shape),
  // then designs, so the designed clock and segment length are also there to copy.
  ASSERT_EQ(a.SetAmDepth(20), 1);
  ASSERT_EQ(a.SetFreqSpacing(1), 1);
  ASSERT_EQ(a.SetRepeatTime(1e-3), 1);
  ASSERT_EQ(a.SetCwShape(3), 1);
  ASSERT_EQ(a.DesignWave(0), 0);
  CModChirp b;
  // b was built without constants; CopyInfo brings a's constants pointer along with the settings.
  b.CopyInfo(a);
  EXPECT_EQ(b.Consts(), a.Consts());
  EXPECT_EQ(b.AmDepth(), 20.0);
  EXPECT_EQ(b.FreqSpacing(), 1u);
  EXPECT_EQ(b.RepeatTime(), 1e-3);
  EXPECT_EQ(b.CwShape(), 3u);
  EXPECT_EQ(b.GetSclk(), a.GetSclk());
  EXPECT_EQ(b.SegLen(), a.SegLen());
  // The design state is copied too, so the copy needs no new design.
  EXPECT_FALSE(b.IsDesginNeeded(0));

  CModFm fm(f.consts, nullptr);
  ASSERT_EQ(fm.SetMwFreq(1e5), 1);
  ASSERT_EQ(fm.DesignWave(0), 0);
  CModFm fm2;
  fm2.CopyInfo(fm);
  EXPECT_EQ(fm2.ActCwFreq(), fm.ActCwFreq());
  EXPECT_EQ(fm2.CwCyclesPerMwCycle(), fm.CwCyclesPerMwCycle());
  // The copy, never designed itself, writes exactly the same samples as the original.
  EXPECT_EQ(testing::WriteWave(fm2, 1024, false).samples, testing::WriteWave(fm, 1024, false).samples);
}

}  // namespace
}  // namespace KavorElectronics::WavGen

namespace KavorElectronics::WavGen {
namespace {

TEST(ExactFmod, SameBitsAsTheLibrary) {
  std::mt19937_64 rng(7);
  int checked = 0;
  // 400000 trials, a quarter from each of four input families chosen by t % 4.
  for (int t = 0; t < 400000; ++t) {
    double x = 0, y = 1;
    switch (t % 4) {
      case 0:  // sample index and a cycle length, as the writers use them
        y = std::uniform_real_distribution<double>(1.5, 2e5)(rng);
        x = static_cast<double>(rng() % 204800);
        break;
      case 1:
        y = std::exp(std::uniform_real_distribution<double>(-30, 30)(rng));
        x = std::exp(std::uniform_real_distribution<double>(-30, 40)(rng));
        break;
      case 2: {  // any bits
        const uint64_t a = rng(), b = rng();
        std::memcpy(&x, &a, 8);
        std::memcpy(&y, &b, 8);
        x = std::fabs(x);
        y = std::fabs(y);
        // Random bits can give NaN, infinity or a zero divisor; those trials are skipped and not
        // counted.
        if (!std::isfinite(x) || !std::isfinite(y) || y == 0) continue;
        break;
      }
      default:  // just beside whole multiples, where the quotient rounds up
        y = std::uniform_real_distribution<double>(0.1, 100)(rng);
        x = std::nextafter(y * static_cast<double>(rng() % 100000), (rng() & 1) ? 0.0 : 1e300);
        break;
    }
    const double a = ExactFmod(x, y), b = std::fmod(x, y);
    // memcmp compares the bits, so even the sign of a zero result must match std::fmod.
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << x << " " << y;
    // From a quotient estimate raised a little above x / y, as the sweep writer forms it.
    const double q = x / y;
    // The hints are the quotient itself, one step above it, and 2^-40 above it relative, so
    // estimates that are slightly high are covered.
    for (double hint : {q, std::nextafter(q, 1e300), q * (1.0 + 0x1p-40)}) {
      const double c = ExactFmodFrom(x, y, hint);
      ASSERT_EQ(std::memcmp(&c, &b, sizeof c), 0) << x << " " << y << " hint " << hint;
    }
    ++checked;
  }
  // Families 0, 1 and 3 always count, which makes 300000 by themselves, so passing needs at least
  // one random-bit pair to get through the filter.
  EXPECT_GT(checked, 300000);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
