// A table of step and ramp patterns drawn at random (fixed seed): each either fails with
// 111 or plays what its items say, keeps the device's segment rules and the bounds, and
// writes the same samples into sinks of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"
#include "wavgen/pattern/tests/PattPlayCheck.h"

namespace KavorElectronics::WavGen {
namespace {

using ModCore::CScriptPlayer;
using ModCore::PlayedScript;
using ModCore::PlayOptions;
using testing::PattFixture;

struct Drawn {
  bool ramp = false;
  bool user = false;
  double sclkOrUnit = 0;  // the user clock, or the dwell unit of an AUTO pattern
  bool runFlag = false;
  bool smallMemory = false;
  std::vector<digpattdata_t> items;
  float startLevel = 0;
  std::string Describe() const {
    return std::string(ramp ? "ramp" : "step") + (user ? " user " : " auto unit ") + std::to_string(sclkOrUnit) +
           " items " + std::to_string(items.size()) + (runFlag ? " run" : "") + (smallMemory ? " small" : "");
  }
};

class Drawer {
 public:
  explicit Drawer(uint32_t seed) : rng_(seed) {}

  Drawn Draw() {
    Drawn d;
    d.ramp = Pick(2) == 1;
    d.user = Pick(3) == 0;
    d.runFlag = Pick(2) == 1;
    d.smallMemory = Pick(5) == 0;
    static constexpr uint32_t kCounts[] = {1, 2, 3, 4, 7, 20, 100, 400, 1000};
    const uint32_t n = kCounts[Pick(std::size(kCounts))];
    // Whole fractions of 80 MHz: units of m x 12.5 ns.
    static constexpr uint32_t kUnits[] = {1, 2, 3, 5, 8, 10, 16, 40, 80, 400, 800, 8000};
    // Ramps take a memory point per sample: shorter units keep them within memory, except
    // for a few that must overrun it.
    double unit = 12.5e-9 * kUnits[Pick(std::size(kUnits) - (d.ramp ? 3 : 0))];
    if (d.user) {
      d.sclkOrUnit = std::uniform_real_distribution<double>(80e6, 2.3e9)(rng_);
      unit = 1.0 / d.sclkOrUnit * (1 + Pick(40));
    } else {
      d.sclkOrUnit = unit;
    }
    // Dwell times of 1 to a few hundred units, shorter for long ramp lists; the total
    // within 20 s.
    const uint32_t maxUnits = d.ramp ? std::max<uint32_t>(2, 2000 / n) : 400;
    const bool overrun = d.ramp && Pick(10) == 0;
    static constexpr float kLevels[] = {-2.0f, -1.0f, -0.25f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    double total = 0;
    for (uint32_t i = 0; i < n; ++i) {
      double dwell = unit * (1 + Pick(maxUnits));
      if (Pick(20) == 0) dwell = 0.0;  // a table may hold a dwell time of 0
      if (overrun && i == 0) dwell = 0.5;
      dwell = std::min(dwell, 1.0);
      if (total + dwell > 19.0) dwell = 0.0;
      total += dwell;
      const float level = Pick(4) == 0 && i > 0 ? d.items.back().Level() : kLevels[Pick(std::size(kLevels))];
      d.items.push_back(digpattdata_t::Make(level, dwell));
    }
    d.startLevel = kLevels[Pick(std::size(kLevels))];
    return d;
  }

 private:
  uint32_t Pick(size_t n) { return std::uniform_int_distribution<uint32_t>(0, static_cast<uint32_t>(n) - 1)(rng_); }
  std::mt19937 rng_;
};

// The samples of every segment, with and without the prefix, must not depend on the sink.
std::string CompareSinks(CBasePattern& p, const PlayedScript& reference) {
  for (const uint32_t chunk : {1u, 7u, 16u, 1000u}) {
    const PlayedScript other = CScriptPlayer(PlayOptions{chunk, false, 0}).Play(p);
    if (!other.ok()) return "sink " + std::to_string(chunk) + ": " + other.error;
    if (other.segments != reference.segments) return "sink " + std::to_string(chunk) + " gives other samples";
  }
  const PlayedScript prefixed = CScriptPlayer(PlayOptions{7, true, 0}).Play(p);
  if (!prefixed.ok()) return "prefixed: " + prefixed.error;
  for (size_t s = 0; s < prefixed.segments.size(); ++s) {
    if (prefixed.segments[s] != reference.segments[s]) return "prefixed segment " + std::to_string(s);
    if (prefixed.prefixes[s] != std::vector<uint16_t>(16, reference.segments[s].at(0))) {
      return "prefix of segment " + std::to_string(s);
    }
  }
  return "";
}

TEST(PattTable, EachDesignFailsOrPlaysItsItems) {
  Drawer drawer(20240611);
  PattFixture big;
  PattFixture small(PattFixture::Memory{20000, 40, 60});
  std::map<std::string, int> tally;
  int played = 0, sinkCompared = 0;
  for (int k = 0; k < 260; ++k) {
    const Drawn d = drawer.Draw();
    SCOPED_TRACE(std::to_string(k) + ": " + d.Describe());
    PattFixture& f = d.smallMemory ? small : big;
    std::unique_ptr<CBasePattern> p;
    if (d.ramp) {
      auto lin = std::make_unique<CLinPattern>(f.consts, f.bounds, nullptr);
      ASSERT_EQ(lin->SetStartLevel(d.startLevel), d.startLevel == 0.5f ? 0 : 1);
      p = std::move(lin);
    } else {
      p = std::make_unique<CDcPattern>(f.consts, f.bounds, nullptr);
    }
    uint16_t err = 0;
    ASSERT_EQ(p->SetPattDat(d.items.data(), static_cast<uint32_t>(d.items.size()), true, &err), 1) << err;
    if (d.user) {
      ASSERT_EQ(p->SetSclkMode(CBasePattern::USER), 1);
      ASSERT_EQ(p->SetUserSclk(d.sclkOrUnit), 1);
    }
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const uint16_t result = p->DesignWave(static_cast<uint16_t>(k % 4), d.runFlag ? 1 : 0);
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    if (result != 0) {
      ASSERT_EQ(result, 111);
      const size_t at = log.find("failed: ");
      const std::string why = at == std::string::npos ? log.substr(0, 60) : log.substr(at + 8, log.find('.', at) - at - 8);
      // With a GCD that divides 80 MHz only the bounds stop a design, never the rounding.
      if (!d.user) {
        EXPECT_EQ(why, "Memory error");
      }
      tally[why]++;
      continue;
    }
    tally["played"]++;
    ++played;
    const PlayedScript out = CScriptPlayer().Play(*p);
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(testing::CheckLayout(out, *p, f.bounds), "");
    const float start = d.startLevel;
    EXPECT_EQ(testing::CheckRuns(testing::StreamRuns(out), testing::ExpectedWave(*p, d.runFlag, d.ramp ? &start : nullptr)),
              "");
    if (p->GetSumSegsLen() <= 30000) {
      ++sinkCompared;
      EXPECT_EQ(CompareSinks(*p, out), "");
    }
  }
  std::string summary;
  for (const auto& [what, n] : tally) summary += what + ": " + std::to_string(n) + "; ";
  // The table reaches both ends: designs that play, and bounds that stop a design.
  EXPECT_GE(played, 100) << summary;
  EXPECT_GE(tally["Memory error"], 10) << summary;
  EXPECT_GE(sinkCompared, 50) << summary;
}

}  // namespace
}  // namespace KavorElectronics::WavGen
