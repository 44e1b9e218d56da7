#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<std::uint32_t> draw(int n) {
  std::vector<std::uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(platform::randomValue());
  return v;
}

TEST(RandomSource, ASeedRepeatsItsSequenceAndDrawsStayInRange) {
  platform::seedRandom(17);
  const auto first = draw(1000);
  platform::seedRandom(17);
  EXPECT_EQ(draw(1000), first);
  platform::seedRandom(18);
  EXPECT_NE(draw(1000), first);
  for (auto v : first) EXPECT_LE(v, platform::kRandomMax);
  // Both halves of the range occur (the top bit of 31 is used).
  bool high = false, low = false;
  for (auto v : first) (v > platform::kRandomMax / 2 ? high : low) = true;
  EXPECT_TRUE(high && low);
}

TEST(RandomSource, ConsecutiveDrawsDiffer) {
  // Without a new seed the sequence goes on: no draw restarts it.
  platform::seedRandom(5);
  const auto a = draw(64);
  const auto b = draw(64);
  EXPECT_NE(a, b);
  EXPECT_GT(std::set<std::uint32_t>(a.begin(), a.end()).size(), 60u);
}

}  // namespace
