// The writers of the analog waves over random designs of every type and shape: the codes
// do not depend on where the chunks end, stay within the DAC's range, the prefix carries
// the code of the start state, and a sink of one point takes one call per point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/analog/AnalogWaves.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
using testing::WriteWave;
using testing::Written;

class WriterProps : public ::testing::Test {
 protected:
  double LogUniform(double lo, double hi) {
    return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng_));
  }
  uint16_t Pick(uint16_t n) { return static_cast<uint16_t>(rng_() % n); }

  // A designed wave of the given type with random settings.
  std::unique_ptr<CModWave> RandomWave(int type, std::string& what) {
    for (;;) {
      std::unique_ptr<CModWave> w;
      char text[200];
      switch (type) {
        case 0: {
          auto n = std::make_unique<CModNone>(f_.consts, nullptr);
          n->SetCwFreq(LogUniform(1e4, 1e9));
          std::snprintf(text, sizeof text, "none %.9g", n->CwFreq());
          w = std::move(n);
          break;
        }
        case 1: {
          auto am = std::make_unique<CModAm>(f_.consts, nullptr);
          am->SetMwFreq(LogUniform(1e3, 1e6));
          am->SetCwFreq(std::min(1e9, am->MwFreq() * LogUniform(10, 4e4)));
          am->SetModDepth(std::uniform_real_distribution<double>(0, 200)(rng_));
          am->SetMwShape(Pick(4));
          std::snprintf(text, sizeof text, "am %.9g/%.9g d%.4g m%u", am->CwFreq(), am->MwFreq(), am->ModDepth(),
                        am->MwShape());
          w = std::move(am);
          break;
        }
        case 2: {
          auto fm = std::make_unique<CModFm>(f_.consts, nullptr);
          fm->SetMwFreq(LogUniform(1e3, 1e8));
          fm->SetCwFreq(std::min(1e9, fm->MwFreq() * LogUniform(10, 4e4)));
          fm->SetMaxFreqDeviation(fm->CwFreq() * LogUniform(1e-3, 2.0));
          fm->SetMwShape(Pick(4));
          std::snprintf(text, sizeof text, "fm %.9g/%.9g dev %.9g m%u", fm->CwFreq(), fm->MwFreq(),
                        fm->MaxFreqDeviation(), fm->MwShape());
          w = std::move(fm);
          break;
        }
        default: {
          std::unique_ptr<CSweepChirp> sc;
          if (type == 3) {
            sc = std::make_unique<CModSweep>(f_.consts, nullptr);
          } else {
            auto ch = std::make_unique<CModChirp>(f_.consts, nullptr);
            ch->SetAmDepth(std::uniform_real_distribution<double>(0, 100)(rng_));
            ch->SetAmDirect(static_cast<uint8_t>(Pick(2)));
            ch->SetAmSpacing(static_cast<uint8_t>(Pick(2)));
            sc = std::move(ch);
          }
          sc->SetModPeriod(LogUniform(1.4e-6, 1e-3));
          sc->SetStartFreq(LogUniform(1e4, 1e9));
          sc->SetStopFreq(LogUniform(1e4, 1e9));
          sc->SetFreqSpacing(Pick(2));
          sc->SetFreqDirect(Pick(2));
          std::snprintf(text, sizeof text, "%s %.9g->%.9g in %.6g s sp%u dir%u", type == 3 ? "sweep" : "chirp",
                        sc->StartFreq(), sc->StopFreq(), sc->ModPeriod(), sc->FreqSpacing(), sc->FreqDirect());
          w = std::move(sc);
          break;
        }
      }
      w->SetCwShape(Pick(4));
      ::testing::internal::CaptureStderr();
      const uint16_t row = w->DesignWave(0);
      ::testing::internal::GetCapturedStderr();
      if (row == 0) {
        what = std::string(text) + " cw" + std::to_string(w->CwShape());
        return w;
      }
    }
  }

  ModConstsFixture f_;
  std::mt19937_64 rng_{20260554};
};

