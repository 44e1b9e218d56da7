// Hop tables of the frequency-hop and amplitude-hop modulations: storing in either byte
// order, validation, setters, markers, demo tables and the staged download.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "wavgen/modulation/CArbAmpHop.h"
#include "wavgen/modulation/CArbFreqHop.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;
using Values = std::vector<double>;
// NaN is used below to test that frequencies, dwells, amplitudes and setter inputs are rejected.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The stored rows come back as doubles: rows times rowSize bytes, divided by 8. For example, six
// variable rows of 16 bytes give 12 doubles. A null table gives an empty vector.
Values Stored(const CArbHop& h, uint16_t mode) {
  uint32_t rows = 0, rowSize = 0;
  const auto* p = static_cast<const double*>(h.GetHopTable(mode, rows, rowSize));
  return p != nullptr ? Values(p, p + rows * rowSize / 8) : Values();
}

// The doubles in the word-swapped layout of the ARM build.
Values Swapped(const Values& v) {
  // Each double gets ke_swap_double_words. The test then feeds this result as PC-layout data, and
  // the object installs the same swap through SetPcToNative.
  Values out(v.size());
  for (size_t i = 0; i < v.size(); ++i) out[i] = ke_swap_double_words(&v[i]);
  return out;
}

// AllocateValues returns null while failAlloc is set, so a test can make SetHopTable's allocation
// fail on demand.
class FreqHopWithFailingAlloc : public CArbFreqHop {
 public:
  using CArbFreqHop::CArbFreqHop;
  bool failAlloc = false;

 protected:
  std::unique_ptr<double[]> AllocateValues(uint32_t count) const override {
    return failAlloc ? nullptr : CArbFreqHop::AllocateValues(count);
  }
};

// Each run stores six variable rows with native set to false, once without a converter and once
// with the word swap installed. Either way the table must read back in native order. SetHopTable
// returns 1 when the stored table changes and 0 when it is equal.
TEST(HopTableStore, PcLayoutWalk) {
  ModConstsFixture f;
  for (bool swapWords : {false, true}) {
    SCOPED_TRACE(swapWords ? "word-swapped build" : "PC build");
    CArbFreqHop h(f.consts, nullptr);
    if (swapWords) h.SetPcToNative(&ke_swap_double_words);
    const auto pc = [&](const Values& v) { return swapWords ? Swapped(v) : v; };
    const Values six{1e6, 20e-6, 3e6, 10e-6, 2e6, 30e-6, 5e6, 8e-6, 1.5e6, 20e-6, 4e6, 12e-6};
    Values data = pc(six);
    EXPECT_EQ(h.SetHopTable(1, data.data(), 6, false), 1);  // resized: every row stored
    EXPECT_EQ(Stored(h, 1), six);
    EXPECT_EQ(h.SetHopTable(1, data.data(), 6, false), 0);  // equal
    Values later = six;
    // Index 9 is the dwell of row 4, and index 10 is the frequency of row 5.
    later[9] = 25e-6;  // row 4 differs
    later[10] = 4.5e6;
    data = pc(later);
    // The design runs first, so the changed table can be seen to set IsDesginNeeded.
    ASSERT_EQ(h.DesignWave(0), 0);
    EXPECT_EQ(h.SetHopTable(1, data.data(), 6, false), 1);
    EXPECT_EQ(Stored(h, 1), later);
    EXPECT_TRUE(h.IsDesginNeeded(0));
    // Native data from the table's own buffer: unchanged, and shortened.
    uint32_t rows = 0, rowSize = 0;
    const void* own = h.GetHopTable(1, rows, rowSize);
    // Passing the table's own buffer as native data with the same six rows gives 0. Passing four
    // rows gives 1 and keeps the first eight doubles.
    EXPECT_EQ(h.SetHopTable(1, own, 6, true), 0);
    EXPECT_EQ(h.SetHopTable(1, own, 4, true), 1);
    EXPECT_EQ(Stored(h, 1), Values(later.begin(), later.begin() + 8));
  }
}

