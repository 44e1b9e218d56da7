// The draft tables against a firmware table that holds tables of its own: the rows the
// draft gets by type (end times, start levels, picosecond delays), the bytes written
// back, the limits of the row count, and failures of the instrument and of memory.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "firmware/foundation/tests/FailingAllocations.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/HeaderBitmaps.h"
#include "gui/shell/tests/bridge/BridgeFixture.h"

namespace draft_test {
namespace {

using bridge_test::BridgeTest;
using bridge_test::FakeFirmware;
using bridge_test::genAtt;

// The rows of a pattern table cannot be had; the pictures the test clock keeps meanwhile can.
using FailAllocations = failing_allocations::FailSize;

// The instrument's tables by type, and the table calls made.
struct FakeTables {
  // A table held by the fake instrument: its raw bytes, the row size reported as itemSize, an
  // optional forced count, and the row that reads answer.
  struct Table {
    std::vector<std::uint8_t> bytes;
    std::uint32_t rowSize = 1;
    std::int64_t reportedCount = -1;  // -1: the rows held
    std::uint16_t readRow = 0;
  };
  // One WriteTable call: the pointer as passed, the sizes, and a copy of count*itemSize bytes when
  // data is non-null.
  struct Write {
    std::uint16_t type;
    const void* data;
    std::uint32_t count, itemSize;
    E_DatSrc source;
    std::vector<std::uint8_t> bytes;
  };
  // Only the request is kept; the buffer pointer shows whether the draft read straight into its
  // own memory.
  struct Read {
    std::uint16_t type;
    E_DatSrc source;
    const void* buffer;
    std::uint32_t bufferSize;
  };
  std::map<std::uint16_t, Table> tables;  // other types answer 116
  std::vector<Read> reads;
  std::vector<Write> writes;
  // Every write returns this.
  std::uint16_t writeRow = 0;
  // Cleared by the first read or write during which the hourglass is not on the display.
  bool busyDuringEveryCall = true;

  static FakeTables*& current() {
    static FakeTables* t = nullptr;
    return t;
  }
  bool (*busyShown)() = nullptr;  // set by the fixture: the hourglass is on the display

  // Runs at the start of each table call; with no busyShown set it checks nothing.
  static void noteBusy() {
    if (current()->busyShown != nullptr && !current()->busyShown()) current()->busyDuringEveryCall = false;
  }
  // Overwrites the fixture's ReadTable and adds WriteTable, so it must run after FakeFirmware has
  // filled its table.
  void install(FwCB& fw) {
    current() = this;
    fw.ReadTable = [](S_TblRdArgs* a) -> std::uint16_t {
      FakeTables& f = *current();
      noteBusy();
      f.reads.push_back({a->type, a->source, a->buffer, a->bufferSize});
      const auto it = f.tables.find(a->type);
      if (it == f.tables.end()) return 116;
      const Table& t = it->second;
      a->itemSize = t.rowSize;
      // The forced count wins when set; otherwise count is bytes/rowSize, so 36 bytes of 12-byte
      // rows give 3.
      a->count = t.reportedCount >= 0 ? static_cast<std::uint32_t>(t.reportedCount)
                                      : static_cast<std::uint32_t>(t.bytes.size() / t.rowSize);
      // At most bufferSize bytes are copied, so the count can exceed what the buffer received.
      if (a->buffer != nullptr) std::memcpy(a->buffer, t.bytes.data(), std::min<std::size_t>(a->bufferSize, t.bytes.size()));
      return t.readRow;
    };
    fw.WriteTable = [](S_TblWrArgs* a) -> std::uint16_t {
      FakeTables& f = *current();
      noteBusy();
      const auto* p = static_cast<const std::uint8_t*>(a->data);
      f.writes.push_back({a->type, a->data, a->count, a->itemSize, a->source, {}});
      // Widening to size_t before multiplying keeps count*itemSize from wrapping in 32 bits.
      if (p != nullptr) f.writes.back().bytes.assign(p, p + std::size_t{a->count} * a->itemSize);
      return f.writeRow;
    };
  }
  ~FakeTables() { current() = nullptr; }
};

// Writes v's bytes at offset at and grows the vector as needed; memcpy allows unaligned offsets
// such as 17*i+1.
template <typename T>
void put(std::vector<std::uint8_t>& bytes, std::size_t at, T v) {
  if (bytes.size() < at + sizeof v) bytes.resize(at + sizeof v);
  std::memcpy(bytes.data() + at, &v, sizeof v);
}
template <typename T>
T get(const void* base, std::size_t at) {
  T v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + at, sizeof v);
  return v;
}

// The instrument's 12-byte pattern rows {float level, double time}.
std::vector<std::uint8_t> patternRows(const std::vector<std::pair<float, double>>& rows) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row i holds the level at 12*i and the time at 12*i+4, with no padding.
    put(out, 12 * i, rows[i].first);
    put(out, 12 * i + 4, rows[i].second);
  }
  return out;
}

