// The hop engine's build entries: argument checks, the symbol-list input stage, the
// deduplicated value tables and the refusals of values that are not numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CAskModMap.h"
#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/digmod/FixedPskModMaps.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using ::testing::HasSubstr;
using WavGen::testing::ModConstsFixture;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Outcome {
  uint32_t rc;
  std::string err;  // standard error
  std::string out;  // standard output
};

// Starts capturing both standard streams before `f` runs and reads them back after it, so every
// message the call prints lands in the returned Outcome; reading stderr before stdout ends the
// captures in turn.
Outcome Capture(const std::function<uint32_t()>& f) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const uint32_t rc = f();
  Outcome r{rc, ::testing::internal::GetCapturedStderr(), ::testing::internal::GetCapturedStdout()};
  return r;
}

// A map whose transform names a point the constellation does not have.
class StrayIndexMap : public CAskModMap {
 public:
  // Sends symbol 0 to point 0 and every other symbol to point 5, and reports a changed list of the
  // same length. With a null destination only the length and flag are set. The test expects the
  // engine to refuse index 5 through its `symbols[j] < constellLen` check.
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    dstLen = srcLen;
    unchanged = false;
    if (dst != nullptr) {
      for (uint32_t i = 0; i < srcLen; ++i) dst[i] = static_cast<unsigned char>(src[i] == 0 ? 0 : 5);
    }
  }
};

// Each case checks three things: the return code, a fragment of the printed assertion, and the
// `ERR: CAPHop::` prefix. An infinite baud rate passes the `baudRate > 0` check. Dwell time is one
// over baud (1e5 gives 1e-5 below), so infinity becomes a dwell of 0. That is refused later as
// ERR_FAIL through `dwTime > 0`, not as an invalid argument.
TEST(APHopInput, ArgumentChecks) {
  ModConstsFixture f;
  const CPskModMap psk(0, 180);
  const unsigned char syms[] = {0, 1, 1, 0};
  const double ampls[] = {0.5, 1.0};
  const double dws[] = {1e-4, 1e-4};
  struct Case {
    const char* name;
    std::function<uint32_t(CAPHop&)> call;
    uint32_t rc;
    const char* text;
  };
  const Case cases[] = {
      {"null list", [&](CAPHop& h) { return h.BuildScript(1e6, nullptr, 4, psk, 1e5, 1, 1); }, RetCode::ERR_INVALIDARG,
       "Assertion failed: 0 == symbListLen || __null != symbolsList"},
      {"zero baud", [&](CAPHop& h) { return h.BuildScript(1e6, syms, 4, psk, 0, 1, 1); }, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: baudRate > 0)"},
      {"NaN baud", [&](CAPHop& h) { return h.BuildScript(1e6, syms, 4, psk, kNaN, 1, 1); }, RetCode::ERR_INVALIDARG,
       "baudRate > 0"},
      {"infinite baud", [&](CAPHop& h) { return h.BuildScript(1e6, syms, 4, psk, kInf, 1, 1); }, RetCode::ERR_FAIL,
       "Assertion failed: dwTime > 0"},
      {"carrier low", [&](CAPHop& h) { return h.BuildScript(9999, syms, 4, psk, 1e5, 1, 1); }, RetCode::ERR_INVALIDARG,
       "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()"},
      {"carrier NaN", [&](CAPHop& h) { return h.BuildScript(kNaN, 2, ampls, nullptr, dws, 1, 1); },
       RetCode::ERR_INVALIDARG, "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()"},
      {"no columns", [&](CAPHop& h) { return h.BuildScript(1e6, 2, nullptr, nullptr, 1e-4, 1, 1); },
       RetCode::ERR_INVALIDARG, "0 == nHopSecs || (__null != hopAmpls || __null != hopPhases)"},
      {"no dwell list", [&](CAPHop& h) { return h.BuildScript(1e6, 2, ampls, nullptr, nullptr, 1, 1); },
       RetCode::ERR_INVALIDARG, "0 == nHopSecs || (__null != dwTimes && (__null != hopAmpls || __null != hopPhases))"},
      {"common dwell 0", [&](CAPHop& h) { return h.BuildScript(1e6, 2, ampls, nullptr, 0.0, 1, 1); },
       RetCode::ERR_INVALIDARG, "Assertion failed: commonDwTm > 0"},
      {"common dwell inf", [&](CAPHop& h) { return h.BuildScript(1e6, 2, ampls, nullptr, kInf, 1, 1); },
       RetCode::ERR_INVALIDARG, "Is_Finite(commonDwTm)"},
      {"dwell 0 in table",
       [&](CAPHop& h) {
         // A zero inside a dwell list passes the argument checks, which only test finiteness here.
         // It is caught when the dwell table is built, giving ERR_FAIL, unlike the common dwell of
         // 0, which is ERR_INVALIDARG.
         const double d[] = {1e-4, 0.0};
         return h.BuildScript(1e6, 2, ampls, nullptr, d, 1, 1);
       },
       RetCode::ERR_FAIL, "Assertion failed: dwTmTbl_[i] > 0"},
      {"dwell NaN",
       [&](CAPHop& h) {
         const double d[] = {1e-4, kNaN};
         return h.BuildScript(1e6, 2, ampls, nullptr, d, 1, 1);
       },
       RetCode::ERR_INVALIDARG, "Is_Finite(dwTimes[i])"},
      {"dwell inf",
       [&](CAPHop& h) {
         const double d[] = {kInf, 1e-4};
         return h.BuildScript(1e6, 2, ampls, nullptr, d, 1, 1);
       },
       RetCode::ERR_INVALIDARG, "Is_Finite(dwTimes[i])"},
      {"amplitude NaN",
       [&](CAPHop& h) {
         const double a[] = {kNaN, 1.0};
         return h.BuildScript(1e6, 2, a, nullptr, dws, 1, 1);
       },
       RetCode::ERR_INVALIDARG, "Is_Finite(hopAmpls[i])"},
      {"phase inf",
       [&](CAPHop& h) {
         // Negative infinity must be refused by the same finiteness check as positive infinity.
         const double p[] = {0.0, -kInf};
         return h.BuildScript(1e6, 2, nullptr, p, 1e-4, 1, 1);
       },
       RetCode::ERR_INVALIDARG, "Is_Finite(hopPhases[i])"},
      {"stray symbol index",
       [&](CAPHop& h) {
         const StrayIndexMap m;
         return h.BuildScript(1e6, syms, 4, m, 1e5, 1, 1);
       },
       RetCode::ERR_INVALIDARG, "Assertion failed: symbols[j] < constellLen"},
  };
  for (const Case& c : cases) {
    // A fresh engine per case, so that each case's reset state is checked on an engine that failed
    // only that case's call.
    CAPHop hop(f.consts, nullptr);
    const Outcome r = Capture([&] { return c.call(hop); });
    EXPECT_EQ(r.rc, c.rc) << c.name;
    EXPECT_THAT(r.err, HasSubstr(c.text)) << c.name;
    EXPECT_THAT(r.err, HasSubstr("ERR: CAPHop::")) << c.name;
    // A failed entry leaves a reset engine.
    EXPECT_EQ(hop.GetNumSegs(), 0u) << c.name;
    // The carrier frequency is cleared too, so a failed entry keeps none of the arguments it was
    // given.
    EXPECT_EQ(hop.CwFreq(), 0.0) << c.name;
    EXPECT_TRUE(hop.HopSections().empty()) << c.name;
  }
}

