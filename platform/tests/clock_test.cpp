#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, VirtualClockAdvancesOnSleepWithoutWaiting) {
  platform::VirtualClock virtualClock;
  platform::ScopedClock scope(virtualClock);
  const auto realStart = platform::RealClock().nowMs();
  platform::sleepMs(60'000);
  platform::sleepMs(500);
  EXPECT_EQ(platform::nowMs(), 60'500u);
  EXPECT_LT(platform::RealClock().nowMs() - realStart, 10'000u);
}

TEST(ClockTest, ScopeEndRestoresTheRealClock) {
  {
    platform::VirtualClock virtualClock;
    platform::ScopedClock scope(virtualClock);
    EXPECT_EQ(&platform::clock(), &virtualClock);
  }
  EXPECT_NE(dynamic_cast<platform::RealClock*>(&platform::clock()), nullptr);
}

}  // namespace