// 17-byte pod rows {state, delay (s), low, high}; row i has the delay delays[i].
std::vector<std::uint8_t> podRows(std::size_t count, const std::vector<double>& delays) {
  std::vector<std::uint8_t> out(17 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The state alternates 0 and 1, bytes 9 and 13 hold -0.5 and 1.5, and rows beyond delays get 0
    // s.
    out[17 * i] = static_cast<std::uint8_t>(i & 1);
    put(out, 17 * i + 1, i < delays.size() ? delays[i] : 0.0);
    put(out, 17 * i + 9, -0.5f);
    put(out, 17 * i + 13, 1.5f);
  }
  return out;
}

class DraftTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // Installed after the base SetUp so these callbacks replace the fixture's ReadTable.
    tables.install(fw.table);
    // Capture-free, so it reaches the display through MemoryLcd::current().
    tables.busyShown = [] { return shows(guikit::testing::MemoryLcd::current()->frame, achourGLS, 212, 2); };
    // Each row the draft may report gets a 100 ms kind 3 notice, so each shown failure lands in
    // displayAsked.
    for (std::uint32_t row : {9u, 16u, 28u, 77u, 116u, 121u, 123u}) fw.shown[row] = {3, 100, 0};
  }
  // The rows the header showed (as the error table was asked for them), then forgotten.
  std::vector<std::uint32_t> shownRows() {
    // Rows of 0 are skipped, and clearing means the next call sees only rows asked since.
    std::vector<std::uint32_t> out;
    for (std::uint32_t row : fw.displayAsked)
      if (row != 0) out.push_back(row);
    fw.displayAsked.clear();
    return out;
  }
  struct Out {
    void* rows;
    std::uint32_t count, rowSize, maxRows;
  };
  Out read(int type) {
    Out o{};
    // 0xDEAD in each out field exposes any field the call leaves unwritten.
    o.count = o.rowSize = o.maxRows = 0xDEAD;
    o.rows = HW_getDraftTable(type, &o.count, &o.rowSize, &o.maxRows);
    return o;
  }

  // Built after the base's fw and destroyed before it, so its static pointer never outlives the
  // table it patched.
  FakeTables tables;
};

using Rows = std::vector<std::uint32_t>;

// Fast pattern rows grow from 12 to 20 bytes in the draft: the level at 0, the dwell at 4 and the
// running end time at 12. Dwells of 1, 2 and 3 us therefore end at 1, 3 and 6 us.
TEST_F(DraftTest, FastPatternDwellTimesReadAsEndTimesAndGoBackWithout) {
  const std::vector<std::uint8_t> instrument = patternRows({{0.5f, 1e-6}, {-1.0f, 2e-6}, {0.25f, 3e-6}});
  tables.tables[DDT_FAST_PATTERN_TBL] = {instrument, 12};
  const Out o = read(DDT_FAST_PATTERN_TBL);
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 3u);
  EXPECT_EQ(o.rowSize, 20u);
  EXPECT_EQ(o.maxRows, 1000u);
  EXPECT_EQ(shownRows(), Rows{});
  const double ends[] = {1e-6, 3e-6, 6e-6};
  const float levels[] = {0.5f, -1.0f, 0.25f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(get<float>(o.rows, 20 * i), levels[i]);
    EXPECT_DOUBLE_EQ(get<double>(o.rows, 20 * i + 4), (i + 1) * 1e-6);
    EXPECT_DOUBLE_EQ(get<double>(o.rows, 20 * i + 12), ends[i]);
  }
  // The count first, then the rows into a buffer of their own.
  ASSERT_EQ(tables.reads.size(), 2u);
  EXPECT_EQ(tables.reads[0].buffer, nullptr);
  EXPECT_EQ(tables.reads[0].bufferSize, 0u);
  // The rows are read into a separate 36-byte buffer (3 x 12) and converted into the draft, so the
  // pointers differ.
  EXPECT_NE(tables.reads[1].buffer, o.rows);
  EXPECT_EQ(tables.reads[1].bufferSize, 36u);
  EXPECT_EQ(tables.reads[1].source, DAT_SRC_NATIVE);

  // Writing back drops the end times and sends 12-byte rows byte-equal to those read. The
  // hourglass is shown during every table call and gone afterwards.
  EXPECT_EQ(HW_updateTable(DDT_FAST_PATTERN_TBL, 3, 1), 0);
  ASSERT_EQ(tables.writes.size(), 1u);
  const FakeTables::Write& w = tables.writes[0];
  EXPECT_EQ(w.type, DDT_FAST_PATTERN_TBL);
  EXPECT_EQ(w.count, 3u);
  EXPECT_EQ(w.itemSize, 12u);
  EXPECT_EQ(w.source, DAT_SRC_NATIVE);
  EXPECT_EQ(w.bytes, instrument);
  EXPECT_TRUE(tables.busyDuringEveryCall);
  EXPECT_TRUE(all(area(212, 1, 224, 19), 239));  // the hourglass is gone

  // No rows: no buffer, a write of no rows.
  EXPECT_EQ(HW_updateTable(DDT_FAST_PATTERN_TBL, 0, 1), 0);
  EXPECT_EQ(tables.writes.back().data, nullptr);
  EXPECT_EQ(tables.writes.back().count, 0u);
}

