/*
 * Implements both lock forms over one internal mutex and condition variable. The constructor
 * chooses Acquire1 and Release1 for a maximum of 1, else AcquireN and ReleaseN, and Acquire and
 * Release dispatch through those member pointers. Both acquires lock the mutex and hand off to
 * WaitAndTake. It takes a count at once, fails at once for a zero time-out, or waits on the
 * condition variable until a release raises the count and signals one waiter.
 */
#include "firmware/foundation/COSSemaphore.h"

#include <cerrno>
#include <cstring>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/TimeSpec.h"

namespace {

// "ERR: COSSemaphore::<func>() (line <n>): <call>=<rc>, errno=<e> (<text>).\n". The
// POSIX thread calls return their error number instead of setting errno: it is put into
// errno first, so the line names the real cause.
void TraceSemErr(const char* func, int line, const char* call, int rc) {
  // A positive rc is the error number a POSIX thread call returned. Zero or a negative rc leaves
  // errno as the failing call set it.
  if (rc > 0) errno = rc;
  const int e = errno;
  char buf[128];
  const char* text = strerror_r(e, buf, sizeof buf);
  LOG_ERR("COSSemaphore::%s() (line %d): %s=%d, errno=%d (%s).\n", func, line, call, rc, e, text);
}

}  // namespace

COSSemaphore::COSSemaphore(unsigned long initial, unsigned long max)
    : m_count(static_cast<int32_t>(initial)), m_maxCount(static_cast<int32_t>(max)) {
  if (max == 1) {
    // In the binary form any nonzero initial value becomes 1, so the count is only ever 0 or 1.
    m_count = initial == 0 ? 0 : 1;
    m_acquire = &COSSemaphore::Acquire1;
    m_release = &COSSemaphore::Release1;
  } else {
    m_acquire = &COSSemaphore::AcquireN;
    m_release = &COSSemaphore::ReleaseN;
  }
  int rc = pthread_mutex_init(&m_mutex, nullptr);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_mutex_init()", rc);
  rc = pthread_cond_init(&m_cond, nullptr);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_cond_init()", rc);
}

COSSemaphore::~COSSemaphore() {
  int rc = pthread_cond_broadcast(&m_cond);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_cond_broadcast()", rc);
  rc = pthread_cond_destroy(&m_cond);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_cond_destroy()", rc);
  rc = pthread_mutex_destroy(&m_mutex);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_mutex_destroy()", rc);
}

int32_t COSSemaphore::Count() const {
  pthread_mutex_lock(&m_mutex);
  const int32_t n = m_count;
  pthread_mutex_unlock(&m_mutex);
  return n;
}

void COSSemaphore::WaitAndTake(unsigned long ms, tOSStatus& status, const char* func) {
  // Runs with the mutex held, so the test and the decrement cannot interleave with a release.
  if (m_count > 0) {
    --m_count;
    status = kOSStatusSuccess;
    return;
  }
  if (ms == 0) {
    status = kOSStatusNotAcquired;
    return;
  }
  int waitRc = 0;
  const char* waitCall = "pthread_cond_timedwait()";
  if (ms == kOSWaitForever) {
    waitCall = "pthread_cond_wait()";
    // The loop re-tests the count because a wake-up can be spurious or another waiter may take the
    // count first. EINTR keeps waiting.
    while (m_count == 0) {
      waitRc = pthread_cond_wait(&m_cond, &m_mutex);
      if (waitRc != 0 && waitRc != EINTR) break;
    }
  } else {
    // Deadline on the real-time clock, as the condition variable measures it.
    struct timespec deadline {};
    GetCurrTimeSpec(&deadline);
    IncrementTimeSpec(&deadline, static_cast<long>(ms));
    while (m_count == 0) {
      waitRc = pthread_cond_timedwait(&m_cond, &m_mutex, &deadline);
      if (waitRc != 0 && waitRc != EINTR) break;
    }
  }
  // The count is tested again after the wait, so a release that lands as the timed wait expires
  // still acquires.
  if (m_count > 0) {
    --m_count;
    status = kOSStatusSuccess;
  } else if (waitRc == ETIMEDOUT) {
    status = kOSStatusNotAcquired;
  } else {
    // Any failure other than a time-out is logged with the call that failed.
    status = kOSStatusError;
    TraceSemErr(func, __LINE__, waitCall, waitRc);
  }
}

void COSSemaphore::Acquire1(unsigned long ms, tOSStatus& status) {
  const int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    status = kOSStatusError;
    TraceSemErr(__func__, __LINE__, "pthread_mutex_*lock()", rc);
    return;
  }
  WaitAndTake(ms, status, __func__);
  pthread_mutex_unlock(&m_mutex);
}

void COSSemaphore::Release1() {
  const int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    TraceSemErr(__func__, __LINE__, "pthread_mutex_lock()", rc);
    return;
  }
  // Releasing a free lock leaves it free.
  if (m_count == 0) {
    m_count = 1;
    // Signals only when the lock goes from taken to free, waking one waiter.
    pthread_cond_signal(&m_cond);
  }
  pthread_mutex_unlock(&m_mutex);
}

void COSSemaphore::AcquireN(unsigned long ms, tOSStatus& status) {
  const int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    TraceSemErr(__func__, __LINE__, "pthread_mutex_lock()", rc);
    status = kOSStatusError;
    return;
  }
  WaitAndTake(ms, status, __func__);
  pthread_mutex_unlock(&m_mutex);
}

void COSSemaphore::ReleaseN() {
  int rc = pthread_mutex_lock(&m_mutex);
  if (rc != 0) {
    TraceSemErr(__func__, __LINE__, "pthread_mutex_lock()", rc);
    return;
  }
  // The count never exceeds the maximum; an extra release is logged and wakes no one.
  if (m_count < m_maxCount) {
    ++m_count;
    rc = pthread_cond_signal(&m_cond);
    if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_cond_signal()", rc);
  } else {
    LOG_WRN("COSSemaphore::%s() (line %d): Tried to increment semaphore beyond max count!\n", __func__,
            __LINE__);
  }
  rc = pthread_mutex_unlock(&m_mutex);
  if (rc != 0) TraceSemErr(__func__, __LINE__, "pthread_mutex_unlock()", rc);
}
