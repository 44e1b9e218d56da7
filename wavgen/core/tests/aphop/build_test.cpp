// The hop engine's build driver: the phase grid, the virtual-buffer parameters of the
// three searches (bounded at any tolerance), and whole designs, each checked by the shared
// design checker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/digmod/CAskModMap.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/digmod/FixedPskModMaps.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using ::testing::HasSubstr;
using WavGen::testing::CheckDesign;
using WavGen::testing::DesignCheck;
using WavGen::testing::ModConstsFixture;

// An engine bound to the instrument's constants with a phase table set by a build.
class Parms : public ::testing::Test {
 protected:
  void SetPhases(const std::vector<double>& phases, double cwFreq = 1e6) {
    hop_.Init(f_.consts, nullptr);
    std::vector<double> dws(phases.size(), 1e-3);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Only the tables matter here: zero tolerance so that the driver gives up fast.
    (void)hop_.BuildScript(cwFreq, static_cast<uint32_t>(phases.size()), nullptr, phases.data(), dws.data(), 0,
                           0);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
  }
  ModConstsFixture f_;
  CAPHop hop_;
};

TEST_F(Parms, MinOptCwLen) {
  struct Case {
    std::vector<double> phases;
    uint32_t expect;
  };
  const Case cases[] = {
      {{0, 90, 180, 270}, 4}, {{0, 45}, 8},  {{120}, 3},    {{0}, 1},
      {{30, 45}, 24},         {{180}, 2},    {{0.001}, 576},  // 360000 capped at 2300 samples: 2^6 x 3^2
  };
  for (const Case& c : cases) {
    hop_.ResetInfo();
    SetPhases(c.phases);
    // A failed build resets the tables; rebuild them through a successful input stage.
    CAPHop probe(f_.consts, nullptr);
    std::vector<double> dws(c.phases.size(), 1e-3);
    ASSERT_EQ(probe.BuildScript(1e6, static_cast<uint32_t>(c.phases.size()), nullptr, c.phases.data(), dws.data(),
                                2, 1),
              RetCode::RES_OK);
    EXPECT_EQ(probe.CalcMinOptCwLen(), c.expect) << c.phases[0];
  }
}

// The whole-cycle search as written: every multiple of the step from the start, until a
// candidate is accepted or the copies pass 1023.
bool ScanWholeCycle(const IMCConsts& cc, double cwFreq, uint32_t cwLen, double requiredTime, double tol,
                    uint32_t& nDups, unsigned long long& vbuffLen, double& factor) {
  const double C = requiredTime * cwFreq;
  const double S = cwLen * C;
  nDups = static_cast<uint32_t>(std::ceil(cc.MinSegLen() / S));
  const uint64_t Q = cc.PtsPerAddr();
  const uint64_t step = Q / cc.GcdWithPPA(cwLen);
  for (uint64_t cycles = step * static_cast<uint64_t>(std::ceil(nDups * C / step));; cycles += step) {
    const double N = std::max(1.0, std::floor(cycles / C + 0.5));
    if (N > 1023) return false;
    const double X = N * C * cwLen;
    const unsigned long long V = cwLen * cycles;
    nDups = static_cast<uint32_t>(N);
    vbuffLen = V;
    factor = V / X;
    if (V >= cc.MinSegLen() && std::fabs(V / X - 1) <= tol) return true;
  }
}

