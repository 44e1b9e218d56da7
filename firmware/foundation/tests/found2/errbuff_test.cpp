/*
 * Tests for the fixed-capacity error-row queue CErrBuff<N>, used directly and through its IErrBuff
 * interface. Append turns a code into a row number and queues it. PopFirst and Read return rows
 * oldest first. A full queue overwrites its oldest slot instead of growing, and every read of an
 * empty or out-of-range position yields 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "firmware/foundation/CErrBuff.h"

namespace {

// Pops until Count() reaches 0, so the vector lists the rows in the order they leave the queue,
// and the queue is empty afterwards.
std::vector<uint16_t> Drain(IErrBuff& q) {
  std::vector<uint16_t> rows;
  while (q.Count() > 0) rows.push_back(q.PopFirst());
  return rows;
}

TEST(CErrBuff, AppendNormalisesAndReportsTheRow) {
  CErrBuff<50u> q;
  struct {
    long code;
    uint16_t row;
    int count;  // queued rows afterwards
  } cases[] = {
      {0, 0, 0}, {17, 17, 1}, {125, 125, 2}, {126, 125, 3}, {500, 125, 4}, {-1, 125, 5}, {65535, 125, 6},
  };
  // Code 0 returns 0 but is not queued, so the count stays 0. Codes above 125 and negative codes
  // such as -1 all come back as 125, and so does 65535.
  for (const auto& c : cases) {
    EXPECT_EQ(q.Append(c.code), c.row) << c.code;
    EXPECT_EQ(q.LastAdded(), c.row) << c.code;
    EXPECT_EQ(q.Count(), c.count) << c.code;
  }
  EXPECT_EQ(Drain(q), (std::vector<uint16_t>{17, 125, 125, 125, 125, 125}));
}

TEST(CErrBuff, FullQueueReplacesItsOldestEntryByRow23) {
  CErrBuff<10u> q;
  for (long row = 1; row <= 11; ++row) q.Append(row);
  EXPECT_TRUE(q.IsFull());
  EXPECT_EQ(q.Count(), 10);
  // Row 11 is dropped but still the last added one.
  EXPECT_EQ(q.LastAdded(), 11);
  // Further appends write 23 into the same slot again and change nothing else.
  EXPECT_EQ(q.Append(42), 42);
  EXPECT_EQ(q.Count(), 10);
  EXPECT_EQ(q.LastAdded(), 42);
  // Row 1 in the first slot was replaced by 23, while rows 11 and 42 never got a slot.
  EXPECT_EQ(Drain(q), (std::vector<uint16_t>{23, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(q.PopFirst(), 0);
  EXPECT_EQ(q.Count(), 0);
}

TEST(CErrBuff, ReadAfterWrapAndOutOfRange) {
  CErrBuff<10u> q;
  for (long row = 1; row <= 7; ++row) q.Append(row);
  for (int i = 0; i < 5; ++i) q.PopFirst();
  // Rows 6 and 7 remain in slots 5 and 6, and the six new rows fill slots 7 to 9 and then 0 to 2.
  // Read(i) still counts from the oldest row, whatever slot it sits in.
  for (long row = 30; row < 36; ++row) q.Append(row);  // wraps past slot 9
  ASSERT_EQ(q.Count(), 8);
  const uint16_t expected[] = {6, 7, 30, 31, 32, 33, 34, 35};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q.Read(i), expected[i]) << i;
  EXPECT_EQ(q.Read(q.Count()), 0);
  EXPECT_EQ(q.Read(-1), 0);
  EXPECT_EQ(q.Read(100), 0);
  // Overflow after the wrap: the oldest (6) becomes 23.
  q.Append(40);
  q.Append(41);
  q.Append(42);
  EXPECT_EQ(q.Read(0), 23);
  // 40 and 41 fill the last two free slots, and 42 meets a full queue, so the tenth row read is
  // 41.
  EXPECT_EQ(q.Read(9), 41);
}

TEST(CErrBuff, ClearEmptiesAndResetsLastAdded) {
  CErrBuff<10u> q;
  q.Append(5);
  q.Append(6);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.IsFull());
  EXPECT_EQ(q.PopFirst(), 0);
  EXPECT_EQ(q.LastAdded(), 0);
  EXPECT_EQ(q.Read(0), 0);
  q.Append(7);
  EXPECT_EQ(q.Read(0), 7);
}

TEST(CErrBuff, UsedThroughTheInterface) {
  CErrBuff<50u> remote;
  CErrBuff<10u> panel;
  IErrBuff* queues[] = {&remote, &panel};
  queues[1]->Append(18);
  EXPECT_EQ(queues[0]->Count(), 0);
  EXPECT_EQ(queues[1]->PopFirst(), 18);
}

}  // namespace
