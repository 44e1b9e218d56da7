// User-segment settings and queries: definitions with their rows and requests, the
// common step after a table change, selection, switching, coupling and memory use.
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, TraceTable) {
  const SettingCase cases[] = {
      // Definitions: the common step sets 3.01 and 3.02 on the active part.
      {1, ":TRAC:DEF 1,192", {}, "0:3.01,3.02", ":TRAC:DEF 1?", "1  192"},
      {3, ":TRAC:DEF 2,384", {}, "1:3.01,3.02", ":TRAC:DEF 2?", "2  384"},
      // A length that is not a multiple of 16 is reported, the segment defined all the same.
      {1, ":TRAC:DEF 3,1000", {67}, "0:3.01,3.02", ":TRAC:DEF 3?", "3  1000"},
      {1, ":TRAC:DEF 0,192", {17}, "", ":TRAC:DEF 0?", "0  0"},
      {1, ":TRAC:DEF 32001,192", {17}, "", ":TRAC:DEF 32001?", "N/A"},
      {1, ":TRAC:DEF 1,100", {123}, "", ":TRAC:DEF 1?", "1  0"},
      {1, ":TRAC:DEL 1", {}, "0:3.01,3.02", ":TRAC:DEF 1?", "1  0"},
      {1, ":TRAC:DEL 0", {17}, "", nullptr, nullptr},
      {1, ":TRAC:DEL 32001", {17}, "", nullptr, nullptr},
      {3, ":TRAC:DEL:ALL", {}, "1:3.01,3.02", ":TRAC:MODE:FREE?", "16000000"},
      {1, ":TRAC:SEL 5", {}, "0:2.40,2.80,4.04", ":TRAC:SEL?", "5"},
      {1, ":TRAC:SEL 0", {17}, "", ":TRAC:SEL?", "1"},
      {1, ":TRAC:SEL:SOUR EXT", {}, "0:3.40", ":TRAC:SEL:SOUR?", "EXT"},
      {1, ":TRAC:SEL:SOUR BUS", {}, "", ":TRAC:SEL:SOUR?", "BUS"},
      {3, ":TRAC:SEL:TIM COH", {}, "1:1.01", ":TRAC:SEL:TIM?", "COH"},
      {3, ":TRAC:SEL:TIM IMM", {}, "", ":TRAC:SEL:TIM?", "IMM"},
      {3, ":TRAC:SEL:COUP 1,2", {16}, "", ":TRAC:SEL:COUP?", "1,1"},
  };
  for (const SettingCase& c : cases) check(c);
}

// Records the translator never makes from text: the query-only headers as settings, the
// block announcements as queries, and the announcements themselves.
TEST_F(CmdsTest, TraceRecordsWithoutText) {
  for (std::uint16_t id : {1219, 1220, 1223}) {
    SCOPED_TRACE(id);
    run(id, u16(3));
    EXPECT_EQ(errors(), codes({1}));
  }
  const struct {
    std::uint16_t id;
    DataDownloadType type;
  } blocks[] = {{1216, DDT_ARB_WAVE}, {1228, DDT_SEG_TBL}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.id);
    instr->SetDwlDatParams(DDT_NONE, DAT_SRC_NATIVE);
    run(b.id, u16(0));
    EXPECT_EQ(instr->dwlDatParms().type, b.type);
    EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC);
    EXPECT_TRUE(errors().empty());
    CEXE_CMD q;
    q.id = b.id;
    signed char buf[64] = {};
    instr->doQuery(q, buf, sizeof buf, nullptr, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf), "N/A");  // row 121 is only logged
    EXPECT_TRUE(errors().empty());
  }
}

// Segment 0 of the length query is the standard wave of the active part.
TEST_F(CmdsTest, TraceLengthOfTheStandardWave) {
  img().m_stdWave[0].createStdWaveForm(0, &img());
  const std::uint32_t len = img().m_stdWave[0].getWaveLen();
  ASSERT_GT(len, 0u);
  EXPECT_EQ(send(":TRAC:DEF 0?"), "0  " + std::to_string(len));
  img().setActiveChannel(3);
  EXPECT_EQ(send(":TRAC:DEF 0?"), "0  0");
}

TEST_F(CmdsTest, TraceMemoryUseAndSelection) {
  EXPECT_EQ(send(":TRAC:DEF 1,192;:TRAC:DEF 2,384;:SYST:ERR?"), "0, No error");
  EXPECT_EQ(send(":TRAC:DEF 1?"), "1  192");
  EXPECT_EQ(send(":TRAC:MODE:FREE?"), "15999424");
  EXPECT_EQ(send(":TRAC:MODE:LAST?"), "2");
  EXPECT_EQ(send(":TRAC:DEF 3,1000;:SYST:ERR?"),
            "-401, Illegal number of points, Points evenly divisible by 4 only");
  EXPECT_EQ(send(":TRAC:MODE:FREE?"), "15998424");
  EXPECT_EQ(send(":TRAC:SEL 2;:TRAC:SEL?"), "2");
  EXPECT_EQ(send(":TRAC:POIN?"), "384");
  EXPECT_EQ(send(":TRAC:DEL 2;:TRAC:DEF 2?"), "2  384");
  EXPECT_EQ(send(":TRAC:MODE:FREE?"), "15998424");
  EXPECT_EQ(send(":TRAC:DEL:ALL;:TRAC:MODE:FREE?"), "16000000");
  EXPECT_EQ(send(":TRAC:MODE:LAST?"), "1");
  // The number after the mark is not taken by a query of fewer parameters.
  EXPECT_EQ(send(":TRAC:DEF? 1;:SYST:ERR?"), "-109, missing parameter");
}

