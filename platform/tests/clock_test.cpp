#include "platform/clock.h"
#include "platform/scaled_clock.h"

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

TEST(ClockTest, ScaledClockRunsFasterThanItsBase) {
  platform::VirtualClock base;
  base.advanceMs(7);
  platform::ScaledClock fast(base, 10);
  EXPECT_EQ(fast.nowMs(), 70u);
  fast.sleepMs(10'000);  // ten seconds of the fast clock are one of the base
  EXPECT_EQ(base.nowMs(), 1007u);
  EXPECT_EQ(fast.nowMs(), 10'070u);
  fast.sleepMs(1);  // a wait shorter than a base millisecond still waits one
  EXPECT_EQ(base.nowMs(), 1008u);
  EXPECT_FALSE(fast.waitReadableMs(-1, 4'000'000'000u));  // no overflow near the limit
  EXPECT_EQ(base.nowMs(), 1008u + 400'000'000u);
  platform::ScaledClock same(base, 0);  // a factor of 0 counts as 1
  EXPECT_EQ(same.nowMs(), base.nowMs());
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

namespace {

TEST(ClockTest, SettlingWaitsPassOnlyOnRealHardwareOrUnderATestClock) {
  platform::setHardwareSimulated(true);
  {
    platform::VirtualClock virtualClock;
    platform::ScopedClock scope(virtualClock);
    platform::settleMs(3);
    platform::settleUs(2500);
    EXPECT_EQ(virtualClock.nowUs(), 5500u);  // a test clock still sees every wait
  }
  // Under the real clock a simulated FPGA needs no settling time: an hour returns at once.
  const auto start = platform::RealClock().nowMs();
  platform::settleMs(3'600'000);
  EXPECT_LT(platform::RealClock().nowMs() - start, 60'000u);
  platform::setHardwareSimulated(false);
}

}  // namespace
