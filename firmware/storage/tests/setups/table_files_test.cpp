// The pattern and modulation table files of a setup: writers, readers, the drivers over the
// generator units of the image, and a round trip of every kind.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/FileUtils.h"
#include "firmware/storage/tests/setups/SetupsFixture.h"
#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/tests/GenUnitFakes.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace {

using namespace setups_test;
namespace fs = std::filesystem;
using KavorElectronics::WavGen::digpattdata_t;

using found3::readFile;

// Copies the in-memory bytes of each value in order, so a list of doubles becomes the bytes a
// table of doubles holds; two doubles give 16 bytes. memcpy is skipped for an empty list.
template <typename T>
std::vector<std::uint8_t> bytesOf(std::initializer_list<T> values) {
  std::vector<std::uint8_t> out(values.size() * sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

// Packed pattern rows: each (level, dwell) pair goes through digpattdata_t::Make and its kSize
// bytes are appended, so n pairs give n times kSize bytes.
std::vector<std::uint8_t> items(std::initializer_list<std::pair<float, double>> values) {
  std::vector<std::uint8_t> out;
  for (const auto& [level, dwell] : values) {
    const digpattdata_t d = digpattdata_t::Make(level, dwell);
    out.insert(out.end(), d.bytes, d.bytes + digpattdata_t::kSize);
  }
  return out;
}

// A generator that rejects amplitude-shift symbol lists without a row of its own and
// takes every other table.
struct PickyGen : genunit_test::FakeGen {
  // Records each offered type and leaves err at 0. It answers 2 for DDT_ASK_TBL, which the tests
  // treat as a rejection with no row of the generator, and 1 for every other type.
  uint16_t UpdateTable(DataDownloadType type, const void*, uint32_t, bool, uint16_t& err) override {
    err = 0;
    updated.push_back(type);
    return type == DDT_ASK_TBL ? 2 : 1;
  }
  // Every table of this generator reads back as empty: a null pointer with count 0.
  const void* GetTable(DataDownloadType, uint32_t& count, uint32_t& rowSize) const override {
    count = 0;
    rowSize = 1;
    return nullptr;
  }
  // The types offered, in call order; it shows which files got past their reader to the unit.
  std::vector<DataDownloadType> updated;
};
using PickyUnit = CSingleGenUnit<PickyGen, &genunit_test::FakeGen::CopyAll>;

// Using-declarations make the protected writers, readers and drivers of CStoreRecall public, so
// tests can call them and take member pointers of the TblWriter and TblReader types.
class Tables : public CStoreRecall {
 public:
  using CStoreRecall::ReadCompPattTbl;
  using CStoreRecall::ReadMLPattTbl;
  using CStoreRecall::ReadNqamUsrTbl;
  using CStoreRecall::ReadSKSymbolsList;
  using CStoreRecall::ReadVarDwtmHopData;
  using CStoreRecall::RecallModulatTables;
  using CStoreRecall::RecallPattTables;
  using CStoreRecall::StoreModulatTables;
  using CStoreRecall::StorePattTables;
  using CStoreRecall::TblReader;
  using CStoreRecall::TblWriter;
  using CStoreRecall::WriteCompPattTbl;
  using CStoreRecall::WriteFixDwtmHopData;
  using CStoreRecall::WriteMLPattTbl;
  using CStoreRecall::WriteNpskUsrTbl;
  using CStoreRecall::WriteNqamUsrTbl;
  using CStoreRecall::WriteSKSymbolsList;
  using CStoreRecall::WriteVarDwtmHopData;
};

class TableFilesTest : public SetupsTest {
 protected:
  // Each test gets a TABLES folder under the fixture's backup folder, and setWorkDirForTest points
  // the store/recall object at it, so the drivers' file names resolve there.
  void SetUp() override {
    SetupsTest::SetUp();
    dir = backup("TABLES");
    fs::create_directories(dir);
    tables.setWorkDirForTest(dir);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Must be paired with release, which moves both captures into out and err; gtest allows only one
  // capture per stream at a time.
  void capture() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  void release() {
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
  // Copies count rows of rowSize bytes for the channel and type, so the bytes stay valid after the
  // unit changes. A null answer gives an empty vector.
  std::vector<std::uint8_t> table(CWavGenUnit& unit, std::uint16_t channel, DataDownloadType type) {
    std::uint32_t count = 0;
    std::uint32_t rowSize = 0;
    const auto* rows = static_cast<const std::uint8_t*>(unit.GetTable(channel, type, count, rowSize));
    return rows == nullptr ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(rows, rows + count * rowSize);
  }

  Tables tables;
  std::string dir;
  std::string out;
  std::string err;
};

// The rule lines of the expected headers: 61 characters for the numeric tables, 46 for the symbol
// lists.
const std::string kLong(61, '#');
const std::string kShort(46, '#');
// A fixed storing date, so each written header is predictable.
constexpr const char* kDate = "2026/12/15 03:04:05";

TEST_F(TableFilesTest, WrittenFiles) {
  struct Case {
    const char* name;
    Tables::TblWriter write;
    const char* table;
    std::vector<std::uint8_t> rows;
    // The number of rows, not bytes; a variable-dwell or constellation row holds two doubles, so
    // 16 bytes make count 1.
    unsigned long count;
    std::string text;
  };
  // The expected texts show the number formats: floats carry up to 9 significant digits (0.1f is
  // written 0.100000001), doubles up to 17 (1e-6 is written 9.9999999999999995e-07), symbol lists
  // are two-digit hex, and ML symbols are the characters themselves.
  const Case cases[] = {
      {"level and dwell time", &Tables::WriteCompPattTbl, "DC", items({{0.1f, 0.25}, {-1.5f, 1e-6}}), 2,
       kLong + "\n# DC-Pattern Table\n# Storing Date: 2026/12/15 03:04:05\n#  \n# each row contains two values:\n"
               "#  - level (volts)\n#  - dwell-time (sec)\n# (representing single pattern base unit)\n" +
           kLong + "\n\n0.100000001 0.25\n-1.5 9.9999999999999995e-07\n\n"},
      {"multi-level symbols", &Tables::WriteMLPattTbl, "ML", {'0', '1', '1', '0'}, 4,
       kShort + "\n# ML symbols-list\n# Storing Date: 2026/12/15 03:04:05\n" + kShort + "\n\n0\n1\n1\n0\n\n"},
      {"symbol list", &Tables::WriteSKSymbolsList, "FSK", {0x1f, 0, 255}, 3,
       kShort + "\n# FSK symbols-list\n# Storing Date: 2026/12/15 03:04:05\n" + kShort + "\n\n0x1f\n0x00\n0xff\n\n"},
      {"fixed dwell time", &Tables::WriteFixDwtmHopData, "AHP", bytesOf<double>({0.5, 123456789.25}), 2,
       kLong + "\n# AHP hop-sections (for fixed dwell-time)\n# Storing Date: 2026/12/15 03:04:05\n" + kLong +
           "\n\n0.5\n123456789.25\n\n"},
      {"variable dwell times", &Tables::WriteVarDwtmHopData, "FHP", bytesOf<double>({12345678.91, 0.0012345678}), 1,
       kLong + "\n# FHP hop-sections (with variable dwell-times)\n# Storing Date: 2026/12/15 03:04:05\n" + kLong +
           "\n\n12345678.91 0.0012345678000000001\n\n"},
      {"phases", &Tables::WriteNpskUsrTbl, "PSK", bytesOf<double>({45, -90}), 2,
       kLong + "\n# PSK (user-defined) phases (degrees)\n# Storing Date: 2026/12/15 03:04:05\n" + kLong +
           "\n\n45\n-90\n\n"},
      {"constellation", &Tables::WriteNqamUsrTbl, "QAM", bytesOf<double>({0.5, -0.5}), 1,
       kLong + "\n# QAM (user-defined) constellation points (I/Q values)\n# Storing Date: 2026/12/15 03:04:05\n" +
           kLong + "\n\n0.5 -0.5\n\n"},
      {"empty table", &Tables::WriteSKSymbolsList, "ASK", {}, 0,
       kShort + "\n# ASK symbols-list\n# Storing Date: 2026/12/15 03:04:05\n" + kShort + "\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("T.TXT");
    // Every case writes the same T.TXT and compares the whole file, so each write must replace the
    // earlier content rather than append to it; 0 is success.
    EXPECT_EQ((tables.*c.write)(file, c.table, kDate, c.rows.data(), c.count), 0);
    EXPECT_EQ(readFile(file), c.text);
  }
  capture();
  // Null rows with a nonzero count give 90, together with the assertion message checked below.
  EXPECT_EQ(tables.WriteNpskUsrTbl(path("T.TXT"), "PSK", kDate, nullptr, 3), 90);
  // A folder that does not exist gives 69; with count 0 the null rows are never read.
  EXPECT_EQ(tables.WriteNpskUsrTbl(dir + "/no/such/T.TXT", "PSK", kDate, nullptr, 0), 69);
  release();
  EXPECT_NE(err.find("ERR: CStoreRecall::WriteNpskUsrTbl() (line="), std::string::npos) << err;
  EXPECT_NE(err.find("assertion failed"), std::string::npos) << err;
}

TEST_F(TableFilesTest, ReadFiles) {
  struct Case {
    const char* name;
    Tables::TblReader read;
    DataDownloadType type;
    const char* text;
    std::uint16_t row;
    unsigned long count;
    // The count is checked in every case, so a failed read must still report how many rows it
    // took.
    std::vector<std::uint8_t> rows;  // checked when the row is 0
  };
  // Hex, decimal and octal all give 31 here, and a comma separates values. In the above-255 case
  // the count of 2 shows the reader goes on past the bad value, while the row still reports 123.
  const Case cases[] = {
      {"C numbers", &Tables::ReadSKSymbolsList, DDT_FSK_TBL, "0x1f, 31 037\n", 0, 3, {31, 31, 31}},
      {"text after the number", &Tables::ReadSKSymbolsList, DDT_ASK_TBL, "12abc\n", 0, 1, {12}},
      {"above 255, later lines read", &Tables::ReadSKSymbolsList, DDT_PSK_TBL, "1 256 2\n7\n", 123, 2, {}},
      {"negative", &Tables::ReadSKSymbolsList, DDT_NQAM_TBL, "-1\n", 123, 0, {}},
      {"no number", &Tables::ReadSKSymbolsList, DDT_NQAM_TBL, "abc\n", 123, 0, {}},
      {"CR LF and comments", &Tables::ReadSKSymbolsList, DDT_FSK_TBL, "# a\r\n// b\r\n  \r\n0x01\r\n2\r\n", 0, 2,
       {1, 2}},
      {"only comments", &Tables::ReadSKSymbolsList, DDT_FSK_TBL, "# a\n\n// b\n", 0, 0, {}},
      {"every character a symbol", &Tables::ReadMLPattTbl, DDT_PATT_PREDEF_DATA, "0 1,1\t0\n", 0, 4,
       {'0', '1', '1', '0'}},
      {"level and dwell time", &Tables::ReadCompPattTbl, DDT_FAST_PATTERN_TBL, "0.5 1e-6 volts seconds\n", 0, 1,
       items({{0.5f, 1e-6}})},
      {"a comma separates nothing", &Tables::ReadCompPattTbl, DDT_LIN_PATTERN_TBL, "0.5,1e-6\n", 123, 0, {}},
      {"one value of two", &Tables::ReadCompPattTbl, DDT_FAST_PATTERN_TBL, "0.5\n1 2\n", 123, 1, {}},
      {"exact doubles", &Tables::ReadVarDwtmHopData, DDT_FHOP_VAR_TBL, "12345678.91 0.0012345678\n", 0, 1,
       bytesOf<double>({12345678.91, 0.0012345678})},
      {"constellation", &Tables::ReadNqamUsrTbl, DDT_NQAM_USR_TBL, "0.5 -0.5\n-0.5 0.5 x\n", 0, 2,
       bytesOf<double>({0.5, -0.5, -0.5, 0.5})},
      {"a type the reader does not take", &Tables::ReadNqamUsrTbl, DDT_FHOP_VAR_TBL, "0.5 -0.5\n", 91, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("R.TXT"), c.text);
    CFwTblBuff buffer;
    // Starts at 99 so each case proves the reader sets count itself, to 0 for the negative and
    // no-number cases.
    unsigned long count = 99;
    capture();
    const std::uint16_t row = (tables.*c.read)(path("R.TXT"), c.type, buffer, count);
    release();
    EXPECT_EQ(row, c.row) << err;
    EXPECT_EQ(count, c.count);
    if (c.row == 0) {
      // After a good read the buffer's capacity equals exactly the bytes read, with no spare room.
      EXPECT_EQ(buffer.Capacity(), c.rows.size());
      EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Capacity()), c.rows);
    } else {
      // Every failure row comes with an error line naming a reader.
      EXPECT_NE(err.find("ERR: CStoreRecall::Read"), std::string::npos) << err;
    }
  }
  CFwTblBuff buffer;
  unsigned long count = 0;
  capture();
  // A missing file gives 69, the same row as a writer's missing folder.
  EXPECT_EQ(tables.ReadSKSymbolsList(path("MISSING.TXT"), DDT_FSK_TBL, buffer, count), 69);
  release();
}

// Every kind through the real units: what a unit holds (the generator may scale what it
// takes, as it does a constellation) is written, read back into a reset unit and held
// again byte for byte; both channels of a part carry the same files.
TEST_F(TableFilesTest, EveryKindComesBackThroughTheUnits) {
  struct Table {
    DataDownloadType type;
    std::vector<std::uint8_t> rows;
  };
  // Values with many significant digits, so any rounding in the text round trip would change the
  // bytes.
  const Table modulation[] = {
      {DDT_ASK_TBL, {0, 1, 1, 0}},
      {DDT_FSK_TBL, {1, 0, 1}},
      {DDT_AHOP_FIXED_TBL, bytesOf<double>({0.25, 0.123456789012})},
      {DDT_AHOP_VAR_TBL, bytesOf<double>({0.5, 1.23456789e-4, 1.0, 2e-4})},
      {DDT_FHOP_FIXED_TBL, bytesOf<double>({1e6, 2.00000001e6})},
      {DDT_FHOP_VAR_TBL, bytesOf<double>({12345678.91, 0.0012345678, 2e6, 1e-4})},
      {DDT_PSK_TBL, {0, 1, 0}},
      {DDT_PSK_USR_TBL, bytesOf<double>({0, 90.123456789, 180, 270})},
      {DDT_NQAM_TBL, {3, 2, 1, 0}},
      {DDT_NQAM_USR_TBL, bytesOf<double>({0.7071067811865476, 0.1, -0.5, 0.5, -0.5, -0.5, 0.5, -0.5})},
  };
  const Table pattern[] = {
      {DDT_FAST_PATTERN_TBL, items({{1.0f, 10e-6}, {-0.123456789f, 5.0000001e-6}})},
      {DDT_LIN_PATTERN_TBL, items({{0.5f, 1e-5}, {-0.5f, 2e-5}})},
      {DDT_PATT_PREDEF_DATA, {'0', '1', '2', '3'}},
  };
  CWavGenUnit& mod = img().m_modulat[0];
  CWavGenUnit& patt = img().m_patt[0];
  std::map<DataDownloadType, std::vector<std::uint8_t>> held;
  // Each table is loaded into channel 1 of the unit of its kind.
  for (auto [unit, list] : {std::pair{&mod, std::span<const Table>(modulation)}, {&patt, std::span<const Table>(pattern)}}) {
    for (const Table& t : list) {
      std::uint16_t row = 0;
      // 2 would mean the generator rejected the table; row must stay 0.
      EXPECT_NE(unit->UpdateTable(1, t.type, t.rows.data(), static_cast<std::uint32_t>(t.rows.size()), true, row), 2)
          << t.type;
      EXPECT_EQ(row, 0) << t.type;
      // What the unit holds is kept rather than the bytes given, because the generator may scale
      // them; only the size must match.
      held[t.type] = table(*unit, 1, t.type);
      EXPECT_EQ(held[t.type].size(), t.rows.size()) << t.type;
    }
  }
  // Both channels are stored into the same folder; the file names carry the channel number, which
  // is why FHP_VAR1 and FHP_VAR2 are compared next.
  for (std::uint16_t channel : {1, 2}) {
    EXPECT_EQ(tables.StoreModulatTables(channel, mod, kDate), 0);
    EXPECT_EQ(tables.StorePattTables(channel, patt, kDate), 0);
  }
  EXPECT_EQ(readFile(path("FHP_VAR1.TXT")), readFile(path("FHP_VAR2.TXT")));
  // The variable-dwell row is written with 17 significant digits, as in WrittenFiles.
  EXPECT_NE(readFile(path("FHP_VAR1.TXT")).find("\n12345678.91 0.0012345678000000001\n"), std::string::npos);
  ASSERT_EQ(send("*RST"), "");
  // The reset must change every modulation table; otherwise equal bytes after the recall would
  // prove nothing.
  for (const Table& t : modulation) ASSERT_NE(table(mod, 1, t.type), held[t.type]) << t.type;
  capture();
  // The recall is made with 1 but channel 2 is checked below, so the recall must set channel 2 as
  // well.
  EXPECT_EQ(tables.RecallModulatTables(1, mod), 0);
  EXPECT_EQ(tables.RecallPattTables(1, patt), 0);
  release();
  // No warning means every stored file was found, read and taken by its unit.
  EXPECT_EQ(out.find("WRN"), std::string::npos) << out;
  for (const Table& t : modulation) EXPECT_EQ(table(mod, 2, t.type), held[t.type]) << t.type;
  for (const Table& t : pattern) EXPECT_EQ(table(patt, 2, t.type), held[t.type]) << t.type;
}

TEST_F(TableFilesTest, DriverFailuresAndFileChoice) {
  // An empty table leaves no file and removes one of an earlier store in any case.
  CWavGenUnit& patt = img().m_patt[0];
  const std::uint8_t none = 0;
  std::uint16_t row = 0;
  // Loading zero rows leaves the fast pattern table empty.
  patt.UpdateTable(1, DDT_FAST_PATTERN_TBL, &none, 0, true, row);
  ASSERT_TRUE(table(patt, 1, DDT_FAST_PATTERN_TBL).empty());
  // A lowercase file from an earlier store; storing the empty table must remove it whatever its
  // case, and must not write an uppercase one.
  writeFile(path("dc_pat1.txt"), "0.5 1e-6\n");
  EXPECT_EQ(tables.StorePattTables(1, patt, kDate), 0);
  EXPECT_FALSE(fs::exists(path("dc_pat1.txt")));
  EXPECT_FALSE(fs::exists(path("DC_PAT1.TXT")));

  // A folder that cannot be listed: one warning per kind, 115.
  tables.setWorkDirForTest(dir + "/missing");
  capture();
  EXPECT_EQ(tables.RecallModulatTables(1, img().m_modulat[0]), 115);
  release();
  std::size_t warnings = 0;
  for (std::size_t at = 0; (at = out.find("WRN: CStoreRecall::RecallModulatTables() (line=", at)) != std::string::npos;
       ++at) {
    ++warnings;
  }
  // Ten warnings, one for each of the ten modulation kinds used above, and the recall answers 115.
  EXPECT_EQ(warnings, 10u) << out;
  EXPECT_NE(out.find("(ListFilesInDir() failed)"), std::string::npos) << out;
  tables.setWorkDirForTest(dir);

  // A rejection without the generator's row is 77; the channel's other tables still come.
  PickyUnit picky;
  // ASK is rejected by PickyGen, FSK is taken, and the PSK file cannot be read.
  writeFile(path("ASK_TBL1.TXT"), "1\n0\n");
  writeFile(path("FSK_TBL1.TXT"), "1\n0\n");
  writeFile(path("PSK_TBL1.TXT"), "x\n");
  capture();
  // With both a rejection and a read failure the result is 123, the reader's row, yet FSK is still
  // loaded after ASK. PSK never reaches the unit because its reader failed.
  EXPECT_EQ(tables.RecallModulatTables(1, picky), 123);
  release();
  EXPECT_EQ(picky.Gen().updated, (std::vector<DataDownloadType>{DDT_ASK_TBL, DDT_FSK_TBL}));
  EXPECT_NE(out.find("Illegal modulation table (ASK_TBL1.TXT)"), std::string::npos) << out;
  EXPECT_NE(out.find("(PSK_TBL1.TXT)"), std::string::npos) << out;
  fs::remove(path("PSK_TBL1.TXT"));
  picky.Gen().updated.clear();
  capture();
  // With the unreadable file gone, only the rejection is left, and it gives 77.
  EXPECT_EQ(tables.RecallModulatTables(1, picky), 77);
  release();

  // Two files of one kind that differ in case: the first listed is read.
  writeFile(path("QAM_USR3.TXT"), "0.25 0.25\n-0.25 -0.25\n");
  writeFile(path("qam_usr3.txt"), "0.75 0.1\n-0.75 -0.1\n");
  std::vector<std::string> listed;
  // The listing is asked to take both names; which of them comes first decides the expected table.
  ASSERT_EQ(CPathUtils::ListFilesInDir(dir, "QAM_USR3\\.TXT", true, true, &listed), 0);
  ASSERT_EQ(listed.size(), 2u);
  const std::vector<std::uint8_t> first = listed.front() == "QAM_USR3.TXT" ? bytesOf<double>({0.25, 0.25, -0.25, -0.25})
                                                                            : bytesOf<double>({0.75, 0.1, -0.75, -0.1});
  CWavGenUnit& part1 = img().m_modulat[1];
  capture();
  EXPECT_EQ(tables.RecallModulatTables(3, part1), 0);
  release();
  const std::vector<std::uint8_t> recalled = table(part1, 3, DDT_NQAM_USR_TBL);
  // Loading the first-listed file's bytes succeeds and leaves the table as the recall left it, so
  // the recall read that file. Comparing after the same load also covers any scaling the generator
  // applies.
  ASSERT_EQ(part1.UpdateTable(3, DDT_NQAM_USR_TBL, first.data(), 32, true, row), 0);  // unchanged
  EXPECT_EQ(table(part1, 3, DDT_NQAM_USR_TBL), recalled);
}

}  // namespace
