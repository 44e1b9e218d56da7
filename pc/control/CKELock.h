#pragma once
// The lock of the instrument link: a recursive mutex that operations try to take without
// waiting (a busy lock is an answer, not a wait); the thread that holds it may enter
// again. Only unbinding waits for it.
#include <mutex>

namespace pc {

class CKELock {
 public:
  CKELock() = default;
  virtual ~CKELock() = default;
  CKELock(const CKELock&) = delete;
  CKELock& operator=(const CKELock&) = delete;

  bool TryEnter() { return m_mutex.try_lock(); }
  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

  // Holds the lock for a scope when it could be taken at once.
  class Try {
   public:
    explicit Try(CKELock& lock) : m_lock(lock), m_owned(lock.TryEnter()) {}
    ~Try() {
      if (m_owned) m_lock.Leave();
    }
    Try(const Try&) = delete;
    Try& operator=(const Try&) = delete;
    explicit operator bool() const { return m_owned; }

   private:
    CKELock& m_lock;
    bool m_owned;
  };

 private:
  std::recursive_mutex m_mutex;
};

}  // namespace pc
