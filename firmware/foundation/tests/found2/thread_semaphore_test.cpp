/*
 * Tests for the thread wrapper COSThread, the semaphore COSSemaphore with its scope lock
 * COSSemaphoreLock, and the timespec helpers. A COSThread subclass supplies ThreadMain, which
 * confirms its start through OnStartThreadRoutine and polls IsTimeToExit. StartThread waits up to
 * a given number of milliseconds for that confirmation, and StopThread sets the exit flag and
 * joins. Captured stdout and stderr let the tests check the warning and error lines these classes
 * print. Short helper threads release a semaphore while the main thread waits on it.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "firmware/foundation/COSSemaphore.h"
#include "firmware/foundation/COSThread.h"
#include "firmware/foundation/TimeSpec.h"
#include "platform/clock.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A worker that follows the thread protocol; it can skip its start report or end by
// itself, and records its thread name.
class Worker : public COSThread {
 public:
  // reportStart false leaves out the start confirmation, so StartThread times out. endAtOnce true
  // makes ThreadMain return without waiting for the exit flag.
  explicit Worker(const char* name = "CWorker", bool reportStart = true, bool endAtOnce = false)
      : m_name(name), m_reportStart(reportStart), m_endAtOnce(endAtOnce) {}
  // The stop happens here in the derived destructor because ThreadMain reads this class's members,
  // which are already destroyed by the time ~COSThread runs.
  ~Worker() override { StopThread(1000); }

  // Written by the worker thread and read by the test thread, hence atomic.
  std::atomic<int> runs{0};
  std::atomic<bool> returned{false};
  std::string threadName;

 protected:
  void ThreadMain() override {
    // Reset on each run so that after a restart returned describes the current run.
    returned = false;
    ++runs;
    if (m_reportStart) OnStartThreadRoutine(m_name);
    char buf[17] = {};
    // PR_GET_NAME writes the kernel's name for this thread, at most 16 bytes including the
    // terminator, so the zeroed 17-byte buffer always ends in a terminator.
    prctl(PR_GET_NAME, buf, 0, 0, 0);
    threadName = buf;
    while (!m_endAtOnce && !IsTimeToExit()) platform::sleepMs(1);
    returned = true;
  }

 private:
  const char* m_name;
  bool m_reportStart;
  bool m_endAtOnce;
};

TEST(COSThread, StartStopAndRestart) {
  Worker w("CAVeryLongWorkerThreadName");
  EXPECT_EQ(w.ThreadState(), kOSThreadNotStarted);
  EXPECT_EQ(w.GetThreadId(), COSThread::kNoThread);
  // Before any start, the priority level reads 1.
  EXPECT_EQ(w.GetThreadPriority(), 1);

  ASSERT_EQ(w.StartThread(1, 5000), 0);
  EXPECT_EQ(w.ThreadState(), kOSThreadStartedSuccessfully);
  EXPECT_NE(w.GetThreadId(), COSThread::kNoThread);
  EXPECT_FALSE(w.IsTimeToExit());

  EXPECT_EQ(w.StopThread(5000), 0);
  EXPECT_TRUE(w.returned);  // joined: ThreadMain has returned
  // The kernel keeps at most 15 characters of a thread name, so the long name arrives cut down.
  EXPECT_EQ(w.threadName, "CAVeryLongWorke");  // first 15 characters
  EXPECT_EQ(w.ThreadState(), kOSThreadNotStarted);
  EXPECT_EQ(w.GetThreadId(), COSThread::kNoThread);

  // Stopping again, or stopping what never ran, returns 0 at once.
  EXPECT_EQ(w.StopThread(5000), 0);
  Worker never;
  EXPECT_EQ(never.StopThread(0), 0);

  // A wait of -1 for start and stop means no time limit. runs reaches 2 because the same object
  // ran ThreadMain twice.
  ASSERT_EQ(w.StartThread(1, -1), 0);  // wait without limit
  EXPECT_EQ(w.StopThread(-1), 0);
  EXPECT_EQ(w.runs, 2);
}

TEST(COSThread, UnconfirmedStartTimesOut) {
  Worker w("CSilent", /*reportStart=*/false);
  CaptureStdout();
  // Without confirmation the 30 ms wait expires: StartThread returns 1 and prints a warning on
  // stdout. The state stays not started while the thread itself runs on and its id is kept.
  const long r = w.StartThread(1, 30);
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(r, 1);
  EXPECT_NE(out.find("WRN: COSThread::StartThread() (line "), std::string::npos) << out;
  EXPECT_NE(out.find("): timeout (30 msec) passed.\n"), std::string::npos) << out;
  EXPECT_EQ(w.ThreadState(), kOSThreadNotStarted);

  // A second start while the held thread never reported: -1, EADDRINUSE, thread kept.
  const pthread_t held = w.GetThreadId();
  CaptureStderr();
  errno = 0;
  EXPECT_EQ(w.StartThread(1, 30), -1);
  EXPECT_EQ(errno, EADDRINUSE);
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("ERR: COSThread::StartThread() (line "), std::string::npos) << err;
  EXPECT_NE(err.find(" already started.\n"), std::string::npos) << err;
  EXPECT_EQ(w.GetThreadId(), held);

  // The stop is cooperative: the flag ends the loop and the join waits for it.
  EXPECT_EQ(w.StopThread(30), 0);
  EXPECT_TRUE(w.returned);
}

