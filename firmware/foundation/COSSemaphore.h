#pragma once
// The lock of the worker threads' queues and of the flash parameter store: a binary lock
// when the maximum count is 1, else a counting semaphore.
//
// The binary form may be released by a thread other than the one that took it (a lock
// created taken is often given free by another thread), so it is not a bare POSIX mutex,
// whose unlock by a non-owner is undefined: both forms keep their count under an internal
// mutex and wait on a condition variable.
//
// Time-outs are milliseconds: 0 tries without waiting, 0xFFFFFFFF waits without limit.
// Nothing here throws; failed POSIX calls are logged on standard error.
#include <pthread.h>

#include <cstdint>

// Outcome of an acquire.
enum tOSStatus : int32_t {
  kOSStatusSuccess = 0,      // acquired
  kOSStatusNotAcquired = 6,  // time-out, or busy for a zero time-out
  kOSStatusError = 8,        // a POSIX call failed
};

inline constexpr unsigned long kOSWaitForever = 0xFFFFFFFFul;

class COSSemaphore {
 public:
  // Binary form (max 1): starts taken when initial is 0. Counting form otherwise.
  COSSemaphore(unsigned long initial, unsigned long max);
  ~COSSemaphore();
  COSSemaphore(const COSSemaphore&) = delete;
  COSSemaphore& operator=(const COSSemaphore&) = delete;

  // Waits at most ms milliseconds; status 0 acquired, 6 not acquired, 8 error.
  void Acquire(unsigned long ms, tOSStatus& status) { (this->*m_acquire)(ms, status); }
  void Release() { (this->*m_release)(); }
  bool IsException() const { return false; }

  // The count: for the binary form 1 while free and 0 while taken.
  int32_t Count() const;

 private:
  void Acquire1(unsigned long ms, tOSStatus& status);
  void Release1();
  void AcquireN(unsigned long ms, tOSStatus& status);
  void ReleaseN();
  // Takes one count, waiting at most ms (see Acquire). Called with the mutex held.
  void WaitAndTake(unsigned long ms, tOSStatus& status, const char* func);

  pthread_cond_t m_cond;
  mutable pthread_mutex_t m_mutex;
  int32_t m_count;
  int32_t m_maxCount;
  void (COSSemaphore::*m_acquire)(unsigned long, tOSStatus&);
  void (COSSemaphore::*m_release)();
};

// Holds a semaphore for one scope: acquired in the constructor (Acquired() tells whether
// it was), released in the destructor when it was acquired.
class COSSemaphoreLock {
 public:
  COSSemaphoreLock(COSSemaphore& sem, unsigned long ms) : m_sem(sem) {
    tOSStatus status = kOSStatusError;
    m_sem.Acquire(ms, status);
    m_acquired = (status == kOSStatusSuccess);
  }
  ~COSSemaphoreLock() {
    if (m_acquired) m_sem.Release();
  }
  COSSemaphoreLock(const COSSemaphoreLock&) = delete;
  COSSemaphoreLock& operator=(const COSSemaphoreLock&) = delete;
  bool Acquired() const { return m_acquired; }

 private:
  COSSemaphore& m_sem;
  bool m_acquired = false;
};
