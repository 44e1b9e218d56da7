// Sequence and advanced-sequence settings and queries: steps with their rows and write
// requests, the statuses of the sequences, selection, coupling, forwarding and the
// node pools.
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, SequenceTable) {
  const SettingCase cases[] = {
      // Steps: the changed sequence and the advanced sequence are written again.
      {1, ":SEQ:DEF 1,1,100,0", {}, "0:3.01,3.02", ":SEQ:DEF 1?", "1,1,100,0"},
      {3, ":SEQ:DEF 5,2,3,1", {}, "1:3.01,3.02", ":SEQ:DEF 5?", "5,2,3,1"},
      {1, ":SEQ:DEF 1,31998,1,0", {}, "0:3.01,3.02", ":SEQ:DEF 1?", "1,31998,1,0"},
      {1, ":SEQ:DEF 1,1,0,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 1,31999,1,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 1,65535,1,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 1,0,1,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 49152,1,1,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 1,1,1,2", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEF 1,1,16000001,0", {17}, "", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEL 0", {}, "0:3.01,3.02", ":SEQ:LENG?", "0"},
      {1, ":SEQ:DEL 3", {}, "0:3.01,3.02", ":SEQ:DEF 3?", "N/A"},
      {1, ":SEQ:DEL 49152", {17}, "", nullptr, nullptr},
      {3, ":SEQ:DEL:ALL", {}, "1:3.02", ":SEQ:LENG?", "0"},
      // Selection, sources and timing.
      {1, ":SEQ:SEL 5", {}, "0:3.01", ":SEQ:SEL?", "5"},
      {3, ":SEQ:SEL 1000", {}, "1:3.01", ":SEQ:SEL?", "1000"},
      {1, ":SEQ:SEL 1", {}, "", ":SEQ:SEL?", "1"},
      {1, ":SEQ:SEL 0", {17}, "", ":SEQ:SEL?", "1"},
      {1, ":SEQ:SEL 1001", {17}, "", ":SEQ:SEL?", "1"},
      {1, ":SEQ:SEL:SOUR EXT", {}, "0:4.40", ":SEQ:SEL:SOUR?", "EXT"},
      {3, ":SEQ:SEL:SOUR BUS", {}, "", ":SEQ:SEL:SOUR?", "BUS"},
      {3, ":SEQ:SEL:TIM COH", {}, "1:1.01", ":SEQ:SEL:TIM?", "COH"},
      {1, ":SEQ:SEL:TIM IMM", {}, "", ":SEQ:SEL:TIM?", "IMM"},
      {1, ":SEQ:SEL:COUP 1,2", {16}, "", ":SEQ:SEL:COUP?", "1,1"},
      {1, ":SEQ:ADV STEP", {}, "0:1.01", ":SEQ:ADV?", "STEP"},
      {3, ":SEQ:ONCE:COUN 1000000", {}, "1:1.01", ":SEQ:ONCE:COUN?", "1000000"},
      {1, ":SEQ:ONCE:COUN 0", {17}, "", ":SEQ:ONCE:COUN?", "1"},
      {1, ":SEQ:ONCE:COUN 1000001", {17}, "", ":SEQ:ONCE:COUN?", "1"},
      {1, ":SEQ:SYNC 3", {}, "0:3.01", ":SEQ:SYNC?", "3"},
      {1, ":SEQ:SYNC 49152", {}, "0:3.01", ":SEQ:SYNC?", "49152"},
      {1, ":SEQ:SYNC 0", {17}, "", ":SEQ:SYNC?", "1"},
      {1, ":SEQ:SYNC 49153", {17}, "", ":SEQ:SYNC?", "1"},
      {3, ":SEQ:RES", {}, "1:6.04", ":SEQ:TYPE?", "0"},
      // The advanced sequence.
      {1, ":ASEQ:DEF 1,2,10,0", {}, "0:3.02", ":ASEQ:DEF 1?", "1,2,10,0"},
      {3, ":ASEQ:DEF 2,1003,1000000,1", {}, "1:3.02", ":ASEQ:DEF 2?", "2,1003,1000000,1"},
      {1, ":ASEQ:DEF 1,1004,10,0", {17}, "", ":ASEQ:LENG?", "0"},
      {1, ":ASEQ:DEF 1,0,10,0", {17}, "", ":ASEQ:LENG?", "0"},
      {1, ":ASEQ:DEF 1,1,1000001,0", {17}, "", ":ASEQ:LENG?", "0"},
      {1, ":ASEQ:DEL", {}, "0:3.02", ":ASEQ:LENG?", "0"},
      {3, ":ASEQ:ONCE:COUN 7", {}, "1:1.01", ":ASEQ:ONCE:COUN?", "7"},
      {3, ":ASEQ:ONCE:COUN 0", {17}, "", ":ASEQ:ONCE:COUN?", "1"},
      {1, ":ASEQ:SYNC 2", {}, "0:3.02", ":ASEQ:SYNC?", "2"},
      {1, ":ASEQ:SYNC 0", {17}, "", ":ASEQ:SYNC?", "1"},
      {1, ":ASEQ:RES", {}, "0:6.08", nullptr, nullptr},
      {1, ":ASEQ:ADV ONCE", {}, "0:1.01", ":ASEQ:ADV?", "ONCE"},
      {1, ":ASEQ:ADV AUTO", {}, "", ":ASEQ:ADV?", "AUTO"},
  };
  for (const SettingCase& c : cases) check(c);
}

