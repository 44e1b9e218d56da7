// N-PSK: types and bits, the user phase table, validation, designs on one channel and as
// I/Q pairs, failures, defaults, copies and the chunked downloads.
#include <gtest/gtest.h>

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
using testing::NpskProbe;
using Bytes = std::vector<unsigned char>;
using testing::kInf;
using testing::kNaN;
using testing::Remote;

// Returns n phases in degrees, evenly spaced from 0. For example, n = 4 gives 0, 90, 180 and 270.
std::vector<double> Phases(uint32_t n) {
  std::vector<double> p(n);
  for (uint32_t k = 0; k < n; ++k) p[k] = k * (360.0 / n);
  return p;
}


TEST(NpskTypes, BitsPerSymbolByTypeAndUserTable) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  // Indexed by type. Types 1 to 6 map to 1, 2, 2, 2, 3 and 4 bits; index 0 is never read because
  // the loop starts at 1.
  const uint8_t fixedBits[] = {1, 1, 2, 2, 2, 3, 4};
  for (uint32_t t = 1; t < 7; ++t) {
    EXPECT_EQ(m.SetModType(static_cast<NpskMod_t>(t)), 1);
    EXPECT_EQ(m.ModLevel(), fixedBits[t]) << "type " << t;
  }
  // Setting the type already in effect returns 0. Type 8 is refused with 2 and error 123, and
  // 16PSK stays in effect.
  EXPECT_EQ(m.SetModType(NPSK_16PSK), 0);
  EXPECT_EQ(m.SetModType(static_cast<NpskMod_t>(8)), 2);
  EXPECT_EQ(m.GetLastErr(), 123);
  EXPECT_EQ(m.GetModType(), NPSK_16PSK);

  struct Case {
    uint32_t phases;
    uint8_t bits;
  };
  // In the user type, the bits are log2 of the table length: no table or 2 phases give 1 bit, 8
  // give 3, 16 give 4 and 256 give 8.
  for (const Case c : {Case{0, 1}, Case{2, 1}, Case{8, 3}, Case{16, 4}, Case{256, 8}}) {
    CArbNpsk u(f.consts, nullptr);
    if (c.phases != 0) {
      const auto p = Phases(c.phases);
      ASSERT_EQ(u.SetUserTable(p.data(), c.phases, true), 1);
    }
    EXPECT_EQ(u.SetModType(NPSK_USER), 1);
    EXPECT_EQ(u.ModLevel(), c.bits) << c.phases << " phases";
  }
  // In type 7 the bits follow the table.
  const auto p16 = Phases(16);
  // With no table, type 7 has 1 bit. Storing 16 phases changes ModLevel to 4 straight away, with
  // no type change.
  EXPECT_EQ(m.SetModType(NPSK_USER), 1);
  EXPECT_EQ(m.ModLevel(), 1);
  EXPECT_EQ(m.SetUserTable(p16.data(), 16, true), 1);
  EXPECT_EQ(m.ModLevel(), 4);
}

