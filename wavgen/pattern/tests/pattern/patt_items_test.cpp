// The item list of a composed pattern: defaults, editing, validation, summaries, texts,
// the row layout and the staged chunked download.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::PattFixture;
using Row = digpattdata_t;

std::vector<Row> Rows(std::initializer_list<std::pair<float, double>> items) {
  std::vector<Row> out;
  for (const auto& [level, dwell] : items) out.push_back(Row::Make(level, dwell));
  return out;
}

class PattItemsTest : public ::testing::Test {
 protected:
  uint16_t Set(const std::vector<Row>& rows, uint16_t* err = nullptr) {
    return p.SetPattDat(rows.data(), static_cast<uint32_t>(rows.size()), true, err);
  }
  std::vector<std::pair<float, double>> List() const {
    uint32_t n = 0;
    const Row* rows = p.GetPattDat(&n);
    std::vector<std::pair<float, double>> out;
    for (uint32_t i = 0; i < n; ++i) out.emplace_back(rows[i].Level(), rows[i].Dwell());
    return out;
  }
  // Designs once so that the tests can see whether a call keeps the design.
  void Design() { ASSERT_EQ(p.DesignWave(0, 0), 0); }

  PattFixture f;
  CDcPattern p{f.consts, f.bounds, nullptr};
};

TEST_F(PattItemsTest, DefaultList) {
  using Item = std::pair<float, double>;
  EXPECT_EQ(List(), (std::vector<Item>{{1.5f, 2e-4}, {0.5f, 2e-4}}));
  char text[32];
  EXPECT_EQ(p.GetPattDatItemStr(1, text, sizeof text), 0);
  EXPECT_STREQ(text, "1.5,0.0002");
  EXPECT_EQ(p.GetMinVout(), 0.5f);
  EXPECT_EQ(p.GetMaxVout(), 1.5f);
  EXPECT_EQ(p.GetDwellGcd(), 2e-4);
  EXPECT_EQ(p.GetTotDwell(), 4e-4);
  EXPECT_EQ(p.GetSclkMode(), CBasePattern::AUTO);
  EXPECT_EQ(p.GetUserSclk(), 2.3e9);
  EXPECT_EQ(p.GetSclk(), 2.3e9);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  // Without constants nothing can be edited.
  CDcPattern bare;
  uint16_t err = 0;
  EXPECT_EQ(bare.GetNumItems(), 0u);
  EXPECT_EQ(bare.SetPattDat(nullptr, 0, true, &err), 0);
  EXPECT_EQ(err, 117);
  EXPECT_EQ(bare.DefinePattDatItem(1, 1.0f, 1e-6), 2);
  EXPECT_EQ(bare.DeletePattDatItem(1), 2);
  EXPECT_EQ(bare.DesignWave(0, 0), 111);
}

TEST_F(PattItemsTest, DefineItemCases) {
  struct Case {
    const char* what;
    bool threeItems;  // a third item {0 V, 1 us} first
    uint32_t index;
    float level;
    double dwell;
    uint16_t result;
    float storedLevel;
    double storedDwell;
  };
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  const double nanD = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"append at index 3", false, 3, 0.0f, 1e-6, 1, 0.0f, 1e-6},
      {"index 5 of 3", true, 5, 0.0f, 1e-6, 2, 0, 0},
      {"index 4 of 3 appends", true, 4, 0.0f, 1e-6, 1, 0.0f, 1e-6},
      {"index 0", false, 0, 0.0f, 1e-6, 2, 0, 0},
      {"item 1's own values", false, 1, 1.5f, 2e-4, 0, 0, 0},
      {"own values within the tolerance", false, 1, 1.5f, 2e-4 + 1e-17, 0, 0, 0},
      {"dwell 0", false, 1, 1.0f, 0.0, 2, 0, 0},
      {"dwell snapped onto the maximum", false, 1, 1.0f, 1.0000100000001, 1, 1.0f, 1.00001},
      {"dwell rounded to 12 places", false, 2, 1.0f, 3.0000000000004e-6, 1, 1.0f, 3e-6},
      {"dwell above the maximum", false, 1, 1.0f, 1.0002, 2, 0, 0},
      {"level above the maximum", false, 1, 2.001f, 1e-6, 2, 0, 0},
      {"level snapped onto the minimum", false, 1, std::nextafter(-2.0f, -3.0f), 1e-6, 1, -2.0f, 1e-6},
      {"level no number", false, 1, nanF, 1e-6, 2, 0, 0},
      {"dwell no number", false, 1, 1.0f, nanD, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.Reset();
    if (c.threeItems) {
      ASSERT_EQ(p.DefinePattDatItem(3, 0.0f, 1e-6), 1);
    }
    Design();
    const auto before = List();
    EXPECT_EQ(p.DefinePattDatItem(c.index, c.level, c.dwell), c.result);
    if (c.result == 1) {
      EXPECT_EQ(List().at(c.index - 1), std::make_pair(c.storedLevel, c.storedDwell));
      EXPECT_TRUE(p.IsDesignNeeded(0, 0));
    } else {
      EXPECT_EQ(List(), before);
      EXPECT_FALSE(p.IsDesignNeeded(0, 0));
    }
  }
}