// Linear draft rows are 16 bytes: start level, end level and time. Row 0 starts at attribute 1263
// (0.2), and each later row starts at the previous row's end level.
TEST_F(DraftTest, LinearPatternRowsStartAtThePreviousLevel) {
  const std::vector<std::uint8_t> instrument = patternRows({{0.5f, 1e-3}, {-0.5f, 2e-3}});
  tables.tables[DDT_LIN_PATTERN_TBL] = {instrument, 12};
  fw.answers[1263] = genAtt(kGenAttFloat, 0.2f);
  const Out o = read(DDT_LIN_PATTERN_TBL);
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 2u);
  EXPECT_EQ(o.rowSize, 16u);
  EXPECT_EQ(get<float>(o.rows, 0), 0.2f);
  EXPECT_EQ(get<float>(o.rows, 4), 0.5f);
  EXPECT_DOUBLE_EQ(get<double>(o.rows, 8), 1e-3);
  EXPECT_EQ(get<float>(o.rows, 16), 0.5f);
  EXPECT_EQ(get<float>(o.rows, 20), -0.5f);
  EXPECT_DOUBLE_EQ(get<double>(o.rows, 24), 2e-3);

  // The start level first (a float in the low half), then the rows without it.
  EXPECT_EQ(HW_updateTable(DDT_LIN_PATTERN_TBL, 2, 1), 0);
  ASSERT_EQ(fw.settings.size(), 1u);
  EXPECT_EQ(fw.settings[0].id, 1263);
  EXPECT_EQ(fw.settings[0].sender, SENDER_GUI);
  ASSERT_EQ(fw.settings[0].sent.size(), 1u);
  EXPECT_EQ(fw.settings[0].sent[0].fVal, 0.2f);
  // Only the float's four bytes are filled; the upper 32 bits of the raw value stay zero.
  EXPECT_EQ(fw.settings[0].sent[0].raw >> 32, 0u);
  ASSERT_EQ(tables.writes.size(), 1u);
  EXPECT_EQ(tables.writes[0].type, DDT_LIN_PATTERN_TBL);
  EXPECT_EQ(tables.writes[0].itemSize, 12u);
  EXPECT_EQ(tables.writes[0].bytes, instrument);

  // A refused start level writes nothing; its row is the result, shown.
  fw.setRow = 16;
  shownRows();
  EXPECT_EQ(HW_updateTable(DDT_LIN_PATTERN_TBL, 2, 1), 16);
  EXPECT_EQ(tables.writes.size(), 1u);
  EXPECT_EQ(shownRows(), Rows{16});

  // No rows: start level 0 and a write of no rows.
  fw.setRow = 0;
  EXPECT_EQ(HW_updateTable(DDT_LIN_PATTERN_TBL, 0, 1), 0);
  EXPECT_EQ(fw.settings.back().sent[0].raw, 0u);
  EXPECT_EQ(tables.writes.back().count, 0u);
  EXPECT_EQ(tables.writes.back().data, nullptr);
}