TEST_F(Parms, WholeCycleSearchFindsWhatTheScanFinds) {
  SetPhases({0});
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> freq(1e4, 1e8), logTime(-7, -4), tolD(0, 0.05);
  int accepted = 0;
  for (int i = 0; i < 6000; ++i) {
    const double cwFreq = std::floor(freq(rng));
    const uint32_t cwLen = 2 + static_cast<uint32_t>(rng() % 400);
    const double reqTime = std::pow(10.0, logTime(rng));
    const double tol = i % 5 == 0 ? 0.0 : tolD(rng);
    // The reference scan walks every candidate: keep it short.
    if (reqTime * cwFreq * 1023 > 2e5) continue;
    uint32_t n1 = 0, n2 = 0;
    unsigned long long v1 = 0, v2 = 0;
    double f1 = 0, f2 = 0;
    const bool a = hop_.CalcBuildParms(cwFreq, cwLen, reqTime, reqTime, tol, true, n1, v1, f1);
    const bool b = ScanWholeCycle(f_.consts, cwFreq, cwLen, reqTime, tol, n2, v2, f2);
    ASSERT_EQ(a, b) << cwFreq << " " << cwLen << " " << reqTime << " " << tol;
    if (a) {
      ++accepted;
      EXPECT_EQ(n1, n2);
      EXPECT_EQ(v1, v2);
      EXPECT_EQ(f1, f2);
      EXPECT_EQ(v1 % std::lcm<uint64_t>(cwLen, 16), 0u);
    }
  }
  EXPECT_GT(accepted, 1000);
}

TEST_F(Parms, SearchesEndAtAnyTolerance) {
  SetPhases({0});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double cwFreq, reqTime, tol;
    uint32_t cwLen;
    bool sameEdge;
    double lstPhaseTm;
  };
  // Cycles per pass that are not whole, with tolerances that admit nothing, and passes of
  // very many carrier cycles.
  const Case cases[] = {
      {1e6, 1.0000123456789e-3, 0.0, 2288, true, 1.0000123456789e-3},
      {1e6, 1.0000123456789e-3, nan, 2288, true, 1.0000123456789e-3},
      {1e6, 1.0000123456789e-3, 1e-15, 2288, true, 1.0000123456789e-3}, {999983, 12.3456789, 0.0, 2, true, 12.3456789},
      {1e6, 1.234567e-6, 0.0, 2300, false, 0.5e-6},     {1e6, 1.234567e-6, nan, 2300, true, 0.5e-6},
      {1e4, 1e-300, 0.02, 2300, true, 1e-300},          {1e9, 1e10, 0.02, 2, true, 1e10},
  };
  for (const Case& c : cases) {
    uint32_t n = 0;
    unsigned long long v = 0;
    double fac = 0;
    const bool ok = hop_.CalcBuildParms(c.cwFreq, c.cwLen, c.reqTime, c.lstPhaseTm, c.tol, c.sameEdge, n, v, fac);
    EXPECT_FALSE(ok) << c.cwFreq << " " << c.reqTime << " " << c.tol;
    EXPECT_LE(n, 1023u);
  }
}

TEST_F(Parms, PlainAndEdgePhaseSearches) {
  SetPhases({0, 180});
  uint32_t n = 0;
  unsigned long long v = 0;
  double fac = 0;
  // Plain: a multiple of 16 close to N x S; the factor is V / (N x S).
  ASSERT_TRUE(hop_.CalcBuildParms(1e6, 100, 1.0001e-4, 0.5e-4, 0.02, false, n, v, fac));
  EXPECT_EQ(v % 16, 0u);
  EXPECT_EQ(n, 1u);
  EXPECT_DOUBLE_EQ(fac, static_cast<double>(v) / (n * 100 * 100.01));
  // Edge phase: the last-phase run of 10.4 cycles is made whole (r = 10 / 10.4 clipped to
  // 1 - tol); the layout stretch includes r, so the sections fill the buffer.
  ASSERT_TRUE(hop_.CalcBuildParms(1e6, 100, 1e-4, 10.4e-6, 0.05, true, n, v, fac));
  const double r = 0.95;
  EXPECT_NEAR(static_cast<double>(v) / (n * 100 * 100.0 * r), 1.0, 0.05);
  EXPECT_DOUBLE_EQ(fac, static_cast<double>(v) / (n * 100 * 100.0));
  EXPECT_NEAR(fac, r, 0.05 * r);
}

// ---- whole designs ----

struct DesignCase {
  const char* name;
  std::function<uint32_t(CAPHop&)> build;
};

std::vector<unsigned char> Symbols(size_t n, uint32_t seed, unsigned mask = 1) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& s : v) s = static_cast<unsigned char>(rng() & mask);
  return v;
}