TEST(NpskUserTable, StoresValidatesAndRefuses) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  // Lengths that are not a power of two from 2 to 256 are refused with 77. For length 0, a
  // one-entry buffer is passed so that the data pointer is not null.
  for (uint32_t bad : {0u, 1u, 3u, 257u, 512u}) {
    const auto p = Phases(bad == 0 ? 1 : bad);
    EXPECT_EQ(m.SetUserTable(p.data(), bad, true), 2) << bad;
    EXPECT_EQ(m.GetLastErr(), 77);
  }
  EXPECT_EQ(m.SetUserTable(nullptr, 8, true), 2);
  uint8_t bits = 9;
  // Length 6 is refused with 77 and sets the bits to 0. A null table of length 4 is also refused
  // with 77, but the bits come back as 1.
  EXPECT_EQ(m.ValidateUserTblLen(6, &bits), 77);
  EXPECT_EQ(bits, 0);
  EXPECT_EQ(m.ValidateUserTable(nullptr, 4, true, &bits), 77);
  EXPECT_EQ(bits, 1);

  // Phases are brought into [0, 360): 370 is stored as 10 and -90 as 270. Storing the same input
  // again returns 0, because nothing changes.
  const double wrap[] = {370.0, -90.0};
  EXPECT_EQ(m.SetUserTable(wrap, 2, true), 1);
  uint32_t n = 0, rowSize = 0;
  const double* t = m.GetUserTable(n, rowSize);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(rowSize, 8u);
  EXPECT_EQ(t[0], 10.0);
  EXPECT_EQ(t[1], 270.0);
  EXPECT_EQ(m.SetUserTable(wrap, 2, true), 0);
  EXPECT_EQ(m.SetModType(NPSK_USER), 1);
  EXPECT_EQ(m.ModLevel(), 1);

  // A remote computer's layout: the words are exchanged back; a row that is not finite
  // refuses the whole table.
  const double pc[] = {Remote(45.0), Remote(135.0), Remote(225.0), Remote(315.0)};
  EXPECT_EQ(m.SetUserTable(pc, 4, false), 1);
  t = m.GetUserTable(n, rowSize);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(t[3], 315.0);
  EXPECT_EQ(m.ModLevel(), 2);
  // A single non-finite row among otherwise valid rows refuses the whole table with 77, and the 4
  // phases stored earlier remain.
  for (double bad : {kNaN, kInf, -kInf}) {
    const double pcBad[] = {Remote(10.0), Remote(bad)};
    EXPECT_EQ(m.SetUserTable(pcBad, 2, false), 2);
    EXPECT_EQ(m.GetLastErr(), 77);
    t = m.GetUserTable(n, rowSize);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(t[0], 45.0);
  }
  // Not finite: a rate, a carrier or a phase level is 123, nothing stored.
  for (double bad : {kNaN, kInf}) {
    EXPECT_EQ(m.SetSymbolsRate(bad), 2);
    EXPECT_EQ(m.GetLastErr(), 123);
    EXPECT_EQ(m.SetCwFreq(bad), 2);
    EXPECT_EQ(m.GetLastErr(), 123);
    EXPECT_EQ(m.SetSymbolLevel(BIT_1, bad), 2);
    EXPECT_EQ(m.GetLastErr(), 123);
  }
  // The refused values leave the defaults in place: 1e4 symbols/s, a 1 MHz carrier and 180 degrees
  // for level 1.
  EXPECT_EQ(m.GetSymbolsRate(), 1e4);
  EXPECT_EQ(m.GetCwFreq(), 1e6);
  EXPECT_EQ(m.GetSymbolLevel(BIT_1), 180.0);
  // Any finite phase is a level; the design reduces it.
  EXPECT_EQ(m.SetSymbolLevel(BIT_1, -90.0), 1);
  EXPECT_EQ(m.NormalizeSymbolLevel(-90.0), 270.0);
}

