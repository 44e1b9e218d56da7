/*
 * Runs a derived class's ThreadMain on its own POSIX thread and tracks it through a state guarded
 * by m_lock and announced on m_signal. StartThread creates the thread on _StartRoutine and waits
 * until OnStartThreadRoutine, called on that thread, moves the state from not-started.
 * _StartRoutine ends every run with OnStopThreadRoutine through a scope guard, which sets the
 * should-exit state. StopThread raises the exit flag, waits for that state and joins the thread
 * outside the lock. The destructor does the same for a thread still held.
 */
#include "firmware/foundation/COSThread.h"

#include <cxxabi.h>
#include <sched.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/TimeSpec.h"

namespace {

// Holds a POSIX mutex for one scope.
class MutexHold {
 public:
  explicit MutexHold(pthread_mutex_t& m) : m_(m) { pthread_mutex_lock(&m_); }
  ~MutexHold() { pthread_mutex_unlock(&m_); }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  pthread_mutex_t& m_;
};

// Gives the thread id as a number for the hexadecimal log lines.
unsigned long IdValue(pthread_t id) { return static_cast<unsigned long>(id); }

}  // namespace

const char* ThreadStateToStr(int state) {
  switch (state) {
    case kOSThreadNotStarted: return "kOSThreadNotStarted";
    case kOSThreadStartedSuccessfully: return "kOSThreadStartedSuccessfully";
    case kOSThreadStartedUnsuccessfully: return "kOSThreadStartedUnsuccessfully";
    case kOSThreadShouldExit: return "kOSThreadShouldExit";
    default: return "??";
  }
}

COSThread::COSThread() {
  int rc = pthread_mutex_init(&m_lock, nullptr);
  if (rc != 0) TraceOprErr(rc, rc, "pthread_mutex_init()", "COSThread", __func__, __LINE__);
  rc = pthread_cond_init(&m_signal, nullptr);
  if (rc != 0) TraceOprErr(rc, rc, "pthread_cond_init()", "COSThread", __func__, __LINE__);
}

COSThread::~COSThread() {
  // The id is taken and cleared under the lock, but the join happens outside it, because the
  // ending thread's OnStopThreadRoutine takes m_lock.
  pthread_t held = kNoThread;
  {
    MutexHold hold(m_lock);
    held = m_threadId;
    m_threadId = kNoThread;
  }
  if (held != kNoThread) {
    // The owner did not stop the thread: its ThreadMain may outlive the derived object.
    LOG_ERR("COSThread::%s() (line %d): thread 0x%04lX still running, stop it before destroying it.\n",
            __func__, __LINE__, IdValue(held));
    // The exit flag is raised before the join, so a ThreadMain that polls it can return.
    m_timeToExit.store(true);
    // A thread cannot join itself, so it is detached instead.
    if (pthread_equal(held, pthread_self())) {
      pthread_detach(held);
    } else {
      const int rc = pthread_join(held, nullptr);
      if (rc != 0) TraceOprErr(rc, rc, "pthread_join()", "COSThread", __func__, __LINE__);
    }
  }
  pthread_cond_destroy(&m_signal);
  (void)pthread_mutex_trylock(&m_lock);
  (void)pthread_mutex_unlock(&m_lock);
  pthread_mutex_destroy(&m_lock);
}

// Called with m_lock held. Returns 0 once the condition is met, 1 on a time-out, and -1 with errno
// set when a wait fails. A zero wait releases the lock for one yield to give the thread a chance
// to report. A negative wait has no limit. A positive wait is measured from `start`, so time spent
// before taking the lock counts: with 100 ms and 20 ms spent creating the thread, about 80 ms
// remain.
long COSThread::WaitForState(int32_t target, long waitMs, const struct timespec& start,
                             const char* func, bool startWait) {
  // The start wait ends when the state leaves 0, the stop wait when it is `target`.
  auto waiting = [&] { return startWait ? m_state == kOSThreadNotStarted : m_state != target; };
  if (!waiting()) return 0;
  if (waitMs == 0) {
    pthread_mutex_unlock(&m_lock);
    sched_yield();
    pthread_mutex_lock(&m_lock);
    return waiting() ? 1 : 0;
  }
  if (waitMs < 0) {
    while (waiting()) {
      const int rc = pthread_cond_wait(&m_signal, &m_lock);
      if (rc != 0 && rc != EINTR) {
        TraceOprErr(rc, rc, "pthread_cond_wait()", "COSThread", func, __LINE__);
        errno = rc;
        return -1;
      }
    }
    return 0;
  }
  struct timespec deadline = start;
  IncrementTimeSpec(&deadline, waitMs);
  while (waiting()) {
    const int rc = pthread_cond_timedwait(&m_signal, &m_lock, &deadline);
    if (rc == ETIMEDOUT) {
      // A report that arrives together with the time-out still counts as met.
      if (!waiting()) return 0;
      if (startWait) {
        LOG_WRN("COSThread::%s() (line %d): timeout (%ld msec) passed.\n", func, __LINE__, waitMs);
      } else {
        LOG_WRN("COSThread::%s() (line %d): timeout %ld msec passed.\n", func, __LINE__, waitMs);
      }
      return 1;
    }
    if (rc != 0 && rc != EINTR) {
      TraceOprErr(rc, rc, "pthread_cond_timedwait()", "COSThread", func, __LINE__);
      errno = rc;
      return -1;
    }
  }
  return 0;
}

