// Layouts A and B built through their searches and builders over random lists of every
// map, symbol rates on a log grid, carrier off or on, both modes: each either refuses or
// gives a plan that the instrument can play as designed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/tests/iq/IQMaps.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using WavGen::testing::ModConstsFixture;

// How many samples a plan may have to be played through the design checker; of longer
// ones only the layout is checked (the instrument's 16 M-sample segments take long under
// the sanitizers), apart from the first `bigPlays`.
struct PlayLimit {
  uint32_t maxSamples = 0xFFFFFFFF;
  int bigPlays = 0;
};

// Everything a built plan must satisfy; `what` names the design.
void CheckBuilt(CDigIQMod& e, const ModIQList& list, double rate, bool compatible, bool playsBoth,
                const IMCConsts& cc, PlayLimit& limit, const std::string& what) {
  EXPECT_TRUE(e.ValidateResults()) << what;
  EXPECT_EQ(e.GetSclk(), e.SymbolLen() * rate) << what;
  bool play = e.GetSumSegsLen(I) <= limit.maxSamples;
  if (!play && limit.bigPlays > 0) {
    --limit.bigPlays;
    play = true;
  }
  WavGen::testing::DesignCheckOptions options;
  options.playSamples = play;
  for (const IQAxis axis : {I, Q}) {
    EXPECT_TRUE(WavGen::testing::IsSoundDesign(e.GetIQModScript(axis), cc, options)) << what << " axis " << axis;
    EXPECT_EQ(iqtest::PlayedIds(e, axis), iqtest::RepeatedIds(list, axis, e.GetNumDuplicates(axis)))
        << what << " axis " << axis;
    for (uint32_t s = 0; s < e.GetNumSegs(axis); ++s) {
      EXPECT_EQ(e.GetSegmentLen(s, axis) % e.CwCycleLen(), 0u) << what << " segment " << s;
    }
  }
  if (play && (compatible || playsBoth)) {
    const auto played = CScriptPlayer().PlayIQ(e.GetIQModScript(I), e.GetIQModScript(Q));
    EXPECT_TRUE(played.first.ok() && played.second.ok())
        << what << ": " << played.first.error << " / " << played.second.error;
  }
}

struct Counts {
  int builtA = 0, builtB = 0, carrierA = 0, carrierB = 0;
};

// One random design of the grids: a map (in turn), a list (random, or periodic when
// `periodic`), a rate on a log grid from minRate, the carrier off, prime or random, the mode.
struct RandomDesign {
  std::unique_ptr<IDigModMap> map;
  std::vector<unsigned char> raw;
  ModIQList list;
  double rate = 0, cw = 0;
  bool compatible = false;
  std::string what;

  RandomDesign(std::mt19937& rng, int i, double minRate, uint32_t maxList, bool periodic) {
    static const double primes[] = {10007, 1000003, 15485863, 179424673, 999999937};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::string& name = iqtest::MapNames()[i % iqtest::MapNames().size()];
    map = iqtest::MakeMap(name);
    const uint32_t alphabet = iqtest::AlphabetSize(name);
    raw.resize(1 + rng() % maxList);
    const uint32_t period = periodic ? 1 + rng() % 16 : static_cast<uint32_t>(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
      raw[k] = k < period ? static_cast<unsigned char>(rng() % alphabet) : raw[k - period];
    }
    list.Init(*map, raw.data(), static_cast<uint32_t>(raw.size()));
    rate = std::exp(std::log(minRate) + unit(rng) * std::log(2.5e8 / minRate));
    if (i % 3 == 1) cw = primes[rng() % 5];
    if (i % 3 == 2) cw = std::exp(std::log(1e4) + unit(rng) * std::log(1e5));
    compatible = (i / 2) % 2 == 0;
    what = name + " x " + std::to_string(raw.size()) + " at " + std::to_string(rate) + " on " + std::to_string(cw) +
           (compatible ? " (compatible)" : "");
  }
};