TEST(APHopDesigns, EveryBuildIsSound) {
  const auto psk180 = std::make_shared<CPskModMap>(0, 180);
  const auto psk90 = std::make_shared<CPskModMap>(0, 90);
  const auto askNeg = std::make_shared<CAskModMap>(1.0, -0.3);
  const auto list100 = std::make_shared<std::vector<unsigned char>>(Symbols(100, 1));
  const auto list1000 = std::make_shared<std::vector<unsigned char>>(Symbols(1000, 2));
  const auto same = std::make_shared<std::vector<unsigned char>>(50, 1);
  const std::vector<DesignCase> cases = {
      {"psk 0/180, 100 symbols, 1 Mbit/s on 10 MHz",
       [=](CAPHop& h) { return h.BuildScript(10e6, list100->data(), 100, *psk180, 1e6, 2, 1); }},
      {"psk 0/90, 100 symbols, 100 kbit/s on 1 MHz",
       [=](CAPHop& h) { return h.BuildScript(1e6, list100->data(), 100, *psk90, 1e5, 2, 1); }},
      {"psk 0/90, 1000 symbols, 3 kbit/s on 12.345 kHz",
       [=](CAPHop& h) { return h.BuildScript(12345, list1000->data(), 1000, *psk90, 3e3, 2, 1); }},
      {"ask 1/-0.3, 1000 symbols, 10 kbit/s on 100 MHz",
       [=](CAPHop& h) { return h.BuildScript(100e6, list1000->data(), 1000, *askNeg, 1e4, 2, 1); }},
      {"ask, 100 symbols at 2.5 Mbit/s on 300 MHz",
       [=](CAPHop& h) { return h.BuildScript(300e6, list100->data(), 100, *askNeg, 2.5e6, 2, 1); }},
      {"8psk, 100 symbols", [=](CAPHop& h) {
         const C8PSKModMap m;
         const std::vector<unsigned char> l = Symbols(100, 7, 7);
         return h.BuildScript(1e6, l.data(), 100, m, 3e5, 2, 1);
       }},
      {"16psk, 100 symbols", [=](CAPHop& h) {
         const C16PSKModMap m;
         const std::vector<unsigned char> l = Symbols(100, 8, 15);
         return h.BuildScript(2e6, l.data(), 100, m, 4e5, 2, 1);
       }},
      {"pi/4 dqpsk", [=](CAPHop& h) {
         const CPI4DQPSKModMap m;
         const std::vector<unsigned char> l = Symbols(64, 9, 3);
         return h.BuildScript(1e6, l.data(), 64, m, 2e5, 2, 1);
       }},
      {"offset qpsk", [=](CAPHop& h) {
         const COQPSKModMap m;
         const std::vector<unsigned char> l = Symbols(64, 10, 3);
         return h.BuildScript(1e6, l.data(), 64, m, 2e5, 2, 1);
       }},
      {"one symbol repeated",
       [=](CAPHop& h) { return h.BuildScript(1e6, same->data(), 50, *psk180, 1e3, 2, 1); }},
      {"amplitude hops with own dwell times",
       [](CAPHop& h) {
         const double a[] = {0.1, 0.5, 1.0, 0.3, 0.0};
         const double d[] = {1e-3, 2.5e-3, 0.7e-3, 1e-3, 3e-6};
         return h.BuildScript(123456.0, 5, a, nullptr, d, 1, 1);
       }},
      {"amplitude and phase hops, common dwell time",
       [](CAPHop& h) {
         const double a[] = {1.0, 0.5, 1.0, 0.25};
         const double p[] = {0, 90, 90, 300};
         return h.BuildScript(7e6, 4, a, p, 13e-6, 0.5, 1);
       }},
      {"long dwell times", [](CAPHop& h) {
         const double a[] = {1.0, 0.2};
         const double d[] = {2.0, 3.0};
         return h.BuildScript(1e6, 2, a, nullptr, d, 1, 1);
       }}};
  for (const DesignCase& c : cases) {
    ModConstsFixture f;
    CAPHop hop(f.consts, nullptr);
    // Candidates that fail on the way report themselves; only the result counts here.
    ::testing::internal::CaptureStderr();
    const uint32_t rc = c.build(hop);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(rc, RetCode::RES_OK) << c.name << "\n" << err;
    const DesignCheck d = CheckDesign(hop, f.consts);
    EXPECT_TRUE(d.ok()) << c.name << "\n" << d.Text();
    // Every hop section of every copy is laid out: none is lost at the end of the list.
    // (A design padded to the fewest sequence lines repeats its lines; markers cover the
    // copies of the list laid out before that.)
    EXPECT_EQ(hop.Markers().size() % hop.HopSections().size(), 0u) << c.name;
    EXPECT_EQ(hop.GetNumDuplicates() % (hop.Markers().size() / hop.HopSections().size()), 0u) << c.name;
    EXPECT_NEAR(hop.DwTimesFactor(), 1.0, 2 * hop.DwTimeTol() + 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(hop.GetSclk(), hop.CwFreq() * hop.CwLen()) << c.name;
  }
}

TEST(APHopDesigns, PhaseGridAndAlignment) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  // Four phases: multiples of 16 first; one phase: the buffer holds whole cycles.
  const double p4[] = {0, 90, 180, 270};
  ASSERT_EQ(hop.BuildScript(1e6, 4, nullptr, p4, 1e-5, 2, 1), RetCode::RES_OK);
  EXPECT_EQ(hop.CwLen() % 16, 0u);
  const double a1[] = {1.0, 0.5, 0.75};
  ASSERT_EQ(hop.BuildScript(3e6, 3, a1, nullptr, 1e-5, 2, 1), RetCode::RES_OK);
  EXPECT_EQ(hop.GetTotDataLen() % std::lcm<uint64_t>(hop.CwLen(), 16), 0u);
  // First and last in other phases: a multiple of 16.
  const double p2[] = {0, 90, 90};
  ASSERT_EQ(hop.BuildScript(3e6, 3, nullptr, p2, 1.1e-5, 2, 1), RetCode::RES_OK);
  EXPECT_EQ(hop.GetTotDataLen() % 16, 0u);
}

