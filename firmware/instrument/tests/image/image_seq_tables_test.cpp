// The image's sequence tables and node pools, after the executor initialised the image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/instrument/CInstrument.h"
#include "platform/clock.h"

namespace {

using Rec = DWL_SEQ_TBL_INF;
using Strings = std::vector<std::string>;

// Formats each record as "repeat,segment,jump" so two tables compare as string lists and a failing
// check prints readable rows.
Strings show(const std::vector<Rec>& t) {
  Strings out;
  for (const Rec& r : t) {
    out.push_back(std::to_string(r.repeatCount()) + "," + std::to_string(r.segment()) + "," +
                  std::to_string(r.jump()));
  }
  return out;
}

class ImageSeqTablesTest : public ::testing::Test {
 protected:
  // A fresh instrument for each test, and init(false) runs its image initialisation, so every test
  // starts with empty tables on full pools.
  void SetUp() override {
    instr = std::make_unique<CInstrument>();
    instr->init(false);
  }
  CImageInstr& img() { return instr->image(); }
  CseqInf& seq(int part) { return img().m_seqInf[part]; }

  // Reads one sequence into a 64-record buffer with 64*8 passed as the byte limit, then shrinks
  // the vector to the count the call reports; a nonzero return is recorded as a failure, but the
  // vector is still returned.
  std::vector<Rec> read(CseqInf& s, std::uint16_t idx) {
    std::vector<Rec> out(64);
    std::uint32_t count = 0, itemSize = 0;
    EXPECT_EQ(s.ReadSeqTable(idx, out.data(), 64 * 8, count, itemSize, 1), 0);
    out.resize(count);
    return out;
  }
  std::vector<Rec> readAll(CseqInf& s) {
    std::vector<Rec> out(64);
    std::uint32_t count = 0, itemSize = 0;
    EXPECT_EQ(s.ReadAllSeqTables(out.data(), 64 * 8, count, itemSize, 1), 0);
    out.resize(count);
    return out;
  }
  // Any nonzero return from GetSeqLineStr yields "error", a string that no expected line matches.
  std::string line(CseqInf& s, std::uint16_t idx, std::uint32_t n) {
    char buf[32];
    return s.GetSeqLineStr(idx, n, buf, sizeof buf) == 0 ? buf : "error";
  }

  // Members are destroyed in reverse order, so instr goes before clockScope and clock and never
  // outlives the virtual clock.
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  std::unique_ptr<CInstrument> instr;
};

TEST_F(ImageSeqTablesTest, EachPartHasItsTablesOnItsOwnPool) {
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    // 0xC000 is 49152 nodes for each plain and advanced pool.
    EXPECT_EQ(img().m_seqNodePool[part].capacity(), 0xC000u);
    EXPECT_EQ(img().m_advSeqNodePool[part].capacity(), 0xC000u);
    EXPECT_TRUE(img().m_seqNodePool[part].isSubArrayAllocated(0));
    EXPECT_FALSE(img().m_seqNodePool[part].isSubArrayAllocated(1));
    // Sequence 0 and sequence 1002 both point at the part's plain pool, not at the advanced one.
    EXPECT_EQ(seq(part).getSeqList(0).NodesPoolPtr(), &img().m_seqNodePool[part]);
    EXPECT_EQ(seq(part).getSeqList(1002).NodesPoolPtr(), &img().m_seqNodePool[part]);
  }
}

TEST_F(ImageSeqTablesTest, ATableLoadedReadsBackWithItsLinesAndARefusedOneChangesNothing) {
  CseqInf& s = seq(0);
  const std::vector<Rec> t = {Rec::make(100, 1, 0), Rec::make(2, 3, 1), Rec::make(1, 1, 0)};
  ASSERT_EQ(s.WriteSeqTable(0, t.data(), 3, 1), 0);
  EXPECT_EQ(show(read(s, 0)), show(t));
  EXPECT_EQ(line(s, 0, 0), "3");
  EXPECT_EQ(line(s, 0, 1), "1,100,0");
  EXPECT_EQ(line(s, 0, 2), "3,2,1");
  EXPECT_EQ(line(s, 0, 3), "1,1,0");
  // After a successful write the status is still SEQ_NEVER_WRITE, whereas a reset instrument
  // reports SEQ_NOT_DEFINED.
  EXPECT_EQ(s.getSeqStatus(0).getStatus(), SEQ_NEVER_WRITE);

  const std::vector<Rec> two = {Rec::make(1, 1, 0), Rec::make(1, 1, 0)};
  // Two steps are refused with 72 and a segment of 32002 with 123.
  EXPECT_EQ(s.WriteSeqTable(0, two.data(), 2, 1), 72);
  const std::vector<Rec> past = {Rec::make(1, 1, 0), Rec::make(1, 32002, 0), Rec::make(1, 1, 0)};
  EXPECT_EQ(s.WriteSeqTable(0, past.data(), 3, 1), 123);
  // Another sequence holds all but two nodes of the pool: with its own three, the
  // sequence can take five steps, not six.
  std::vector<Rec> filler(49147, Rec::make(1, 2, 0));
  // 49152 − 49147 − 3 leaves exactly 2 free nodes, which is why sequence 0 can grow from three
  // steps to five at most.
  ASSERT_EQ(s.WriteSeqTable(1, filler.data(), 49147, 1), 0);
  const std::vector<Rec> six(6, Rec::make(1, 1, 0));
  EXPECT_EQ(s.WriteSeqTable(0, six.data(), 6, 1), 73);
  // After three refused writes, the table and the status are still those of the first write.
  EXPECT_EQ(show(read(s, 0)), show(t));
  EXPECT_EQ(s.getSeqStatus(0).getStatus(), SEQ_NEVER_WRITE);
}