// When allocation fails, SetHopTable returns 2, the last error is 78 and the old table stays. Once
// allocation works again, the same call stores the four rows.
TEST(HopTableStore, FailedAllocationKeepsTheTable) {
  ModConstsFixture f;
  FreqHopWithFailingAlloc h(f.consts, nullptr);
  const Values before = Stored(h, 0);
  h.failAlloc = true;
  const Values four{1e6, 2e6, 3e6, 4e6};
  EXPECT_EQ(h.SetHopTable(0, four.data(), 4, true), 2);
  EXPECT_EQ(h.GetLastErr(), 78);
  EXPECT_EQ(Stored(h, 0), before);
  h.failAlloc = false;
  EXPECT_EQ(h.SetHopTable(0, four.data(), 4, true), 1);
}

TEST(HopTableValidation, FrequencyTables) {
  ModConstsFixture f;
  CArbFreqHop h(f.consts, nullptr);
  struct Case {
    const char* what;
    uint16_t mode;
    Values data;
    uint32_t rows;
    uint16_t row;  // ValidateHopTable's row; SetHopTable gives 77 for any failure
  };
  // Row counts are checked against the limit: 257 values fail, while rows256 holds 256 rows of
  // distinct frequencies with 1 µs dwells and passes.
  const Values many(257, 1e6);
  Values rows256;
  for (int i = 0; i < 256; ++i) rows256.insert(rows256.end(), {1e6 + i, 1e-6});
  const Case cases[] = {
      {"no rows", 0, {}, 0, 77},
      {"one row", 0, {1e6}, 1, 0},
      {"256 rows", 1, rows256, 256, 0},
      {"257 rows", 0, many, 257, 77},
      {"9999 Hz", 0, {9999.0}, 1, 123},
      {"1.0000001e9 Hz", 0, {1.0000001e9}, 1, 123},
      {"1e4 and 1e9 Hz", 0, {1e4, 1e9}, 2, 0},
      {"dwell below 2e-9 s", 1, {1e6, 1e-9}, 1, 123},
      {"dwell above 10 s", 1, {1e6, 10.5}, 1, 123},
      {"dwell sum above 10 s", 1, {1e6, 6.0, 2e6, 6.0}, 2, 123},
      {"NaN frequency", 0, {1e6, kNaN}, 2, 123},
      {"NaN dwell", 1, {1e6, kNaN}, 1, 123},
      {"infinite dwell", 1, {1e6, std::numeric_limits<double>::infinity()}, 1, 123},
  };
  // ValidateHopTable returns 0 for a valid table, 77 for a bad row count and 123 for a bad value.
  // SetHopTable then returns 1 for a stored valid table, or 2 for any failure, with last error 77
  // and the old table kept. ResetInfo restores the defaults before the next case.
  for (const Case& c : cases) {
    EXPECT_EQ(h.ValidateHopTable(c.data.data(), c.rows, static_cast<dwellMode_t>(c.mode), true), c.row) << c.what;
    const Values before = Stored(h, c.mode);
    EXPECT_EQ(h.SetHopTable(c.mode, c.data.data(), c.rows, true), c.row == 0 ? (c.rows == 0 ? 0 : 1) : 2) << c.what;
    if (c.row != 0) {
      EXPECT_EQ(h.GetLastErr(), 77) << c.what;
      EXPECT_EQ(Stored(h, c.mode), before) << c.what;
    }
    h.ResetInfo();
  }
  // The single-value checks also give 123 for 9999 Hz, for a range whose start is above its stop,
  // and for a null table in dwell mode 2.
  EXPECT_EQ(h.ValidateHopValue(9999.0), 123);
  EXPECT_EQ(h.ValidateHopRange(2e6, 1e6), 123);
  EXPECT_EQ(h.ValidateHopTable(nullptr, 1, static_cast<dwellMode_t>(2), true), 123);

  // A ratio too wide for the engine's share of memory: 77 when stored.
  ModConstsFixture small(ModConstsFixture::Memory{131072, 8, 16});
  // On a 131072-sample share, the 1e4 to 1e9 Hz ratio makes validation return 80. SetHopTable
  // still reports it only as failure 2 with last error 77.
  CArbFreqHop tight(small.consts, nullptr);
  const Values wide{1e4, 1e9};
  EXPECT_EQ(tight.ValidateHopTable(wide.data(), 2, HOP_FIXED_DWELL, true), 80);
  EXPECT_EQ(tight.SetHopTable(0, wide.data(), 2, true), 2);
  EXPECT_EQ(tight.GetLastErr(), 77);

  // A fixed table whose rows x dwell time exceed 10 s is stored but fails at design.
  CArbFreqHop longer(f.consts, nullptr);
  // A fixed dwell of 4 s over three rows makes 12 s, over the 10 s limit. The table is still
  // stored, but the design then fails with 123.
  ASSERT_EQ(longer.SetFixedDwellTime(4.0), 1);
  ASSERT_EQ(longer.SetHopTableDwellMode(0), 1);
  const Values three{1e6, 2e6, 3e6};
  EXPECT_NE(longer.SetHopTable(0, three.data(), 3, true), 2);
  EXPECT_EQ(longer.DesignWave(0), 123);
  EXPECT_EQ(longer.GetLastErr(), 123);
}

