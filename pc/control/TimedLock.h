#pragma once
// A lock that can be waited for with a time limit, made of a mutex and a condition
// variable (std::timed_mutex waits in a call the thread sanitizer does not see, so it
// reports every unlock after such a wait).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pc {

class TimedLock {
 public:
  // True when the lock was had within `timeout`.
  bool try_lock_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_free.wait_for(lock, timeout, [this] { return !m_held; })) return false;
    m_held = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard lock(m_mutex);
      m_held = false;
    }
    m_free.notify_one();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_free;
  bool m_held = false;
};

}  // namespace pc