// The common step: the external-jump table only with jump source EXTernal, the sequences
// placed anew, the advanced sequence to be written again unless it was never defined.
TEST_F(CmdsTest, TraceCommonStepAfterATableChange) {
  for (const char* setting : {":TRAC:DEF 1,192", ":TRAC:DEF 1,200", ":TRAC:DEL 1", ":TRAC:DEL:ALL"}) {
    SCOPED_TRACE(setting);
    start("C");
    img().m_segInf[0].setJumpSource(1);
    img().m_seqInf[0].getSeqStatus(0).setStatus(SEQ_WRITTEN);
    img().m_advSeqInf[0].getStatus().setStatus(SEQ_WRITTEN);
    img().m_segInf[0].setMustWriteExtMem(0);
    send(setting);
    EXPECT_EQ(show(flags()), show(bits("0:3.01,3.02,3.40")));
    EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_NEVER_WRITE);
    EXPECT_EQ(img().m_seqInf[0].getSeqStatus(0).getStatus(), SEQ_NEVER_WRITE);
    if (std::string(setting) != ":TRAC:DEL:ALL") {
      EXPECT_EQ(img().m_segInf[0].getMustWriteExtMem(), 1);
    }
  }
  start("C");
  send(":TRAC:DEF 1,192");
  EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_NOT_DEFINED);
}

TEST_F(CmdsTest, TraceSelectionSwitching) {
  // Jump source EXTernal: the selection plays through the external-jump table.
  img().m_segInf[0].setJumpSource(1);
  send(":TRAC:SEL 3");
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(img().m_segInf[0].getActiveUserSegment(), 5);
  // Linked to another instrument: the source follows the master and is ignored here.
  setLinkStatus(2);
  send(":TRAC:SEL:SOUR BUS");
  EXPECT_EQ(img().m_segInf[0].getJumpSource(), 1);
  EXPECT_TRUE(errors().empty());
  // Coupled parts: the source of part 0, its jump table in both parts.
  start("C");
  setLinkStatus(0);
  setPartsCoupled(1);
  img().setActiveChannel(3);
  send(":TRAC:SEL:SOUR EXT");
  EXPECT_EQ(show(flags()), show(bits("0:3.40 1:3.40")));
  EXPECT_EQ(img().m_segInf[0].getJumpSource(), 1);
  EXPECT_EQ(img().m_segInf[1].getJumpSource(), 0);
  EXPECT_EQ(send(":TRAC:SEL:SOUR?"), "EXT");
}

TEST_F(CmdsTest, TraceCoupledSelection) {
  setPartsCoupled(1);
  send(":TRAC:SEL:COUP 0,2");
  EXPECT_EQ(errors(), codes({17}));
  // One entry undefined: selected, no segment change.
  send(":TRAC:SEL:COUP 1,2");
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(send(":TRAC:SEL:COUP?"), "1,2");
  // Both defined, jump source BUS: the coupled segment change in part 1.
  const std::uint32_t len = 192;
  ASSERT_EQ(img().prepareSegTable(1, 1, 1, 3, &len), 0);
  ASSERT_EQ(img().prepareSegTable(3, 1, 1, 4, &len), 0);
  instr->resetUpdateFlags();
  send(":TRAC:SEL:COUP 1,2");
  EXPECT_EQ(show(flags()), show(bits("1:2.40,2.80,4.10")));
  EXPECT_EQ(img().m_segInf[1].getActiveUserSegment(), 4);
}

TEST_F(CmdsTest, TraceTimingForwardedWithOneByte) {
  setLinkStatus(1);
  send(":TRAC:SEL:TIM COH");
  send(":TRAC:SEL:TIM COH");  // no change, nothing sent
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id(), 1536);
  EXPECT_EQ(sent[0].value(0)[0], 0);
  // The fast id takes the same branch.
  start("C");
  run(1536, u16(0), kCmdOriginMaster);
  EXPECT_EQ(img().m_segInf[0].getJumpTimng(), 0);
  EXPECT_EQ(show(flags()), show(bits("0:1.01")));
}

// The front panel's segment queries (records without a SCPI header).
TEST_F(CmdsTest, InternalSegmentQueries) {
  auto query = [&](std::uint16_t id) {
    CEXE_CMD c;
    c.id = id;
    signed char buf[64] = {};
    instr->doQuery(c, buf, sizeof buf, nullptr, 0);
    return std::string(reinterpret_cast<const char*>(buf));
  };
  EXPECT_EQ(query(2020), "0");
  EXPECT_EQ(query(2021), "1");
  send(":TRAC:DEF 1,192;:TRAC:DEF 2,384;:TRAC:SEL 2");
  EXPECT_EQ(query(2020), "384");
  EXPECT_EQ(query(2021), "2");
  EXPECT_EQ(query(2022), "15999424");
  send(":TRAC:SEL 7");  // undefined
  EXPECT_EQ(query(2020), "0");
  // As settings they are query-only records.
  run(2021, u16(1));
  EXPECT_EQ(errors(), codes({1}));
}

}  // namespace
}  // namespace cmds_test
