// N-QAM: types and bits, the user constellation and its normalisation, validation,
// designs as I/Q pairs, failures, defaults, copies and the chunked downloads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/pskqam/PskQamProbe.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::MapFault;
using testing::ModConstsFixture;
using testing::NqamProbe;
using Bytes = std::vector<unsigned char>;
using Point = CArbNqam::Point;
using testing::kInf;
using testing::kNaN;
using testing::Remote;

// Returns n points evenly spaced on a circle of the given radius, starting at angle 0. For
// example, n=4 and radius 1 give (1,0), (0,1), (-1,0) and (0,-1), up to cos/sin rounding; n=0
// gives an empty vector.
std::vector<std::array<double, 2>> Circle(uint32_t n, double radius = 1.0) {
  std::vector<std::array<double, 2>> p(n);
  for (uint32_t k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    p[k] = {radius * std::cos(a), radius * std::sin(a)};
  }
  return p;
}

// Reads the vector's storage as an array of Point, so the tests rely on Point having the same
// layout as two adjacent doubles. The pointer stays valid only while v lives unchanged.
const Point* Pts(const std::vector<std::array<double, 2>>& v) { return reinterpret_cast<const Point*>(v.data()); }

// ModLevel is the bits per symbol: 4 by default, 6 for 64-QAM and 8 for 256-QAM. The setters
// return 1 for a change, 0 for the same value and 2 for a refusal.
TEST(NqamTypes, BitsPerSymbolByTypeAndUserTable) {
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  EXPECT_EQ(m.ModLevel(), 4);
  EXPECT_EQ(m.SetModType(NQAM_64), 1);
  EXPECT_EQ(m.ModLevel(), 6);
  EXPECT_EQ(m.SetModType(NQAM_256), 1);
  EXPECT_EQ(m.ModLevel(), 8);
  EXPECT_EQ(m.SetModType(static_cast<NqamMod_t>(4)), 2);
  EXPECT_EQ(m.GetLastErr(), 123);
  EXPECT_EQ(m.SetModType(NQAM_16), 1);
  // 32 points while the type is 16-QAM keep 4 bits; type 3 then gives 5.
  const auto p32 = Circle(32);
  // A table of 32 points counts only after the type becomes NQAM_USER; it then gives log2(32)=5
  // bits.
  EXPECT_EQ(m.SetUserTable(Pts(p32), 32, true), 1);
  EXPECT_EQ(m.ModLevel(), 4);
  EXPECT_EQ(m.SetModType(NQAM_USER), 1);
  EXPECT_EQ(m.ModLevel(), 5);
  EXPECT_EQ(m.SetModType(NQAM_USER), 0);
}

