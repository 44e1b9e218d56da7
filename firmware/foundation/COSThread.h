#pragma once
// Base of every worker thread (remote interfaces, servers, the coupling link).
//
// A derived class implements ThreadMain:
//     void ThreadMain() override {
//       OnStartThreadRoutine("CMyIntf");      // reports the start, names the thread
//       while (!IsTimeToExit()) { ...one bounded step... }
//     }                                       // the end is reported by the base
// StartThread creates the thread and waits a bounded time for its start report;
// StopThread sets the exit flag, waits for the end report and joins the thread (the join
// itself has no limit: ThreadMain polls its exit flag).
//
// Owners stop a thread with StopThread before they destroy its object: the destructor of
// this base runs after the derived part is gone. ~COSThread only finds a thread that is
// still held, logs it and, as a last resort, asks it to exit and joins it.
// Nothing here throws; failed POSIX calls are logged on standard error and returned.
#include <pthread.h>

#include <atomic>
#include <cstdint>

// Priority levels: 1 is the normal level (no change); a lower level means a higher
// scheduling priority, one step per level, clamped to the policy's range.
using tOSThreadPriority = int32_t;
inline constexpr tOSThreadPriority kOSThreadPriorityNormal = 1;

// Thread states.
enum tOSThreadState : int32_t {
  kOSThreadNotStarted = 0,
  kOSThreadStartedSuccessfully = 1,
  kOSThreadStartedUnsuccessfully = 2,
  kOSThreadShouldExit = 3,
};

// "kOSThreadNotStarted" ... "kOSThreadShouldExit" for 0..3, "??" otherwise.
const char* ThreadStateToStr(int state);

class COSThread {
 public:
  // The thread id while no thread is held.
  static constexpr pthread_t kNoThread = static_cast<pthread_t>(-1);

  COSThread();
  virtual ~COSThread();
  COSThread(const COSThread&) = delete;
  COSThread& operator=(const COSThread&) = delete;

  // Starts the thread. waitMs > 0: waits at most that long for the start report;
  // 0: does not wait; < 0: waits without limit. Returns 0 started, 1 the start was not
  // confirmed in time, -1 error (also: a thread is held already; errno 98).
  virtual long StartThread(tOSThreadPriority priority, long waitMs);
  // Sets the exit flag, waits (as StartThread) for the end report and joins the thread.
  // Returns 0 stopped (also when no thread was held), 1 not confirmed in time, -1 error.
  virtual long StopThread(long waitMs);

  // Asks ThreadMain to return.
  void SetTimeToExit() { m_timeToExit.store(true); }
  bool IsTimeToExit() const { return m_timeToExit.load(); }

  int ThreadState() const;
  pthread_t GetThreadId() const;
  tOSThreadPriority GetThreadPriority() const;

  // Changes the scheduling priority of the held thread to `level`. Returns 0 or the
  // failing POSIX error number.
  int SetThreadPriority(tOSThreadPriority level);

  // "ERR: <cls>::<func>() (line <n>): <call>=<status>, errno=<err> (<text>)\n" on
  // standard error.
  void TraceOprErr(int status, int err, const char* call, const char* cls, const char* func,
                   int line) const;

 protected:
  // The body of the thread.
  virtual void ThreadMain() = 0;
  // Called first by ThreadMain: state 1, the thread named after the first 15 characters
  // of `name` (no renaming for null), start reported.
  void OnStartThreadRoutine(const char* name);
  // Reports the end (state 3). The base calls it when ThreadMain returns or the thread
  // is cancelled; calling it again does no harm.
  void OnStopThreadRoutine();

  // The POSIX start routine: runs thread->ThreadMain(), then ends the thread.
  static void* _StartRoutine(void* thread);

 private:
  // Waits on the signal while the state differs from `target` (see StartThread).
  long WaitForState(int32_t target, long waitMs, const struct timespec& start, const char* func,
                    bool startWait);

  std::atomic<bool> m_timeToExit{false};
  int32_t m_state = kOSThreadNotStarted;
  pthread_t m_threadId = kNoThread;
  tOSThreadPriority m_priority = kOSThreadPriorityNormal;
  mutable pthread_mutex_t m_lock;
  pthread_cond_t m_signal;
};