TEST(COSThread, DoubleStartOfARunningThreadKeepsIt) {
  Worker w;
  ASSERT_EQ(w.StartThread(1, 5000), 0);
  const pthread_t held = w.GetThreadId();
  CaptureStderr();
  errno = 0;
  // The held thread is in state 1, so the call answers 0, as a start that happened.
  EXPECT_EQ(w.StartThread(1, 5000), 0);
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(errno, EADDRINUSE);
  char expected[80];
  // The error line prints the thread id as upper-case hex with at least four digits after 0x, so
  // the expected text is built the same way.
  std::snprintf(expected, sizeof expected, "thread 0x%04lX already started.\n",
                static_cast<unsigned long>(held));
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  EXPECT_EQ(w.GetThreadId(), held);
  EXPECT_EQ(w.runs, 1);
  EXPECT_EQ(w.StopThread(5000), 0);
}

TEST(COSThread, StartWithoutWaitAndAThreadThatEndsByItself) {
  Worker quick("CQuick", true, /*endAtOnce=*/true);
  // With a wait of 0 the result depends on whether the thread confirmed in time, so both 0 and 1
  // are accepted.
  const long r = quick.StartThread(1, 0);
  EXPECT_TRUE(r == 0 || r == 1) << r;
  // Whatever the thread has done by now, the stop joins it and resets the object.
  EXPECT_EQ(quick.StopThread(5000), 0);
  EXPECT_TRUE(quick.returned);
  EXPECT_EQ(quick.ThreadState(), kOSThreadNotStarted);

  // Started with a wait: the thread may have ended before the wait looked (state 3).
  ASSERT_EQ(quick.StartThread(1, 5000), 0);
  while (!quick.returned) platform::sleepMs(1);
  // A thread whose ThreadMain has returned is expected in kOSThreadShouldExit until StopThread
  // joins it and resets the state.
  EXPECT_EQ(quick.ThreadState(), kOSThreadShouldExit);
  EXPECT_EQ(quick.StopThread(5000), 0);
  EXPECT_EQ(quick.ThreadState(), kOSThreadNotStarted);
}