// The zero rate is caught inside PreBuildScript. The error must appear once, with that function's
// name, and not be reported again by the BuildScript that called it.
TEST(APHopInput, ZeroBaudRateIsReportedOnceByTheInputStage) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const CPskModMap psk(0, 180);
  const unsigned char syms[] = {0, 1};
  const Outcome r = Capture([&] { return hop.BuildScript(1e6, syms, 2, psk, 0, 1, 1); });
  EXPECT_EQ(r.rc, RetCode::ERR_INVALIDARG);
  EXPECT_THAT(r.err, HasSubstr("ERR: CAPHop::PreBuildScript() (line="));
  EXPECT_THAT(r.err, HasSubstr("): Invalid argument(s). (Assertion failed: baudRate > 0).\n"));
  // The outer entry adds no second message of its own.
  EXPECT_EQ(r.err.find("CAPHop::BuildScript()"), std::string::npos);
}

// An engine built without constants must fail every build entry with ERR_FAIL before any argument
// check. The third call passes the amplitude array as its dwell list to reach the overload that
// takes one dwell per section.
TEST(APHopInput, UnboundEngineFailsWithNotInitialized) {
  CAPHop hop;
  const CPskModMap psk(0, 180);
  const unsigned char syms[] = {0, 1};
  const double ampls[] = {1.0};
  const std::function<uint32_t()> calls[] = {
      [&] { return hop.BuildScript(1e6, syms, 2, psk, 1e5, 1, 1); },
      [&] { return hop.BuildScript(1e6, 1, ampls, nullptr, 1e-4, 1, 1); },
      [&] { return hop.BuildScript(1e6, 1, ampls, nullptr, ampls, 1, 1); },
  };
  for (const auto& call : calls) {
    const Outcome r = Capture(call);
    EXPECT_EQ(r.rc, RetCode::ERR_FAIL);
    EXPECT_THAT(r.err, HasSubstr("ERR: CAPHop::BuildScript() (line="));
    EXPECT_THAT(r.err, HasSubstr("Unspecified failure. (not initialized)"));
  }
}