TEST(HopTableValidation, AmplitudeTables) {
  ModConstsFixture f;
  CArbAmpHop h(f.consts, nullptr);
  struct Case {
    Values data;
    uint16_t row;
  };
  // Amplitudes may run from 0 to 2 inclusive. A table of only zeros fails, while a zero beside a
  // non-zero value passes; negatives, NaN and values above 2 fail.
  const Case cases[] = {
      {{2.0}, 0}, {{2.0000001}, 123}, {{0.0, 0.0, 0.0}, 123}, {{0.0, 2.0}, 0}, {{-0.1, 1.0}, 123}, {{kNaN}, 123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.ValidateHopTable(c.data.data(), static_cast<uint32_t>(c.data.size()), HOP_FIXED_DWELL, true), c.row)
        << c.data[0];
  }
}

TEST(HopSettings, SettersAndMarker) {
  ModConstsFixture f;
  CArbFreqHop h(f.consts, nullptr);
  // Dwell mode 2 is refused with error 117.
  EXPECT_EQ(h.SetHopTable(2, nullptr, 0, true), 2);
  EXPECT_EQ(h.GetLastErr(), 117);
  ASSERT_EQ(h.DesignWave(0), 0);
  // The rejected tolerances below return 2 but must not replace this last error.
  const uint16_t err = h.GetLastErr();
  EXPECT_EQ(h.SetMaxFreqTol(-1.0f), 2);
  EXPECT_EQ(h.SetMaxFreqTol(std::numeric_limits<float>::quiet_NaN()), 2);
  EXPECT_EQ(h.GetLastErr(), err);
  // The shown results are that tolerance 3.0 is taken without requiring a new design, while 1.0
  // requires one.
  EXPECT_EQ(h.SetMaxFreqTol(3.0f), 1);
  EXPECT_FALSE(h.IsDesginNeeded(0));
  EXPECT_EQ(h.SetMaxFreqTol(1.0f), 1);
  EXPECT_TRUE(h.IsDesginNeeded(0));
  // A phase gap of 370 is accepted, but it reads back as 10.
  EXPECT_EQ(h.SetMaxPhaseGap(370.0f), 1);
  EXPECT_EQ(h.GetMaxPhaseGap(), 10.0f);
  // The other setters refuse dwell mode 3, shape 4, a NaN dwell and a 1e-9 s dwell, and accept
  // shape 2 and a 1e-5 s dwell.
  EXPECT_EQ(h.SetHopTableDwellMode(3), 2);
  EXPECT_EQ(h.GetLastErr(), 123);
  EXPECT_EQ(h.SetCwShapeId(4), 2);
  EXPECT_EQ(h.SetCwShapeId(2), 1);
  EXPECT_EQ(h.SetFixedDwellTime(kNaN), 2);
  EXPECT_EQ(h.SetFixedDwellTime(1e-9), 2);
  EXPECT_EQ(h.SetFixedDwellTime(1e-5), 1);

  // Markers: an empty table takes only 1.
  h.LoadDefaultParams(HOP_VAR_DWELL);
  CArbFreqHop empty;
  // Markers 0 and 4 are refused and 3 is taken. Storing a two-row table afterwards lowers the
  // marker to 2, and the design still succeeds.
  EXPECT_EQ(h.SetMarker(0), 2);
  EXPECT_EQ(h.SetMarker(4), 2);
  EXPECT_EQ(h.SetMarker(3), 1);
  EXPECT_EQ(h.GetMarker(), 3u);
  const Values two{1e6, 5e-6, 2e6, 5e-6};
  ASSERT_EQ(h.SetHopTable(1, two.data(), 2, true), 1);
  EXPECT_EQ(h.GetMarker(), 2u);  // clipped
  EXPECT_EQ(h.DesignWave(0), 0);

  ModConstsFixture g;
  CArbFreqHop fresh(g.consts, nullptr);
  // With the variable table emptied through Reset, SetMarker(1) returns 0 and SetMarker(2) is
  // refused.
  const_cast<CArbHop::CHopTable*>(fresh.HopTable(HOP_VAR_DWELL))->Reset();
  EXPECT_EQ(fresh.SetMarker(1), 0);
  EXPECT_EQ(fresh.SetMarker(2), 2);

  // Amplitude hop: carrier, and a phase gap that never reaches the engine.
  CArbAmpHop a(f.consts, nullptr);
  // The carrier setter returns 1 for a new frequency and 0 for an equal one. It refuses 5 kHz with
  // 123, and also refuses NaN.
  EXPECT_EQ(a.SetCwFreq(5e5), 1);
  EXPECT_EQ(a.SetCwFreq(5e3), 2);
  EXPECT_EQ(a.GetLastErr(), 123);
  EXPECT_EQ(a.SetCwFreq(5e5), 0);
  EXPECT_EQ(a.SetCwFreq(kNaN), 2);
  ASSERT_EQ(a.DesignWave(0), 0);
  const double sclk = a.Engine().GetSclk();
  const auto chunks = a.Engine().Chunks().size();
  // On the amplitude hop, the phase-gap setter marks a design as needed. The new design keeps the
  // same sclk and chunk count.
  EXPECT_EQ(a.SetMaxPhaseGap(1.0f), 1);
  EXPECT_TRUE(a.IsDesginNeeded(0));
  ASSERT_EQ(a.DesignWave(0), 0);
  EXPECT_EQ(a.Engine().GetSclk(), sclk);
  EXPECT_EQ(a.Engine().Chunks().size(), chunks);
  // The amplitude hop returns 1 and writes its engine's OutAmpl into ampl. The frequency hop
  // returns 0.
  float ampl = 0, offs = 5;
  EXPECT_EQ(a.ShouldSetOutputSettings(&ampl, &offs), 1);
  EXPECT_EQ(ampl, static_cast<float>(a.Engine().OutAmpl()));
  EXPECT_EQ(h.ShouldSetOutputSettings(&ampl, &offs), 0);
}