TEST(NpskUserTable, DefaultAndDemoTables) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  // The buffer is filled with -1 so the test can see which slots are written. Asking for 3 phases
  // gives 0, 120 and 240, while asking for 20 writes only 8 phases, 45 degrees apart, and leaves
  // slot 8 at -1.
  std::vector<double> demo(20, -1.0);
  uint32_t n = 0;
  EXPECT_EQ(m.LoadDemoUserTable(demo.data(), 3, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_DOUBLE_EQ(demo[0], 0.0);
  EXPECT_DOUBLE_EQ(demo[1], 120.0);
  EXPECT_DOUBLE_EQ(demo[2], 240.0);
  EXPECT_EQ(m.LoadDemoUserTable(demo.data(), 20, &n), 0);
  ASSERT_EQ(n, 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(demo[k], 45.0 * k);
  EXPECT_EQ(demo[8], -1.0);
  // A null buffer gives 123. The demo writes only into the caller's buffer, so the stored table
  // stays empty until InitDefUserTbl fills in the 8 default phases.
  EXPECT_EQ(m.LoadDemoUserTable(nullptr, 4, &n), 123);
  uint32_t rowSize = 0;
  m.GetUserTable(n, rowSize);
  EXPECT_EQ(n, 0u);  // the demo changes nothing
  m.InitDefUserTbl();
  const double* t = m.GetUserTable(n, rowSize);
  ASSERT_EQ(n, 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(t[k], 45.0 * k);
}

TEST(NpskValidation, ListDurationCarrierAndUserTable) {
  ModConstsFixture f;
  NpskProbe m(f.consts, nullptr);
  const Bytes list(256, 1);
  ASSERT_EQ(m.SetSymbolsList(list.data(), 256, true), 1);
  ASSERT_EQ(m.SetSymbolsRate(20.0), 1);
  // 256 symbols at 20 per second last 12.8 s and are refused with 123, at validation and at
  // design. At 25.6 per second they last exactly 10 s and pass.
  EXPECT_EQ(m.ValidateNPSKParams(), 123);
  EXPECT_EQ(m.DesignWave(0), 123);
  EXPECT_EQ(m.GetLastErr(), 123);
  ASSERT_EQ(m.SetSymbolsRate(25.6), 1);
  EXPECT_EQ(m.ValidateNPSKParams(), 0);

  // Carrier off: an I/Q type does not look at the carrier frequency and designs baseband;
  // type "PSK" always needs it.
  CArbNpsk ok(f.consts, nullptr);
  NpskProbe c(f.consts, nullptr);
  ASSERT_EQ(c.SetModType(NPSK_QPSK), 1);
  // ForceCwFreq puts in a 5 kHz carrier without the setter's check. With the carrier off, QPSK
  // validates and designs baseband with a carrier cycle of 1 sample. Turning the carrier on, or
  // switching to type PSK, makes the same frequency fail with 123, as does a forced 2 GHz.
  c.ForceCwFreq(5e3);
  EXPECT_EQ(c.ValidateNPSKParams(), 0);
  ASSERT_EQ(c.DesignWave(0), 0);
  EXPECT_EQ(c.DigIQMod().CwCycleLen(), 1u);
  EXPECT_TRUE(c.SetCwCtrl(CW_ON));
  EXPECT_EQ(c.ValidateNPSKParams(), 123);
  EXPECT_TRUE(c.SetCwCtrl(CW_OFF));
  ASSERT_EQ(c.SetModType(NPSK_PSK), 1);
  EXPECT_EQ(c.ValidateNPSKParams(), 123);
  c.ForceCwFreq(2e9);
  EXPECT_EQ(c.ValidateNPSKParams(), 123);

  // Type 7 without a table of 2^bits entries.
  CArbNpsk u(f.consts, nullptr);
  ASSERT_EQ(u.SetModType(NPSK_USER), 1);
  // Type 7 without a user table fails with 77, at validation and at design.
  EXPECT_EQ(u.ValidateNPSKParams(), 77);
  EXPECT_EQ(u.DesignWave(0), 77);

  CArbNpsk bare;
  // An object built without constants answers 117 to both range checks, yet still reports a
  // maximum list length of 256.
  EXPECT_EQ(bare.ValidateSymbolsRate(1e4), 117);
  EXPECT_EQ(bare.ValidateCwFreq(1e6), 117);
  EXPECT_EQ(bare.GetMaxSymbolsListLen(), 256u);
}

TEST(NpskDesign, EveryTypeCarrierAndModeDesignsAndPairs) {
  // A small share keeps the played plans short.
  ModConstsFixture f(ModConstsFixture::Memory{65536, 64, 1024});
  // Covers all 8 types with the carrier off and on and compatibility off and on, each at 2e6
  // symbols/s on a 25 MHz carrier.
  for (uint32_t t = 0; t <= 7; ++t) {
    for (const bool carrier : {false, true}) {
      for (const bool compatible : {false, true}) {
        CArbNpsk m(f.consts, nullptr);
        ASSERT_EQ(m.LoadDefaultParams(static_cast<NpskMod_t>(t)), 0);
        m.SetIqCompatibility(compatible);
        m.SetCwCtrl(carrier ? CW_ON : CW_OFF);
        ASSERT_EQ(m.SetSymbolsRate(2e6), 1);
        ASSERT_EQ(m.SetCwFreq(2.5e7), 1);
        const std::string what = "type " + std::to_string(t) + (carrier ? " carrier" : " baseband") +
                                 (compatible ? " compatible" : " plain");
        ASSERT_EQ(m.DesignWave(0), 0) << what;
        EXPECT_FALSE(m.IsDesginNeeded(0));
        EXPECT_EQ(m.GetLastErr(), 0);
        EXPECT_EQ(m.IsIQModulation(), t != 0);
        // Type 0 is not I/Q: it is designed by the APHop engine and takes its sample clock from
        // that engine, and its script must play.
        if (t == 0) {
          EXPECT_GT(m.APHop().GetNumSegs(), 0u) << what;
          EXPECT_EQ(m.GetSclk(), m.APHop().GetSclk());
          EXPECT_TRUE(ModCore::CScriptPlayer().Play(*m.GetModScript()).ok()) << what;
          continue;
        }
        EXPECT_EQ(m.GetSclk(), m.DigIQMod().GetSclk());
        // The expected I/Q list length: 16 entries for offset QPSK, 8 for the user type with its
        // 8-phase demo table, and otherwise 2^bits with at least 8. So BPSK expects 8 and 16PSK
        // expects 16.
        const uint32_t entries = t == NPSK_OQPSK ? 16 : (t == NPSK_USER ? 8 : std::max(8u, 1u << m.ModLevel()));
        EXPECT_EQ(m.DigIQMod().ListLength(), entries) << what;
        // Offset QPSK: two entries in one symbol period.
        const double entryRate = t == NPSK_OQPSK ? 4e6 : 2e6;
        EXPECT_DOUBLE_EQ(m.GetSclk(), m.DigIQMod().SymbolLen() * entryRate) << what;
        if (compatible) {
          auto [pi, pq] = ModCore::CScriptPlayer().PlayIQ(*m.GetIQModSqript(I), *m.GetIQModSqript(Q));
          EXPECT_TRUE(pi.ok() && pq.ok()) << what << ": " << pi.error << pq.error;
        }
      }
    }
  }
}

TEST(NpskDesign, PinnedPlans) {
  ModConstsFixture f;
  // QPSK of 0,1,2,3,3,2,1,0 in baseband at the default rate: 8,000-sample symbols at 80 MHz.
  CArbNpsk q(f.consts, nullptr);
  q.SetIqCompatibility(true);
  ASSERT_EQ(q.SetModType(NPSK_QPSK), 1);
  const Bytes list{0, 1, 2, 3, 3, 2, 1, 0};
  ASSERT_EQ(q.SetSymbolsList(list.data(), 8, true), 1);
  ASSERT_EQ(q.DesignWave(0), 0);
  // At the default 1e4 symbols/s, an 80 MHz clock gives 8e7 / 1e4 = 8,000 samples per symbol.
  EXPECT_EQ(q.GetSclk(), 8e7);
  EXPECT_EQ(q.DigIQMod().SymbolLen(), 8000u);
  EXPECT_EQ(q.DigIQMod().CwCycleLen(), 1u);

  // The hostile case: 2.5e8 symbols/s on a 101 MHz carrier, within the engine's work limit.
  CArbNpsk h(f.consts, nullptr);
  ASSERT_EQ(h.SetModType(NPSK_QPSK), 1);
  const Bytes quad{0, 1, 2, 3, 0, 1, 2, 3};
  ASSERT_EQ(h.SetSymbolsList(quad.data(), 8, true), 1);
  ASSERT_EQ(h.SetSymbolsRate(2.5e8), 1);
  ASSERT_EQ(h.SetCwFreq(101e6), 1);
  h.SetCwCtrl(CW_ON);
  ASSERT_EQ(h.DesignWave(0), 0);
  // At a 2 GHz clock, 2e9 / 2.5e8 = 8 samples per symbol. The measured build work must stay within
  // kMaxBuildWork.
  EXPECT_EQ(h.GetSclk(), 2e9);
  EXPECT_EQ(h.DigIQMod().SymbolLen(), 8u);
  EXPECT_EQ(h.DigIQMod().CwCycleLen(), 20u);
  EXPECT_EQ(h.DigIQMod().GetNumDuplicates(I), 249995u);
  EXPECT_LE(h.DigIQMod().LastBuildWork(), ModCore::CDigIQMod::kMaxBuildWork);
}

TEST(NpskDesign, MarkerOffsetAndSyncPosition) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  ASSERT_EQ(m.SetMarker(5), 1);
  EXPECT_EQ(m.GetMarkerOffset(), 4u);
  ASSERT_EQ(m.SetModType(NPSK_OQPSK), 1);
  EXPECT_EQ(m.GetMarkerOffset(), 8u);
  ASSERT_EQ(m.DesignWave(0), 0);
  uint32_t seg = 9, off = 9, line = 9;
  EXPECT_EQ(m.GetSyncPos(0, seg, off, line), m.DigIQMod().IsSequencerUsed(I));
  EXPECT_EQ(m.IsSequencerUsed(), m.DigIQMod().IsSequencerUsed(I));
}

TEST(NpskDesign, FailuresAreRow76AndResetBothEngines) {
  // Every ordered pair of symbols once at 1,000 symbols/s on 1 MHz: the I/Q engine finds no
  // layout (out of memory), and every failure after the check is 76.
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  ASSERT_EQ(m.SetModType(NPSK_16PSK), 1);
  // DeBruijn2(16) lists 256 symbols in which every ordered pair of symbols appears once.
  const Bytes pairs = ModCore::iqtest::DeBruijn2(16);
  ASSERT_EQ(m.SetSymbolsList(pairs.data(), 256, true), 1);
  ASSERT_EQ(m.SetSymbolsRate(1000.0), 1);
  m.SetIqCompatibility(true);
  m.SetCwCtrl(CW_ON);
  EXPECT_EQ(m.DesignWave(0), 76);
  EXPECT_EQ(m.GetLastErr(), 76);
  EXPECT_TRUE(m.IsDesginNeeded(0));
  // After the failure, both engines hold no segments, so no part of the earlier design is left in
  // them.
  EXPECT_EQ(m.DigIQMod().GetNumSegs(I), 0u);
  EXPECT_EQ(m.APHop().GetNumSegs(), 0u);

  // A map that throws: a CError logs its text, anything else "exception".
  struct Case {
    MapFault fault;
    const char* tail;
  };
  for (const Case c : {Case{MapFault::kCError, "map refused"}, Case{MapFault::kRuntimeError, "(exception)."},
                       Case{MapFault::kOther, "(exception)."}}) {
    NpskProbe p(f.consts, nullptr);
    ASSERT_EQ(p.SetModType(NPSK_QPSK), 1);
    // The first design succeeds. The rate change forces the second design to build again, and the
    // probe's CreateMap then throws the fault chosen for the case.
    ASSERT_EQ(p.DesignWave(0), 0);
    p.SetSymbolsRate(2e4);
    p.fault = c.fault;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p.DesignWave(0), 76);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The error line must start with the ERR prefix, name the build error and end with the CError
    // text, or with "(exception)." for any other throw.
    EXPECT_EQ(err.rfind("ERR: CArbNpsk::DesignWave() (line=", 0), 0u) << err;
    EXPECT_NE(err.find("): Modulation build error ("), std::string::npos) << err;
    EXPECT_NE(err.find(c.tail), std::string::npos) << err;
    EXPECT_EQ(p.GetLastErr(), 76);
    EXPECT_TRUE(p.IsDesginNeeded(0));
    EXPECT_EQ(p.DigIQMod().GetNumSegs(I), 0u);
  }
}

TEST(NpskDefaults, ResetLoadDefaultsAndCopy) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  EXPECT_EQ(m.GetModType(), NPSK_PSK);
  EXPECT_EQ(m.GetSymbolLevel(BIT_0), 0.0);
  EXPECT_EQ(m.GetSymbolLevel(BIT_1), 180.0);
  EXPECT_EQ(m.ModLevel(), 1);
  uint32_t n = 0, rs = 0;
  const unsigned char* list = m.GetSymbolsList(n, rs);
  ASSERT_EQ(n, 8u);
  // The default list has 8 symbols alternating 0 and 1. The default symbol list type is 19.
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(list[k], k % 2);
  EXPECT_EQ(m.GetCwFreq(), 1e6);
  EXPECT_EQ(m.GetCwCtrl(), CW_OFF);
  EXPECT_FALSE(m.IsHiIqCompatibility());
  EXPECT_EQ(m.GetSYLDatType(), 19);
  EXPECT_TRUE(m.IsDesginNeeded(0));

  // Demo defaults of type 7 keep the tolerances and the compatibility flag.
  EXPECT_TRUE(m.SetIqCompatibility(true));
  ASSERT_EQ(m.SetMaxRateTol(3.0f), 1);
  ASSERT_EQ(m.SetSymbolsRate(5e3), 1);
  // Demo defaults for type 7 bring in 3 bits and the list 0..7, and set the rate back to 1e4. The
  // rate tolerance and the compatibility flag set before are kept. Type 9 is refused with 123.
  EXPECT_EQ(m.LoadDefaultParams(NPSK_USER), 0);
  EXPECT_EQ(m.GetModType(), NPSK_USER);
  EXPECT_EQ(m.ModLevel(), 3);
  list = m.GetSymbolsList(n, rs);
  ASSERT_EQ(n, 8u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(list[k], k);
  EXPECT_EQ(m.GetSymbolsRate(), 1e4);
  EXPECT_TRUE(m.IsHiIqCompatibility());
  EXPECT_EQ(m.GetMaxRateTol(), 3.0f);
  EXPECT_EQ(m.LoadDefaultParams(static_cast<NpskMod_t>(9)), 123);
  ASSERT_EQ(m.DesignWave(0), 0);

  // Copies: everything and the engines; a second copy changes nothing.
  CArbNpsk c(f.consts, nullptr);
  // CopyInfo returns 1 when anything changes and 0 when the copy is already equal or copies
  // itself. The designed engines are copied as well, so the copy needs no design.
  EXPECT_EQ(c.CopyInfo(m), 1);
  EXPECT_EQ(c.CopyInfo(m), 0);
  EXPECT_EQ(c.CopyInfo(c), 0);
  EXPECT_EQ(c.GetModType(), NPSK_USER);
  EXPECT_FALSE(c.IsDesginNeeded(0));
  EXPECT_TRUE(c.DigIQMod().IsEqual(m.DigIQMod()));
  // ResetInfo clears compatibility and returns to type PSK, and copying again picks that change
  // up.
  m.ResetInfo();
  EXPECT_FALSE(m.IsHiIqCompatibility());
  EXPECT_EQ(c.CopyInfo(m), 1);
  EXPECT_EQ(c.GetModType(), NPSK_PSK);
}

// ---- chunked downloads ----

struct Download {
  // Type 20 is the user phase table. The case fields give the row count (8 bytes per row), the
  // rows sent in one chunk, the first row, the byte order and an optional bad row 1. They also set
  // the end step (0 EndDownload, 1 abort, 2 abort with restore), the expected row code at each
  // step, the expected ctx.progress and whether the staged table replaces the old one.
  uint16_t type = 20;
  uint32_t rows = 4;
  uint32_t sent = 4;       // rows sent in one chunk from row 0
  uint32_t first = 0;
  bool remote = false;
  double bad = 0.0;        // a value for row 1 (0: none)
  int end = 0;             // 0 EndDownload, 1 abort, 2 abort with restore
  uint16_t preRow = 0, chunkRow = 0, endRow = 0;
  uint16_t state = 1;
  bool committed = false;
};

TEST(NpskDownload, UserTableStagedAndCommitted) {
  ModConstsFixture f;
  const Download cases[] = {
      {.committed = true},                                           // complete: count and bits
      {.remote = true, .committed = true},                           // remote layout
      {.rows = 8, .sent = 8, .committed = true},
      {.sent = 2, .first = 3, .chunkRow = 122, .endRow = 122, .state = 2},   // past the count
      {.sent = 3, .endRow = 122, .state = 2},                       // a row missing
      {.bad = kNaN, .endRow = 77, .state = 2},                       // not finite
      {.bad = kInf, .endRow = 77, .state = 2},
      {.end = 1},                                                    // abort
      {.end = 2},                                                    // abort with restore
      {.rows = 3, .sent = 0, .preRow = 77, .state = 0},              // not a power of two
  };
  for (const Download& d : cases) {
    CArbNpsk m(f.consts, nullptr);
    const double old[] = {10.0, 20.0};
    // Each case starts in type 7 with the table {10, 20}. A download that does not commit must
    // leave these two phases and 1 bit.
    ASSERT_EQ(m.SetUserTable(old, 2, true), 1);
    ASSERT_EQ(m.SetModType(NPSK_USER), 1);
    IDwlDatManag::DwlContext ctx{};
    ctx.dataType = d.type;
    ctx.byteOrder = d.remote ? 1 : 0;
    ctx.totalLength = d.rows * 8;
    uint32_t itemSize = 0, perChunk = 0;
    // PreDownload reports 8-byte items and one item per chunk, and sets the target to the row
    // count even when it refuses the length 3 with 77.
    ASSERT_EQ(m.PreDownload(&ctx, itemSize, perChunk), d.preRow);
    EXPECT_EQ(itemSize, 8u);
    EXPECT_EQ(perChunk, 1u);
    EXPECT_EQ(ctx.target, d.rows);
    std::vector<double> rows(d.sent);
    // Row k holds 400 + 30k, so row 1 is 430, which is stored as 70 once committed.
    for (uint32_t k = 0; k < d.sent; ++k) rows[k] = 30.0 * k + 400.0;
    if (d.bad != 0.0 && d.sent > 1) rows[1] = d.bad;
    if (d.remote) {
      for (double& v : rows) v = Remote(v);
    }
    if (d.preRow == 0) {
      EXPECT_EQ(m.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(rows.data()), d.sent, d.first, &ctx),
                d.chunkRow);
      if (d.end == 0) {
        EXPECT_EQ(m.EndDownload(&ctx), d.endRow);
      } else {
        EXPECT_EQ(m.AbortDownload(&ctx, d.end == 2), 0);
      }
    }
    EXPECT_EQ(ctx.progress, d.state);
    uint32_t n = 0, rs = 0;
    const double* t = m.GetUserTable(n, rs);
    if (d.committed) {
      ASSERT_EQ(n, d.rows);
      // A committed table of 4 rows gives 2 bits, and one of 8 rows gives 3.
      EXPECT_EQ(m.ModLevel(), d.rows == 8 ? 3 : 2);
      EXPECT_EQ(t[1], 70.0);  // 430 brought into [0, 360)
      EXPECT_TRUE(m.IsDesginNeeded(0));
    } else {
      ASSERT_EQ(n, 2u);
      EXPECT_EQ(t[0], 10.0);
      EXPECT_EQ(t[1], 20.0);
      EXPECT_EQ(m.ModLevel(), 1);
    }
  }
  // Other data types and no context.
  CArbNpsk m(f.consts, nullptr);
  uint32_t a = 0, b = 0;
  IDwlDatManag::DwlContext other{};
  // Type 22 is not handled here, so every step returns 117, as a null context does.
  other.dataType = 22;
  other.totalLength = 16;
  EXPECT_EQ(m.PreDownload(&other, a, b), 117);
  EXPECT_EQ(m.PreDownload(nullptr, a, b), 117);
  EXPECT_EQ(m.EndDownload(nullptr), 117);
  EXPECT_EQ(m.AbortDownload(&other, true), 117);
  EXPECT_EQ(m.DwonloadItemsChunk(nullptr, 0, 0, &other), 117);
  IDwlDatManag::DwlContext user{};
  user.dataType = 20;
  user.totalLength = 16;
  ASSERT_EQ(m.PreDownload(&user, a, b), 0);
  // Even with a valid user-table context, a null chunk of one row is refused with 117.
  EXPECT_EQ(m.DwonloadItemsChunk(nullptr, 1, 0, &user), 117);
  // The symbol list goes through the staged list download of the keyed modulations.
  IDwlDatManag::DwlContext syl{};
  // Type 19 is this object's symbol-list type. The 4 bytes are staged, and EndDownload commits
  // them as the new list.
  syl.dataType = 19;
  syl.totalLength = 4;
  const uint8_t bytes[] = {3, 2, 1, 0};
  ASSERT_EQ(m.PreDownload(&syl, a, b), 0);
  ASSERT_EQ(m.DwonloadItemsChunk(bytes, 4, 0, &syl), 0);
  ASSERT_EQ(m.EndDownload(&syl), 0);
  uint32_t n = 0, rs = 0;
  const unsigned char* list = m.GetSymbolsList(n, rs);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(list[0], 3);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