TEST_F(WriterProps, ChunkingRangeAndPrefix) {
  int shortOnes = 0;
  for (int type = 0; type < 5; ++type) {
    for (int rep = 0; rep < 10; ++rep) {
      std::string what;
      const std::unique_ptr<CModWave> w = RandomWave(type, what);
      SCOPED_TRACE(what);
      const Written big = WriteWave(*w, 1024, true);
      ASSERT_FALSE(big.error);
      ASSERT_EQ(big.samples.size(), w->SegLen());
      ASSERT_EQ(big.prefix.size(), 16u);
      // The prefix carries the code of the start state: sample 0, except for FM, whose
      // start state is the carrier at phase 0 before the first modulating sample moves it.
      const uint16_t start =
          type == 2 ? static_cast<uint16_t>(2047 + 2047 * CStdWavCycl::GetWavCwSampFunc(w->CwShape())(0))
                    : big.samples[0];
      for (uint16_t p : big.prefix) EXPECT_EQ(p, start);
      EXPECT_LE(*std::max_element(big.samples.begin(), big.samples.end()), 4094);
      const Written seven = WriteWave(*w, 7, true);
      EXPECT_EQ(seven.samples, big.samples);
      EXPECT_EQ(seven.prefix, big.prefix);
      const Written plain = WriteWave(*w, 1024, false);
      EXPECT_EQ(plain.samples, big.samples);
      // One point per call: only for the shorter segments, to keep the run short.
      if (w->SegLen() <= 30000 || rep == 0) {
        ++shortOnes;
        const Written one = WriteWave(*w, 1, true);
        EXPECT_EQ(one.samples, big.samples);
        EXPECT_EQ(one.calls, w->SegLen() + 16);
      }
    }
  }
  EXPECT_GE(shortOnes, 5);
}

TEST_F(WriterProps, RampModulatedFmStaysInRange) {
  // The ramp starts at -1: the carrier position is negative on the first samples of
  // every modulating cycle.
  CModFm fm(f_.consts, nullptr);
  fm.SetCwShape(3);
  for (uint16_t mw = 0; mw < 4; ++mw) {
    fm.SetMwShape(mw);
    ASSERT_EQ(fm.DesignWave(0), 0);
    const Written w = WriteWave(fm, 1024, false);
    EXPECT_LE(*std::max_element(w.samples.begin(), w.samples.end()), 4094) << mw;
  }
}

TEST_F(WriterProps, SineCarrierCodesAreTheLibrarySine) {
  // The sine carrier is rotated between library anchors; every code must still be the
  // one the library's sine of the sample's phase gives.
  for (int rep = 0; rep < 40; ++rep) {
    CModNone n(f_.consts, nullptr);
    n.SetCwFreq(LogUniform(1e4, 1e9));
    ASSERT_EQ(n.DesignWave(0), 0);
    const Written w = WriteWave(n, 1000, false);
    const double cycle = n.GetSclk() / n.CwFreq();
    const double delta = 2.0 * std::numbers::pi / cycle;
    const double offset = cycle <= 2.5 ? 0.5 : 0.0;
    for (uint32_t i = 0; i < w.samples.size(); ++i) {
      const double v = 2047.0 + 2047.0 * std::sin((i + offset) * delta);
      ASSERT_EQ(w.samples[i], static_cast<uint16_t>(static_cast<int32_t>(v))) << n.CwFreq() << " at " << i;
    }
  }
}

TEST_F(WriterProps, StartCodesOfTheShapes) {
  // Sine 2047, square 4094, ramp 0, triangle 2047; a cycle of two points is sampled at
  // 90 and 270 degrees, so the sine alternates full scale.
  struct Case {
    double freq;
    uint16_t shape;
    uint16_t first, second;
  };
  const Case cases[] = {
      {1e6, 0, 2047, 2057}, {1e6, 2, 4094, 4094}, {1e6, 3, 0, 3}, {1e6, 1, 2047, 2053},
      {1e9, 0, 4094, 0},    {1e9, 1, 4094, 0},    {1e9, 2, 4094, 0},
  };
  for (const Case& c : cases) {
    CModNone n(f_.consts, nullptr);
    n.SetCwFreq(c.freq);
    n.SetCwShape(c.shape);
    ASSERT_EQ(n.DesignWave(0), 0);
    const Written w = WriteWave(n, 1024, true);
    EXPECT_EQ(w.prefix[0], c.first) << c.freq << " " << c.shape;
    EXPECT_EQ(w.samples[0], c.first) << c.freq << " " << c.shape;
    EXPECT_EQ(w.samples[1], c.second) << c.freq << " " << c.shape;
  }
  // AM with depth 0 is the bare carrier; the chirp with depth 100 has a flat envelope.
  CModAm am(f_.consts, nullptr);
  am.SetModDepth(0);
  ASSERT_EQ(am.DesignWave(0), 0);
  const Written a = WriteWave(am, 1024, false);
  for (size_t i = 0; i < a.samples.size(); i += 13) {
    EXPECT_EQ(a.samples[i], static_cast<uint16_t>(2047 + 2047 * CStdWavCycl::SinWav(
                                                                    static_cast<uint32_t>(8192 / 104.0 * (i % 104)))));
  }
  CModChirp ch(f_.consts, nullptr);
  ch.SetAmDepth(100);
  ch.SetStopFreq(4e7);
  ASSERT_EQ(ch.DesignWave(0), 0);
  const Written c = WriteWave(ch, 1024, false);
  CModSweep sw(f_.consts, nullptr);
  sw.SetStopFreq(4e7);
  ASSERT_EQ(sw.DesignWave(0), 0);
  EXPECT_EQ(c.samples, WriteWave(sw, 1024, false).samples);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