TEST_F(DraftTest, AnUnreadableStartLevelCountsAsZeroAndIsNotShown) {
  tables.tables[DDT_LIN_PATTERN_TBL] = {patternRows({{0.5f, 1e-3}}), 12};
  const Out o = read(DDT_LIN_PATTERN_TBL);  // 1263 has no answer: the fake's row 9
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(get<float>(o.rows, 0), 0.0f);
  EXPECT_EQ(shownRows(), Rows{});
}

// Pod rows stay 17 bytes, but the delay at byte 1 is held in picoseconds: 2.5e-9 s reads as 2500
// and -1e-9 as -1000. The read asks for 30 rows of 17 bytes, which is 510.
TEST_F(DraftTest, PodDelaysArePicosecondsInTheDraft) {
  tables.tables[DDT_GUI_CH_PARAM_TBL] = {podRows(28, {2.5e-9, -1e-9}), 17};
  const Out o = read(DDT_CH_PARAM_TBL);
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 28u);
  EXPECT_EQ(o.rowSize, 17u);
  EXPECT_EQ(o.maxRows, 30u);
  ASSERT_EQ(tables.reads.size(), 1u);
  EXPECT_EQ(tables.reads[0].type, DDT_GUI_CH_PARAM_TBL);  // asked as the panel's table
  EXPECT_EQ(tables.reads[0].bufferSize, 510u);
  EXPECT_DOUBLE_EQ(get<double>(o.rows, 1), 2500.0);
  EXPECT_DOUBLE_EQ(get<double>(o.rows, 17 + 1), -1000.0);
  EXPECT_EQ(get<float>(o.rows, 9), -0.5f);

  // The draft is of type 9 whichever was asked.
  EXPECT_EQ(HW_updateTable(DDT_CH_PARAM_TBL, 28, 1), 123);
  EXPECT_TRUE(tables.writes.empty());

  // An edited exact 2500 ps goes back as exactly 2.5e-9 s. The write uses the draft's own buffer,
  // so the seconds are written in place and the picoseconds restored afterwards.
  double exact = 2500.0;
  std::memcpy(static_cast<std::uint8_t*>(o.rows) + 1, &exact, sizeof exact);
  EXPECT_EQ(HW_updateTable(DDT_GUI_CH_PARAM_TBL, 28, 1), 0);
  ASSERT_EQ(tables.writes.size(), 1u);
  const FakeTables::Write& w = tables.writes[0];
  EXPECT_EQ(w.type, DDT_GUI_CH_PARAM_TBL);
  EXPECT_EQ(w.itemSize, 17u);
  EXPECT_EQ(w.count, 28u);
  EXPECT_EQ(w.data, o.rows);
  EXPECT_EQ(get<double>(w.bytes.data(), 1), 2.5e-9);
  EXPECT_DOUBLE_EQ(get<double>(w.bytes.data(), 17 + 1), -1e-9);
  EXPECT_EQ(get<double>(o.rows, 1), 2500.0);  // the draft keeps what was edited
}

// A reported count of 31 is cut to the 30 the draft holds and row 123 is shown; 1e-12 s reads as 1
// ps.
TEST_F(DraftTest, MorePodRowsThanTheDraftHoldsAreCutTo30) {
  FakeTables::Table t{podRows(30, {1e-12}), 17};
  t.reportedCount = 31;
  tables.tables[DDT_GUI_CH_PARAM_TBL] = t;
  const Out o = read(DDT_GUI_CH_PARAM_TBL);
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 30u);
  EXPECT_EQ(shownRows(), Rows{123});
  EXPECT_DOUBLE_EQ(get<double>(o.rows, 1), 1.0);
  EXPECT_EQ(HW_updateTable(DDT_GUI_CH_PARAM_TBL, 30, 0), 0);
}

