// Step records, step lists on a node pool, and the per-sequence status record.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/wavemem/CHardSeqMem.h"
#include "firmware/wavemem/CSeqStatus.h"
#include "firmware/wavemem/SeqStepList.h"

namespace {

using NODE = SeqStepList::NODE;

// Step numbers from head to tail, following next.
std::vector<std::uint16_t> steps(const SeqStepList& list) {
  std::vector<std::uint16_t> out;
  for (const NODE* n = list.getHeadPtr(); n != nullptr; n = n->next) out.push_back(n->data.getStep());
  return out;
}

// The same walk backwards from the last node: both directions must agree.
std::vector<std::uint16_t> stepsBackwards(const SeqStepList& list) {
  std::vector<std::uint16_t> out;
  // Each node is inserted at the front, so the result is in forward order and compares directly
  // with steps().
  for (const NODE* n = list.getLastPtr(); n != nullptr; n = n->prev) out.insert(out.begin(), n->data.getStep());
  return out;
}

// Step with segment 3, one repeat and no jump unless given.
CRAMSeqEntry entry(std::uint16_t step, std::uint16_t seg = 3, std::uint32_t rep = 1) {
  return CRAMSeqEntry(step, seg, rep, 0);
}

// Assigning a 16-bit value writes it into every field; the 8-bit jump flag keeps only the low
// byte, so 0x1234 gives 0x34. Assigning a pointer copies the pointed-to entry.
TEST(SeqEntry, AssigningASixteenBitValueFillsEveryField) {
  CRAMSeqEntry e(7, 9, 100000, 1);
  e = 0;
  EXPECT_EQ(e.getStep(), 0);
  EXPECT_EQ(e.getSegNb(), 0);
  EXPECT_EQ(e.getRepeat(), 0u);
  EXPECT_EQ(e.getJumpFlag(), 0);
  e = std::uint16_t{0x1234};
  EXPECT_EQ(e.getStep(), 0x1234);
  EXPECT_EQ(e.getSegNb(), 0x1234);
  EXPECT_EQ(e.getRepeat(), 0x1234u);
  EXPECT_EQ(e.getJumpFlag(), 0x34);
  const CRAMSeqEntry other(1, 2, 3, 1);
  e = &other;
  EXPECT_EQ(e.getSegNb(), 2);
  EXPECT_TRUE(e == std::uint16_t{1});
}

// CalcSubArrayMaxLen gives 49152 / 4 + 1 = 12289; the first three sub-arrays take 3 * 12289 =
// 36867, and the last gets 49152 - 36867 = 12285. Without preallocation only sub-array 0 exists at
// first, and IsFull means no node is in use.
TEST(NodesPool, LaysOutFourSubArraysAndAllocatesTheFirstOnly) {
  SeqNodesPool pool;
  pool.AllocNodes(49152, false);
  EXPECT_EQ(SeqNodesPool::CalcSubArrayMaxLen(49152), 12289u);
  EXPECT_EQ(pool.capacity(), 49152u);
  const std::uint32_t lens[] = {12289, 12289, 12289, 12285};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(pool.subArrayLen(k), lens[k]) << k;
    EXPECT_EQ(pool.isSubArrayAllocated(k), k == 0) << k;
  }
  EXPECT_TRUE(pool.allocOnDemand());
  EXPECT_TRUE(pool.IsFull());

  // Fresh nodes come in index order; node 12289 is the first of the second sub-array.
  std::vector<NODE*> taken;
  // 12289 nodes use up sub-array 0 exactly; sub-array 1 is allocated only when the next node is
  // asked for.
  for (int i = 0; i < 12289; ++i) taken.push_back(pool.ObtainNode());
  EXPECT_EQ(pool.nodeIndex(taken.front()), 0);
  EXPECT_EQ(pool.nodeIndex(taken.back()), 12288);
  EXPECT_FALSE(pool.isSubArrayAllocated(1));
  NODE* n = pool.ObtainNode();
  EXPECT_EQ(pool.nodeIndex(n), 12289);
  EXPECT_TRUE(pool.isSubArrayAllocated(1));
  EXPECT_FALSE(pool.isSubArrayAllocated(2));
  taken.push_back(n);