TEST(HopDemoTables, FrequencyAndAmplitude) {
  ModConstsFixture f;
  CArbFreqHop h(f.consts, nullptr);
  // The frequency demo tables hold 1, 2 and 3 MHz. The variable one pairs those frequencies with
  // dwells of 5, 2.5 and 5/3 µs.
  const Values fixed = Stored(h, 0);
  ASSERT_EQ(fixed.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(fixed[i], (i + 1) * 1e6);
  const Values var = Stored(h, 1);
  ASSERT_EQ(var.size(), 6u);
  EXPECT_EQ(var[0], 1e6);
  EXPECT_NEAR(var[1], 5e-6, 1e-18);
  EXPECT_EQ(var[2], 2e6);
  EXPECT_NEAR(var[3], 2.5e-6, 1e-18);
  EXPECT_EQ(var[4], 3e6);
  EXPECT_NEAR(var[5], 5e-6 / 3, 1e-18);
  double buf[4] = {9, 9, 9, 9};
  uint32_t rows = 0;
  // With room for two rows, two rows are written and 0 is returned. A null buffer gives 123 and
  // zero rows.
  EXPECT_EQ(h.LoadDemoHopTbl(HOP_FIXED_DWELL, buf, 2, &rows), 0);
  EXPECT_EQ(rows, 2u);
  EXPECT_DOUBLE_EQ(buf[0], 1e6);
  EXPECT_DOUBLE_EQ(buf[1], 2e6);
  EXPECT_EQ(h.LoadDemoHopTbl(HOP_FIXED_DWELL, nullptr, 2, &rows), 123);
  EXPECT_EQ(rows, 0u);
  // After a fixed dwell of 2.4 µs, the demo frequencies become 2k divided by the dwell for k = 1
  // to 3. For example, 2 / 2.4e-6 is about 833333.33 Hz and 6 / 2.4e-6 is 2.5 MHz.
  ASSERT_EQ(h.SetFixedDwellTime(2.4e-6), 1);
  EXPECT_EQ(h.LoadDemoHopTbl(HOP_FIXED_DWELL, buf, 4, &rows), 0);
  ASSERT_EQ(rows, 3u);
  EXPECT_NEAR(buf[0], 833333.33, 0.01);
  EXPECT_NEAR(buf[1], 1666666.67, 0.01);
  EXPECT_NEAR(buf[2], 2500000.0, 1e-6);
  // Loading the fixed defaults sets the dwell back to 5 µs and the mode to fixed.
  h.LoadDefaultParams(HOP_FIXED_DWELL);
  EXPECT_EQ(h.GetFixedDwellTime(), 5e-6);
  EXPECT_EQ(h.GetHopTableDwellMode(), HOP_FIXED_DWELL);

  CArbAmpHop a(f.consts, nullptr);
  // The amplitude demo holds 2/3, 4/3 and 2. The variable table has dwells of 5, 10 and 15 µs.
  const Values fixedA = Stored(a, 0);
  ASSERT_EQ(fixedA.size(), 3u);
  EXPECT_DOUBLE_EQ(fixedA[0], 2.0 / 3);
  EXPECT_DOUBLE_EQ(fixedA[1], 4.0 / 3);
  EXPECT_DOUBLE_EQ(fixedA[2], 2.0);
  const Values varA = Stored(a, 1);
  ASSERT_EQ(varA.size(), 6u);
  EXPECT_DOUBLE_EQ(varA[0], 2.0 / 3);
  EXPECT_NEAR(varA[1], 5e-6, 1e-18);
  EXPECT_NEAR(varA[3], 10e-6, 1e-18);
  EXPECT_NEAR(varA[5], 15e-6, 1e-18);
  // At a 300 kHz carrier, one period is 3.333 µs, so the dwells become 2, 4 and 6 periods: 6.667,
  // 13.333 and 20 µs.
  ASSERT_EQ(a.SetCwFreq(3e5), 1);
  a.LoadDefaultParams(HOP_VAR_DWELL);  // rounded to the carrier held, then 1 MHz again
  const Values at300k = Stored(a, 1);
  EXPECT_NEAR(at300k[1], 6.6667e-6, 1e-10);
  EXPECT_NEAR(at300k[3], 13.333e-6, 1e-9);
  EXPECT_NEAR(at300k[5], 20e-6, 1e-12);
  EXPECT_EQ(a.GetCwFreq(), 1e6);
}

TEST(HopDownload, StagedStates) {
  using Ctx = IDwlDatManag::DwlContext;
  ModConstsFixture f;
  CArbFreqHop h(f.consts, nullptr);
  const Values before = Stored(h, 1);
  const Values rows{1e6, 10e-6, 2e6, 10e-6, 3e6, 10e-6};
  const auto* bytes = reinterpret_cast<const uint8_t*>(rows.data());
  uint32_t itemSize = 0, perChunk = 0;
  // Type 16 carries 16-byte variable-dwell rows, and type 15, used below, carries 8-byte fixed
  // rows.
  const auto start = [](uint32_t len, uint16_t type = 16) {
    Ctx c;
    c.dataType = type;
    c.totalLength = len;
    return c;
  };
  {
    ASSERT_EQ(h.DesignWave(0), 0);
    // 48 bytes make three rows. Chunks go into a staging area: the stored table and the design
    // state stay untouched until EndDownload installs all rows and marks a design as needed.
    Ctx c = start(48);
    ASSERT_EQ(h.PreDownload(&c, itemSize, perChunk), 0);
    EXPECT_EQ(itemSize, 16u);
    EXPECT_EQ(c.progress, 0);
    ASSERT_EQ(h.DwonloadItemsChunk(bytes, 2, 0, &c), 0);
    EXPECT_EQ(c.progress, 1);
    EXPECT_EQ(Stored(h, 1), before);
    EXPECT_FALSE(h.IsDesginNeeded(0));
    ASSERT_EQ(h.DwonloadItemsChunk(bytes + 32, 1, 2, &c), 0);
    EXPECT_EQ(h.EndDownload(&c), 0);
    EXPECT_EQ(Stored(h, 1), rows);
    EXPECT_TRUE(h.IsDesginNeeded(0));
    EXPECT_EQ(h.Engine().GetNumSegs(), 0u);
  }
  const Values stored = Stored(h, 1);
  {  // past the end
    // 32 bytes allow two rows. A chunk of two rows starting at row 1 runs past the end, gives 122
    // and leaves progress at 2. EndDownload then also gives 122 and keeps the table.
    Ctx c = start(32);
    ASSERT_EQ(h.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(h.DwonloadItemsChunk(bytes, 1, 0, &c), 0);
    EXPECT_EQ(h.DwonloadItemsChunk(bytes, 2, 1, &c), 122);
    EXPECT_EQ(c.progress, 2);
    EXPECT_EQ(h.EndDownload(&c), 122);
    EXPECT_EQ(Stored(h, 1), stored);
  }
  {  // a missing row
    // Only two of the three declared rows arrive, so EndDownload fails with 122.
    Ctx c = start(48);
    ASSERT_EQ(h.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(h.DwonloadItemsChunk(bytes, 2, 0, &c), 0);
    EXPECT_EQ(h.EndDownload(&c), 122);
    EXPECT_EQ(Stored(h, 1), stored);
  }
  {  // a row that fails validation
    // The 9 kHz row is refused only when EndDownload validates the table, with 123.
    const Values bad{1e6, 10e-6, 9e3, 10e-6};
    Ctx c = start(32);
    ASSERT_EQ(h.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(h.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(bad.data()), 2, 0, &c), 0);
    EXPECT_EQ(h.EndDownload(&c), 123);
    EXPECT_EQ(Stored(h, 1), stored);
  }
  // Abort returns 0 with either restore flag and leaves the stored table as it was.
  for (bool restore : {false, true}) {
    Ctx c = start(48);
    ASSERT_EQ(h.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(h.DwonloadItemsChunk(bytes, 3, 0, &c), 0);
    EXPECT_EQ(h.AbortDownload(&c, restore), 0);
    EXPECT_EQ(Stored(h, 1), stored);
  }
  {  // lengths, types, contexts
    // A length of 40, which is not whole rows, is refused with 77, as are zero and 257 rows. Type
    // 17 gives 117, and that context is then refused by every later call. A null context or null
    // data also gives 117.
    Ctx c = start(40);
    EXPECT_EQ(h.PreDownload(&c, itemSize, perChunk), 77);
    c = start(0);
    EXPECT_EQ(h.PreDownload(&c, itemSize, perChunk), 77);
    c = start(16 * 257);
    EXPECT_EQ(h.PreDownload(&c, itemSize, perChunk), 77);
    c = start(16, 17);
    EXPECT_EQ(h.PreDownload(&c, itemSize, perChunk), 117);
    EXPECT_EQ(h.DwonloadItemsChunk(bytes, 1, 0, &c), 117);
    EXPECT_EQ(h.EndDownload(&c), 117);
    EXPECT_EQ(h.AbortDownload(&c, false), 117);
    EXPECT_EQ(h.PreDownload(nullptr, itemSize, perChunk), 117);
    c = start(16);
    EXPECT_EQ(h.DwonloadItemsChunk(nullptr, 1, 0, &c), 117);
  }
  {  // a PC-layout download of the fixed table, and a ratio the engine refuses
    // A fixed-table download with byteOrder 1 takes 8-byte items in PC layout, which the installed
    // swap turns back to native order.
    CArbFreqHop w(f.consts, nullptr);
    w.SetPcToNative(&ke_swap_double_words);
    const Values three{4e6, 5e6, 6e6};
    const Values pc = Swapped(three);
    Ctx c = start(24, 15);
    c.byteOrder = 1;
    ASSERT_EQ(w.PreDownload(&c, itemSize, perChunk), 0);
    EXPECT_EQ(itemSize, 8u);
    ASSERT_EQ(w.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(pc.data()), 3, 0, &c), 0);
    EXPECT_EQ(w.EndDownload(&c), 0);
    EXPECT_EQ(Stored(w, 0), three);

    // On the small share the 1e4 to 1e9 Hz ratio is accepted chunk by chunk but refused by
    // EndDownload with 80.
    ModConstsFixture small(ModConstsFixture::Memory{131072, 8, 16});
    CArbFreqHop tight(small.consts, nullptr);
    const Values wide{1e4, 1e9};
    c = start(16, 15);
    ASSERT_EQ(tight.PreDownload(&c, itemSize, perChunk), 0);
    ASSERT_EQ(tight.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(wide.data()), 2, 0, &c), 0);
    EXPECT_EQ(tight.EndDownload(&c), 80);
    EXPECT_EQ(Stored(tight, 0).size(), 3u);  // the default table stays
    EXPECT_DOUBLE_EQ(Stored(tight, 0)[2], 3e6);
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen
