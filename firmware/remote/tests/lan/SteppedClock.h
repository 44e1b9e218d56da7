#pragma once
// A clock whose time moves only when the test advances it. A worker thread's wait between
// jobs blocks for real until the descriptor is readable or the test has moved the time
// past the wait's end, so the thread runs each job exactly when the test's time reaches
// it, and the test can see when it waits again. Sleeps pass no time; their lengths are
// kept.
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace lan_test {

class SteppedClock final : public platform::IClock {
 public:
  std::uint64_t nowMs() const override {
    std::lock_guard lock(m_mutex);
    return m_now;
  }
  void sleepMs(std::uint32_t ms) override {
    {
      std::lock_guard lock(m_mutex);
      m_sleeps.push_back(ms);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  bool waitEventMs(int fd, std::uint32_t ms) override {
    std::unique_lock lock(m_mutex);
    const std::uint64_t end = m_now + ms;
    ++m_waiters;
    m_waitEnd = end;
    m_cond.notify_all();
    bool readable = false;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) {
        readable = true;
        break;
      }
      if (m_now >= end) break;
      m_cond.wait_for(lock, std::chrono::milliseconds(1));
    }
    --m_waiters;
    m_cond.notify_all();
    return readable;
  }
  void advanceMs(std::uint64_t ms) {
    std::lock_guard lock(m_mutex);
    m_now += ms;
    m_cond.notify_all();
  }
  // Waits (at most 20 s for real) until a thread waits for a time still to come: the
  // work due until now is done.
  bool idle() {
    std::unique_lock lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::seconds(20), [this] { return m_waiters > 0 && m_waitEnd > m_now; });
  }
  std::vector<std::uint32_t> sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  std::uint64_t m_now = 1000000;
  int m_waiters = 0;
  std::uint64_t m_waitEnd = 0;
  std::vector<std::uint32_t> m_sleeps;
};

}  // namespace lan_test