TEST_F(PattItemsTest, TotalDwellLimit) {
  // 20 items of 1.00001 s would pass 20 s; items summing to exactly 20 s pass.
  std::vector<Row> rows(16, Row::Make(0.0f, 1.0));
  rows.push_back(Row::Make(0.0f, 1.0));
  rows.push_back(Row::Make(0.0f, 1.0));
  rows.push_back(Row::Make(0.0f, 1.0));
  rows.push_back(Row::Make(0.0f, 1.0));
  uint16_t err = 99;
  EXPECT_EQ(Set(rows, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p.GetTotDwell(), 20.0);
  // One nanosecond more.
  rows.back().SetDwell(1.0 + 1e-9);
  EXPECT_EQ(Set(rows, &err), 2);
  EXPECT_EQ(err, 111);
  EXPECT_EQ(p.GetTotDwell(), 20.0);
  // A level out of range while the total is within it is row 18.
  rows.back() = Row::Make(2.5f, 1.0);
  EXPECT_EQ(Set(rows, &err), 2);
  EXPECT_EQ(err, 18);
  // Editing one item beyond the total.
  EXPECT_EQ(p.DefinePattDatItem(21, 0.0f, 1e-9), 2);
  EXPECT_EQ(p.DefinePattDatItem(20, 0.0f, 1.0), 0);
  EXPECT_EQ(p.DefinePattDatItem(20, 0.0f, 0.5), 1);
  EXPECT_EQ(p.DefinePattDatItem(21, 0.0f, 0.5), 1);
  EXPECT_DOUBLE_EQ(p.GetTotDwell(), 20.0);
}

TEST_F(PattItemsTest, WholeListCases) {
  uint16_t err = 99;
  Design();
  // The current list again: unchanged, design kept.
  EXPECT_EQ(Set(Rows({{1.5f, 2e-4}, {0.5f, 2e-4}}), &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(p.IsDesignNeeded(0, 0));
  // A row that differs by one bit changes the list.
  EXPECT_EQ(Set(Rows({{1.5f, 2e-4}, {std::nextafter(0.5f, 1.0f), 2e-4}}), &err), 1);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  // A table may hold a dwell time of 0; the window starts at row 1.
  EXPECT_EQ(Set(Rows({{1.0f, 0.0}, {1.25f, 1e-6}}), &err), 1);
  EXPECT_EQ(p.GetMinVout(), 1.0f);
  EXPECT_EQ(p.GetMaxVout(), 1.25f);
  EXPECT_DOUBLE_EQ(p.GetDwellGcd(), 1e-6);
  // Too many rows, or rows without data.
  const std::vector<Row> many(1001, Row::Make(0.0f, 1e-6));
  EXPECT_EQ(Set(many, &err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_EQ(p.SetPattDat(nullptr, 3, true, &err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_EQ(p.GetNumItems(), 2u);
  // A row that is no number is refused.
  EXPECT_EQ(Set(Rows({{1.0f, std::numeric_limits<double>::infinity()}}), &err), 2);
  EXPECT_EQ(err, 111);  // the total is above the maximum
  EXPECT_EQ(Set(Rows({{std::numeric_limits<float>::quiet_NaN(), 1e-6}}), &err), 2);
  EXPECT_EQ(err, 18);
  // An empty list.
  EXPECT_EQ(p.SetPattDat(nullptr, 0, true, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p.GetNumItems(), 0u);
  EXPECT_EQ(p.GetPattDat(nullptr), nullptr);
  EXPECT_EQ(p.GetTotDwell(), 0.0);
  EXPECT_EQ(p.GetMinVout(), 0.0f);
  EXPECT_EQ(p.GetDwellGcd(), 5e-10);
}

TEST_F(PattItemsTest, DeletionAndWindow) {
  // Index 0 with one item, index past the end: nothing.
  ASSERT_EQ(Set(Rows({{1.0f, 1e-6}})), 1);
  EXPECT_EQ(p.DeletePattDatItem(0), 0);
  EXPECT_EQ(p.GetNumItems(), 1u);
  // Index 0 with two items empties the list.
  ASSERT_EQ(Set(Rows({{1.0f, 1e-6}, {0.5f, 2e-6}})), 1);
  EXPECT_EQ(p.DeletePattDatItem(0), 1);
  EXPECT_EQ(p.GetNumItems(), 0u);
  EXPECT_EQ(p.GetTotDwell(), 0.0);
  // Appending to the empty list joins 0 V to the window.
  EXPECT_EQ(p.DefinePattDatItem(1, 1.0f, 1e-5), 1);
  EXPECT_EQ(p.GetMinVout(), 0.0f);
  EXPECT_EQ(p.GetMaxVout(), 1.0f);
  // Deleting the highest item recomputes the window from the rest.
  ASSERT_EQ(Set(Rows({{1.0f, 1e-6}, {1.75f, 2e-6}, {-0.5f, 3e-6}})), 1);
  EXPECT_EQ(p.DeletePattDatItem(7), 0);
  Design();
  EXPECT_EQ(p.DeletePattDatItem(2), 1);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  EXPECT_EQ(p.GetMaxVout(), 1.0f);
  EXPECT_EQ(p.GetMinVout(), -0.5f);
  EXPECT_DOUBLE_EQ(p.GetTotDwell(), 4e-6);
  EXPECT_DOUBLE_EQ(p.GetDwellGcd(), 1e-6);
  // Deleting item 1 when it holds the lowest level starts from item 2.
  EXPECT_EQ(p.DeletePattDatItem(2), 1);
  EXPECT_EQ(p.GetMinVout(), 1.0f);
  EXPECT_EQ(p.GetMaxVout(), 1.0f);
  // Replacing the item on an extreme recomputes as well.
  ASSERT_EQ(Set(Rows({{1.0f, 1e-6}, {1.75f, 2e-6}})), 1);
  EXPECT_EQ(p.DefinePattDatItem(2, 0.25f, 2e-6), 1);
  EXPECT_EQ(p.GetMaxVout(), 1.0f);
  EXPECT_EQ(p.GetMinVout(), 0.25f);
  // The last item: an empty list with a total of 0.
  ASSERT_EQ(Set(Rows({{1.0f, 1e-6}})), 1);
  EXPECT_EQ(p.DeletePattDatItem(1), 1);
  EXPECT_EQ(p.GetNumItems(), 0u);
  EXPECT_EQ(p.GetTotDwell(), 0.0);
  EXPECT_EQ(p.GetMaxVout(), 0.0f);
}

TEST_F(PattItemsTest, DwellGcd) {
  struct Case {
    std::vector<Row> rows;
    double gcd;
  };
  const Case cases[] = {
      {Rows({{0.0f, 2e-4}, {0.0f, 3e-4}}), 1e-4},
      {Rows({{0.0f, 1.0}}), 0.0},
      {{}, 5e-10},
      {Rows({{0.0f, 0.0}, {0.0f, 0.0}}), 5e-10},
      {Rows({{0.0f, 0.5}, {0.0f, 0.75}}), 0.25},
      {Rows({{0.0f, 10e-6}, {0.0f, 5e-6}}), 5e-6},
      {Rows({{0.0f, 1e-9}, {0.0f, 1e-6}}), 1e-9},
      {Rows({{0.0f, 1.5e-9}, {0.0f, 1e-9}, {0.0f, 4e-9}}), 5e-10},
      {Rows({{0.0f, 0.0}, {0.0f, 7.5e-9}, {0.0f, 3e-9}}), 1.5e-9},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(p.SetPattDat(c.rows.data(), static_cast<uint32_t>(c.rows.size()), true, nullptr), 1);
    EXPECT_DOUBLE_EQ(p.CalcDwellGCD(), c.gcd) << c.rows.size();
    EXPECT_EQ(p.GetDwellGcd(), p.CalcDwellGCD());
    p.Reset();
  }
}

TEST_F(PattItemsTest, ItemTexts) {
  char text[32] = "junk";
  EXPECT_EQ(p.GetPattDatItemStr(0, text, sizeof text), 121);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(p.GetPattDatItemStr(3, text, sizeof text), 121);
  char small[4];
  EXPECT_EQ(p.GetPattDatItemStr(1, small, sizeof small), 120);
  EXPECT_STREQ(small, "1.5");
  EXPECT_EQ(p.GetPattDatItemStr(1, nullptr, 10), 120);
  ASSERT_EQ(p.DefinePattDatItem(2, -1.25f, 1.2345e-4), 1);
  EXPECT_EQ(p.GetPattDatItemStr(2, text, sizeof text), 0);
  EXPECT_STREQ(text, "-1.25,0.00012345");
}

// The two layouts of a row: 12 bytes, the dwell time a remote computer's little-endian
// double in table form. The dwell times are about 1 us with two different 32-bit words,
// so that either order reads as a valid dwell time.
TEST(PattRowForm, TableAndNativeForms) {
  const uint64_t bits[2] = {0x3EB0C6F73EB0C6F8ull, 0x3EB0C6F73EB0C6A0ull};
  const float levels[2] = {1.0f, -0.5f};
  const auto swapped = [](uint64_t b) { return std::bit_cast<double>(b >> 32 | b << 32); };
  uint8_t table[24];
  for (int r = 0; r < 2; ++r) {
    const uint32_t lv = std::bit_cast<uint32_t>(levels[r]);
    for (int b = 0; b < 4; ++b) table[12 * r + b] = static_cast<uint8_t>(lv >> (8 * b));
    for (int b = 0; b < 8; ++b) table[12 * r + 4 + b] = static_cast<uint8_t>(bits[r] >> (8 * b));
  }
  PattFixture f;
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native ? "native" : "table form");
    CDcPattern p(f.consts, f.bounds, nullptr);
    uint16_t err = 0;
    ASSERT_EQ(p.SetPattDat(reinterpret_cast<const Row*>(table), 2, native, &err), 1) << err;
    uint32_t n = 0;
    const Row* rows = p.GetPattDat(&n);
    ASSERT_EQ(n, 2u);
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(rows[r].Level(), levels[r]);
      double expected = std::bit_cast<double>(bits[r]);
#if defined(ARB_WORD_SWAPPED_DOUBLES) && ARB_WORD_SWAPPED_DOUBLES
      // The build that keeps doubles high word first exchanges the words of table rows.
      if (!native) expected = swapped(bits[r]);
#else
      EXPECT_NE(expected, swapped(bits[r]));
#endif
      EXPECT_EQ(rows[r].Dwell(), expected) << r;
    }
    // Back to table form: the original bytes.
    if (!native) {
      uint8_t back[12];
      rows[1].ToTableRow(back);
      EXPECT_EQ(std::memcmp(back, table + 12, 12), 0);
    }
  }
  // A null source is a zero record.
  uint8_t zero[12];
  std::memset(zero, 0xAB, sizeof zero);
  SwapDigPattDatFormat(nullptr, zero);
  for (uint8_t b : zero) EXPECT_EQ(b, 0);
  SwapDigPattDatFormat(table, nullptr);  // nothing to write, nothing happens
}

// ---- chunked downloads ----

class PattDownloadTest : public PattItemsTest {
 protected:
  IDwlDatManag::DwlContext Context(uint32_t length, uint16_t type = DDT_FAST_PATTERN_TBL) {
    IDwlDatManag::DwlContext c;
    c.dataType = type;
    c.byteOrder = 1;
    c.totalLength = length;
    return c;
  }
  std::vector<uint8_t> Table(const std::vector<Row>& rows) {
    std::vector<uint8_t> out(rows.size() * 12);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].ToTableRow(out.data() + 12 * i);
    return out;
  }
};

TEST_F(PattDownloadTest, RefusedStarts) {
  uint32_t itemSize = 0, second = 0;
  auto c = Context(13);
  EXPECT_EQ(p.PreDownload(&c, itemSize, second), 122);
  c = Context(12 * 1001);
  EXPECT_EQ(p.PreDownload(&c, itemSize, second), 122);
  c = Context(24, DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(p.PreDownload(&c, itemSize, second), 117);
  EXPECT_EQ(p.PreDownload(nullptr, itemSize, second), 117);
  // No chunk and no end without a start.
  c = Context(24);
  const auto t = Table(Rows({{1.0f, 1e-6}}));
  EXPECT_EQ(p.DwonloadItemsChunk(t.data(), 1, 0, &c), 117);
  EXPECT_EQ(p.EndDownload(&c), 117);
  EXPECT_EQ(p.GetNumItems(), 2u);
  // The ramp pattern takes its own type only.
  CLinPattern lin(f.consts, f.bounds, nullptr);
  c = Context(24, DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(lin.PreDownload(&c, itemSize, second), 0);
  EXPECT_EQ(itemSize, 12u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(c.progress, 1);
}

TEST_F(PattDownloadTest, CompleteDownloadCommits) {
  Design();
  const auto t = Table(Rows({{1.0f, 1e-6}, {1.5f, 2e-6}, {1.25f, 3e-6}}));
  auto c = Context(36);
  uint32_t itemSize = 0, second = 0;
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  // Until the end the old list and its design stay.
  ASSERT_EQ(p.DwonloadItemsChunk(t.data(), 2, 0, &c), 0);
  EXPECT_EQ(p.GetNumItems(), 2u);
  EXPECT_FALSE(p.IsDesignNeeded(0, 0));
  ASSERT_EQ(p.DwonloadItemsChunk(t.data() + 24, 1, 2, &c), 0);
  EXPECT_EQ(p.EndDownload(&c), 0);
  using Item = std::pair<float, double>;
  EXPECT_EQ(List(), (std::vector<Item>{{1.0f, 1e-6}, {1.5f, 2e-6}, {1.25f, 3e-6}}));
  // The window of a downloaded list includes 0 V.
  EXPECT_EQ(p.GetMinVout(), 0.0f);
  EXPECT_EQ(p.GetMaxVout(), 1.5f);
  EXPECT_DOUBLE_EQ(p.GetTotDwell(), 6e-6);
  EXPECT_DOUBLE_EQ(p.GetDwellGcd(), 1e-6);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  // Native rows (no table-form flag).
  const std::vector<Row> native = Rows({{-1.0f, 5e-6}});
  c = Context(12);
  c.byteOrder = 0;
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  ASSERT_EQ(p.DwonloadItemsChunk(native[0].bytes, 1, 0, &c), 0);
  EXPECT_EQ(p.EndDownload(&c), 0);
  EXPECT_EQ(List(), (std::vector<Item>{{-1.0f, 5e-6}}));
  EXPECT_EQ(p.GetMaxVout(), 0.0f);
}

TEST_F(PattDownloadTest, IncompleteOrRefusedDownloadKeepsTheList) {
  Design();
  const auto before = List();
  uint32_t itemSize = 0, second = 0;
  const auto good = Table(Rows({{1.0f, 1e-6}, {1.5f, 2e-6}}));
  // Fewer rows than announced.
  auto c = Context(36);
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  ASSERT_EQ(p.DwonloadItemsChunk(good.data(), 2, 0, &c), 0);
  EXPECT_EQ(p.EndDownload(&c), 122);
  EXPECT_EQ(List(), before);
  EXPECT_FALSE(p.IsDesignNeeded(0, 0));
  // A refused row: its row, state 2; no later row is taken; the list stays after the abort.
  for (const bool defaults : {false, true}) {
    const auto bad = Table(Rows({{1.0f, 1e-6}, {2.5f, 2e-6}, {1.0f, 1e-6}}));
    c = Context(36);
    ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
    EXPECT_EQ(p.DwonloadItemsChunk(bad.data(), 3, 0, &c), 18);
    EXPECT_EQ(c.progress, 2);
    EXPECT_EQ(p.DwonloadItemsChunk(bad.data() + 24, 1, 2, &c), 122);
    EXPECT_EQ(p.AbortDownload(&c, defaults), 0);
    EXPECT_EQ(List(), before);
    EXPECT_FALSE(p.IsDesignNeeded(0, 0));
    EXPECT_EQ(p.EndDownload(&c), 117);  // the abort ended it
  }
  // A refused row, then an end: 122 and the old list.
  const auto total = Table(std::vector<Row>(21, Row::Make(0.0f, 1.0)));
  c = Context(12 * 21);
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  EXPECT_EQ(p.DwonloadItemsChunk(total.data(), 21, 0, &c), 111);
  EXPECT_EQ(p.EndDownload(&c), 122);
  EXPECT_EQ(List(), before);
  // More rows than a table holds: refused without wrapping.
  const auto full = Table(std::vector<Row>(1000, Row::Make(0.0f, 1e-6)));
  c = Context(12 * 1000);
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  ASSERT_EQ(p.DwonloadItemsChunk(full.data(), 1000, 0, &c), 0);
  EXPECT_EQ(p.DwonloadItemsChunk(full.data(), 1, 1000, &c), 122);
  EXPECT_EQ(p.DwonloadItemsChunk(full.data(), 0xFFFFFFFFu, 1000, &c), 122);
  EXPECT_EQ(p.EndDownload(&c), 122);
  EXPECT_EQ(List(), before);
  // Null data with rows, a foreign type.
  c = Context(12);
  ASSERT_EQ(p.PreDownload(&c, itemSize, second), 0);
  EXPECT_EQ(p.DwonloadItemsChunk(nullptr, 1, 0, &c), 117);
  c.dataType = DDT_LIN_PATTERN_TBL;
  EXPECT_EQ(p.AbortDownload(&c, false), 117);
  EXPECT_EQ(p.AbortDownload(nullptr, false), 117);
}

TEST_F(PattItemsTest, CopyKeepsOwnDesignConditions) {
  CDcPattern other(f.consts, f.bounds, nullptr);
  ASSERT_EQ(other.SetPattDat(Rows({{1.0f, 1e-6}, {-1.0f, 2e-6}}).data(), 2, true, nullptr), 1);
  ASSERT_EQ(other.SetSclkMode(CBasePattern::USER), 1);
  ASSERT_EQ(other.SetUserSclk(1e9), 1);
  ASSERT_EQ(other.DesignWave(1, 1), 0);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  p.CopyInfo(other);
  EXPECT_EQ(List(), (std::vector<std::pair<float, double>>{{1.0f, 1e-6}, {-1.0f, 2e-6}}));
  EXPECT_EQ(p.GetSclkMode(), CBasePattern::USER);
  EXPECT_EQ(p.GetNumSegs(), other.GetNumSegs());
  // The copy compares with its own last design's conditions.
  EXPECT_FALSE(p.IsDesignNeeded(0, 0));
  EXPECT_TRUE(p.IsDesignNeeded(1, 1));
  CLinPattern a(f.consts, f.bounds, nullptr), b(f.consts, f.bounds, nullptr);
  ASSERT_EQ(b.SetStartLevel(-1.0f), 1);
  a.CopyInfo(b);
  EXPECT_EQ(a.GetStartLevel(), -1.0f);
}

TEST_F(PattItemsTest, ClockSettings) {
  Design();
  EXPECT_EQ(p.SetSclkMode(2), 2);
  EXPECT_EQ(p.SetSclkMode(0), 0);
  // The user clock drops the design only in USER mode.
  EXPECT_EQ(p.SetUserSclk(1e9), 1);
  EXPECT_FALSE(p.IsDesignNeeded(0, 0));
  EXPECT_EQ(p.SetUserSclk(1e9 * (1 + 1e-16)), 0);
  EXPECT_EQ(p.SetUserSclk(79e6), 2);
  EXPECT_EQ(p.SetUserSclk(std::numeric_limits<double>::quiet_NaN()), 2);
  EXPECT_EQ(p.SetUserSclk(std::nextafter(2.3e9, 3e9)), 1);
  EXPECT_EQ(p.GetUserSclk(), 2.3e9);
  EXPECT_EQ(p.SetSclkMode(1), 1);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  Design();
  EXPECT_EQ(p.SetUserSclk(1e9), 1);
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
}

}  // namespace
}  // namespace KavorElectronics::WavGen
