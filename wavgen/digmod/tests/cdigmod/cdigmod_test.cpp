// The constellation-slice engine: life cycle, the argument stage of BuildWave, the symbol
// mapping, the carrier offset and the two division routines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CDigMod.h"
#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/CNQAMModMap.h"
#include "wavgen/digmod/CalcCwOffset.h"
#include "wavgen/digmod/FixedPskModMaps.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using ::testing::HasSubstr;
using WavGen::testing::ModConstsFixture;
// Quiet NaN fails every ordered comparison, so range checks of the form "a <= x && x <= b" or "x >
// 0" reject it as an invalid argument.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinite phases are fed to CalcCwOffset below, which gives offset 0 for them as for NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fills the lists the layout stage would fill, to exercise copy and comparison.
class DigModProbe : public CDigMod {
 public:
  using CDigMod::CDigMod;
  using CDigMod::baseIntervals_;
  using CDigMod::chunks_;
  using CDigMod::counters_;
  using CDigMod::markers_;
  using CDigMod::resultValue_;
  using CDigMod::segments_;
  using CDigMod::superIntervals_;

  // Every field gets a non-default value, and the lists get more than one element where a count
  // matters, so a copy or comparison that skipped a field or an element would show up.
  void Fill() {
    resultValue_ = 2.5;
    counters_ = {1, 2, 3, 4};
    chunks_->assign({Chunk{{1, 2, 3}}, Chunk{{4, 5, 6}}});
    baseIntervals_->assign({BaseInterval{{7, 8, 9}, 10}});
    superIntervals_->assign({SuperInterval{{11, 12, 13}}});
    segments_->assign({Segment{{14, 15}}, Segment{{16, 17}}});
    markers_->assign({MarkerPos{0, 0}, MarkerPos{1, 65}});
  }
  // True only when the value is 0, all four counters are 0 and all five lists are empty; the tests
  // use it to see that ResetInfo and every path through BuildWave leave the state cleared.
  bool Empty() const {
    return resultValue_ == 0.0 && counters_ == std::array<uint32_t, 4>{} && chunks_->empty() &&
           baseIntervals_->empty() && superIntervals_->empty() && segments_->empty() && markers_->empty();
  }
};

// Overrides nothing; the tests only compare its address with what the engine stores.
class FakeLogger : public ::ILogger {};

// The constructor stores the constants and logger pointers. The copy constructor and CopyInfo both
// carry the filled state, the constants pointer and the logger over from the source.
TEST(DigModLifeCycle, ConstructionCopyAndComparison) {
  ModConstsFixture f, g;
  FakeLogger log1, log2;
  DigModProbe a(f.consts, &log1);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.Constants(), &f.consts);
  EXPECT_EQ(a.Logger(), &log1);
  a.Fill();

  DigModProbe copy(a);
  EXPECT_TRUE(copy.IsEqual(a));
  EXPECT_TRUE(a.IsEqual(copy));
  EXPECT_EQ(copy.Logger(), &log1);

  // b starts on another fixture and logger; after CopyInfo it reports a's constants and a's
  // logger, so CopyInfo replaces both pointers as well as the data.
  DigModProbe b(g.consts, &log2);
  b.CopyInfo(a);
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_EQ(b.Constants(), &f.consts);
  EXPECT_EQ(b.Logger(), &log1);
  b.CopyInfo(b);  // onto itself: nothing changes
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_TRUE(a.IsEqual(a));

  // The logger takes no part in the comparison.
  DigModProbe c(f.consts, &log2);
  // Same constants and contents but a different logger still compare equal.
  c.Fill();
  EXPECT_TRUE(c.IsEqual(a));

  // Each changed element, value or constants object makes them unequal.
  struct Change {
    const char* what;
    void (*apply)(DigModProbe&);
  };
  // Each entry alters exactly one field, one element value or one list length of a fresh copy, so
  // each kind of difference is caught on its own.
  const Change changes[] = {
      {"value", [](DigModProbe& e) { e.resultValue_ = 2.25; }},
      {"counter", [](DigModProbe& e) { e.counters_[3] = 5; }},
      {"chunk", [](DigModProbe& e) { (*e.chunks_)[1].words[2] = 0; }},
      {"base-interval record", [](DigModProbe& e) { (*e.baseIntervals_)[0].record[0] = 0; }},
      {"base-interval value", [](DigModProbe& e) { (*e.baseIntervals_)[0].value = 0; }},
      {"super interval", [](DigModProbe& e) { (*e.superIntervals_)[0].words[1] = 0; }},
      {"segment", [](DigModProbe& e) { (*e.segments_)[1].words[0] = 0; }},
      {"marker position", [](DigModProbe& e) { (*e.markers_)[1].pos = 64; }},
      {"marker count", [](DigModProbe& e) { e.markers_->pop_back(); }},
      {"chunk count", [](DigModProbe& e) { e.chunks_->push_back({}); }},
  };
  // IsEqual is checked in both directions, so a comparison that only walked one side's lists would
  // fail the length cases.
  for (const Change& ch : changes) {
    DigModProbe d(a);
    ch.apply(d);
    EXPECT_FALSE(d.IsEqual(a)) << ch.what;
    EXPECT_FALSE(a.IsEqual(d)) << ch.what;
  }
  // Identical contents built on a second fixture's constants still compare unequal.
  DigModProbe other(g.consts, &log1);
  other.Fill();
  EXPECT_FALSE(other.IsEqual(a)) << "constants";

  // After ResetInfo the object is empty again and no longer matches the filled copy.
  a.ResetInfo();
  EXPECT_TRUE(a.Empty());
  EXPECT_FALSE(a.IsEqual(copy));
}