TEST(COSThread, PriorityLevels) {
  Worker w;
  CaptureStderr();
  // Stderr is captured only to keep the error line for the missing thread out of the test log.
  EXPECT_EQ(w.SetThreadPriority(0), ESRCH);  // no thread held
  GetCapturedStderr();
  // The default policy has a single scheduling priority: the level is stored, the
  // clamped change is none.
  ASSERT_EQ(w.StartThread(2, 5000), 0);
  EXPECT_EQ(w.GetThreadPriority(), 2);
  EXPECT_EQ(w.SetThreadPriority(0), 0);
  EXPECT_EQ(w.GetThreadPriority(), 0);
  EXPECT_EQ(w.StopThread(5000), 0);
  ASSERT_EQ(w.StartThread(1, 5000), 0);
  EXPECT_EQ(w.GetThreadPriority(), 1);  // every start begins at level 1
  EXPECT_EQ(w.StopThread(5000), 0);
}

// Only polls the base's flag, so the last-resort join in ~COSThread is safe to exercise.
class BareWorker : public COSThread {
 protected:
  void ThreadMain() override {
    OnStartThreadRoutine("CBare");
    while (!IsTimeToExit()) platform::sleepMs(1);
  }
};

TEST(COSThread, DestroyingARunningThreadLogsAndJoins) {
  // Capturing starts before the block so the line ~COSThread prints when w leaves scope is caught.
  CaptureStderr();
  {
    BareWorker w;
    ASSERT_EQ(w.StartThread(1, 5000), 0);
  }
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("ERR: COSThread::~COSThread() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("still running"), std::string::npos) << err;
}

TEST(COSThread, StateNamesAndErrorLines) {
  const struct {
    int state;
    const char* name;
  } names[] = {{0, "kOSThreadNotStarted"},
               {1, "kOSThreadStartedSuccessfully"},
               {2, "kOSThreadStartedUnsuccessfully"},
               {3, "kOSThreadShouldExit"},
               {4, "??"},
               {-1, "??"}};
  for (const auto& n : names) EXPECT_STREQ(ThreadStateToStr(n.state), n.name) << n.state;

  Worker w;
  const struct {
    const char* call;
    const char* cls;
    const char* func;
    const char* line;
  } lines[] = {
      {"pthread_join()", "COSThread", "StopThread",
       "ERR: COSThread::StopThread() (line 12): pthread_join()=22, errno=22 (Invalid argument)\n"},
      {nullptr, nullptr, "f", "ERR: f() (line 12): status=22, errno=22 (Invalid argument)\n"},
      {"x()", "C", nullptr, "ERR: C (line 12): x()=22, errno=22 (Invalid argument)\n"},
  };
  for (const auto& l : lines) {
    CaptureStderr();
    // The rows leave out different parts: without a call name the line says status=, and without a
    // function name only the class name comes before "(line".
    w.TraceOprErr(22, 22, l.call, l.cls, l.func, 12);
    EXPECT_EQ(GetCapturedStderr(), l.line);
  }
}

TEST(COSSemaphore, MutexForm) {
  tOSStatus status = kOSStatusError;
  COSSemaphore taken(0, 1);
  // Built with count 0 and max 1, the semaphore starts taken, so a zero wait fails at once and
  // Count stays 0.
  taken.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusNotAcquired);
  EXPECT_EQ(taken.Count(), 0);

  COSSemaphore free(1, 1);
  EXPECT_FALSE(free.IsException());
  free.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusSuccess);
  CaptureStderr();
  free.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusNotAcquired);
  // The 30 ms wait runs out as kOSStatusNotAcquired, and the empty captured stderr shows that no
  // error line is written for it.
  free.Acquire(30, status);  // an expired wait is a result, not an error line
  EXPECT_EQ(status, kOSStatusNotAcquired);
  EXPECT_EQ(GetCapturedStderr(), "");
  free.Release();
  free.Acquire(kOSWaitForever, status);
  EXPECT_EQ(status, kOSStatusSuccess);

  // Released by another thread during a bounded wait.
  std::thread releaser([&] {
    // The 20 ms sleep lets the main thread block in Acquire(5000) before the release arrives.
    platform::sleepMs(20);
    free.Release();
  });
  free.Acquire(5000, status);
  releaser.join();
  EXPECT_EQ(status, kOSStatusSuccess);
  free.Release();
  {
    // Each lock tries to acquire in its constructor with the given wait, so the second one finds
    // the semaphore taken and reports false.
    COSSemaphoreLock lock(free, 0);
    EXPECT_TRUE(lock.Acquired());
    COSSemaphoreLock second(free, 0);
    EXPECT_FALSE(second.Acquired());
  }
  // After both locks leave scope the semaphore can be taken again, so the lock that held it
  // released it on destruction.
  free.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusSuccess);
  free.Release();
}