// The points lie at magnitude 2, so dividing by the largest magnitude turns each into a unit axis
// point. rs reports 16, the bytes of one point (two doubles), and four points give 2 bits.
TEST(NqamUserTable, NormalisesStoresAndRefuses) {
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  ASSERT_EQ(m.SetModType(NQAM_USER), 1);
  const std::vector<std::array<double, 2>> axes{{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  EXPECT_EQ(m.SetUserTable(Pts(axes), 4, true), 1);
  uint32_t n = 0, rs = 0;
  const Point* t = m.GetUserTable(n, rs);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(rs, 16u);
  EXPECT_EQ(t[0][0], 1.0);
  EXPECT_EQ(t[1][1], 1.0);
  EXPECT_EQ(t[2][0], -1.0);
  EXPECT_EQ(t[3][1], -1.0);
  EXPECT_EQ(m.ModLevel(), 2);
  EXPECT_EQ(m.SetUserTable(Pts(axes), 4, true), 0);
  // Points of largest magnitude 1 are stored unchanged.
  const std::vector<std::array<double, 2>> unit{{0.6, 0.8}, {0.1, 0.2}};
  EXPECT_EQ(m.SetUserTable(Pts(unit), 2, true), 1);
  t = m.GetUserTable(n, rs);
  EXPECT_EQ(t[0][0], 0.6);
  EXPECT_EQ(t[1][1], 0.2);
  // Huge finite points: no overflow to infinity, so nothing is divided down to 0.
  const std::vector<std::array<double, 2>> huge{{1e200, 1e200}, {1, 0}};
  EXPECT_EQ(m.SetUserTable(Pts(huge), 2, true), 1);
  t = m.GetUserTable(n, rs);
  EXPECT_NEAR(std::hypot(t[0][0], t[0][1]), 1.0, 1e-15);
  EXPECT_GT(t[1][0], 0.0);
  EXPECT_TRUE(std::isfinite(t[1][0]));
  // All at the origin: accepted and stored as they are.
  const std::vector<std::array<double, 2>> zero{{0, 0}, {0, 0}};
  // The largest magnitude here is 0, and the table is still accepted without being divided.
  EXPECT_EQ(m.SetUserTable(Pts(zero), 2, true), 1);

  // Sizes, null points and values that are not finite (also in the remote layout).
  for (uint32_t bad : {0u, 1u, 3u, 512u}) {
    const auto p = Circle(bad == 0 ? 1 : bad);
    EXPECT_EQ(m.SetUserTable(Pts(p), bad, true), 2) << bad;
    EXPECT_EQ(m.GetLastErr(), 77);
  }
  EXPECT_EQ(m.SetUserTable(nullptr, 4, true), 2);
  for (double bad : {kNaN, kInf}) {
    // Remote puts each value into the layout read when the last argument is false. A NaN or
    // infinity in the second point's Q value must still be caught after that layout is read. The
    // same bad values also make the rate and carrier setters fail.
    const std::vector<std::array<double, 2>> pc{{Remote(1.0), Remote(0.0)}, {Remote(0.0), Remote(bad)}};
    EXPECT_EQ(m.SetUserTable(Pts(pc), 2, false), 2);
    EXPECT_EQ(m.GetLastErr(), 77);
    EXPECT_EQ(m.SetSymbolsRate(bad), 2);
    EXPECT_EQ(m.GetLastErr(), 123);
    EXPECT_EQ(m.SetCwFreq(bad), 2);
  }
  t = m.GetUserTable(n, rs);
  EXPECT_EQ(t[0][0], 0.0);
  // The largest magnitude is 3, so (0,3) becomes (0,1) and (0,-1.5) becomes (0,-0.5).
  const std::vector<std::array<double, 2>> pc{{Remote(0.0), Remote(3.0)}, {Remote(0.0), Remote(-1.5)}};
  EXPECT_EQ(m.SetUserTable(Pts(pc), 2, false), 1);
  t = m.GetUserTable(n, rs);
  EXPECT_EQ(t[0][1], 1.0);
  EXPECT_EQ(t[1][1], -0.5);
}

// The default user table has 16 points, the first at 45 degrees. LoadDemoUserTable copies
// min(capacity, 16) points and writes the count: capacity 4 gives 4, 20 gives 16 and 0 gives 0. A
// null buffer returns 123.
TEST(NqamUserTable, DefaultAndDemoConstellations) {
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  uint32_t n = 0, rs = 0;
  const Point* t = m.GetUserTable(n, rs);
  ASSERT_EQ(n, 16u);
  EXPECT_EQ(t[0][0], 0.7071067811865476);
  EXPECT_EQ(t[0][1], 0.7071067811865475);
  Point demo[20] = {};
  uint32_t count = 9;
  EXPECT_EQ(m.LoadDemoUserTable(demo, 4, &count), 0);
  ASSERT_EQ(count, 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(demo[k][0], t[k][0]);
    EXPECT_EQ(demo[k][1], t[k][1]);
  }
  EXPECT_EQ(m.LoadDemoUserTable(demo, 20, &count), 0);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(m.LoadDemoUserTable(demo, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(m.LoadDemoUserTable(nullptr, 2, &count), 123);
}

TEST(NqamValidation, ListDurationAndCarrier) {
  ModConstsFixture f;
  NqamProbe m(f.consts, nullptr);
  Bytes list(16);
  for (int k = 0; k < 16; ++k) list[k] = static_cast<unsigned char>(k);
  // 0..15 equals the default list, so SetSymbolsList reports no change (0).
  ASSERT_EQ(m.SetSymbolsList(list.data(), 16, true), 0);
  ASSERT_EQ(m.SetSymbolsRate(1.0), 1);
  // A rate of 1.0 symbols/s fails validation with 123, while 1.6 passes.
  EXPECT_EQ(m.ValidateNQAMParams(), 123);
  ASSERT_EQ(m.SetSymbolsRate(1.6), 1);
  EXPECT_EQ(m.ValidateNQAMParams(), 0);
  // With the carrier frequency at 0, validation passes while the carrier is off and fails with 123
  // once CW_ON is set.
  m.ForceCwFreq(0.0);
  EXPECT_EQ(m.ValidateNQAMParams(), 0);
  EXPECT_TRUE(m.SetCwCtrl(CW_ON));
  EXPECT_EQ(m.ValidateNQAMParams(), 123);
  // Built without constants, the object's validators return 117, its rate tolerance is 0 and its
  // marker is 1.
  CArbNqam bare;
  EXPECT_EQ(bare.ValidateSymbolsRate(1e4), 117);
  EXPECT_EQ(bare.ValidateCwFreq(1e6), 117);
  EXPECT_EQ(bare.GetMaxRateTol(), 0.0f);
  EXPECT_EQ(bare.GetMarker(), 1u);
}

// Each type and table is designed with the carrier off and on and with I/Q compatibility off and
// on. Every design must succeed and leave no single-channel script. The carrier cycle is longer
// than one sample exactly when the carrier is on.
TEST(NqamDesign, EveryTypeTableCarrierAndModeDesignsAndPairs) {
  // A small share keeps the played plans short.
  ModConstsFixture f(ModConstsFixture::Memory{65536, 64, 1024});
  struct Table {
    uint32_t points;
    double radius;
  };
  // The square types, and user tables of 2, 8, 128 and 256 points (one off the unit circle).
  std::vector<std::pair<NqamMod_t, Table>> cases{{NQAM_16, {0, 0}}, {NQAM_64, {0, 0}}, {NQAM_256, {0, 0}},
                                                 {NQAM_USER, {2, 1}}, {NQAM_USER, {8, 3.5}},
                                                 {NQAM_USER, {128, 1}}, {NQAM_USER, {256, 1}}};
  for (const auto& [type, table] : cases) {
    for (const bool carrier : {false, true}) {
      for (const bool compatible : {false, true}) {
        CArbNqam m(f.consts, nullptr);
        ASSERT_EQ(m.LoadDefaultParams(type), 0);
        if (table.points != 0) {
          auto p = Circle(table.points, table.radius);
          // Here the other points lie at radius 3.5 and this one at about 0.56, so after
          // normalisation it stays inside the unit circle.
          if (table.points == 8) p[3] = {0.5, -0.25};  // inside the circle
          ASSERT_EQ(m.SetUserTable(Pts(p), table.points, true), 1);
        }
        m.SetIqCompatibility(compatible);
        m.SetCwCtrl(carrier ? CW_ON : CW_OFF);
        ASSERT_EQ(m.SetSymbolsRate(2e6), 1);
        ASSERT_EQ(m.SetCwFreq(2.5e7), 1);
        if (table.points != 0) {
          // For a power of two, countr_zero is log2, so 128 points must give 7 bits.
          EXPECT_EQ(m.ModLevel(), std::countr_zero(table.points));
        }
        const std::string what = "type " + std::to_string(type) + " of " + std::to_string(table.points) +
                                 (carrier ? " carrier" : " baseband") + (compatible ? " compatible" : " plain");
        ASSERT_EQ(m.DesignWave(0), 0) << what;
        EXPECT_FALSE(m.IsDesginNeeded(0));
        EXPECT_EQ(m.GetModScript(), nullptr);
        EXPECT_EQ(m.DigIQMod().CwCycleLen() > 1, carrier) << what;
        if (compatible) {
          auto [pi, pq] = ModCore::CScriptPlayer().PlayIQ(*m.GetIQModSqript(I), *m.GetIQModSqript(Q));
          EXPECT_TRUE(pi.ok() && pq.ok()) << what << ": " << pi.error << pq.error;
        }
      }
    }
  }
}

// The defaults at a sample clock of 2.3e9 give 2.3e9/1e4 = 230,000 samples per symbol and
// 2.3e9/1e6 = 2,300 per carrier cycle. The default list 0..15 then gives one segment per symbol,
// 16 in all.
TEST(NqamDesign, DefaultOnTheCarrierOneSegmentPerSymbol) {
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  m.SetIqCompatibility(true);
  m.SetCwCtrl(CW_ON);
  ASSERT_EQ(m.DesignWave(0), 0);
  EXPECT_EQ(m.GetSclk(), 2.3e9);
  EXPECT_EQ(m.DigIQMod().SymbolLen(), 230000u);
  EXPECT_EQ(m.DigIQMod().CwCycleLen(), 2300u);
  EXPECT_EQ(m.DigIQMod().GetNumSegs(I), 16u);
  EXPECT_TRUE(m.IsSequencerUsed());
}

TEST(NqamDesign, FailuresKeepTheEngineRowOr76) {
  // Every ordered pair of symbols once at 1,000 symbols/s on 1 MHz: no layout fits.
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  // DeBruijn2(16) gives 256 symbols in which each ordered pair of the 16 symbols occurs once.
  const Bytes pairs = ModCore::iqtest::DeBruijn2(16);
  ASSERT_EQ(m.SetSymbolsList(pairs.data(), 256, true), 1);
  ASSERT_EQ(m.SetSymbolsRate(1000.0), 1);
  m.SetIqCompatibility(true);
  m.SetCwCtrl(CW_ON);
  // The failed design reports 78 both as its result and as the last error. It stays marked as
  // needed and leaves the engine with no segments.
  EXPECT_EQ(m.DesignWave(0), 78);
  EXPECT_EQ(m.GetLastErr(), 78);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  EXPECT_EQ(m.DigIQMod().GetNumSegs(I), 0u);

  struct Case {
    MapFault fault;
    const char* tail;
  };
  // The probe's fault field makes the build fail in three ways. Each must give 76 and one stderr
  // line that starts with the DesignWave prefix and ends with the fault's own tail. rfind(prefix,
  // 0) == 0 is a starts-with test.
  for (const Case c : {Case{MapFault::kCError, "map refused"}, Case{MapFault::kRuntimeError, "(Assertion failed: map)."},
                       Case{MapFault::kOther, "(exception)."}}) {
    NqamProbe p(f.consts, nullptr);
    ASSERT_EQ(p.DesignWave(0), 0);
    p.SetSymbolsRate(2e4);
    p.fault = c.fault;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.DesignWave(0), 76);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("ERR: CArbNqam::DesignWave() (line=", 0), 0u) << err;
    EXPECT_NE(err.find("): Modulation build error ("), std::string::npos) << err;
    EXPECT_NE(err.find(c.tail), std::string::npos) << err;
    EXPECT_EQ(p.GetLastErr(), 76);
    EXPECT_TRUE(p.IsDesginNeeded(0));
  }
}

// The defaults are 16-QAM, the list 0..15, 1e4 symbols/s, a 1 MHz carrier, tolerance 2 and data
// type 21. SetIqCompatibility returns true only when the flag changes.
TEST(NqamDefaults, ResetLoadDefaultsAndCopy) {
  ModConstsFixture f;
  CArbNqam m(f.consts, nullptr);
  EXPECT_EQ(m.GetModType(), NQAM_16);
  uint32_t n = 0, rs = 0;
  const unsigned char* list = m.GetSymbolsList(n, rs);
  ASSERT_EQ(n, 16u);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(list[k], k);
  EXPECT_EQ(m.GetSymbolsRate(), 1e4);
  EXPECT_EQ(m.GetCwFreq(), 1e6);
  EXPECT_EQ(m.GetMaxRateTol(), 2.0f);
  EXPECT_EQ(m.GetSYLDatType(), 21);
  EXPECT_TRUE(m.SetIqCompatibility(true));
  EXPECT_FALSE(m.SetIqCompatibility(true));
  // Loading the 64-QAM defaults keeps compatibility on and resizes the list to 64 symbols; an
  // unknown type (7) gives 123.
  EXPECT_EQ(m.LoadDefaultParams(NQAM_64), 0);
  EXPECT_TRUE(m.IsHiIqCompatibility());
  list = m.GetSymbolsList(n, rs);
  EXPECT_EQ(n, 64u);
  EXPECT_EQ(m.LoadDefaultParams(static_cast<NqamMod_t>(7)), 123);
  ASSERT_EQ(m.DesignWave(0), 0);

  CArbNqam c(f.consts, nullptr);
  // CopyInfo returns 1 when it copied a difference and 0 when both objects already match or are
  // the same object. The designed engine is copied along with the settings.
  EXPECT_EQ(c.CopyInfo(m), 1);
  EXPECT_EQ(c.CopyInfo(m), 0);
  EXPECT_EQ(c.CopyInfo(c), 0);
  EXPECT_EQ(c.GetModType(), NQAM_64);
  EXPECT_TRUE(c.DigIQMod().IsEqual(m.DigIQMod()));
  // ResetInfo clears compatibility, so the copy differs again and the next CopyInfo returns 1.
  m.ResetInfo();
  EXPECT_FALSE(m.IsHiIqCompatibility());
  EXPECT_EQ(c.CopyInfo(m), 1);
}

// Each case stages a four-row table (16 bytes per point) over an existing two-point table. The new
// table is committed only by a clean EndDownload. progress ends at 1 after a clean end or an
// abort, 2 after an error and 0 when PreDownload refuses. A chunk starting at row 3 with 2 rows
// overruns 4 rows (122), and ending after 3 of 4 rows also gives 122. Five rows are refused at
// PreDownload with 77.
TEST(NqamDownload, UserTableStagedAndCommitted) {
  ModConstsFixture f;
  struct Case {
    uint32_t rows, sent, first;
    bool remote;
    double bad;
    int end;  // 0 end, 1 abort, 2 abort with restore
    uint16_t preRow, chunkRow, endRow, state;
    bool committed;
  };
  const Case cases[] = {
      {4, 4, 0, false, 0, 0, 0, 0, 0, 1, true},    {4, 4, 0, true, 0, 0, 0, 0, 0, 1, true},
      {4, 2, 3, false, 0, 0, 0, 122, 122, 2, false}, {4, 3, 0, false, 0, 0, 0, 0, 122, 2, false},
      {4, 4, 0, false, kNaN, 0, 0, 0, 77, 2, false}, {4, 4, 0, false, 0, 1, 0, 0, 0, 1, false},
      {4, 4, 0, false, 0, 2, 0, 0, 0, 1, false},     {5, 0, 0, false, 0, 0, 77, 0, 0, 0, false},
  };
  for (const Case& d : cases) {
    CArbNqam m(f.consts, nullptr);
    ASSERT_EQ(m.SetModType(NQAM_USER), 1);
    const std::vector<std::array<double, 2>> old{{1, 0}, {-1, 0}};
    ASSERT_EQ(m.SetUserTable(Pts(old), 2, true), 1);
    IDwlDatManag::DwlContext ctx{};
    ctx.dataType = 22;
    ctx.byteOrder = d.remote ? 1 : 0;
    ctx.totalLength = d.rows * 16;
    uint32_t itemSize = 0, perChunk = 0;
    ASSERT_EQ(m.PreDownload(&ctx, itemSize, perChunk), d.preRow);
    EXPECT_EQ(itemSize, 16u);
    if (d.preRow == 0) {
      std::vector<double> v(2 * d.sent);
      for (uint32_t k = 0; k < d.sent; ++k) {
        // The points are (2,0), (4,0), (6,0) and (8,0); the largest magnitude, 8, scales them to
        // 0.25 through 1.0.
        v[2 * k] = 2.0 * (k + 1);
        v[2 * k + 1] = 0.0;
      }
      // v[3] is the Q value of the second point (k=1), so a NaN there surfaces as 77 at
      // EndDownload.
      if (d.bad != 0.0) v[3] = d.bad;
      if (d.remote) {
        for (double& x : v) x = Remote(x);
      }
      EXPECT_EQ(m.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(v.data()), d.sent, d.first, &ctx), d.chunkRow);
      if (d.end == 0) {
        EXPECT_EQ(m.EndDownload(&ctx), d.endRow);
      } else {
        EXPECT_EQ(m.AbortDownload(&ctx, d.end == 2), 0);
      }
    }
    EXPECT_EQ(ctx.progress, d.state);
    uint32_t n = 0, rs = 0;
    const Point* t = m.GetUserTable(n, rs);
    if (d.committed) {
      ASSERT_EQ(n, 4u);
      EXPECT_EQ(m.ModLevel(), 2);
      EXPECT_EQ(t[3][0], 1.0);  // normalised by the largest magnitude, 8
      EXPECT_EQ(t[0][0], 0.25);
    } else {
      // After an abort, a refusal or a bad value, the old table (1,0), (-1,0) remains with 1 bit
      // per symbol.
      ASSERT_EQ(n, 2u);
      EXPECT_EQ(t[1][0], -1.0);
      EXPECT_EQ(m.ModLevel(), 1);
    }
  }
  CArbNqam m(f.consts, nullptr);
  uint32_t a = 0, b = 0;
  IDwlDatManag::DwlContext other{};
  other.dataType = 20;
  other.totalLength = 16;
  // Data type 20, a null context, and ending a download that was never started each return 117.
  EXPECT_EQ(m.PreDownload(&other, a, b), 117);
  EXPECT_EQ(m.PreDownload(nullptr, a, b), 117);
  EXPECT_EQ(m.EndDownload(&other), 117);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