TEST(APHopDesigns, NoCandidateWarns) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const double p[] = {0, 180};
  ::testing::internal::CaptureStdout();
  const uint32_t rc = hop.BuildScript(1e6, 2, nullptr, p, 1.234567891e-6, 0, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, RetCode::ERR_FAIL);
  EXPECT_THAT(out, HasSubstr("WRN: CAPHop::DoBuildScript() (line="));
  // The format adds its period after the code's text.
  EXPECT_THAT(out, HasSubstr("): Unspecified failure..\n"));
  EXPECT_EQ(hop.GetNumSegs(), 0u);
  EXPECT_EQ(hop.CwFreq(), 0.0);  // reset
}

TEST(APHopDesigns, HugeBaudRateFailsCleanly) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const CPskModMap psk(0, 180);
  const std::vector<unsigned char> syms = Symbols(10, 3);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const uint32_t rc = hop.BuildScript(1e6, syms.data(), 10, psk, 1e300, 2, 1);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, RetCode::ERR_FAIL);
}

TEST(APHopDesigns, OutOfMemory) {
  ModConstsFixture f(ModConstsFixture::Memory{4096, 8, 16});
  CAPHop hop(f.consts, nullptr);
  const CPskModMap psk(0, 180);
  const std::vector<unsigned char> syms = Symbols(500, 4);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const uint32_t rc = hop.BuildScript(1e6, syms.data(), 500, psk, 1e3, 2, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, RetCode::ERR_OUTOFMEMORY);
  EXPECT_THAT(out, HasSubstr("Not enough memory."));
}

TEST(APHopDesigns, FirstSectionShorterThanASample) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const double a[] = {1.0, 0.5};
  const double d[] = {1e-13, 1e-3};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const uint32_t rc = hop.BuildScript(1e6, 2, a, nullptr, d, 1, 1);
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(RetCode::Failed(rc));
  EXPECT_THAT(err, HasSubstr("Assertion failed: 0 < slice.length"));
  // The same with equal sections: they merge, and the slice is valid.
  const double same[] = {1.0, 1.0};
  EXPECT_EQ(hop.BuildScript(1e6, 2, same, nullptr, d, 1, 1), RetCode::RES_OK);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