  // Returned nodes are handed out first, last returned first.
  pool.PutBackNode(taken[5]);
  pool.PutBackNode(taken[9]);
  EXPECT_EQ(pool.ObtainNode(), taken[9]);
  EXPECT_EQ(pool.ObtainNode(), taken[5]);

  // The last node back frees sub-arrays 1..3, and node 0 comes next.
  for (NODE* t : taken) pool.PutBackNode(t);
  EXPECT_TRUE(pool.IsFull());
  EXPECT_FALSE(pool.isSubArrayAllocated(1));
  EXPECT_TRUE(pool.isSubArrayAllocated(0));
  EXPECT_EQ(pool.nodeIndex(pool.ObtainNode()), 0);
}

// With 10 nodes, 10 / 4 + 1 = 3 per sub-array, leaving 1 for the last. Preallocation keeps all
// four even when every node is back.
TEST(NodesPool, PreallocatedPoolKeepsEverySubArray) {
  SeqNodesPool pool;
  pool.AllocNodes(10, true);
  EXPECT_EQ(SeqNodesPool::CalcSubArrayMaxLen(10), 3u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(pool.isSubArrayAllocated(k)) << k;
  EXPECT_EQ(pool.subArrayLen(3), 1u);
  std::vector<NODE*> all;
  for (int i = 0; i < 10; ++i) all.push_back(pool.ObtainNode());
  EXPECT_EQ(pool.ObtainNode(), nullptr);  // exhausted
  for (NODE* n : all) pool.PutBackNode(n);
  EXPECT_TRUE(pool.IsFull());
  EXPECT_TRUE(pool.isSubArrayAllocated(3));
}

// When the pool is full, a put-back changes nothing. Putting back null leaves the count of 7 as it
// was.
TEST(NodesPool, PutBackWhileNoNodeIsInUseIsIgnored) {
  SeqNodesPool pool;
  pool.AllocNodes(8, false);
  NODE* a = pool.ObtainNode();
  pool.PutBackNode(a);
  ASSERT_TRUE(pool.IsFull());
  pool.PutBackNode(a);  // again: ignored
  EXPECT_EQ(pool.availableNodes(), 8u);
  EXPECT_EQ(pool.nodeIndex(pool.ObtainNode()), 0);
  pool.PutBackNode(nullptr);
  EXPECT_EQ(pool.availableNodes(), 7u);
}

// A pool of zero nodes, and one after DeallocNodes, hands out only null.
TEST(NodesPool, ZeroNodesAndDeallocLeaveAnEmptyPool) {
  SeqNodesPool pool;
  pool.AllocNodes(0, false);
  EXPECT_EQ(pool.ObtainNode(), nullptr);
  pool.AllocNodes(100, false);
  pool.DeallocNodes();
  EXPECT_EQ(pool.capacity(), 0u);
  EXPECT_FALSE(pool.isSubArrayAllocated(0));
  EXPECT_EQ(pool.ObtainNode(), nullptr);
}

// Each list test gets 64 nodes, allocated on demand.
class SeqListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool.AllocNodes(64, false);
    list.init(&pool);
  }
  SeqNodesPool pool;
  SeqStepList list;
};

// insertStepSorted keeps steps ascending. A step already present has its data replaced, so step 2
// ends with segment 7 and 44 repeats.
TEST_F(SeqListTest, SortedInsertionKeepsStepsUniqueAndTakesTheLastDefinition) {
  EXPECT_EQ(insertStepSorted(list, entry(5)), 0);
  EXPECT_EQ(insertStepSorted(list, entry(2, 3, 1)), 0);
  EXPECT_EQ(insertStepSorted(list, entry(9)), 0);
  EXPECT_EQ(insertStepSorted(list, entry(2, 7, 44)), 0);
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{2, 5, 9}));
  EXPECT_EQ(stepsBackwards(list), steps(list));
  EXPECT_EQ(list.ReadData(2).getSegNb(), 7);
  EXPECT_EQ(list.ReadData(2).getRepeat(), 44u);
  // Every place: head, middle, end, replacing the last and a middle one.
  for (std::uint16_t s : {1, 7, 12, 12, 6, 5}) EXPECT_EQ(insertStepSorted(list, entry(s)), 0);
  // Of the six inserts, 12 and 5 replace existing steps, so four are added to the three: seven in
  // all.
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{1, 2, 5, 6, 7, 9, 12}));
  EXPECT_EQ(stepsBackwards(list), steps(list));
  EXPECT_EQ(list.GetSize(), 7);
}

