// The memory-use sampler: samples on its own thread, hands each sample out once, keeps
// the last text when a sample fails, and stops at once however long its period is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "firmware/main/MemUseSampler.h"

namespace {

using namespace std::chrono_literals;

// The next sample the sampler hands out (waits for the sampler's thread).
std::string nextSample(MemUseSampler& sampler) {
  std::string text;
  for (int i = 0; i < 10000 && !sampler.takeNew(text); ++i) std::this_thread::sleep_for(1ms);
  return text;
}

TEST(MemUseSampler, SamplesOnItsOwnThreadAtOnceAndHandsEachSampleOutOnce) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> onMainThread{false};
  // A period longer than any test: only the first sample is taken.
  MemUseSampler sampler(
      [&] {
        if (std::this_thread::get_id() == mainThread) onMainThread = true;
        return std::string("[VMS=1.0, RSS=2.0]");
      },
      24h);
  EXPECT_EQ(nextSample(sampler), "[VMS=1.0, RSS=2.0]");
  std::string text = "unchanged";
  EXPECT_FALSE(sampler.takeNew(text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_FALSE(onMainThread);
}  // the destructor ends the day-long wait at once

TEST(MemUseSampler, SamplesEveryPeriodAndAFailedSampleKeepsTheLastText) {
  std::atomic<int> calls{0};
  MemUseSampler sampler(
      [&] {
        const int n = ++calls;
        if (n == 2) throw std::runtime_error("no process list");
        return std::to_string(n);
      },
      1ms);
  // New samples keep coming; each is handed out at most once, the failed second one
  // never (a slow test may miss some).
  int last = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string text = nextSample(sampler);
    ASSERT_FALSE(text.empty());
    const int n = std::stoi(text);
    EXPECT_GT(n, last);
    EXPECT_NE(n, 2);
    last = n;
  }
}

}  // namespace
