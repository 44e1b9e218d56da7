#include "platform/fpga/bounded_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::fpga::BoundedLog;

std::vector<int> Entries(const BoundedLog<int>& log) { return {log.entries().begin(), log.entries().end()}; }

// The ring keeps the newest entries in their order through wrapping and through capacity
// changes made before and after it wrapped.
TEST(BoundedLogTest, KeepsTheNewestEntriesInOrder) {
  BoundedLog<int> log(3);
  for (int i = 1; i <= 2; ++i) log.push(i);
  EXPECT_EQ(Entries(log), (std::vector<int>{1, 2}));
  for (int i = 3; i <= 7; ++i) log.push(i);
  EXPECT_EQ(Entries(log), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(log.snapshot(), Entries(log));
  EXPECT_EQ(log.front(), 5);
  EXPECT_EQ(log.back(), 7);
  EXPECT_EQ(log.total(), 7u);
  EXPECT_EQ(log.dropped(), 4u);

  log.setCapacity(5);  // grows after wrapping: the order stays, new entries append
  log.push(8);
  log.push(9);
  EXPECT_EQ(Entries(log), (std::vector<int>{5, 6, 7, 8, 9}));
  log.push(10);
  log.setCapacity(2);  // shrinks after wrapping: the newest stay
  EXPECT_EQ(Entries(log), (std::vector<int>{9, 10}));
  EXPECT_EQ(log.dropped(), 8u);
  log.emplace(11);
  EXPECT_EQ(Entries(log), (std::vector<int>{10, 11}));

  log.clear();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(log.dropped(), 0u);
  log.push(12);
  EXPECT_EQ(Entries(log), (std::vector<int>{12}));
}

}  // namespace