TEST(COSSemaphore, CountingForm) {
  tOSStatus status = kOSStatusError;
  COSSemaphore sem(0, 3);
  sem.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusNotAcquired);
  CaptureStderr();
  sem.Acquire(30, status);
  EXPECT_EQ(status, kOSStatusNotAcquired);
  EXPECT_EQ(GetCapturedStderr(), "");

  // The release during a wait is checked once with a bounded wait and once with an unbounded one,
  // and each time the count ends at 0.
  for (unsigned long wait : {5000ul, kOSWaitForever}) {
    std::thread releaser([&] {
      platform::sleepMs(20);
      sem.Release();
    });
    sem.Acquire(wait, status);
    releaser.join();
    EXPECT_EQ(status, kOSStatusSuccess) << wait;
    EXPECT_EQ(sem.Count(), 0) << wait;
  }

  sem.Release();
  sem.Release();
  sem.Release();
  EXPECT_EQ(sem.Count(), 3);
  CaptureStdout();
  // A fourth release with the count already at its maximum of 3 prints a warning on stdout and
  // leaves the count at 3.
  sem.Release();
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("WRN: COSSemaphore::ReleaseN() (line "), std::string::npos) << out;
  EXPECT_NE(out.find("): Tried to increment semaphore beyond max count!\n"), std::string::npos) << out;
  EXPECT_EQ(sem.Count(), 3);
  sem.Acquire(0, status);
  EXPECT_EQ(status, kOSStatusSuccess);
  EXPECT_EQ(sem.Count(), 2);
}

TEST(TimeSpec, IncrementCarriesAndBorrows) {
  const struct {
    long ms;
    time_t sec;
    long nsec;
  } cases[] = {
      {1900, 12, 100000000}, {-1500, 8, 700000000}, {-20000, 0, 0}, {0, 10, 200000000},
      {800, 11, 0},          {-200, 10, 0},         {-10200, 0, 0}, {-10199, 0, 1000000},
  };
  // Each case starts from 10.2 s: 1900 ms gives 12.1 s and -1500 ms gives 8.7 s. Any result below
  // zero, such as -20000 ms, is held at 0 s 0 ns, while -10199 ms leaves exactly 1 ms.
  for (const auto& c : cases) {
    timespec ts{10, 200000000};
    IncrementTimeSpec(&ts, c.ms);
    EXPECT_EQ(ts.tv_sec, c.sec) << c.ms;
    EXPECT_EQ(ts.tv_nsec, c.nsec) << c.ms;
  }
  timespec full{5, 999999999};
  // 5.999999999 s plus 0.999 s carries into the seconds, giving 6 s and 998999999 ns.
  IncrementTimeSpec(&full, 999);
  EXPECT_EQ(full.tv_sec, 6);
  EXPECT_EQ(full.tv_nsec, 998999999);
  IncrementTimeSpec(nullptr, 5);  // ignored
  GetCurrTimeSpec(nullptr);       // ignored
}

TEST(TimeSpec, CurrentAndFutureTimes) {
  timespec now{};
  GetCurrTimeSpec(&now);
  EXPECT_GT(now.tv_sec, 0);
  const timespec later = GetFutureTimeSpec(5000);
  EXPECT_GE(later.tv_sec, now.tv_sec + 4);
  EXPECT_LT(later.tv_nsec, 1000000000L);
}

}  // namespace