// The read always asks for 256 bytes straight into the draft and answers 64 four-byte words
// whatever count is reported, with a maximum of 128. Updating this type is refused with 116 and
// writes nothing.
TEST_F(DraftTest, DigitalOutputDataIsAlways64Words) {
  struct Case {
    std::int64_t reported;
    std::uint16_t row;
    Rows shown;
  };
  for (const Case& c : {Case{5, 0, {}}, Case{200, 0, {}}, Case{0, 121, {121}}}) {
    FakeTables::Table t{std::vector<std::uint8_t>(256, 0xA5), 4};
    t.reportedCount = c.reported;
    t.readRow = c.row;
    tables.tables[DDT_DIG_OUT_DATA] = t;
    tables.reads.clear();
    const Out o = read(DDT_DIG_OUT_DATA);
    // A refused read gives no chunk: the pattern editor then keeps what it shows.
    EXPECT_EQ(o.rows == nullptr, c.row != 0);
    EXPECT_EQ(o.count, c.row == 0 ? 64u : 0u) << c.reported;
    EXPECT_EQ(o.rowSize, 4u);
    EXPECT_EQ(o.maxRows, 128u);
    ASSERT_EQ(tables.reads.size(), 1u);
    if (c.row == 0) {
      EXPECT_EQ(tables.reads[0].buffer, o.rows);
    }
    EXPECT_EQ(tables.reads[0].bufferSize, 256u);
    EXPECT_EQ(shownRows(), c.shown);
  }
  EXPECT_EQ(HW_updateTable(DDT_DIG_OUT_DATA, 64, 1), 116);
  EXPECT_TRUE(tables.writes.empty());
}

// These types are read straight into the draft, sized rowSize*maxRows, and written from it without
// conversion. Flipping a draft byte shows that the write sends the draft's current bytes.
TEST_F(DraftTest, SequenceAndModulationTablesAreReadIntoTheDraftAndWrittenFromIt) {
  struct Case {
    int type;
    std::uint32_t rowSize, maxRows;
  };
  for (const Case& c : {Case{DDT_SEQ_TBL, 8, 49152}, Case{DDT_ASEQ_TBL, 8, 49152}, Case{DDT_ASK_TBL, 1, 256},
                        Case{DDT_FSK_TBL, 1, 256}, Case{DDT_FHOP_FIXED_TBL, 8, 256}, Case{DDT_FHOP_VAR_TBL, 16, 256},
                        Case{DDT_AHOP_FIXED_TBL, 8, 256}, Case{DDT_AHOP_VAR_TBL, 16, 256}, Case{DDT_PSK_TBL, 1, 256},
                        Case{DDT_PSK_USR_TBL, 8, 256}, Case{DDT_NQAM_TBL, 1, 256}, Case{DDT_NQAM_USR_TBL, 16, 256}}) {
    std::vector<std::uint8_t> rows(3 * c.rowSize);
    // The bytes depend on index and type, so each case's content differs.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i + c.type);
    tables.tables[static_cast<std::uint16_t>(c.type)] = {rows, c.rowSize};
    tables.reads.clear();
    tables.writes.clear();
    const Out o = read(c.type);
    ASSERT_NE(o.rows, nullptr) << c.type;
    EXPECT_EQ(o.count, 3u);
    EXPECT_EQ(o.rowSize, c.rowSize);
    EXPECT_EQ(o.maxRows, c.maxRows);
    ASSERT_EQ(tables.reads.size(), 1u);
    EXPECT_EQ(tables.reads[0].buffer, o.rows);  // no copy inside the panel
    EXPECT_EQ(tables.reads[0].bufferSize, c.rowSize * c.maxRows);
    EXPECT_EQ(std::memcmp(o.rows, rows.data(), rows.size()), 0);

    static_cast<std::uint8_t*>(o.rows)[0] ^= 0xFF;
    rows[0] ^= 0xFF;
    EXPECT_EQ(HW_updateTable(c.type, 3, 1), 0);
    ASSERT_EQ(tables.writes.size(), 1u);
    EXPECT_EQ(tables.writes[0].type, c.type);
    EXPECT_EQ(tables.writes[0].data, o.rows);
    EXPECT_EQ(tables.writes[0].itemSize, c.rowSize);
    EXPECT_EQ(tables.writes[0].source, DAT_SRC_NATIVE);
    EXPECT_EQ(tables.writes[0].bytes, rows);
  }
  EXPECT_EQ(shownRows(), Rows{});
}