// Records the translator never makes from text: the query-only headers as settings, the
// settings without a query form as queries, choices beyond their lists.
TEST_F(CmdsTest, SequenceRecordsWithoutText) {
  for (std::uint16_t id : {1102, 1110, 1115}) {
    SCOPED_TRACE(id);
    run(id, u16(1));
    EXPECT_EQ(errors(), codes({1}));
  }
  for (std::uint16_t id : {1095, 1104, 1105, 1111}) {
    SCOPED_TRACE(id);
    run(id, u16(id == 1095 || id == 1111 ? 4 : 2));
    EXPECT_EQ(errors(), codes({18}));
  }
  for (std::uint16_t id : {1096, 1097, 1099, 1100, 1109, 1112, 1114, 1118}) {
    SCOPED_TRACE(id);
    CEXE_CMD q;
    q.id = id;
    signed char buf[64] = {};
    instr->doQuery(q, buf, sizeof buf, nullptr, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(buf), "N/A");
  }
  // The type answers a number, not a choice name.
  img().m_operatingMode[0].setFuncMode(3);
  EXPECT_EQ(send(":SEQ:TYPE?"), "1");
}

// The write status of the active sequence after each kind of change, and what the
// advanced sequence becomes.
TEST_F(CmdsTest, SequenceStatusTransitions) {
  const struct {
    std::uint8_t before;
    const char* setting;
    std::uint8_t after;
  } cases[] = {
      {SEQ_NOT_DEFINED, ":SEQ:DEF 1,1,1,0", SEQ_NEVER_WRITE}, {SEQ_NEVER_WRITE, ":SEQ:DEF 1,1,1,0", SEQ_NEVER_WRITE},
      {SEQ_MUST_WRITE2, ":SEQ:DEF 1,1,1,0", SEQ_NEVER_WRITE}, {SEQ_DELETED, ":SEQ:DEF 1,1,1,0", SEQ_MUST_WRITE},
      {SEQ_WRITTEN, ":SEQ:DEF 1,1,1,0", SEQ_MUST_WRITE},      {SEQ_MUST_WRITE, ":SEQ:DEF 1,1,1,0", SEQ_MUST_WRITE},
      {SEQ_WRITTEN, ":SEQ:DEL 2", SEQ_MUST_WRITE},            {SEQ_WRITTEN, ":SEQ:DEL 9", SEQ_MUST_WRITE},
      {SEQ_WRITTEN, ":SEQ:DEL 0", SEQ_NOT_DEFINED},           {SEQ_MUST_WRITE, ":SEQ:DEL 0", SEQ_DELETED},
      {SEQ_MUST_WRITE2, ":SEQ:DEL:ALL", SEQ_DELETED},         {SEQ_NEVER_WRITE, ":SEQ:DEL:ALL", SEQ_NOT_DEFINED},
      {SEQ_WRITTEN, ":SEQ:SYNC 2", SEQ_MUST_WRITE},           {SEQ_NOT_DEFINED, ":SEQ:SYNC 2", SEQ_NEVER_WRITE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " from " + std::to_string(c.before));
    start("C");
    send(":SEQ:DEF 1,1,1,0;:SEQ:DEF 2,1,1,0");
    img().m_seqInf[0].getSeqStatus(0).setStatus(c.before);
    img().m_advSeqInf[0].getStatus().setStatus(SEQ_WRITTEN);
    send(c.setting);
    EXPECT_EQ(img().m_seqInf[0].getSeqStatus(0).getStatus(), c.after);
    if (std::string(c.setting) != ":SEQ:SYNC 2") {
      EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_MUST_WRITE);
    }
  }
  // The last step deleted: an empty sequence, deleted, written again.
  start("C");
  send(":SEQ:DEF 4,1,1,0");
  img().m_seqInf[0].getSeqStatus(0).setStatus(SEQ_WRITTEN);
  instr->resetUpdateFlags();
  send(":SEQ:DEL 4");
  EXPECT_EQ(img().m_seqInf[0].getSeqStatus(0).getStatus(), SEQ_DELETED);
  EXPECT_EQ(send(":SEQ:LENG?"), "0");
  EXPECT_EQ(show(flags()), show(bits("0:3.01,3.02")));
  EXPECT_EQ(img().m_seqInf[0].getMustWriteExtMem(), 1);
  // Deleting every sequence reaches sequence 1000 too.
  start("C");
  send(":SEQ:SEL 1000;:SEQ:DEF 1,1,1,0;:SEQ:DEF 2,1,1,0;:SEQ:DEL:ALL");
  EXPECT_EQ(send(":SEQ:LENG?"), "0");
  EXPECT_TRUE(errors().empty());
  // The advanced sequence: deleting an empty one still resets its status and asks for
  // the write.
  start("C");
  img().m_advSeqInf[0].getStatus().setStatus(SEQ_NEVER_WRITE);
  send(":ASEQ:DEL");
  EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_NOT_DEFINED);
  EXPECT_EQ(show(flags()), show(bits("0:3.02")));
  img().m_advSeqInf[0].getStatus().setStatus(SEQ_WRITTEN);
  send(":ASEQ:DEF 3,1,1,0");
  EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_MUST_WRITE);
}