TEST_F(ImageSeqTablesTest, TheAllSequencesFormRoundTripsAndA1001SequenceStreamChangesNothing) {
  CseqInf& s = seq(1);
  const std::vector<Rec> one = {Rec::make(100, 1, 0), Rec::make(2, 3, 1), Rec::make(1, 1, 0)};
  const std::vector<Rec> three = {Rec::make(4, 2, 0), Rec::make(5, 2, 0), Rec::make(6, 4, 1)};
  ASSERT_EQ(s.WriteSeqTable(0, one.data(), 3, 1), 0);
  ASSERT_EQ(s.WriteSeqTable(2, three.data(), 3, 1), 0);
  const std::vector<Rec> form = readAll(s);
  // In the all-sequences form the last record of each sequence carries 0x80 in its jump field, the
  // undefined sequence 1 stands as the single record "0,0,128", and sequence 2's closing jump of 1
  // reads back as 129.
  EXPECT_EQ(show(form), (Strings{"100,1,0", "2,3,1", "1,1,128", "0,0,128", "4,2,0", "5,2,0", "6,4,129"}));
  EXPECT_EQ(s.WriteAllSeqTables(form.data(), static_cast<std::uint32_t>(form.size()), 1), 0);
  EXPECT_EQ(show(readAll(s)), show(form));

  std::vector<Rec> stream;
  // 1001 sequences of three steps, each closed by 0x80 on its third record; the whole stream is
  // refused with 66.
  for (int n = 0; n < 1001; ++n) {
    for (int i = 0; i < 3; ++i) stream.push_back(Rec::make(1, 1, i == 2 ? 0x80 : 0));
  }
  EXPECT_EQ(s.WriteAllSeqTables(stream.data(), static_cast<std::uint32_t>(stream.size()), 1), 66);
  EXPECT_EQ(show(readAll(s)), show(form));
}

TEST_F(ImageSeqTablesTest, TheImageTableWriteWithoutRoomGives28) {
  CseqInf& s = seq(0);
  std::vector<Rec> filler(49149, Rec::make(1, 3, 0));
  // The lowercase writeSeqTable takes a 1-based index, so the table written at 1 reads back at
  // index 0; 49149 plus 3 nodes fill the 49152-node pool.
  ASSERT_EQ(s.writeSeqTable(2, filler.data(), 49149), 0);
  const std::vector<Rec> old = {Rec::make(7, 3, 0), Rec::make(8, 3, 0), Rec::make(9, 3, 0)};
  ASSERT_EQ(s.writeSeqTable(1, old.data(), 3), 0);  // the last free node is gone now
  const std::vector<Rec> four(4, Rec::make(1, 4, 0));
  // Replacing three steps with four needs one node more than the full pool has, so the old steps
  // stay.
  EXPECT_EQ(s.writeSeqTable(1, four.data(), 4), 28);
  EXPECT_EQ(show(read(s, 0)), (Strings{"7,1,0", "8,1,0", "9,1,0"}));
}

// A second init(false) clears both parts: no steps, sequence 0 is undefined, IsFull is true again
// and a new write succeeds.
TEST_F(ImageSeqTablesTest, ResettingTheInstrumentEmptiesTheTables) {
  const std::vector<Rec> t(3, Rec::make(1, 1, 0));
  ASSERT_EQ(seq(0).WriteSeqTable(0, t.data(), 3, 1), 0);
  ASSERT_EQ(seq(1).WriteSeqTable(0, t.data(), 3, 1), 0);
  instr->init(false);
  for (int part = 0; part < 2; ++part) {
    EXPECT_EQ(seq(part).totalSteps(), 0u);
    EXPECT_EQ(seq(part).getSeqStatus(0).getStatus(), SEQ_NOT_DEFINED);
    EXPECT_TRUE(img().m_seqNodePool[part].IsFull());
    EXPECT_EQ(seq(part).WriteSeqTable(0, t.data(), 3, 1), 0);
  }
}

}  // namespace