// Insertion before a lone head, then replacement of a lone node.
TEST_F(SeqListTest, InsertionBesideASingleNode) {
  insertStepSorted(list, entry(5));
  insertStepSorted(list, entry(3));
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{3, 5}));
  list.Clear();
  insertStepSorted(list, entry(5));
  insertStepSorted(list, entry(5, 9));
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{5}));
  EXPECT_EQ(list.ReadData(5).getSegNb(), 9);
}

// InsertItemAtEnd neither sorts nor merges, so step 2 appears twice; Delete removes only the first
// match.
TEST_F(SeqListTest, DeleteRemovesTheFirstOfDoubledStepsAndRelinks) {
  for (std::uint16_t s : {1, 2, 3, 2, 4}) list.InsertItemAtEnd(entry(s, s == 2 ? 10 : 3));
  list.Delete(2);
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{1, 3, 2, 4}));
  EXPECT_EQ(stepsBackwards(list), steps(list));
  list.Delete(1);  // the head
  list.Delete(4);  // the last
  list.Delete(8);  // absent: nothing
  EXPECT_EQ(steps(list), (std::vector<std::uint16_t>{3, 2}));
  EXPECT_EQ(list.getHeadPtr()->prev, nullptr);
  EXPECT_EQ(list.getLastPtr()->next, nullptr);
  // Two of the 64 nodes are still linked; the deleted ones went back to the pool.
  EXPECT_EQ(pool.availableNodes(), 62u);
}

TEST_F(SeqListTest, ReadDataOfAMissingStepIsTheAllZeroEntry) {
  list.InsertItemAtEnd(CRAMSeqEntry(1, 5, 6, 1));
  const CRAMSeqEntry e = list.ReadData(2);
  EXPECT_EQ(e.getStep(), 0);
  EXPECT_EQ(e.getSegNb(), 0);
  EXPECT_EQ(e.getRepeat(), 0u);
  EXPECT_EQ(e.getJumpFlag(), 0);
}

// setCurPtr puts the cursor on the head. changeDataItem with null zeroes the current entry.
// resetCurPtr moves the cursor to the last node, and stepping past it gives null.
TEST_F(SeqListTest, CursorAndChangeDataItem) {
  for (std::uint16_t s : {1, 2, 3}) list.InsertItemAtEnd(entry(s));
  list.setCurPtr();
  list.IncCurPtr();
  EXPECT_EQ(list.getCurData().getStep(), 2);
  const CRAMSeqEntry changed(2, 20, 2, 1);
  list.changeDataItem(&changed);
  EXPECT_EQ(list.ReadData(2).getSegNb(), 20);
  list.changeDataItem(nullptr);
  EXPECT_EQ(list.getCurData().getSegNb(), 0);
  list.resetCurPtr();
  EXPECT_EQ(list.getCurPtr(), list.getLastPtr());
  list.IncCurPtr();
  EXPECT_EQ(list.getCurPtr(), nullptr);
  EXPECT_EQ(list.NodesPoolPtr(), &pool);
}

// Without a pool an insert returns 28. With two nodes the third insert returns 28 and leaves the
// list as it was; Clear returns both nodes.
TEST_F(SeqListTest, NoNodeNoPoolOrFullCountGive28AndLeaveTheList) {
  SeqNodesPool small;
  small.AllocNodes(2, false);
  SeqStepList l;
  EXPECT_EQ(l.InsertItemAtEnd(entry(1)), 28);  // no pool
  l.init(&small);
  EXPECT_EQ(l.InsertItemAtEnd(entry(1)), 0);
  EXPECT_EQ(l.InsertItemHead(entry(0)), 0);
  EXPECT_EQ(l.InsertItemAtEnd(entry(2)), 28);
  EXPECT_EQ(steps(l), (std::vector<std::uint16_t>{0, 1}));
  l.Clear();
  EXPECT_TRUE(small.IsFull());
}