// Empty lists return RES_OK at once with empty tables and no segments. The carrier frequency is
// still stored: 1e6 here, replaced by 2e6 on the next call to the same engine.
TEST(APHopInput, EmptyListsGiveAnEmptyScriptAtOnce) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const CPskModMap psk(0, 180);
  const Outcome a = Capture([&] { return hop.BuildScript(1e6, nullptr, 0, psk, 1e5, 1, 1); });
  EXPECT_EQ(a.rc, RetCode::RES_OK);
  EXPECT_EQ(a.out, "");  // the driver did not run, so no warning
  EXPECT_TRUE(hop.HopSections().empty());
  EXPECT_TRUE(hop.AmplTable().empty());
  EXPECT_EQ(hop.GetNumSegs(), 0u);
  EXPECT_EQ(hop.CwFreq(), 1e6);

  const Outcome b = Capture([&] { return hop.BuildScript(2e6, 0, nullptr, nullptr, 1e-4, 1, 1); });
  EXPECT_EQ(b.rc, RetCode::RES_OK);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(hop.GetNumSegs(), 0u);
  EXPECT_EQ(hop.CwFreq(), 2e6);
}

TEST(APHopInput, Tolerances) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const double ampls[] = {1.0};
  // Out-of-range tolerances of 150 and -5 are expected back as 0.99 and 0.05.
  ASSERT_EQ(hop.BuildScript(1e6, 0, ampls, nullptr, 1e-4, 150, -5), RetCode::RES_OK);
  EXPECT_EQ(hop.DwTimeTol(), 0.99);
  EXPECT_EQ(hop.FreqTol(), 0.05);

  // The symbol rate's tolerance becomes a dwell-time tolerance: the smaller side.
  const CPskModMap psk(0, 180);
  double dw = 0, tol = 0;
  // Worked example: baud 1e5 gives a dwell of 1e-5. A rate tolerance of 10 lets the rate run 1.1
  // or 0.9 times nominal. The dwell then changes by 1 - 1/1.1 ≈ 0.0909 or by 1/0.9 - 1 ≈ 0.111,
  // and the smaller, 0.0909, is kept.
  CAPHop::BaudRateToDwTime(1e5, 10, psk, dw, tol);
  EXPECT_DOUBLE_EQ(dw, 1e-5);
  EXPECT_NEAR(tol, 1 - 1 / 1.1, 1e-12);
  CAPHop::BaudRateToDwTime(1e5, 150, psk, dw, tol);  // used as 0.99
  EXPECT_NEAR(tol, 1 - 1 / 1.99, 1e-12);
}