// A map whose transform fails, with a standard exception or with anything else.
class ThrowingMap : public CQPSKModMap {
 public:
  // The flag picks between a std::runtime_error, whose text BuildWave logs, and an int, which
  // BuildWave logs as "(exception)".
  explicit ThrowingMap(bool standard) : standard_(standard) {}
  void Transform(const unsigned char*, uint32_t, unsigned char*, uint32_t&, bool&) const override {
    if (standard_) throw std::runtime_error("map failed");
    throw 42;
  }

 private:
  bool standard_;
};

// A map that changes the list into nothing.
class EmptyingMap : public CQPSKModMap {
 public:
  // Called only as a size query (null output); it reports a zero-length, changed list, which makes
  // ProcSymbolList return no list at all.
  void Transform(const unsigned char*, uint32_t, unsigned char* dst, uint32_t& dstLen, bool& unchanged) const override {
    EXPECT_EQ(dst, nullptr);
    dstLen = 0;
    unchanged = false;
  }
};

TEST(DigModBuildWave, ArgumentsMappingAndResult) {
  ModConstsFixture f;
  const CQPSKModMap qpsk;
  const COQPSKModMap oqpsk;
  const ThrowingMap throwsStd(true), throwsOther(false);
  // Six symbols within QPSK's four-entry table.
  const unsigned char syms[] = {0, 1, 2, 3, 3, 1};
  // Prefix of every logged error; the line number after it varies, so only this prefix and the
  // text after "): " are compared.
  const std::string line = "ERR: CDigMod::BuildWave() (line=";
  struct Case {
    const char* what;
    const IDigModMap& map;
    const unsigned char* list;
    uint32_t len;
    double baud, cwFreq;
    uint32_t rc;
    const char* log;  // text after "(line=N): ", empty for no line
  };
  // Even the valid cases return ERR_FAIL and log nothing, for QPSK (list used as it is) and offset
  // QPSK (list copied into a buffer). The accepted carrier range of the fixture lies between 9999
  // and 1.1e9, since 1e6 passes.
  const Case cases[] = {
      {"empty list", qpsk, syms, 0, 1e5, 1e6, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: 0 < symbListLen && __null != symbolsList).\n"},
      {"no list", qpsk, nullptr, 6, 1e5, 1e6, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: 0 < symbListLen && __null != symbolsList).\n"},
      {"carrier below the range", qpsk, syms, 6, 1e5, 9999.0, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()).\n"},
      {"carrier above the range", qpsk, syms, 6, 1e5, 1.1e9, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()).\n"},
      {"carrier not a number", qpsk, syms, 6, 1e5, kNaN, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()).\n"},
      {"baud 0", qpsk, syms, 6, 0.0, 1e6, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: baudRate > 0).\n"},
      {"baud not a number", qpsk, syms, 6, kNaN, 1e6, RetCode::ERR_INVALIDARG,
       "Invalid argument(s). (Assertion failed: baudRate > 0).\n"},
      {"valid, list as it is", qpsk, syms, 6, 1e5, 1e6, RetCode::ERR_FAIL, ""},
      {"valid, list mapped into a buffer", oqpsk, syms, 6, 1e5, 1e6, RetCode::ERR_FAIL, ""},
      {"map fails", throwsStd, syms, 6, 1e5, 1e6, RetCode::ERR_FAIL, "Unspecified failure. (map failed).\n"},
      {"map fails otherwise", throwsOther, syms, 6, 1e5, 1e6, RetCode::ERR_FAIL,
       "Unspecified failure. (exception).\n"},
  };
  // Each case starts from a filled probe, and Empty must hold afterwards, so BuildWave clears the
  // state on rejected arguments, on a failing map and on the valid path alike.
  for (const Case& c : cases) {
    // With no logger the messages appear on standard error, which is captured around the call.
    DigModProbe e(f.consts, nullptr);
    e.Fill();
    ::testing::internal::CaptureStderr();
    const uint32_t rc = e.BuildWave(c.map, c.list, c.len, c.baud, c.cwFreq, -2.0, 3.0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_TRUE(e.Empty()) << c.what;
    if (*c.log == '\0') {
      EXPECT_EQ(err, "") << c.what;
    } else {
      // rfind with position 0 only matches at the start, so this checks the prefix.
      EXPECT_EQ(err.rfind(line, 0), 0u) << c.what << ": " << err;
      EXPECT_THAT(err, ::testing::EndsWith(std::string("): ") + c.log)) << c.what;
    }
  }
}

TEST(DigModProcSymbolList, SizeQueryProtocol) {
  const unsigned char syms[] = {0, 3, 2, 2};
  // A non-null value, so the test can see the call set the pointer to null when no buffer is
  // needed.
  unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
  uint32_t len = 4;
  // QPSK leaves the list unchanged, so the source pointer itself comes back and no buffer is
  // allocated.
  EXPECT_EQ(CDigMod::ProcSymbolList(CQPSKModMap(), syms, len, &buffer), syms);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(len, 4u);

  // Offset QPSK doubles the list: (intermediate point, symbol) per symbol.
  const unsigned char* mapped = CDigMod::ProcSymbolList(COQPSKModMap(), syms, len, &buffer);
  // The mapped list was allocated for the caller, who must release it with delete[]; the
  // unique_ptr does that.
  std::unique_ptr<unsigned char[]> owned(buffer);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(mapped, buffer);
  EXPECT_EQ(len, 8u);
  std::vector<unsigned char> expect(8);
  // The map's own static routine gives the reference sequence for the eight mapped bytes.
  COQPSKModMap::ProcSymbolsList(syms, 4, expect.data());
  EXPECT_EQ(std::vector<unsigned char>(mapped, mapped + 8), expect);

  // A mapping into nothing gives no list and leaves the length.
  len = 4;
  EXPECT_EQ(CDigMod::ProcSymbolList(EmptyingMap(), syms, len, &buffer), nullptr);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(len, 4u);
}

// The phase in degrees is turned into a sample position within one carrier cycle of cwLen samples
// and rounded. -90 normalises to 270, and 270/360*100 = 75. 22.5/360*8 = 0.5 rounds up to 1.
// 359.9/360*100 = 99.97 rounds to 100, which wraps to 0. 900 wraps to 180, half of 10 samples = 5.
// Zero cycle length, NaN and infinities give 0.
TEST(DigModCwOffset, RoundsToTheNearestSample) {
  struct Case {
    double phase;
    uint32_t cwLen, offset;
  };
  const Case cases[] = {{-90, 100, 75}, {359.9, 100, 0}, {45, 8, 1},  {720 + 180, 10, 5}, {0, 1, 0},
                        {44.9, 8, 1},   {22.5, 8, 1},    {0, 0, 0},   {kNaN, 100, 0},     {kInf, 100, 0},
                        {-kInf, 8, 0}};
  for (const Case& c : cases) EXPECT_EQ(CalcCwOffset(c.phase, c.cwLen), c.offset) << c.phase << " / " << c.cwLen;
}

// Starts at 1 so that a return of 0 from the division routine is visible.
struct Division {
  std::vector<CDigMod::VBSlice> slices;
  std::vector<CDigMod::MarkerPos> markers;
  std::vector<CDigMod::MarkerPos> divisionMarkers;
  uint64_t divisionResult = 1;
};

// Runs both routines on the same input. The slice routine must succeed. The chunk and
// base-interval lists are seeded with one element each and must come back empty, so the division
// routine clears them and adds nothing for these inputs.
Division Divide(const ConstellPoint* levels, const std::vector<unsigned char>& syms, uint32_t repeats, uint32_t cwLen,
                double symbLen, uint64_t vBuffLen, const IMCConsts& cc) {
  Division d;
  const uint32_t n = static_cast<uint32_t>(syms.size());
  EXPECT_TRUE(CDigMod::FindVBuffSlices(levels, syms.data(), n, repeats, cwLen, symbLen, vBuffLen, &cc, &d.slices,
                                       &d.markers));
  std::vector<CDigMod::Chunk> chunks{CDigMod::Chunk{}};
  std::vector<CDigMod::BaseInterval> bases{CDigMod::BaseInterval{}};
  d.divisionResult = CDigMod::FindVBuffDivision(levels, syms.data(), n, repeats, cwLen, symbLen, vBuffLen, &cc,
                                                &chunks, &bases, &d.divisionMarkers);
  EXPECT_TRUE(chunks.empty());
  EXPECT_TRUE(bases.empty());
  return d;
}

using Slice = CDigMod::VBSlice;
using Marker = CDigMod::MarkerPos;

// Three symbols of 64 samples fill 192 samples. The slice fields read symbol, count, phase, first,
// last, cwOffset, and the markers read symbol index, position. The first slice's offset is
// 135/360*8 = 3. The second slice starts at 129, so its offset is (225+45)/360*8 = 6, while its
// phase stays at the point's 225.
TEST(DigModDivision, SlicesEndAtTheTruncatedBoundary) {
  // QPSK points: symbol 1 at 135 degrees, symbol 2 at 225.
  ModConstsFixture f;
  const ConstellPoint* qpsk = CQPSKModMap().GetConstell(nullptr);
  const Division d = Divide(qpsk, {1, 1, 2}, 1, 8, 64.0, 192, f.consts);
  // The second slice starts one sample after the boundary 128: its carrier is 1 sample
  // (45 degrees) ahead of the point's phase.
  const std::vector<Slice> slices = {{1, 2, 135.0, 0, 128, 3}, {2, 1, 225.0, 129, 191, 6}};
  EXPECT_EQ(d.slices, slices);
  const std::vector<Marker> markers = {{0, 0}, {1, 65}, {2, 129}};
  EXPECT_EQ(d.markers, markers);
  EXPECT_EQ(d.divisionMarkers, markers);
  EXPECT_EQ(d.divisionResult, 0u);

  // Repeated: the run across the copies' joint stays one slice.
  const Division r = Divide(qpsk, {2, 1, 1}, 2, 8, 32.0, 192, f.consts);
  const std::vector<Slice> rs = {{2, 1, 225.0, 0, 32, 5},
                                 {1, 2, 135.0, 33, 96, 4},
                                 {2, 1, 225.0, 97, 128, 6},
                                 {1, 2, 135.0, 129, 191, 4}};
  EXPECT_EQ(r.slices, rs);
  const std::vector<Marker> rm = {{0, 0}, {1, 33}, {2, 65}, {3, 97}, {4, 129}, {5, 161}};
  EXPECT_EQ(r.markers, rm);
  EXPECT_EQ(r.divisionMarkers, rm);
}

// Different symbols always make separate slices, even when their points share a phase; a shared
// phase only changes how the carrier phase and offset carry on.
TEST(DigModDivision, SamePhaseContinuesTheCarrier) {
  // Points 0 and 1 share 90 degrees (different magnitudes), point 2 lies at 0 degrees.
  ModConstsFixture f;
  const ConstellPoint pts[] = {ConstellPoint(1.0, 90.0), ConstellPoint(0.5, 90.0), ConstellPoint(1.0, 0.0)};
  const Division d = Divide(pts, {0, 1, 2}, 1, 10, 64.0, 192, f.consts);
  ASSERT_EQ(d.slices.size(), 3u);
  // Slice 1 continues slice 0's carrier: 64 samples of a 10-sample cycle later, and
  // offset 3 + 65 samples.
  EXPECT_EQ(d.slices[0].cwOffset, 3u);
  // Slice 1 carries on from slice 0: 90 + 64*36 = 2394, which normalises to 234. Its offset
  // advances by 65 samples: (3+65) % 10 = 8.
  EXPECT_EQ(d.slices[1].phase, NormalizeAngle(90.0 + 64.0 * 360.0 / 10));
  EXPECT_EQ(d.slices[1].cwOffset, (3u + 65u) % 10);
  // Slice 2 takes its own phase, one sample ahead of the boundary 128.
  EXPECT_EQ(d.slices[2].phase, 0.0);
  EXPECT_EQ(d.slices[2].first, 129u);
  // The new phase 0 is taken one sample late, which gives CalcCwOffset(36, 10) = 1.
  EXPECT_EQ(d.slices[2].cwOffset, CalcCwOffset(NormalizeAngle(0.0 + 1.0 * 360.0 / 10), 10));
}

// Both routines share these checks, throw std::runtime_error carrying the assertion text, and
// clear every output list before throwing (each list is seeded with one element).
TEST(DigModDivision, ChecksRaiseTheirTexts) {
  ModConstsFixture f;
  const ConstellPoint* qpsk = CQPSKModMap().GetConstell(nullptr);
  const unsigned char syms[] = {0, 1, 2};
  struct Case {
    const char* what;
    const ConstellPoint* levels;
    const unsigned char* list;
    uint32_t len, repeats, cwLen;
    double symbLen;
    uint64_t vBuffLen;
    const char* text;
  };
  // For the address case, 3*(200/3) equals 200, so only the buffer-length check fails. 64*(1+2e-6)
  // misses 192 by a relative 2e-6, above the 1e-6 tolerance. 256 symbols repeated 2^24 times make
  // 2^32, one past 0xFFFFFFFF.
  const Case cases[] = {
      {"no points", nullptr, syms, 3, 1, 8, 64.0, 192, "Assertion failed: __null != modLevels"},
      {"no list", qpsk, nullptr, 3, 1, 8, 64.0, 192, "Assertion failed: 0 == symbListLen || __null != symbolsList"},
      {"carrier cycle too short", qpsk, syms, 3, 1, 1, 64.0, 192,
       "Assertion failed: cc.MinCwCycleLen() <= cwLen && cwLen <= cc.MaxCwCycleLen()"},
      {"carrier cycle too long", qpsk, syms, 3, 1, 15999985, 64.0, 192,
       "Assertion failed: cc.MinCwCycleLen() <= cwLen && cwLen <= cc.MaxCwCycleLen()"},
      {"buffer not whole addresses", qpsk, syms, 3, 1, 8, 200.0 / 3, 200,
       "Assertion failed: vBuffLen >= cc.MinSegLen() && 0 == vBuffLen % cc.PtsPerAddr()"},
      {"buffer too short", qpsk, syms, 3, 1, 8, 176.0 / 3, 176,
       "Assertion failed: vBuffLen >= cc.MinSegLen() && 0 == vBuffLen % cc.PtsPerAddr()"},
      {"symbols do not fill the buffer", qpsk, syms, 3, 1, 8, 64.0 * (1 + 2e-6), 192,
       "Assertion failed: symbLen > 0 && std::fabs((dupListLen * symbLen - vBuffLen) / vBuffLen) < 1e-06"},
      {"symbol length 0", qpsk, syms, 3, 1, 8, 0.0, 192,
       "Assertion failed: symbLen > 0 && std::fabs((dupListLen * symbLen - vBuffLen) / vBuffLen) < 1e-06"},
      {"symbol length not a number", qpsk, syms, 3, 1, 8, kNaN, 192,
       "Assertion failed: symbLen > 0 && std::fabs((dupListLen * symbLen - vBuffLen) / vBuffLen) < 1e-06"},
      {"repeated list wraps 32 bits", qpsk, syms, 256, 1u << 24, 8, 64.0, 192,
       "Assertion failed: (uint64_t)symbListLen * repeats <= 0xFFFFFFFF"},
  };
  for (const Case& c : cases) {
    std::vector<CDigMod::VBSlice> slices(1);
    std::vector<CDigMod::MarkerPos> markers(1);
    std::vector<CDigMod::Chunk> chunks(1);
    std::vector<CDigMod::BaseInterval> bases(1);
    try {
      CDigMod::FindVBuffSlices(c.levels, c.list, c.len, c.repeats, c.cwLen, c.symbLen, c.vBuffLen, &f.consts,
                               &slices, &markers);
      ADD_FAILURE() << c.what << ": slices did not raise";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text) << c.what;
    }
    try {
      CDigMod::FindVBuffDivision(c.levels, c.list, c.len, c.repeats, c.cwLen, c.symbLen, c.vBuffLen, &f.consts,
                                 &chunks, &bases, &markers);
      ADD_FAILURE() << c.what << ": division did not raise";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text) << c.what;
    }
    EXPECT_TRUE(slices.empty() && markers.empty() && chunks.empty() && bases.empty()) << c.what;
  }

  // An empty sequence is divided at once, before any check.
  std::vector<CDigMod::VBSlice> slices(1);
  std::vector<CDigMod::MarkerPos> markers(1);
  // A repeat count of 0 makes the repeated sequence empty, so the call succeeds and clears its
  // outputs even with null points, null list and a zero carrier cycle.
  EXPECT_TRUE(CDigMod::FindVBuffSlices(nullptr, nullptr, 3, 0, 0, 0.0, 0, &f.consts, &slices, &markers));
  EXPECT_TRUE(slices.empty() && markers.empty());
}