// Under external selection the sequences are written through the selection request; a
// selected sequence already in memory is switched to directly.
TEST_F(CmdsTest, SequenceRequestsFollowTheControlSource) {
  ASSERT_NE(img().m_seqInf[0].setControlSource(1), 2);
  send(":SEQ:DEF 1,1,1,0");
  EXPECT_EQ(show(flags()), show(bits("0:3.02,4.40")));
  instr->resetUpdateFlags();
  send(":SEQ:SYNC 5");
  EXPECT_EQ(show(flags()), show(bits("0:4.40")));
  instr->resetUpdateFlags();
  img().m_seqInf[0].getSeqStatus(1).setStatus(SEQ_WRITTEN);
  send(":SEQ:SEL 2");  // written, but the control source is external
  EXPECT_EQ(show(flags()), show(bits("0:3.01")));
  start("C");
  img().m_seqInf[0].getSeqStatus(1).setStatus(SEQ_WRITTEN);
  send(":SEQ:SEL 2");
  EXPECT_EQ(show(flags()), show(bits("0:4.08")));
}

TEST_F(CmdsTest, SequenceCoupledParts) {
  setPartsCoupled(1);
  send(":SEQ:SEL:COUP 0,2");
  send(":SEQ:SEL:COUP 1,1001");
  EXPECT_EQ(errors(), codes({17, 17}));
  // Not both written: both parts write their sequences.
  send(":SEQ:SEL:COUP 3,4");
  EXPECT_EQ(show(flags()), show(bits("0:3.01 1:3.01")));
  EXPECT_EQ(send(":SEQ:SEL:COUP?"), "3,4");
  // Both written, bus selection: the coupled switch in part 1.
  img().m_seqInf[0].getSeqStatus(4).setStatus(SEQ_WRITTEN);
  img().m_seqInf[1].getSeqStatus(5).setStatus(SEQ_WRITTEN);
  instr->resetUpdateFlags();
  send(":SEQ:SEL:COUP 5,6");
  EXPECT_EQ(show(flags()), show(bits("1:4.20")));
  // External selection in both parts while coupled; part 0 holds the setting.
  instr->resetUpdateFlags();
  img().setActiveChannel(3);
  send(":SEQ:SEL:SOUR EXT");
  EXPECT_EQ(show(flags()), show(bits("0:4.40 1:4.40")));
  EXPECT_EQ(img().m_seqInf[0].getControlSource(), 1);
  EXPECT_EQ(img().m_seqInf[1].getControlSource(), 0);
  instr->resetUpdateFlags();
  send(":SEQ:SEL:SOUR BUS");
  EXPECT_EQ(show(flags()), show(bits("0:1.10")));
}