long COSThread::StartThread(tOSThreadPriority priority, long waitMs) {
  struct timespec start {};
  // Taken before the lock, so the deadline also covers the wait for m_lock.
  GetCurrTimeSpec(&start);
  long result = -1;
  bool created = false;
  pthread_mutex_lock(&m_lock);
  try {
    // A second start while a thread is held fails with errno EADDRINUSE and result -1.
    if (m_threadId != kNoThread) {
      LOG_ERR("COSThread::%s() (line %d): thread 0x%04lX already started.\n", __func__, __LINE__,
              IdValue(m_threadId));
      errno = EADDRINUSE;
    } else {
      // Exit flag, state and priority are reset before creation, so the new thread starts from
      // fresh values.
      m_timeToExit.store(false);
      m_state = kOSThreadNotStarted;
      m_priority = kOSThreadPriorityNormal;
      pthread_t id{};
      const int rc = pthread_create(&id, nullptr, &COSThread::_StartRoutine, this);
      if (rc != 0) {
        m_threadId = kNoThread;
        TraceOprErr(rc, rc, "pthread_create()", "COSThread", __func__, __LINE__);
        errno = rc;
      } else {
        m_threadId = id;
        created = true;
        result = WaitForState(kOSThreadStartedSuccessfully, waitMs, start, __func__, true);
      }
    }
  } catch (const std::exception& e) {
    LOG_ERR("COSThread::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("COSThread::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // The state decides over the wait result, so a thread that reported started gives 0 even after a
  // time-out or a caught exception.
  if (m_state == kOSThreadStartedSuccessfully) {
    result = 0;
  } else if (created && result == 0) {
    // The thread reported before the wait ended: it ended already (3), which counts as a
    // start, or it reported an unsuccessful start (2).
    result = (m_state == kOSThreadStartedUnsuccessfully) ? -1 : 0;
  }
  const bool held = m_threadId != kNoThread;
  pthread_mutex_unlock(&m_lock);
  // Runs after the unlock because SetThreadPriority takes m_lock itself. It runs only for results
  // 0 or 1 and only while a thread is held.
  if ((result == 0 || result == 1) && held && priority != kOSThreadPriorityNormal) {
    if (SetThreadPriority(priority) != 0) result = -1;
  }
  return result;
}

long COSThread::StopThread(long waitMs) {
  // Raised before taking the lock, so a ThreadMain polling the flag can leave while StopThread
  // waits for m_lock.
  m_timeToExit.store(true);
  struct timespec start {};
  GetCurrTimeSpec(&start);
  long result = 0;
  pthread_mutex_lock(&m_lock);
  try {
    if (m_threadId != kNoThread) {
      if (m_state == kOSThreadStartedUnsuccessfully) {
        // A thread that reported an unsuccessful start is cancelled. The cancellation unwinds
        // through _StartRoutine, whose guard reports the end.
        const int rc = pthread_cancel(m_threadId);
        if (rc != 0) {
          errno = rc;
          TraceOprErr(rc, rc, "pthread_cancel()", "COSThread", __func__, __LINE__);
        }
      } else {
        // Otherwise the state is set here to should-exit, so the wait below returns at once and
        // the join below waits for the end.
        m_state = kOSThreadShouldExit;
      }
      result = WaitForState(kOSThreadShouldExit, waitMs, start, __func__, false);
    }
  } catch (const std::exception& e) {
    LOG_ERR("COSThread::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("COSThread::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  const pthread_t held = m_threadId;
  const int32_t state = m_state;
  // Id and state are cleared under the lock. A late OnStopThreadRoutine from the old thread then
  // matches no held id, and StartThread may start again.
  m_threadId = kNoThread;
  m_state = kOSThreadNotStarted;
  pthread_mutex_unlock(&m_lock);
  if (state == kOSThreadShouldExit && held != kNoThread) {
    result = 0;
    if (pthread_equal(held, pthread_self())) {
      // A thread that stops itself cannot wait for its own end.
      pthread_detach(held);
    } else {
      // Joined outside the lock, since the ending thread's report needs m_lock.
      const int rc = pthread_join(held, nullptr);
      if (rc != 0) {
        result = -1;
        errno = rc;
        TraceOprErr(rc, rc, "pthread_join()", "COSThread", __func__, __LINE__);
      }
    }
  }
  return result;
}

int COSThread::ThreadState() const {
  MutexHold hold(m_lock);
  return m_state;
}

pthread_t COSThread::GetThreadId() const {
  MutexHold hold(m_lock);
  return m_threadId;
}

tOSThreadPriority COSThread::GetThreadPriority() const {
  MutexHold hold(m_lock);
  return m_priority;
}

int COSThread::SetThreadPriority(tOSThreadPriority level) {
  pthread_t id = kNoThread;
  tOSThreadPriority current = kOSThreadPriorityNormal;
  {
    MutexHold hold(m_lock);
    id = m_threadId;
    current = m_priority;
  }
  if (id == kNoThread) {
    // No thread to change: an invalid id must not reach the POSIX calls.
    TraceOprErr(ESRCH, ESRCH, "pthread_getschedparam()", "COSThread", __func__, __LINE__);
    return ESRCH;
  }
  int policy = 0;
  struct sched_param param {};
  int rc = pthread_getschedparam(id, &policy, &param);
  if (rc != 0) {
    TraceOprErr(rc, rc, "pthread_getschedparam()", "COSThread", __func__, __LINE__);
    return rc;
  }
  // The step is clamped to the policy's range. For example, priority 10, maximum 20 and step 15
  // become a step of 10, giving 20. A priority already at the limit gets step 0.
  int delta = current - level;
  const int maxPrio = sched_get_priority_max(policy);
  const int minPrio = sched_get_priority_min(policy);
  const int prio = param.sched_priority;
  if (prio + delta > maxPrio) {
    delta = (prio < maxPrio) ? maxPrio - prio : 0;
  } else if (prio + delta < minPrio) {
    delta = (minPrio < prio) ? minPrio - prio : 0;
  }
  // With step 0 nothing is set, yet the requested level is still recorded below.
  if (delta != 0) {
    param.sched_priority = prio + delta;
    rc = pthread_setschedparam(id, policy, &param);
    if (rc != 0) {
      TraceOprErr(rc, rc, "pthread_setschedparam()", "COSThread", __func__, __LINE__);
      return rc;
    }
  }
  MutexHold hold(m_lock);
  m_priority = level;
  return 0;
}

void COSThread::TraceOprErr(int status, int err, const char* call, const char* cls, const char* func,
                            int line) const {
  char buf[128];
  const char* text = strerror_r(err, buf, sizeof buf);
  LOG_ERR("%s%s%s%s (line %d): %s=%d, errno=%d (%s)\n", cls != nullptr ? cls : "",
          (cls != nullptr && func != nullptr) ? "::" : "", func != nullptr ? func : "",
          func != nullptr ? "()" : "", line, call != nullptr ? call : "status", status, err, text);
}

void COSThread::OnStartThreadRoutine(const char* name) {
  MutexHold hold(m_lock);
  // Only the held thread changes the state; the broadcast below still wakes the waiting
  // StartThread.
  if (m_threadId != kNoThread && pthread_equal(m_threadId, pthread_self())) {
    m_state = kOSThreadStartedSuccessfully;
  }
  if (name != nullptr) {
    char shortName[16] = {};
    // Truncated to 15 characters, as Linux thread names hold at most 16 bytes including the
    // terminator.
    std::strncpy(shortName, name, 15);
    prctl(PR_SET_NAME, shortName, 0, 0, 0);
  }
  pthread_cond_broadcast(&m_signal);
}

void COSThread::OnStopThreadRoutine() {
  MutexHold hold(m_lock);
  // Only the held thread reports; after StopThread let it go, its late report is moot.
  if (m_threadId != kNoThread && pthread_equal(m_threadId, pthread_self())) {
    // The state becomes should-exit only for the held thread.
    m_state = kOSThreadShouldExit;
  }
  pthread_cond_broadcast(&m_signal);
}

// Entry function given to pthread_create, with the COSThread object as its argument.
void* COSThread::_StartRoutine(void* arg) {
  auto* thread = static_cast<COSThread*>(arg);
  if (thread == nullptr) {
    LOG_ERR("COSThread::%s() (line %d): pThread is null.\n", __func__, __LINE__);
    return nullptr;
  }
  // Reports the end when ThreadMain returns, throws or the thread is cancelled.
  struct EndReport {
    COSThread* t;
    // Runs when ThreadMain returns or throws, and during cancellation unwinding, so StopThread's
    // wait always gets a report.
    ~EndReport() { t->OnStopThreadRoutine(); }
  } endReport{thread};
  try {
    thread->ThreadMain();
  } catch (abi::__forced_unwind&) {
    // The forced unwind of a cancellation must be rethrown; swallowing it terminates the process.
    throw;  // cancellation: let it unwind
  } catch (const std::exception& e) {
    LOG_ERR("COSThread::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("COSThread::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  return nullptr;
}
