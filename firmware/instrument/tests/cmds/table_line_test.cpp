// Table and information lines as text (:TABLe:LINE:READ?).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/instrument/tests/ScriptedUnit.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/remotecore/CIEEE4882.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace cmds_test {
namespace {

class TableLineTest : public CmdsTest {
 protected:
  struct Line {
    std::uint16_t row;
    std::string text;
  };
  // One line through GetTableLineStr with a buffer of `size` bytes, for a part and user
  // channel as the query frame gives them.
  Line line(std::uint16_t kind, std::uint32_t number, std::uint32_t size = 512, std::uint16_t part = 0,
            std::uint16_t channel = 1) {
    CEXE_CMD c;
    c.id = 1269;
    c.SetQuery(true);
    c.arg[0].usVal = kind;
    c.arg[1].ulVal = number;
    std::vector<signed char> buf(size + 1, 'x');
    Line out;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    out.row = instr->GetTableLineStr(&c, part, channel, size != 0 ? buf.data() : nullptr, size);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(buf[size], 'x') << "wrote past the buffer";
    if (size != 0) out.text = std::string(reinterpret_cast<const char*>(buf.data()));
    return out;
  }
  // Lines of the generator units' tables, each answered with row 0, of part 0 (user
  // channel 1) or part 1 (user channel 3).
  struct TableCase {
    std::uint16_t kind;
    std::uint32_t number;
    std::uint16_t part;
    const char* text;
  };
  template <std::size_t N>
  void expectLines(const TableCase (&cases)[N]) {
    for (const auto& c : cases) {
      const Line l = line(c.kind, c.number, 512, c.part, c.part == 0 ? 1 : 3);
      EXPECT_EQ(l.row, 0) << c.kind << "," << c.number << " part " << c.part;
      EXPECT_EQ(l.text, c.text) << c.kind << "," << c.number << " part " << c.part;
    }
  }
  void withDigitalOption() {
    auto w = rig.fpga.eepromWords();
    w[4] = static_cast<std::uint16_t>((w[4] & 0x00FF) | ('1' << 8));
    rig.fpga.setEepromWords(w);
    img().m_devOpts.Init();
    ASSERT_EQ(instr->GetDevDigitalOpt(), 1);
  }
};

TEST_F(TableLineTest, KindsWithoutALineText) {
  for (std::uint16_t kind : {0, 1, 10, 11, 12, 23, 24, 29, 199, 205, 65535}) {
    const Line l = line(kind, 0);
    EXPECT_EQ(l.row, 116) << kind;
    EXPECT_EQ(l.text, "") << kind;
  }
}

// Pattern tables: the line texts of the pattern unit of the query's part.
TEST_F(TableLineTest, PatternTableLines) {
  std::vector<std::uint8_t> rows;
  for (const auto& [level, dwell] :
       {std::pair{1.0f, 10e-6}, std::pair{-0.5f, 2.5e-6}, std::pair{0.25f, 1e-6}}) {
    KavorElectronics::WavGen::digpattdata_t d;
    d.SetLevel(level);
    d.SetDwell(dwell);
    ARB_GCC_IGNORE_BEGIN("-Wstringop-overflow")  // g++ 12 false positive: inlined std::vector range insert
    rows.insert(rows.end(), d.bytes, d.bytes + sizeof d.bytes);
    ARB_GCC_IGNORE_END
  }
  instr->WriteTableData(DDT_FAST_PATTERN_TBL, 1, DAT_SRC_NATIVE, rows.data(),
                        static_cast<std::uint32_t>(rows.size()), true);
  ASSERT_EQ(errors(), std::vector<int>{});
  // Part 1's unit keeps its power-up tables.
  const TableCase cases[] = {
      {4, 0, 0, "3"},  {4, 1, 0, "1,1e-05"},    {4, 2, 0, "-0.5,2.5e-06"}, {4, 3, 0, "0.25,1e-06"},
      {4, 4, 0, "NA"}, {5, 0, 0, "2"},          {5, 1, 0, "1.5,0.0002"},   {6, 1, 0, "0"},
      {4, 0, 1, "2"},  {4, 1, 1, "1.5,0.0002"}, {4, 3, 1, "NA"},
  };
  expectLines(cases);
  EXPECT_EQ(line(4, 1, 7).row, 120);  // "1,1e-05" needs eight bytes
  EXPECT_EQ(line(4, 1, 8).text, "1,1e-05");
}

// Modulation tables: a hop table written to part 0's modulation unit, line by line.
TEST_F(TableLineTest, ModulationTableLines) {
  const double rows[] = {1e6, 100e-6, 2e6, 100e-6, 4e6, 50e-6};
  instr->WriteTableData(DDT_FHOP_VAR_TBL, 1, DAT_SRC_NATIVE, rows, sizeof rows, true);
  ASSERT_EQ(errors(), std::vector<int>{});
  const TableCase cases[] = {
      {16, 0, 0, "3"}, {16, 1, 0, "1e+06,0.0001"}, {16, 3, 0, "4e+06,5e-05"}, {16, 4, 0, "NA"},
      {16, 0, 1, "3"}, {16, 1, 1, "1e+06,5e-06"},  // part 1: its power-up table
  };
  expectLines(cases);
}

// The kind, the line number and the channel reach the modulation unit of the query's
// part, and its rows come back.
TEST_F(TableLineTest, ModulationLinesReachThePartsUnit) {
  scripted_unit::CScriptedUnit unit;
  unit.Init(1, img().m_baseConsts, 16000000, 32010, 1000, 1002, 49152, nullptr);
  img().substituteGeneratorUnit(4, 1, &unit);
  // The fake generator answers type + line as its row.
  EXPECT_EQ(line(DDT_FHOP_VAR_TBL, 2, 512, 1, 3).row, DDT_FHOP_VAR_TBL + 2);
  EXPECT_EQ(line(DDT_ASK_TBL, 121 - DDT_ASK_TBL, 512, 1, 4).text, "NA");
  EXPECT_NE(line(DDT_FHOP_VAR_TBL, 2, 512, 1, 1).row, DDT_FHOP_VAR_TBL + 2);  // not a channel of part 1
  img().substituteGeneratorUnit(4, 1, nullptr);
}

TEST_F(TableLineTest, PodParameterLines) {
  EXPECT_EQ(line(8, 0).text, "NA");  // no digital board
  EXPECT_EQ(line(9, 1).text, "NA");
  EXPECT_EQ(line(7, 0).text, "NA");
  withDigitalOption();
  struct Case {
    std::uint16_t pod;
    std::uint16_t kind;
    std::uint32_t number;
    const char* text;
  };
  const Case cases[] = {
      {0, 8, 0, "14"},  {1, 8, 0, "14"}, {2, 8, 0, "28"},  {2, 9, 0, "28"}, {0, 8, 15, "NA"},
      {1, 9, 15, "NA"}, {2, 8, 28, "0,0.500,0.000,0"}, {2, 8, 29, "NA"}, {0, 8, 14, "0,0.500,0.000,0"},
  };
  for (const auto& c : cases) {
    img().m_digitalPods.selectPort(c.pod);
    const Line l = line(c.kind, c.number);
    EXPECT_EQ(l.row, 0) << c.pod << " " << c.kind << " " << c.number;
    EXPECT_EQ(l.text, c.text) << c.pod << " " << c.kind << " " << c.number;
  }
  // An entry with every field set: its double, its two floats and its state.
  img().m_digitalPods.selectPort(0);
  ASSERT_EQ(img().m_digitalPods.setHighLevel(1.25f, 3), 1);
  ASSERT_EQ(img().m_digitalPods.setLowLevel(-0.5f, 3), 1);
  ASSERT_EQ(img().m_digitalPods.setDelayLineVal(1.5e-9, 3), 1);
  ASSERT_EQ(img().m_digitalPods.setBitOutputState(3, 1), 1);
  EXPECT_EQ(line(8, 3).text, "1.5e-09,1.250,-0.500,1");
}

// The digital data: 64 words in Base64 (the digital memory reads back as zeros), "NA"
// while the active digital segment is undefined, and 345 bytes needed.
TEST_F(TableLineTest, DigitalDataLine) {
  withDigitalOption();
  img().m_segInf[0].setActiveUserSegment(3);
  EXPECT_EQ(line(7, 0).text, "NA");
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);
  const std::string zeros = std::string(340, 'A') + "AA==";
  const Line l = line(7, 0);
  EXPECT_EQ(l.row, 0);
  EXPECT_EQ(l.text, zeros);
  EXPECT_EQ(line(7, 5, 345).text, zeros);  // the line number is not used
  EXPECT_EQ(line(7, 0, 344).row, 120);
  EXPECT_EQ(line(7, 0, 344).text, "");
}