TEST_F(CmdsTest, SequenceForwarding) {
  setLinkStatus(1);
  send(":SEQ:ADV STEP;:SEQ:SEL:TIM COH;:ASEQ:ADV ONCE");
  send(":SEQ:ADV STEP");  // no change, nothing sent
  ASSERT_EQ(sent.size(), 3u);
  const std::uint16_t ids[] = {1537, 1538, 1541};
  const std::uint8_t values[] = {2, 0, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].id(), ids[i]);
    EXPECT_EQ(sent[i].value(0)[0], values[i]);
    EXPECT_EQ(sent[i].value(0)[1], 0);
  }
  // The control source is left alone while linked and never forwarded.
  sent.clear();
  send(":SEQ:SEL:SOUR EXT");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(img().m_seqInf[0].getControlSource(), 0);
  setLinkStatus(2);
  send(":SEQ:SEL:SOUR EXT");
  EXPECT_EQ(img().m_seqInf[0].getControlSource(), 0);
  // The fast ids from the master take the same branches.
  start("C");
  run(1537, u16(1), kCmdOriginMaster);
  run(1538, u16(0), kCmdOriginMaster);
  run(1541, u16(2), kCmdOriginMaster);
  EXPECT_EQ(img().m_seqInf[0].getAdvanceMode(), 1);
  EXPECT_EQ(img().m_seqInf[0].getControlTiming(), 0);
  EXPECT_EQ(img().m_advSeqInf[0].getAdvanceMode(), 2);
  EXPECT_EQ(show(flags()), show(bits("0:1.01")));
}

// A step is answered only when the list holds that step number; a full node pool is
// reported and changes nothing.
TEST_F(CmdsTest, SequenceStepsAndTheNodePools) {
  EXPECT_EQ(send(":SEQ:DEF 0?"), "N/A");
  EXPECT_EQ(send(":ASEQ:DEF 0?"), "N/A");
  send(":SEQ:DEF 3,1,1,0;:ASEQ:DEF 3,1,1,0");
  EXPECT_EQ(send(":SEQ:DEF 7?"), "N/A");
  EXPECT_EQ(send(":ASEQ:DEF 7?"), "N/A");
  EXPECT_EQ(send(":SEQ:DEF 3?"), "3,1,1,0");
  EXPECT_TRUE(errors().empty());

  for (const char* define : {":SEQ:DEF %d,1,1,0", ":ASEQ:DEF %d,1,1,0"}) {
    SCOPED_TRACE(define);
    start("C");
    img().m_seqNodePool[0].AllocNodes(2, true);
    img().m_advSeqNodePool[0].AllocNodes(2, true);
    char text[64];
    for (int step = 1; step <= 3; ++step) {
      std::snprintf(text, sizeof text, define, step);
      if (step == 3) {
        img().m_seqInf[0].getSeqStatus(0).setStatus(SEQ_WRITTEN);
        img().m_advSeqInf[0].getStatus().setStatus(SEQ_WRITTEN);
        instr->resetUpdateFlags();
      }
      send(text);
    }
    EXPECT_EQ(errors(), codes({28}));
    EXPECT_EQ(show(flags()), "");
    EXPECT_EQ(img().m_seqInf[0].getSeqStatus(0).getStatus(), SEQ_WRITTEN);
    EXPECT_EQ(img().m_advSeqInf[0].getStatus().getStatus(), SEQ_WRITTEN);
  }

  // Deleting every user sequence (or the advanced sequence) gives the whole pool back.
  start("C");
  img().m_seqNodePool[0].AllocNodes(2, true);
  img().m_advSeqNodePool[0].AllocNodes(2, true);
  send(":SEQ:DEF 1,1,1,0;:SEQ:SEL 2;:SEQ:DEF 1,1,1,0;:SEQ:DEL:ALL;:ASEQ:DEF 1,1,1,0;:ASEQ:DEF 2,1,1,0;:ASEQ:DEL");
  EXPECT_EQ(img().m_seqNodePool[0].availableNodes(), 2u);
  EXPECT_EQ(img().m_advSeqNodePool[0].availableNodes(), 2u);
  send(":SEQ:DEF 1,1,1,0;:SEQ:DEF 2,1,1,0;:ASEQ:DEF 1,1,1,0;:ASEQ:DEF 2,1,1,0");
  EXPECT_TRUE(errors().empty());

  // A system sequence keeps its nodes through the deletion of the user sequences.
  start("C");
  CseqInf& seq = img().m_seqInf[0];
  ASSERT_EQ(seq.defineNewEntry(CseqInf::kPatternSeqIdx, 0, 3, 5, 0), 0);
  ASSERT_EQ(seq.defineNewEntry(CseqInf::kPatternSeqIdx, 1, 4, 6, 0), 0);
  send(":SEQ:DEF 1,1,1,0;:SEQ:DEL:ALL;:SEQ:DEF 1,7,8,0;:SEQ:DEF 2,9,9,0");
  EXPECT_EQ(seq.getSeqList(CseqInf::kPatternSeqIdx).GetSize(), 2);
  EXPECT_EQ(findStep(seq.getSeqList(CseqInf::kPatternSeqIdx), 1)->getRepeat(), 6u);
  EXPECT_EQ(send(":SEQ:DEF 1?"), "1,7,8,0");
}

}  // namespace
}  // namespace cmds_test