// Tables hold each distinct value once, and each section keeps only an index into them. Amplitudes
// are stored relative to the largest: 0.4 and 0.8 become 0.5 and 1.0, and 0.8 becomes the output
// amplitude.
TEST(APHopInput, TablesFromHopLists) {
  ModConstsFixture f;
  std::vector<CAPHop::HopSec> secs(3);
  std::vector<double> tbl;
  double outAmpl = 0;
  const double ampls[] = {0.4, 0.8, 0.4};
  CAPHop::BuildAmplTable(secs.data(), 3, ampls, tbl, outAmpl, &f.consts);
  EXPECT_EQ(tbl, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(outAmpl, 0.8);
  EXPECT_EQ(secs[0].iAmpl, 0u);
  EXPECT_EQ(secs[1].iAmpl, 1u);
  EXPECT_EQ(secs[2].iAmpl, 0u);

  // With no amplitude list every section plays at full scale, and the output amplitude falls to
  // the constants' minimum, 0.1.
  CAPHop::BuildAmplTable(secs.data(), 3, nullptr, tbl, outAmpl, &f.consts);
  EXPECT_EQ(tbl, (std::vector<double>{1.0}));
  EXPECT_EQ(outAmpl, static_cast<double>(0.1f));  // MinVpp

  // All-zero amplitudes cannot be divided by their largest value. The table then holds a single
  // 0.0 and the output amplitude is again the minimum.
  const double zeros[] = {0.0, 0.0, 0.0};
  CAPHop::BuildAmplTable(secs.data(), 3, zeros, tbl, outAmpl, &f.consts);
  EXPECT_EQ(tbl, (std::vector<double>{0.0}));
  EXPECT_EQ(outAmpl, static_cast<double>(0.1f));

  // -90 and 270 are one angle and share an entry, stored as 270. The table comes out in ascending
  // order, so 30 takes index 0 and 270 index 1.
  const double phases[] = {-90.0, 270.0, 30.0};
  CAPHop::BuildPhaseTable(secs.data(), 3, phases, tbl);
  EXPECT_EQ(tbl, (std::vector<double>{30.0, 270.0}));
  EXPECT_EQ(secs[0].iPhase, 1u);
  EXPECT_EQ(secs[1].iPhase, 1u);
  EXPECT_EQ(secs[2].iPhase, 0u);

  // The dwell table deduplicates the same way, while the total sums every section: 1 + 2 + 1 ms =
  // 4 ms.
  double tot = 0;
  const double dws[] = {1e-3, 2e-3, 1e-3};
  CAPHop::BuildDwTmTable(secs.data(), 3, dws, tbl, tot);
  EXPECT_EQ(tbl, (std::vector<double>{1e-3, 2e-3}));
  EXPECT_EQ(secs[1].iDwTime, 1u);
  EXPECT_EQ(secs[2].iDwTime, 0u);
  EXPECT_DOUBLE_EQ(tot, 4e-3);

  // Zero sections leave an empty table.
  CAPHop::BuildDwTmTable(secs.data(), 0, dws, tbl, tot);
  EXPECT_TRUE(tbl.empty());
}

// ASK levels become magnitudes relative to the largest one. Levels 1 and -0.5 have magnitudes 1
// and 0.5, giving {0.5, 1.0} and output 1. Levels 0 and 0 give {0.0} with output 1. Two symbols at
// 1e4 baud need 2e-4 s.
TEST(APHopInput, KeyedConstellationsBecomeRelativeTables) {
  ModConstsFixture f;
  struct Case {
    double a0, a1;
    std::vector<double> table;
    double outAmpl;
  };
  // The ASK map hands over levels relative to its reference amplitude.
  const Case cases[] = {
      {1.0, 2.0, {0.5, 1.0}, 2.0},
      {0.5, 1.0, {0.5, 1.0}, 1.0},
      {1.0, -0.5, {0.5, 1.0}, 1.0},
      {0.0, 0.0, {0.0}, 1.0},
  };
  for (const Case& c : cases) {
    CAPHop hop(f.consts, nullptr);
    const CAskModMap ask(c.a0, c.a1);
    const unsigned char syms[] = {0, 1};
    ASSERT_EQ(hop.PreBuildScript(1e6, syms, 2, ask, 1e4, 1, 1), RetCode::RES_OK);
    EXPECT_EQ(hop.AmplTable(), c.table) << c.a0 << "/" << c.a1;
    EXPECT_EQ(hop.OutAmpl(), c.outAmpl) << c.a0 << "/" << c.a1;
    EXPECT_DOUBLE_EQ(hop.RequiredTime(), 2e-4);
  }
  // A generic constellation of magnitudes 0.5 and 1.0 at reference 1.0, and the same
  // scaled by two: the table is relative to the largest magnitude.
  for (double scale : {1.0, 2.0}) {
    // Scaling every point by two leaves the relative table unchanged and moves the factor into the
    // output amplitude, so OutAmpl equals the scale.
    const ConstellPoint pts[] = {ConstellPoint(0.5 * scale, 0.0), ConstellPoint(1.0 * scale, 90.0)};
    const CGenericModMap map(pts, 2);
    CAPHop hop(f.consts, nullptr);
    const unsigned char syms[] = {0, 1, 1};
    ASSERT_EQ(hop.PreBuildScript(1e6, syms, 3, map, 1e4, 1, 1), RetCode::RES_OK);
    EXPECT_EQ(hop.AmplTable(), (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(hop.OutAmpl(), scale);
    EXPECT_EQ(hop.PhaseTable(), (std::vector<double>{0.0, 90.0}));
    ASSERT_EQ(hop.HopSections().size(), 3u);
    EXPECT_EQ(hop.HopSections()[0].iAmpl, 0u);
    EXPECT_EQ(hop.HopSections()[2].iPhase, 1u);
  }
  // Magnitudes whose quotient does not multiply back exactly (3/7 x 7) are accepted.
  {
    // 0.3/0.7 scaled back by 0.7 need not give exactly 0.3 in doubles. This case shows such
    // rounding does not make the build fail.
    const ConstellPoint pts[] = {ConstellPoint(0.3, 0.0), ConstellPoint(0.7, 180.0)};
    const CGenericModMap map(pts, 2);
    CAPHop hop(f.consts, nullptr);
    const unsigned char syms[] = {0, 1};
    EXPECT_EQ(hop.PreBuildScript(1e6, syms, 2, map, 1e4, 1, 1), RetCode::RES_OK);
  }
}

// A map that hands over its points as given, symbol byte = point index.
class PointsMap : public CAskModMap {
 public:
  // Transform reports the list as unchanged and writes nothing, so the engine reads the symbol
  // bytes directly as point indices into `pts_`.
  explicit PointsMap(std::vector<ConstellPoint> pts) : pts_(std::move(pts)) {}
  void Transform(const unsigned char*, uint32_t srcLen, unsigned char*, uint32_t& dstLen,
                 bool& unchanged) const override {
    dstLen = srcLen;
    unchanged = true;
  }
  const ConstellPoint* GetConstell(uint32_t* n) const override {
    if (n != nullptr) *n = static_cast<uint32_t>(pts_.size());
    return pts_.data();
  }
  uint32_t GetConstellLen() const override { return static_cast<uint32_t>(pts_.size()); }
  // A fixed reference of 1.0, so magnitudes given here are already relative to it.
  double GetRefAmplitude() const override { return 1.0; }

 private:
  std::vector<ConstellPoint> pts_;
};

// Three points of magnitude 1 give a one-entry amplitude table. The -90 and 270 points share the
// 270 phase entry, so sections 0 and 1 both take index 1 and the 0-degree section takes index 0.
TEST(APHopInput, SharedTableEntries) {
  ModConstsFixture f;
  // Two points of equal magnitude share one amplitude entry; -90 and 270 one phase entry.
  ConstellPoint p0, p1, p2;
  p0.Magnitude = p1.Magnitude = p2.Magnitude = 1.0;
  p0.Argument = -90.0;
  p1.Argument = 270.0;
  p2.Argument = 0.0;
  const PointsMap map({p0, p1, p2});
  CAPHop hop(f.consts, nullptr);
  const unsigned char syms[] = {0, 1, 2};
  ASSERT_EQ(hop.PreBuildScript(1e6, syms, 3, map, 1e4, 1, 1), RetCode::RES_OK);
  EXPECT_EQ(hop.AmplTable(), (std::vector<double>{1.0}));
  EXPECT_EQ(hop.PhaseTable(), (std::vector<double>{0.0, 270.0}));
  EXPECT_EQ(hop.HopSections()[0].iPhase, 1u);
  EXPECT_EQ(hop.HopSections()[1].iPhase, 1u);
  EXPECT_EQ(hop.HopSections()[2].iPhase, 0u);
}

TEST(APHopInput, PointsThatAreNotNumbersAreRefused) {
  ModConstsFixture f;
  ConstellPoint p0, p1;
  p0.Magnitude = 1.0;
  // Only p1's magnitude is NaN. BuildScript must refuse the whole constellation through its
  // `Is_Finite(constell[k].Magnitude)` check.
  p1.Magnitude = kNaN;
  const PointsMap map({p0, p1});
  CAPHop hop(f.consts, nullptr);
  const unsigned char syms[] = {0, 1};
  const Outcome r = Capture([&] { return hop.BuildScript(1e6, syms, 2, map, 1e4, 1, 1); });
  EXPECT_EQ(r.rc, RetCode::ERR_INVALIDARG);
  EXPECT_THAT(r.err, HasSubstr("Is_Finite(constell[k].Magnitude)"));
}

// The offset-QPSK map turns each symbol into two hop sections, so a list of 2 symbols yields 4
// sections.
TEST(APHopInput, OffsetQpskDoublesTheList) {
  ModConstsFixture f;
  const COQPSKModMap map;
  CAPHop hop(f.consts, nullptr);
  const unsigned char syms[] = {1, 3};
  ASSERT_EQ(hop.PreBuildScript(1e6, syms, 2, map, 1e5, 1, 1), RetCode::RES_OK);
  EXPECT_EQ(hop.HopSections().size(), 4u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