TEST_F(TableLineTest, InformationLines) {
  EXPECT_EQ(line(27, 0).text, "C/2.5");
  EXPECT_EQ(line(28, 0).text.size(), 8u);  // the device-state record in Base64
  EXPECT_EQ(line(204, 0).text.rfind("[VMS=", 0), 0u);
  // The flash store and the LAN interface are not part of this build.
  EXPECT_EQ(line(25, 'A').row, 120);
  EXPECT_EQ(line(25, 'Z').text, "NA");
  EXPECT_EQ(line(25, 'A' + 256).text, "NA");
  EXPECT_EQ(line(26, 0).row, 120);
  EXPECT_EQ(line(26, 3).row, 120);
  EXPECT_EQ(line(26, 4).text, "NA");
  // The operation log: its line count, then a line beyond the count fails.
  const Line count = line(200, 0);
  EXPECT_EQ(count.row, 0);
  EXPECT_FALSE(count.text.empty());
  EXPECT_EQ(line(200, 1000000).text, "NA");
}

TEST_F(TableLineTest, SequenceLines) {
  EXPECT_EQ(line(2, 0).text, "0");
  EXPECT_EQ(line(2, 1).text, "NA");  // the owner's "not applicable" becomes a text
  EXPECT_EQ(line(3, 0).text, "0");
}