void RunDesigns(const IMCConsts& cc, uint32_t seed, int count, double minRate, Counts& n, PlayLimit limit = {}) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const RandomDesign d(rng, i, minRate, i % 3 == 0 ? 8 : 512, false);
    const ModIQList& list = d.list;
    const double rate = d.rate, cw = d.cw;
    const bool compatible = d.compatible;
    const std::string& what = d.what;
    const uint32_t maxVals = std::max(list.NumOfVals(I), list.NumOfVals(Q));
    uint32_t minLen = 0, maxLen = 0;
    if (!CDigIQMod::SymbolLenRange(rate, maxVals, &cc, minLen, maxLen)) continue;

    CDigIQMod e(cc, nullptr);
    double sclk = 0;
    uint32_t len = 0, cycle = 0;
    if (CDigIQMod::TrySymbolPerSeg(minLen, maxLen, maxVals, rate, cw, &cc, sclk, len, cycle)) {
      const iqtest::Captured r = iqtest::CaptureErr([&] {
        return compatible ? e.BuildWithSymbolPerSeg2(list, sclk, len, cycle)
                          : e.BuildWithSymbolPerSeg(list, sclk, len, cycle);
      });
      EXPECT_EQ(r.err, "") << what;  // a refusal is silent
      if (r.result) {
        e.TakeLevels(list);
        CheckBuilt(e, list, rate, compatible, false, cc, limit, "A: " + what);
        ++n.builtA;
        n.carrierA += cycle > 1;
      }
    }
    uint32_t seg = 0, dups = 0;
    if (CDigIQMod::TryAllInOneSeg(minLen, maxLen, list.ListLength(), rate, cw, &cc, sclk, seg, len, cycle, dups)) {
      const iqtest::Captured r = iqtest::CaptureErr([&] { return e.BuildAllInOneSeg(list, dups, sclk, seg, len, cycle); });
      EXPECT_EQ(r.err, "") << what;
      if (r.result) {
        e.TakeLevels(list);
        CheckBuilt(e, list, rate, compatible, true, cc, limit, "B: " + what);
        ++n.builtB;
        n.carrierB += cycle > 1;
      }
    }
  }
}

// Whole designs through the selection: RES_OK with a sound plan, or a refusal with the
// engine reset; never the work limit.
void RunSelections(const IMCConsts& cc, uint32_t seed, int count, double minRate, Counts& n, PlayLimit limit = {}) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const RandomDesign d(rng, i, minRate, 512, i % 2 == 0);
    const ModIQList& list = d.list;
    const double rate = d.rate, cw = d.cw;
    const bool compatible = d.compatible;
    const std::string& what = d.what;
    CDigIQMod e(cc, nullptr);
    ::testing::internal::CaptureStderr();
    const uint32_t rc = e.BuildWave(list, rate, compatible ? CDigIQMod::kIQCompatible : CDigIQMod::kIQPlain, cw);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("work limit"))) << what;
    if (rc == RetCode::RES_OK) {
      CheckBuilt(e, list, rate, compatible, e.GetNumSegs(I) == 1 && !e.IsSequencerUsed(I), cc, limit, what);
      ++n.builtA;
      n.carrierA += e.CwCycleLen() > 1;
    } else {
      EXPECT_TRUE(rc == RetCode::ERR_INVALIDARG || rc == RetCode::ERR_OUTOFMEMORY) << what << ": " << err;
      EXPECT_EQ(e.GetSclk(), 0.0) << what;
      EXPECT_EQ(e.GetNumSegs(I) + e.GetNumSegs(Q), 0u) << what;
      ++n.builtB;
    }
  }
}

TEST(DigIQDesigns, SelectionSmallMemory) {
  Counts n;
  ModConstsFixture f(ModConstsFixture::Memory{24576, 64, 1024});
  RunSelections(f.consts, 4, 80, 5.0, n);
  ModConstsFixture g(ModConstsFixture::Memory{2048, 24, 64});
  RunSelections(g.consts, 5, 60, 5e4, n);
  EXPECT_GT(n.builtA, 40);
  EXPECT_GT(n.carrierA, 10);
}

TEST(DigIQDesigns, SelectionInstrumentBounds) {
  Counts n;
  ModConstsFixture f;
  RunSelections(f.consts, 6, 12, 5.0, n, PlayLimit{1u << 20, 0});
  EXPECT_GT(n.builtA, 4);
}

TEST(DigIQDesigns, SmallMemory) {
  Counts n;
  ModConstsFixture f(ModConstsFixture::Memory{24576, 64, 1024});
  RunDesigns(f.consts, 1, 100, 5e3, n);
  ModConstsFixture g(ModConstsFixture::Memory{12000, 16, 64});
  RunDesigns(g.consts, 2, 70, 5e4, n);
  EXPECT_GT(n.builtA, 30);
  EXPECT_GT(n.builtB, 30);
  EXPECT_GT(n.carrierA, 10);
  EXPECT_GT(n.carrierB, 10);
}

TEST(DigIQDesigns, InstrumentBounds) {
  // Plans of up to 1 M samples per axis are played.
  Counts n;
  ModConstsFixture f;
  RunDesigns(f.consts, 3, 14, 1e4, n, PlayLimit{1u << 20, 0});
  EXPECT_GT(n.builtA + n.builtB, 5);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
