#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

// The temperature sensor's settling wait is one microsecond: such waits add up on the
// virtual clock and move its milliseconds only once they make a whole one.
TEST(ClockMicrosecondsTest, VirtualMicrosecondWaitsAddUp) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  for (int i = 0; i < 999; ++i) platform::sleepUs(1);
  EXPECT_EQ(platform::nowMs(), 0u);
  platform::sleepUs(1);
  EXPECT_EQ(platform::nowMs(), 1u);
  platform::sleepMs(2);
  platform::sleepUs(2500);
  EXPECT_EQ(clock.nowUs(), 5500u);
  EXPECT_EQ(platform::nowMs(), 5u);
}

}  // namespace