TEST_F(TableLineTest, BufferSizes) {
  EXPECT_EQ(line(27, 0, 7).text, "C/2.5");
  EXPECT_EQ(line(27, 0, 6).row, 120);
  EXPECT_EQ(line(2, 0, 1).row, 120);  // "0" needs two bytes
  EXPECT_EQ(line(25, 'Z', 3).text, "NA");
  EXPECT_EQ(line(25, 'Z', 2).row, 115);
  EXPECT_EQ(line(25, 'Z', 0).row, 115);
  EXPECT_EQ(line(27, 0, 0).row, 120);
  EXPECT_EQ(instr->GetTableLineStr(nullptr, 0, 1, nullptr, 0), 123);
}

TEST_F(TableLineTest, QueryAnswersAndFailureRows) {
  CIEEE4882& st = *CIEEE4882::GetInstance();
  EXPECT_EQ(send(":TABL:LINE:READ 27,0?"), "C/2.5");
  EXPECT_EQ(st.GetESRReg() & 0x04, 0);
  EXPECT_EQ(send(":TABL:LINE:READ 1,0?"), "N/A");
  EXPECT_EQ(st.GetESRReg() & 0x04, 0x04);
  EXPECT_EQ(send(":TABL:LINE:READ 25,90?"), "NA");
  EXPECT_EQ(st.GetESRReg() & 0x04, 0);
  EXPECT_EQ(errors(), std::vector<int>{});
  // No setting form.
  send(":TABL:LINE:READ 1,0");
  EXPECT_FALSE(errors().empty());
}

}  // namespace
}  // namespace cmds_test