TEST_F(DraftTest, ReportedRowsThatDoNotFitAreRefused) {
  // A row size other than the draft's: no rows.
  tables.tables[DDT_SEQ_TBL] = {std::vector<std::uint8_t>(8), 2};
  Out o = read(DDT_SEQ_TBL);
  EXPECT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 0u);
  EXPECT_EQ(shownRows(), Rows{123});

  // More rows than the maximum: the maximum.
  FakeTables::Table psk{std::vector<std::uint8_t>(256, 1), 1};
  psk.reportedCount = 257;
  tables.tables[DDT_PSK_TBL] = psk;
  o = read(DDT_PSK_TBL);
  EXPECT_EQ(o.count, 256u);
  EXPECT_EQ(shownRows(), Rows{123});

  // With 1000 rows of 1 us dwell and 1001 reported, the count is cut to 1000, the read asks for
  // 12000 bytes, and the last end time sums to about 1 ms.
  FakeTables::Table fast{patternRows(std::vector<std::pair<float, double>>(1000, {0.0f, 1e-6})), 12};
  fast.reportedCount = 1001;
  tables.tables[DDT_FAST_PATTERN_TBL] = fast;
  tables.reads.clear();
  o = read(DDT_FAST_PATTERN_TBL);
  ASSERT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 1000u);
  EXPECT_EQ(tables.reads.back().bufferSize, 12000u);
  EXPECT_NEAR(get<double>(o.rows, 999 * 20 + 12), 1e-3, 1e-15);  // the sum of 1000 dwell times
  EXPECT_EQ(shownRows(), Rows{123});
}

TEST_F(DraftTest, InstrumentErrorsOfAReadAreShown) {
  // The count of a pattern table cannot be had: no rows, no pointer.
  FakeTables::Table fast{patternRows({{0.5f, 1e-6}}), 12};
  fast.readRow = 9;
  tables.tables[DDT_FAST_PATTERN_TBL] = fast;
  Out o = read(DDT_FAST_PATTERN_TBL);
  EXPECT_EQ(o.rows, nullptr);
  EXPECT_EQ(o.count, 0u);
  // The row size is still reported when the count cannot be had.
  EXPECT_EQ(o.rowSize, 20u);
  EXPECT_EQ(shownRows(), Rows{9});

  // A sequence table: the pointer, no rows.
  FakeTables::Table seq{std::vector<std::uint8_t>(16), 8};
  seq.readRow = 77;
  tables.tables[DDT_SEQ_TBL] = seq;
  o = read(DDT_SEQ_TBL);
  EXPECT_NE(o.rows, nullptr);
  EXPECT_EQ(o.count, 0u);
  EXPECT_EQ(shownRows(), Rows{77});
}

// Types without a draft answer null, count 0 and row 116, though some still report a row size and
// maximum, such as DDT_NONE with 1 and 1024. A failed request leaves the earlier PSK draft in
// place.
TEST_F(DraftTest, TypesWithoutADraftAnswerNullAnd116) {
  struct Case {
    int type;
    std::uint32_t rowSize, maxRows;
  };
  // A PSK draft is loaded first, so the end of the test can show that the failed reads kept it.
  tables.tables[DDT_PSK_TBL] = {std::vector<std::uint8_t>(4, 1), 1};
  read(DDT_PSK_TBL);
  for (const Case& c : {Case{DDT_NONE, 1, 1024}, Case{DDT_SEG_TBL, 4, 0}, Case{DDT_PATT_PREDEF_DATA, 1, 0},
                        Case{DDT_ARB_WAVE, 1, 0}, Case{DDT_UPDATE_FIRMWARE, 1, 0}, Case{DDT_UPDATE_FPGA, 1, 0},
                        Case{DDT_ALL_SEQ_TBL, 0, 0}, Case{-1, 0, 0}, Case{24, 0, 0}, Case{0xFFFF, 0, 0}}) {
    shownRows();
    const Out o = read(c.type);
    EXPECT_EQ(o.rows, nullptr) << c.type;
    EXPECT_EQ(o.count, 0u);
    EXPECT_EQ(o.rowSize, c.rowSize);
    EXPECT_EQ(o.maxRows, c.maxRows);
    EXPECT_EQ(shownRows(), Rows{116});
  }
  // Null out pointers are allowed.
  EXPECT_EQ(HW_getDraftTable(DDT_SEG_TBL, nullptr, nullptr, nullptr), nullptr);
  // The draft still holds the PSK table.
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 4, 1), 0);
  EXPECT_EQ(tables.writes.back().bytes, std::vector<std::uint8_t>(4, 1));
}

