// The pulse schemes: sections, levels and conflict rows of the six variants, the level
// control and polarity, and the normalisation to the least pattern dwell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wavgen/pattern/CDPulseGen.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

// This value is the expected dwell wherever a scheme raises a too-short section to the least
// dwell.
constexpr double M = 9.99e-10;  // the least pattern dwell

// from and to are level indices, 0 for the base level and 1 for the pulse level. Equal indices are
// a flat section, and unequal ones are an edge.
struct Section {
  int from;
  int to;
  double dwell;
};

// Each case applies its setup to a fresh generator, then gives the expected base and pulse levels,
// the sections and the returned conflict row, where 0 means no conflict.
struct SchemeCase {
  const char* what;
  std::function<void(CDPulseGen&)> setup;
  float base;
  float pulse;
  std::vector<Section> sections;
  uint16_t row;
};

TEST(DPulseScheme, Table) {
  using G = CDPulseGen;
  const SchemeCase cases[] = {
      {"defaults", [](G&) {}, 0.5f, 1.5f, {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"symmetrical ignores the trailing time",
       [](G& g) {
         // The defaults are 125 µs edges, a 75 µs top and a 675 µs rest, all inside the 1 ms
         // period. In symmetrical mode the 0.05 ms trailing time changes none of them.
         g.SetTransitionState(G::SYMMetrical);
         g.SetTrailTm(0.05e-3);
       },
       0.5f, 1.5f, {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"edges longer than the width", [](G& g) { g.SetWidthTm(0.1e-3); }, 0.5f, 1.5f,
       {{0, 1, 125e-6}, {1, 0, 125e-6}, {0, 0, 750e-6}}, 45},
      {"fast single over the whole period",
       [](G& g) {
         // FAST drops the edges, so a width equal to the period leaves only a trailing rest of the
         // least dwell.
         g.SetTransitionState(G::FAST);
         g.SetWidthTm(1e-3);
       },
       0.5f, 1.5f, {{1, 1, 1e-3}, {0, 0, M}}, 0},
      {"fast single wider than the period",
       [](G& g) {
         // A 2 ms width is kept whole even though it overruns the period, and the scheme reports
         // row 47.
         g.SetTransitionState(G::FAST);
         g.SetWidthTm(2e-3);
       },
       0.5f, 1.5f, {{1, 1, 2e-3}, {0, 0, M}}, 47},
      {"fast delayed half a dwell over",
       [](G& g) {
         // 0.5 ms of delay plus 0.5 ms + M/2 of width overruns by half a dwell. That gives no
         // conflict and no trailing rest.
         g.SetTransitionState(G::FAST);
         g.SetPulseMode(G::DELayed);
         g.SetDelayTm(0.5e-3);
         g.SetWidthTm(0.5e-3 + M / 2);
       },
       0.5f, 1.5f, {{0, 0, 0.5e-3}, {1, 1, 0.5e-3 + M / 2}}, 0},
      {"fast delayed over the period",
       [](G& g) {
         // 0.9 ms of delay plus the default 0.2 ms width overruns the period, giving row 47.
         g.SetTransitionState(G::FAST);
         g.SetPulseMode(G::DELayed);
         g.SetDelayTm(0.9e-3);
       },
       0.5f, 1.5f, {{0, 0, 0.9e-3}, {1, 1, 0.2e-3}}, 47},
      {"fast double without a gap",
       [](G& g) {
         // A zero gap between the two pulses is raised to M, and the final rest shrinks by the
         // same M.
         g.SetTransitionState(G::FAST);
         g.SetPulseMode(G::DOUBle);
         g.SetDoubleDelayTm(0.0);
       },
       0.5f, 1.5f, {{1, 1, 2e-4}, {0, 0, M}, {1, 1, 2e-4}, {0, 0, 1e-3 - 4e-4 - M}}, 0},
      {"fast double over the period",
       [](G& g) {
         // 0.2 + 0.7 + 0.2 ms overruns the period, so the double reports row 49 and keeps only a
         // rest of M.
         g.SetTransitionState(G::FAST);
         g.SetPulseMode(G::DOUBle);
         g.SetDoubleDelayTm(0.7e-3);
       },
       0.5f, 1.5f, {{1, 1, 2e-4}, {0, 0, 0.7e-3}, {1, 1, 2e-4}, {0, 0, M}}, 49},
      {"linear double without a gap",
       [](G& g) {
         // Two 325 µs linear pulses without a gap leave 350 µs of rest.
         g.SetPulseMode(G::DOUBle);
         g.SetDoubleDelayTm(0.0);
       },
       0.5f, 1.5f,
       {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6},
        {0, 0, 350e-6}},
       0},
      {"linear delayed without a delay",
       [](G& g) {
         // A zero delay still becomes a leading rest of M, taken out of the final rest.
         g.SetPulseMode(G::DELayed);
         g.SetDelayTm(0.0);
       },
       0.5f, 1.5f, {{0, 0, M}, {0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 1e-3 - M - 325e-6}}, 0},
      {"linear delayed over the period",
       [](G& g) {
         // 0.8 ms of delay plus a 325 µs pulse overruns, giving row 50 with no rest after the
         // pulse.
         g.SetPulseMode(G::DELayed);
         g.SetDelayTm(0.8e-3);
       },
       0.5f, 1.5f, {{0, 0, 0.8e-3}, {0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}}, 50},
      {"percent edges too short for a ramp",
       [](G& g) {
         // At a 5 ns period, 0.01 % edges come out far below M, so no edge sections remain, only a
         // top and a rest.
         g.SetConfType(G::PERCent);
         g.SetPeriod(5e-9);
         g.SetLeadPct(0.01f);
         g.SetTrailPct(0.01f);
       },
       0.5f, 1.5f,
       {{1, 1, (2e-9 - 2 * (0.01f * 5e-9 / 100 / 0.8)) / 2},
        {0, 0, 5e-9 - 2 * (0.01f * 5e-9 / 100 / 0.8) - (2e-9 - 2 * (0.01f * 5e-9 / 100 / 0.8)) / 2}},
       0},
      {"inverted", [](G& g) { g.SetPolarity(G::INVerted); }, -0.5f, -1.5f,
       {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"complement", [](G& g) { g.SetPolarity(G::COMPlement); }, 1.5f, 0.5f,
       {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"positive", [](G& g) { g.SetLevelCtlType(G::POSitive); }, 0.0f, 1.5f,
       {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"negative",
       [](G& g) {
         // With negative level control and a low level of -1, the levels become -1 for the base
         // and 0 for the pulse.
         g.SetLevelCtlType(G::NEGative);
         g.SetLowLevel(-1.0f);
       },
       -1.0f, 0.0f, {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
      {"amplitude and offset", [](G& g) { g.SetLevelCtlType(G::AOFFset); }, 0.0f, 1.0f,
       {{0, 1, 125e-6}, {1, 1, 75e-6}, {1, 0, 125e-6}, {0, 0, 675e-6}}, 0},
  };
  testing::PattFixture f;
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh generator per case keeps each case's setup from leaking into the next.
    CDPulseGen g(0, f.device, 16000400, 32001, 49152, nullptr);
    c.setup(g);
    CDPulseGen::WaveScheme s;
    // CalcWaveScheme still builds the scheme when it returns a conflict row, so the sections are
    // checked in conflicting cases too.
    EXPECT_EQ(g.CalcWaveScheme(s), c.row);
    EXPECT_EQ(s.levels[0], c.base);
    EXPECT_EQ(s.levels[1], c.pulse);
    ASSERT_EQ(s.count, c.sections.size());
    for (std::size_t i = 0; i < c.sections.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(s.pair[i][0], c.sections[i].from);
      EXPECT_EQ(s.pair[i][1], c.sections[i].to);
      // The tolerance is 1e-18 absolute plus 1e-12 relative, since expected dwells such as 1e-3 −
      // 4e-4 − M are computed sums.
      EXPECT_NEAR(s.dwell[i], c.sections[i].dwell, 1e-18 + 1e-12 * c.sections[i].dwell);
    }
  }
}

TEST(DPulseScheme, NormalizationTakesExactlyTheSectionCountSteps) {
  testing::PattFixture f;
  CDPulseGen g(0, f.device, 16000400, 32001, 49152, nullptr);
  CDPulseGen::WaveScheme s;
  // Zero, half a dwell (kept as M), less than half (removed), zero, long.
  s.Add(0, 0, 0.0);
  s.Add(0, 1, M / 2);
  s.Add(1, 1, M / 3);
  s.Add(1, 0, 0.0);
  s.Add(0, 0, 1e-3);
  g.NormalizeWaveScheme(s);
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(s.dwell[0], M);
  EXPECT_EQ(s.pair[0][1], 1);
  EXPECT_EQ(s.dwell[1], 1e-3);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
