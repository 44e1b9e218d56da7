/*
 * Tests CLanSyncLock against a VirtualClock that moves only when a test advances it, so time-outs
 * happen at exact points. Calls that may block run on their own thread through Call, while the
 * main thread polls their state with Eventually. Covered areas are exclusive locking, the priority
 * of a waiting lock over new shared users, the limit of 100 users, refused time-outs, detach
 * rules, Reset with stale handles, the session count, and the log texts.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "firmware/remotecore/CLanSyncLock.h"
#include "platform/clock.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Spins (without sleeping) until `done` holds; gives up after 10 s of real time so a
// broken lock fails the test instead of hanging it.
bool Eventually(const std::function<bool()>& done) {
  // Uses the real steady clock, since the virtual clock would never move while the test spins
  // here.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

// Runs one lock call on its own thread and keeps its result.
class Call {
 public:
  // The thread starts in the initializer list. m_result and m_done are declared before m_thread,
  // so they already exist when it runs. m_done is set after m_result, so Result sees the final
  // value once Done holds.
  explicit Call(std::function<int()> f) : m_thread([this, f] { m_result = f(); m_done = true; }) {}
  // Joining in the destructor makes a Call that leaves its scope wait for its call to return.
  ~Call() { m_thread.join(); }
  bool Done() const { return m_done.load(); }
  int Result() {
    EXPECT_TRUE(Eventually([this] { return Done(); }));
    return m_result.load();
  }

 private:
  // -99 marks a call that has not returned yet.
  std::atomic<int> m_result{-99};
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

class LanSyncLock : public testing::Test {
 protected:
  // Members are built in declaration order, so the clock and its scope exist before the lock and
  // outlive it. Deadlines then follow only clock.advanceMs.
  platform::VirtualClock clock;
  platform::ScopedClock scoped{clock};
  CLanSyncLock lock;
};

TEST_F(LanSyncLock, ExclusiveLockAndRelease) {
  EXPECT_EQ(lock.LockLanAcc(0, 2), 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_LOCKED);
  EXPECT_EQ(lock.GetLockLevel(), 2);
  // With a 0 time-out the second lock returns 1 at once, and the ended request leaves no pending
  // count behind.
  EXPECT_EQ(lock.LockLanAcc(0, 1), 1);  // a holder that locks again does not get it
  EXPECT_FALSE(lock.IsLockWanted());
  int user = 0;
  // A shared user cannot enter while the lock is held; the failed attach leaves the handle at 0.
  EXPECT_EQ(lock.AttachLanUser(0, &user), 1);
  EXPECT_EQ(user, 0);
  EXPECT_EQ(lock.UnlockLanAcc(), 0);
  EXPECT_EQ(lock.GetLockLevel(), 0);
  errno = 0;
  EXPECT_EQ(lock.UnlockLanAcc(), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_FREE);
}

TEST_F(LanSyncLock, WaitingLockKeepsNewUsersOutUntilItTimesOut) {
  int first = 0;
  ASSERT_EQ(lock.AttachLanUser(0, &first), 0);
  EXPECT_NE(first, 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_USED);
  {
    // The 100 ms deadline runs on the virtual clock, so the locker stays blocked until the test
    // advances it.
    Call locker([this] { return lock.LockLanAcc(100, 1); });
    ASSERT_TRUE(Eventually([this] { return lock.IsLockWanted(); }));
    int second = 0;
    // Only a shared user holds the LAN, yet a new user is refused because a lock request is
    // pending.
    EXPECT_EQ(lock.AttachLanUser(0, &second), 1);  // the waiting lock has priority
    EXPECT_EQ(second, 0);
    // 99 ms is one short of the deadline; the extra millisecond reaches it and the lock call
    // reports 1.
    clock.advanceMs(99);
    EXPECT_FALSE(locker.Done());
    clock.advanceMs(1);
    EXPECT_EQ(locker.Result(), 1);
  }
  // The timed-out request is withdrawn, so new users may enter again.
  EXPECT_FALSE(lock.IsLockWanted());
  int second = 0;
  EXPECT_EQ(lock.AttachLanUser(0, &second), 0);
  EXPECT_EQ(lock.GetAttachedUsers(), 2);
  EXPECT_EQ(lock.DetachLanUser(&first), 0);
  EXPECT_EQ(lock.DetachLanUser(&second), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_FREE);
}

TEST_F(LanSyncLock, WaitingLockGetsTheLanWhenTheLastUserLeaves) {
  int a = 0, b = 0;
  // -1 waits without limit, but the LAN is free, so both users attach at once.
  ASSERT_EQ(lock.AttachLanUser(-1, &a), 0);
  ASSERT_EQ(lock.AttachLanUser(-1, &b), 0);
  Call locker([this] { return lock.LockLanAcc(-1, 1); });
  ASSERT_TRUE(Eventually([this] { return lock.IsLockWanted(); }));
  // A user held back by the request waits without limit; it enters after the unlock.
  Call waitingUser([this] {
    int c = 0;
    const int r = lock.AttachLanUser(-1, &c);
    return r == 0 ? lock.DetachLanUser(&c) : r;
  });
  EXPECT_EQ(lock.DetachLanUser(&a), 0);
  // One user is still attached, so the exclusive lock cannot be granted yet.
  EXPECT_FALSE(locker.Done());
  EXPECT_EQ(lock.DetachLanUser(&b), 0);
  EXPECT_EQ(locker.Result(), 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_LOCKED);
  // While the lock is held exclusively, the waiting user stays blocked.
  EXPECT_FALSE(waitingUser.Done());
  EXPECT_EQ(lock.UnlockLanAcc(), 0);
  EXPECT_EQ(waitingUser.Result(), 0);
}

TEST_F(LanSyncLock, AtMostOneHundredSharedUsers) {
  std::array<int, 100> users{};
  for (auto& u : users) ASSERT_EQ(lock.AttachLanUser(0, &u), 0);
  EXPECT_EQ(lock.GetAttachedUsers(), 100);
  int extra = 0;
  // The 101st user is refused at once with a 0 time-out.
  EXPECT_EQ(lock.AttachLanUser(0, &extra), 1);
  {
    Call late([this, &extra] { return lock.AttachLanUser(1000, &extra); });
    // Half of the 1000 ms deadline has passed; the detach then frees a slot before the deadline,
    // and the late user takes it.
    clock.advanceMs(500);
    EXPECT_FALSE(late.Done());
    EXPECT_EQ(lock.DetachLanUser(&users[0]), 0);
    EXPECT_EQ(late.Result(), 0);
  }
  EXPECT_NE(extra, 0);
  // The late user took the freed slot, so the count is back at 100.
  EXPECT_EQ(lock.GetAttachedUsers(), 100);
  EXPECT_EQ(lock.DetachLanUser(&extra), 0);
  for (auto& u : users) EXPECT_EQ(lock.DetachLanUser(&u), 0);
  EXPECT_EQ(lock.GetAttachedUsers(), 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_FREE);
}

TEST_F(LanSyncLock, InvalidTimeoutsAreRefused) {
  int user = 0;
  const struct {
    std::function<int()> call;
    const char* line;
  } cases[] = {
      {[&] { return lock.AttachLanUser(-5, &user); }, "invalid msTimeout=-5.\n"},
      {[&] { return lock.LockLanAcc(-2, 1); }, "invalid msTimeout=-2.\n"},
  };
  for (const auto& c : cases) {
    CaptureStderr();
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, EINVAL);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("ERR: CLanSyncLock::"), std::string::npos) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
  // A refused call leaves neither a level change nor a pending request.
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_FREE);
  EXPECT_FALSE(lock.IsLockWanted());
}

TEST_F(LanSyncLock, DetachRules) {
  int user = 0;
  // A handle of 0 is not attached; detaching it succeeds without doing anything.
  EXPECT_EQ(lock.DetachLanUser(&user), 0);  // not attached
  ASSERT_EQ(lock.AttachLanUser(0, &user), 0);
  CaptureStdout();
  // The repeated attach warns on stdout and is not counted a second time.
  EXPECT_EQ(lock.AttachLanUser(0, &user), 0);  // already attached: counted once
  EXPECT_NE(GetCapturedStdout().find("WRN: CLanSyncLock::AttachLanUser() (line "), std::string::npos);
  EXPECT_EQ(lock.GetAttachedUsers(), 1);

  // A copy of the handle detached a second time while the lock is held exclusively.
  int copy = user;
  EXPECT_EQ(lock.DetachLanUser(&user), 0);
  ASSERT_EQ(lock.LockLanAcc(0, 1), 0);
  CaptureStderr();
  errno = 0;
  // copy still holds the value of the detached handle. Because the level is LAN_ACC_LOCKED and not
  // LAN_ACC_USED, this detach fails with EPERM, yet the handle is cleared anyway.
  EXPECT_EQ(lock.DetachLanUser(&copy), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(copy, 0);
  EXPECT_NE(GetCapturedStderr().find("m_lanAccLevel=LAN_ACC_LOCKED.\n"), std::string::npos);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_LOCKED);
  EXPECT_EQ(lock.UnlockLanAcc(), 0);
}

TEST_F(LanSyncLock, ResetWakesWaitersAndKeepsTheCountsSound) {
  int old = 0;
  ASSERT_EQ(lock.AttachLanUser(0, &old), 0);
  Call locker([this] { return lock.LockLanAcc(-1, 2); });
  ASSERT_TRUE(Eventually([this] { return lock.IsLockWanted(); }));
  // The reset happens while a user is attached and a lock request is waiting, so both counts are
  // cleared beneath a blocked caller.
  EXPECT_EQ(lock.Reset(), 0);
  // The waiting request is counted again after the reset and then gets the free lock.
  EXPECT_EQ(locker.Result(), 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_LOCKED);
  EXPECT_EQ(lock.GetLockLevel(), 2);
  EXPECT_FALSE(lock.IsLockWanted());

  // The user attached before the reset detaches late: only its handle is cleared.
  errno = 0;
  EXPECT_EQ(lock.DetachLanUser(&old), 0);
  EXPECT_EQ(old, 0);
  // A stale detach returns 0 and is not refused with EPERM, unlike a current handle while the lock
  // is held.
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_LOCKED);
  EXPECT_EQ(lock.UnlockLanAcc(), 0);
}

TEST_F(LanSyncLock, StaleDetachCannotLetTheLockInBesideAReader) {
  int old = 0;
  ASSERT_EQ(lock.AttachLanUser(0, &old), 0);
  lock.Reset();
  int reader = 0;
  ASSERT_EQ(lock.AttachLanUser(0, &reader), 0);
  // Handles carry the generation, so a handle taken after a Reset differs from one taken before.
  EXPECT_NE(reader, old);
  EXPECT_EQ(lock.DetachLanUser(&old), 0);  // stale: the reader stays counted
  EXPECT_EQ(lock.GetAttachedUsers(), 1);
  // The reader is still counted, so the exclusive lock fails; the failed request does not leave
  // IsLockWanted set.
  EXPECT_EQ(lock.LockLanAcc(0, 1), 1);
  EXPECT_FALSE(lock.IsLockWanted());  // never negative, no request left behind

  // A stale handle attaches anew instead of being taken for attached.
  int again = old = reader;
  lock.Reset();
  // A stale handle attaches anew without the "already attached" warning, and the count becomes 1.
  ASSERT_EQ(lock.AttachLanUser(0, &again), 0);
  EXPECT_EQ(lock.GetAttachedUsers(), 1);
  // reader is stale now, so only the detach of again brings the count to 0 and lets the lock in.
  EXPECT_EQ(lock.DetachLanUser(&reader), 0);  // stale
  EXPECT_EQ(lock.GetAttachedUsers(), 1);
  EXPECT_EQ(lock.DetachLanUser(&again), 0);
  EXPECT_EQ(lock.LockLanAcc(0, 1), 0);
  EXPECT_EQ(lock.UnlockLanAcc(), 0);
}

TEST_F(LanSyncLock, ResetWithAWaitingUserLetsItIn) {
  ASSERT_EQ(lock.LockLanAcc(0, 1), 0);
  int user = 0;
  Call waiting([this, &user] { return lock.AttachLanUser(-1, &user); });
  EXPECT_FALSE(waiting.Done());
  // Reset frees the exclusive lock, so the user waiting without limit enters and the level becomes
  // LAN_ACC_USED.
  lock.Reset();
  EXPECT_EQ(waiting.Result(), 0);
  EXPECT_EQ(lock.GetLanAccLevel(), LAN_ACC_USED);
  errno = 0;
  EXPECT_EQ(lock.UnlockLanAcc(), -1);  // the holder from before the reset lost it
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(lock.DetachLanUser(&user), 0);
}

TEST_F(LanSyncLock, SessionCountAndCommunicationTime) {
  CaptureStdout();
  // Decreasing at 0 stays at 0 and still returns 0.
  EXPECT_EQ(lock.DecreaseNumTcpipClients(), 0);
  EXPECT_EQ(lock.GetNumTcpipClients(), 0u);
  lock.IncreaseNumTcpipClients();
  lock.IncreaseNumTcpipClients();
  EXPECT_EQ(lock.GetNumTcpipClients(), 2u);
  lock.DecreaseNumTcpipClients();
  EXPECT_EQ(lock.GetNumTcpipClients(), 1u);
  // Reset also clears the session count.
  lock.Reset();
  EXPECT_EQ(lock.GetNumTcpipClients(), 0u);
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("INF: CLanSyncLock::IncreaseNumTcpipClients() (line "), std::string::npos);
  // The second increase logs the count 2.
  EXPECT_NE(out.find("): m_numTcpipClients=2.\n"), std::string::npos) << out;

  // The time is stored as given and read back unchanged.
  EXPECT_EQ(lock.SetLastCommTime(1700000000L), 0);
  EXPECT_EQ(lock.GetLastCommTime(), 1700000000L);
}

TEST(LanSyncLockTexts, LevelNamesAndErrorLine) {
  EXPECT_STREQ(CLanSyncLock::LanAccLevelToStr(0), "LAN_ACC_FREE");
  EXPECT_STREQ(CLanSyncLock::LanAccLevelToStr(1), "LAN_ACC_USED");
  EXPECT_STREQ(CLanSyncLock::LanAccLevelToStr(2), "LAN_ACC_LOCKED");
  EXPECT_STREQ(CLanSyncLock::LanAccLevelToStr(3), "??");
  EXPECT_EQ(CLanSyncLock::GetInstance(), CLanSyncLock::GetInstance());
  CLanSyncLock lock;
  CaptureStderr();
  // The expected text shows the format: a null operation name prints as "status", a null function
  // drops the function part, and the text in parentheses is the library's message for errno.
  lock.TraceOprErr(22, 22, "pthread_mutex_lock()", "LockLanAcc", 7);
  lock.TraceOprErr(1, 1, nullptr, nullptr, 8);
  EXPECT_EQ(GetCapturedStderr(),
            "ERR: CLanSyncLock::LockLanAcc() (line 7): pthread_mutex_lock()=22, errno=22 (Invalid argument)\n"
            "ERR: CLanSyncLock (line 8): status=1, errno=1 (Operation not permitted)\n");
}

}  // namespace
