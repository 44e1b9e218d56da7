#include "platform/main_wake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

using Steady = std::chrono::steady_clock;

class MainWakeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::takeMainWake(); }
  void TearDown() override { platform::takeMainWake(); }
};

// The loop blocks on the event itself: a raising while it waits ends the wait at once.
// The raising comes 2 ms into the wait, so a wait that slept in slices (of 5 ms, say)
// would end 3 ms late every time; the fastest of a few tries keeps a busy machine's
// scheduling out of the figure.
// The raising itself ends the wait: far sooner than the main loop's idle turn (250 ms)
// and its time-out. How fast is a matter for the round-trip benchmark, not for a test
// that runs on loaded machines.
TEST_F(MainWakeTest, RaisingEndsARealWaitLongBeforeItsTimeOut) {
  std::vector<double> delaysMs;
  for (int i = 0; i < 9; ++i) {
    std::atomic<bool> waiting{false};
    Steady::time_point raisedAt;
    std::thread raiser([&] {
      while (!waiting.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      raisedAt = Steady::now();
      platform::raiseMainWake();
    });
    waiting.store(true);
    const bool woken = platform::waitMainWake(10'000);
    const auto wokenAt = Steady::now();
    raiser.join();
    ASSERT_TRUE(woken);
    delaysMs.push_back(std::chrono::duration<double, std::milli>(wokenAt - raisedAt).count());
  }
  std::sort(delaysMs.begin(), delaysMs.end());
  EXPECT_LT(delaysMs.front(), 50.0);
  EXPECT_LT(delaysMs.back(), 1000.0);  // never the time-out
}

TEST_F(MainWakeTest, RaisingsBeforeTheWaitAreKeptAndTakenTogether) {
  platform::raiseMainWake();
  platform::raiseMainWake();
  const auto start = Steady::now();
  EXPECT_TRUE(platform::waitMainWake(10'000));
  EXPECT_LT(Steady::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(platform::takeMainWake());  // both were taken by the one wait
}

// A raising that races with the start of the wait (before, while or after the waiter
// goes to sleep) is never left unseen: each of many raised waits ends long before its
// time-out.
TEST_F(MainWakeTest, RaisingRacingTheStartOfTheWaitIsNeverLost) {
  constexpr int kRounds = 2000;
  std::atomic<int> round{0};
  std::thread raiser([&] {
    for (int r = 1; r <= kRounds; ++r) {
      while (round.load() < r) std::this_thread::yield();
      platform::raiseMainWake();
    }
  });
  const auto start = Steady::now();
  int woken = 0;
  for (int r = 1; r <= kRounds; ++r) {
    round.store(r);
    woken += platform::waitMainWake(10'000) ? 1 : 0;
  }
  raiser.join();
  EXPECT_EQ(woken, kRounds);
  EXPECT_LT(Steady::now() - start, std::chrono::seconds(5));
}

TEST_F(MainWakeTest, VirtualClockPassesTheTimeWithoutWaiting) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  const auto start = Steady::now();
  EXPECT_FALSE(platform::waitMainWake(50));
  EXPECT_EQ(clock.nowMs(), 50u);
  EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(40));
  // A raising is seen without waiting and without passing time.
  platform::raiseMainWake();
  EXPECT_TRUE(platform::waitMainWake(50));
  EXPECT_EQ(clock.nowMs(), 50u);
}

}  // namespace