// Over random mapped lists: the slices tile the buffer, the counts add up, and both
// routines give the same markers.
TEST(DigModDivision, RandomMappedListsTileTheBuffer) {
  ModConstsFixture f;
  const CNQAMModMap<16> qam16;
  const C8PSKModMap psk8;
  const COQPSKModMap oqpsk;
  const CPI4DQPSKModMap pi4;
  const IDigModMap* maps[] = {&qam16, &psk8, &oqpsk, &pi4};
  // Fixed seed, so every run checks the same 200 cases.
  std::mt19937 rng(7);
  for (int iter = 0; iter < 200; ++iter) {
    const IDigModMap& map = *maps[iter % 4];
    std::vector<unsigned char> raw(1 + rng() % 40);
    // Every fifth iteration draws only symbols 0 and 1, which produces long runs of equal symbols
    // that must merge into single slices.
    for (auto& s : raw) s = static_cast<unsigned char>(rng() % (iter % 5 == 0 ? 2 : 16));
    uint32_t len = static_cast<uint32_t>(raw.size());
    unsigned char* buffer = nullptr;
    const unsigned char* list = CDigMod::ProcSymbolList(map, raw.data(), len, &buffer);
    std::unique_ptr<unsigned char[]> owned(buffer);
    const std::vector<unsigned char> syms(list, list + len);
    const uint32_t repeats = 1 + rng() % 4;
    const uint64_t dup = static_cast<uint64_t>(len) * repeats;
    // (16*dup + 191)/16 = dup + 11, so the buffer has at least 16*dup + 176 samples in whole
    // multiples of 16. For example dup 3 gives at least 224. symbLen is then exactly vBuffLen/dup,
    // which passes the fill check.
    const uint64_t units = (dup * 16 + 191) / 16 + rng() % 50;  // at least one sample per symbol
    const uint64_t vBuffLen = units * 16;
    const double symbLen = static_cast<double>(vBuffLen) / dup;
    // Cycle lengths from 2 to 101 samples.
    const uint32_t cwLen = 2 + rng() % 100;
    const Division d = Divide(map.GetConstell(nullptr), syms, repeats, cwLen, symbLen, vBuffLen, f.consts);
    // The slices must cover 0 to vBuffLen-1 without gaps. Neighbouring slices hold different
    // symbols. Each offset stays below the cycle length. The counts add up to the repeated length.
    // There is one marker per repeated symbol, in order, and it is the same from both routines.
    ASSERT_FALSE(d.slices.empty());
    EXPECT_EQ(d.slices.front().first, 0u);
    EXPECT_EQ(d.slices.back().last, vBuffLen - 1);
    uint64_t count = 0;
    for (size_t i = 0; i < d.slices.size(); ++i) {
      count += d.slices[i].count;
      EXPECT_LT(d.slices[i].cwOffset, cwLen);
      if (i > 0) {
        EXPECT_EQ(d.slices[i].first, d.slices[i - 1].last + 1);
        EXPECT_NE(d.slices[i].symbol, d.slices[i - 1].symbol);
      }
    }
    EXPECT_EQ(count, dup);
    EXPECT_EQ(d.markers.size(), dup);
    EXPECT_EQ(d.divisionMarkers, d.markers);
    for (size_t i = 0; i < d.markers.size(); ++i) EXPECT_EQ(d.markers[i].symbIdx, i);
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