// Reset frees every node while the list still links them. Clear then empties the list without
// putting nodes back a second time, so the count stays at 64 and the next insert takes node 0.
TEST_F(SeqListTest, ResetPoolThenClearReturnsNothingButEmptiesTheList) {
  for (std::uint16_t s : {1, 2, 3}) list.InsertItemAtEnd(entry(s));
  pool.Reset();
  EXPECT_TRUE(pool.IsFull());
  list.Clear();
  EXPECT_EQ(list.GetSize(), 0);
  EXPECT_EQ(list.getHeadPtr(), nullptr);
  EXPECT_EQ(pool.availableNodes(), 64u);
  EXPECT_EQ(list.InsertItemAtEnd(entry(4)), 0);
  EXPECT_EQ(pool.nodeIndex(list.getHeadPtr()), 0);
}

// The sync step ranges over 1 to 0xC000. A setter returns 2 and keeps the value when out of range,
// 1 when the value changes, and 0 when it is already set. reset(1) clears the other fields and
// puts the sync step at 0xC000; reset(0) puts it at 1.
TEST(SeqStatus, SyncStepRangeAndSetterResults) {
  CSeqStatus st;
  EXPECT_EQ(st.getSyncStep(), 1);
  EXPECT_EQ(st.setSyncStep(0), 2);
  EXPECT_EQ(st.setSyncStep(0xC001), 2);
  EXPECT_EQ(st.getSyncStep(), 1);
  EXPECT_EQ(st.setSyncStep(0xC000), 1);
  EXPECT_EQ(st.setSyncStep(0xC000), 0);
  st.setStatus(SEQ_WRITTEN);
  st.setStartAdd(100);
  st.setMaxLines(5);
  st.setLineNb(4);
  st.reset(1);
  EXPECT_EQ(st.getStatus(), SEQ_NOT_DEFINED);
  EXPECT_EQ(st.getStartAdd(), 0);
  EXPECT_EQ(st.getMaxLines(), 0);
  EXPECT_EQ(st.getLineNb(), 0);
  EXPECT_EQ(st.getSyncStep(), 0xC000);
  st.reset(0);
  EXPECT_EQ(st.getSyncStep(), 1);
}

// Each status move, from every status: [from] -> to.
struct MoveCase {
  const char* name;
  void (CSeqStatus::*move)();
  std::array<std::uint8_t, 6> to;
};

class SeqStatusMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SeqStatusMoves, FromEveryStatus) {
  const MoveCase& c = GetParam();
  // A fresh status object for each starting value, so moves do not build on one another.
  for (std::uint8_t from = 0; from < 6; ++from) {
    CSeqStatus st;
    st.setStatus(from);
    (st.*c.move)();
    EXPECT_EQ(st.getStatus(), c.to[from]) << "from " << CHardSeqMem::ESeqStatusToStr(from);
  }
}

// Short names for the columns of the table below.
constexpr std::uint8_t ND = SEQ_NOT_DEFINED, DE = SEQ_DELETED, WR = SEQ_WRITTEN, NW = SEQ_NEVER_WRITE,
                       MW = SEQ_MUST_WRITE, M2 = SEQ_MUST_WRITE2;

INSTANTIATE_TEST_SUITE_P(
    Transitions, SeqStatusMoves,
    ::testing::Values(
        //                                          ND  DE  WR  NW  MW  M2
        MoveCase{"TableLoaded", &CSeqStatus::onTableLoaded, {NW, MW, MW, NW, MW, MW}},
        MoveCase{"TableReplaced", &CSeqStatus::onTableReplaced, {NW, NW, MW, NW, NW, NW}},
        MoveCase{"StepEdited", &CSeqStatus::onStepEdited, {NW, MW, MW, NW, MW, NW}},
        MoveCase{"SequenceDeleted", &CSeqStatus::onSequenceDeleted, {ND, ND, ND, ND, DE, DE}},
        MoveCase{"PlaceInvalidated", &CSeqStatus::invalidatePlace, {ND, DE, NW, NW, NW, NW}}),
    [](const auto& info) { return std::string(info.param.name); });

// Values past the last status have the placeholder name.
TEST(SeqStatus, Names) {
  EXPECT_STREQ(CHardSeqMem::ESeqStatusToStr(0), "SEQ_NOT_DEFINED");
  EXPECT_STREQ(CHardSeqMem::ESeqStatusToStr(3), "SEQ_NEVER_WRITE");
  EXPECT_STREQ(CHardSeqMem::ESeqStatusToStr(5), "SEQ_MUST_WRITE2");
  EXPECT_STREQ(CHardSeqMem::ESeqStatusToStr(6), "??");
}

}  // namespace
