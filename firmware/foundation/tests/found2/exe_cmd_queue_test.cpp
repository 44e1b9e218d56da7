/*
 * Tests for the command record CEXE_CMD, the queue TCQUEUEOF that holds copies of it, and the
 * resizable array CTArray. The record tests require that Reset and a fresh record zero every
 * field, that arguments sit 8 bytes apart, and that copies own their texts. The queue tests follow
 * a queue that keeps up to 16 elements in a ring and moves all of them, in order, into a deque on
 * the seventeenth. The array tests cover growing, shrinking, element stride, copying and moving.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/CTArray.h"
#include "firmware/foundation/TCQUEUEOF.h"

namespace {

// Checks the raw bits of every argument, the type and flag of each of the kMaxArgs slots, and id
// and origin, so a single left-over field makes it false.
bool AllZero(const CEXE_CMD& c) {
  for (const auto& a : c.arg) {
    if (a.raw != 0) return false;
  }
  for (int i = 0; i < CEXE_CMD::kMaxArgs; ++i) {
    if (c.type[static_cast<std::size_t>(i)] != 0 || c.flag[static_cast<std::size_t>(i)] != 0) return false;
  }
  return c.id == 0 && c.origin == 0;
}

// Builds a record whose first argument is id * 1.5 (id 4 gives 6.0), so a test can tell from the
// record alone whether its payload survived a copy or a move.
CEXE_CMD Cmd(uint16_t id) {
  CEXE_CMD c;
  c.id = id;
  c.arg[0].dVal = id * 1.5;
  return c;
}

TEST(CEXE_CMD, FreshAndResetRecordsAreEmpty) {
  CEXE_CMD c;
  EXPECT_TRUE(AllZero(c));
  c.id = 1100;
  c.arg[3].lVal = -7;
  c.type[1] = 2;
  c.flag[0] = CEXE_CMD::kQueryFlag | kQualMax;
  c.origin = kCmdOriginPanel;
  c.SetText(5, "FILE.TXT");
  // Reset also drops the text set on argument 5, which is why Text(5) is null afterwards.
  c.Reset();
  EXPECT_TRUE(AllZero(c));
  EXPECT_EQ(c.Text(5), nullptr);
}

TEST(CEXE_CMD, ArgumentsAreContiguousEightByteValues) {
  CEXE_CMD c;
  // A generator reads the second and third values 8 and 16 bytes after the first.
  const auto* first = reinterpret_cast<const unsigned char*>(&c.arg[0]);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&c.arg[1]) - first, 8);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&c.arg[2]) - first, 16);
}

TEST(CEXE_CMD, QueryBitAndQualifiers) {
  CEXE_CMD c;
  c.flag[0] = kQualMin;
  c.flag[1] = kQualDef;
  // SetQuery changes only a bit in flag[0]: the qualifier stored there reads back the same while
  // the bit is set, and clearing the bit restores plain kQualMin.
  c.SetQuery(true);
  EXPECT_TRUE(c.IsQuery());
  EXPECT_EQ(c.flag[0], 0x82);
  EXPECT_EQ(c.Qualifier(0), kQualMin);
  EXPECT_EQ(c.Qualifier(1), kQualDef);
  // Index 8 was never given a qualifier and reports kQualNone.
  EXPECT_EQ(c.Qualifier(8), kQualNone);
  c.SetQuery(false);
  EXPECT_EQ(c.flag[0], kQualMin);
}

TEST(CEXE_CMD, CopiesEqualTheirSourceAndOwnTheirTexts) {
  CEXE_CMD src;
  src.id = 1270;
  src.arg[0].dVal = 2.5e9;
  src.arg[1].usVal = 3;
  src.type[2] = 1;
  src.flag[0] = 0x80;
  src.origin = kCmdOriginMaster;
  src.SetText(2, "a text argument longer than any small-string buffer");
  src.SetText(3, "");

  CEXE_CMD copy(src);
  EXPECT_EQ(copy, src);
  EXPECT_STREQ(copy.Text(2), src.Text(2));
  // The text is equal but stored at a different address, so the copy duplicated the long text
  // instead of sharing the pointer.
  EXPECT_NE(copy.Text(2), src.Text(2));  // the copy's own storage
  // An empty text is copied as an empty string, not as null.
  EXPECT_STREQ(copy.Text(3), "");

  CEXE_CMD assigned;
  assigned = src;
  EXPECT_EQ(assigned, src);

  // The texts stay valid when the source is gone, also through queues of copies.
  TCQUEUEOF<CEXE_CMD> q;
  {
    CEXE_CMD temp;
    temp.id = 1;
    temp.SetText(0, std::string(200, 'x'));
    q.AppendItem(temp);
    // Changing temp after the append must not reach the copy already in the queue.
    temp.SetText(0, "changed");
  }
  // Twenty records exceed the 16-slot ring, so the front record is moved into the deque, and its
  // text must still be the 200 x's.
  for (uint16_t i = 2; i <= 20; ++i) q.AppendItem(Cmd(i));  // moves into the deque
  const CEXE_CMD front = q.ReadData();
  EXPECT_EQ(std::string(front.Text(0)), std::string(200, 'x'));

  // Self-assignment keeps everything.
  CEXE_CMD& alias = copy;
  copy = alias;
  EXPECT_EQ(copy, src);
  EXPECT_STREQ(copy.Text(2), src.Text(2));
}

TEST(CEXE_CMD, PlainValuesOverwritingATextAreCopiedAsValues) {
  CEXE_CMD c;
  c.SetText(0, "abc");
  c.arg[0].dVal = 12.5;  // the converter stored a number after all
  CEXE_CMD copy(c);
  // Once dVal has overwritten the text, the copy carries 12.5 as a number.
  EXPECT_EQ(copy.arg[0].dVal, 12.5);
  static const char external[] = "outside";
  c.arg[1].pStr = external;
  CEXE_CMD copy2(c);
  // A pointer stored straight into pStr, not through SetText, is copied as the same pointer and
  // not duplicated.
  EXPECT_EQ(copy2.Text(1), external);
}

TEST(TCQUEUEOF, SixteenElementsStayInTheRing) {
  TCQUEUEOF<CEXE_CMD> q;
  for (uint16_t i = 1; i <= 16; ++i) EXPECT_EQ(q.AppendItem(Cmd(i)), 0);
  EXPECT_FALSE(q.UsesHeap());
  EXPECT_EQ(q.GetSize(), 16u);
  for (uint16_t i = 1; i <= 16; ++i) {
    EXPECT_EQ(q.ReadData().id, i);
    q.Delete();
  }
  EXPECT_EQ(q.GetSize(), 0u);
  // ReadData on an empty queue returns a default record.
  EXPECT_TRUE(AllZero(q.ReadData()));
}

TEST(TCQUEUEOF, SeventeenthElementMovesAllIntoTheDequeInOrder) {
  TCQUEUEOF<CEXE_CMD> q;
  // Wrap the ring first, so the move starts at a head that is not slot 0.
  for (uint16_t i = 100; i < 105; ++i) q.AppendItem(Cmd(i));
  for (int i = 0; i < 5; ++i) q.Delete();
  for (uint16_t i = 1; i <= 16; ++i) q.AppendItem(Cmd(i));
  EXPECT_EQ(q.ReadData().id, 1);  // oldest after the wrap
  EXPECT_FALSE(q.UsesHeap());
  q.AppendItem(Cmd(17));
  // The seventeenth append moves the ring into the deque, and GetSize counts all 17 elements.
  EXPECT_TRUE(q.UsesHeap());
  EXPECT_EQ(q.GetSize(), 17u);
  std::vector<uint16_t> ids;
  while (q.GetSize() > 0) {
    const CEXE_CMD c = q.ReadData();
    // Each record must keep its payload, which shows it was moved whole.
    EXPECT_EQ(c.arg[0].dVal, c.id * 1.5);
    ids.push_back(c.id);
    q.Delete();
  }
  std::vector<uint16_t> expected;
  for (uint16_t i = 1; i <= 17; ++i) expected.push_back(i);
  EXPECT_EQ(ids, expected);
  // Empty now, but the deque stays: the next element goes there.
  EXPECT_TRUE(AllZero(q.ReadData()));
  // Delete on the empty queue leaves its size at 0.
  q.Delete();
  EXPECT_EQ(q.GetSize(), 0u);
  q.AppendItem(Cmd(7));
  EXPECT_TRUE(q.UsesHeap());
  EXPECT_EQ(q.GetSize(), 1u);
  EXPECT_EQ(q.ReadData().id, 7);
}

TEST(TCQUEUEOF, EmptyQueueAndHeadReset) {
  TCQUEUEOF<int> q;
  q.Delete();
  EXPECT_EQ(q.GetSize(), 0u);
  EXPECT_EQ(q.ReadData(), 0);
  // An emptied ring takes 16 elements again without the heap.
  for (int i = 0; i < 10; ++i) q.AppendItem(i);
  for (int i = 0; i < 10; ++i) q.Delete();
  // After 10 appends and 10 deletes, 16 more appends still fit without the heap.
  for (int i = 0; i < 16; ++i) q.AppendItem(i);
  EXPECT_FALSE(q.UsesHeap());
  EXPECT_EQ(q.ReadData(), 0);
}

TEST(TCQUEUEOF, CopiesAreIndependent) {
  TCQUEUEOF<int> a;
  for (int i = 0; i < 20; ++i) a.AppendItem(i);
  // Twenty elements put a into deque mode. b must be a separate copy: deleting a's front leaves b
  // with 0 at its front and all 20 elements.
  TCQUEUEOF<int> b(a);
  a.Delete();
  EXPECT_EQ(b.GetSize(), 20u);
  EXPECT_EQ(b.ReadData(), 0);
  EXPECT_EQ(a.ReadData(), 1);
}

TEST(CTArray, ResizeRules) {
  CTArray<double> a(4);
  for (int i = 0; i < 4; ++i) a[i] = i + 0.5;
  // The same length with keep false leaves the contents alone, so a[3] stays 3.5.
  a.Resize(a.Length(), false);  // same length: nothing happens
  EXPECT_EQ(a.Length(), 4u);
  EXPECT_EQ(a[3], 3.5);

  a.Resize(8, true);  // grows, keeps the front
  ASSERT_EQ(a.Length(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], i + 0.5);

  a.Resize(2, true);  // shrinks, keeps the first two
  ASSERT_EQ(a.Length(), 2u);
  EXPECT_EQ(a[1], 1.5);
  EXPECT_EQ(a.DatPtr(1), &a[1]);

  // A length of 0 has no storage, so DatPtr(0) is null.
  a.Resize(0, true);
  EXPECT_EQ(a.Length(), 0u);
  EXPECT_EQ(a.DatPtr(0), nullptr);

  a.Resize(3, false);
  EXPECT_EQ(a.Length(), 3u);
}

TEST(CTArray, PairsBytesAndCopies) {
  CTArray<double[2]> pairs(2);
  pairs[0][0] = 1.0;
  pairs[0][1] = 2.0;
  pairs[1][0] = 3.0;
  pairs[1][1] = 4.0;
  pairs.Resize(3, true);
  EXPECT_EQ(pairs[1][1], 4.0);
  // Each element is a double[2], so consecutive elements are 16 bytes apart.
  EXPECT_EQ(reinterpret_cast<const char*>(pairs.DatPtr(1)) - reinterpret_cast<const char*>(pairs.DatPtr(0)), 16);

  CTArray<unsigned char> bytes;
  EXPECT_EQ(bytes.Length(), 0u);
  bytes.Resize(3, true);
  std::memcpy(bytes.DatPtr(0), "abc", 3);
  // The copy gets its own bytes, so writing 'z' into bytes leaves copy[0] as 'a'.
  CTArray<unsigned char> copy(bytes);
  bytes[0] = 'z';
  EXPECT_EQ(copy[0], 'a');
  EXPECT_EQ(copy.Length(), 3u);
  CTArray<unsigned char> moved(std::move(copy));
  EXPECT_EQ(moved[2], 'c');
  EXPECT_EQ(copy.Length(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
}

}  // namespace