// Row 123 answers each refused update: a type other than the draft's, a count above 256, or a type
// without a draft. A refused update writes nothing and shows its row.
TEST_F(DraftTest, TheCountChangesOnlyForTheDraftsTypeWithinItsMaximum) {
  tables.tables[DDT_PSK_TBL] = {std::vector<std::uint8_t>(8, 1), 1};
  read(DDT_PSK_TBL);
  shownRows();
  struct Case {
    int type;
    std::uint32_t rows;
    int write;
  };
  for (const Case& c : {Case{DDT_ASK_TBL, 4, 1}, Case{DDT_PSK_TBL, 257, 0}, Case{DDT_PSK_TBL, 257, 1},
                        Case{-1, 0, 0}, Case{24, 0, 1}, Case{DDT_NONE, 0, 0}}) {
    EXPECT_EQ(HW_updateTable(c.type, c.rows, c.write), 123) << c.type << " " << c.rows;
    EXPECT_EQ(shownRows(), Rows{123});
  }
  EXPECT_TRUE(tables.writes.empty());
  // A count of 256, the maximum, is accepted without writing.
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 256, 0), 0);
  // A write flag other than 1 only sets the count.
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 5, 2), 0);
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 5, 0), 0);
  EXPECT_TRUE(tables.writes.empty());
  EXPECT_EQ(shownRows(), Rows{});
  // The write sends the count just given, 8.
  EXPECT_EQ(HW_updateTable(DDT_PSK_TBL, 8, 1), 0);
  ASSERT_EQ(tables.writes.size(), 1u);
  EXPECT_EQ(tables.writes[0].count, 8u);
}

// A refused write shows its row the way a setting does, and kind 2 leaves the error symbol; the
// next successful write erases it.
TEST_F(DraftTest, ErrorsOfAWriteAreShownAsASettingsAre) {
  tables.tables[DDT_ASK_TBL] = {std::vector<std::uint8_t>{0, 1, 1}, 1};
  read(DDT_ASK_TBL);
  shownRows();
  fw.shown[77] = {2, 100, 1};  // a refused table: its notice, then the error symbol
  tables.writeRow = 77;
  EXPECT_EQ(HW_updateTable(DDT_ASK_TBL, 3, 1), 77);
  EXPECT_EQ(shownRows(), Rows{77});
  EXPECT_TRUE(shows(acError_symbol, 228, 1));
  tables.writeRow = 0;
  EXPECT_EQ(HW_updateTable(DDT_ASK_TBL, 3, 1), 0);
  EXPECT_FALSE(shows(acError_symbol, 228, 1));
}

TEST_F(DraftTest, PatternTablesWithoutMemoryForTheirRows) {
  std::vector<std::pair<float, double>> items(1000, {0.1f, 1e-6});
  tables.tables[DDT_FAST_PATTERN_TBL] = {patternRows(items), 12};
  {
    // While fail lives, the 12000-byte buffer for 1000 instrument rows cannot be had, so the read
    // gives no pointer and count 0 and shows row 28.
    const FailAllocations fail(12000);
    const Out o = read(DDT_FAST_PATTERN_TBL);
    EXPECT_EQ(o.rows, nullptr);
    EXPECT_EQ(o.count, 0u);
  }
  EXPECT_EQ(shownRows(), Rows{28});
  // Setting zero rows without a write still succeeds with no draft held.
  EXPECT_EQ(HW_updateTable(DDT_FAST_PATTERN_TBL, 0, 0), 0);

  // With a draft held, writing it back needs the same 12000-byte buffer to convert the rows. The
  // write therefore fails with 28 and nothing reaches WriteTable, and the linear table below
  // behaves the same.
  ASSERT_NE(read(DDT_FAST_PATTERN_TBL).rows, nullptr);
  {
    const FailAllocations fail(12000);
    EXPECT_EQ(HW_updateTable(DDT_FAST_PATTERN_TBL, 1000, 1), 28);
  }
  EXPECT_TRUE(tables.writes.empty());
  EXPECT_EQ(shownRows(), Rows{28});

  tables.tables[DDT_LIN_PATTERN_TBL] = {patternRows(items), 12};
  ASSERT_NE(read(DDT_LIN_PATTERN_TBL).rows, nullptr);
  {
    const FailAllocations fail(12000);
    EXPECT_EQ(HW_updateTable(DDT_LIN_PATTERN_TBL, 1000, 1), 28);
  }
  EXPECT_TRUE(tables.writes.empty());
}

}  // namespace
}  // namespace draft_test
