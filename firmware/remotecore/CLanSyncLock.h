#pragma once
// The LAN access lock: coordinates the threads that use the LAN (TCP servers, sessions,
// the UDP service) with operations that need the LAN quiet (hardware updates, sends,
// link checks, setup store/recall).
//
// Up to 100 shared users may be attached at once (LAN_ACC_USED); an exclusive holder
// (LAN_ACC_LOCKED) gets the lock once every shared user has detached. A pending lock
// request keeps new shared users out, so the exclusive lock is not starved.
//
// Time-outs are milliseconds: -1 waits without limit, 0 does not wait, a positive value
// is a deadline on the monotonic clock of the clock seam (platform/clock.h). Other
// negative values are refused (errno EINVAL). Note that COSSemaphore spells "without
// limit" 0xFFFFFFFF instead; the two are not interchangeable.
//
// A shared user keeps a handle (an int, 0 while not attached). The handle carries the
// lock's generation, which Reset() advances: a handle from before a Reset is stale, and
// its detach only clears it, so it cannot take a count away from users attached later.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

enum : int {
  LAN_ACC_FREE = 0,
  LAN_ACC_USED = 1,
  LAN_ACC_LOCKED = 2,
};

class CLanSyncLock {
 public:
  static constexpr int kMaxLanUsers = 100;
  static constexpr long kWaitForever = -1;
  // Lock levels passed by the callers.
  static constexpr int kLockLevelShort = 1;  // hardware updates, sends, link checks, file loads
  static constexpr int kLockLevelSetup = 2;  // setup store, restore and delete

  // The process-wide lock, created on first use.
  static CLanSyncLock* GetInstance();

  CLanSyncLock() = default;
  ~CLanSyncLock() = default;
  CLanSyncLock(const CLanSyncLock&) = delete;
  CLanSyncLock& operator=(const CLanSyncLock&) = delete;

  // Attaches a shared user. 0 attached (the handle set non-zero), 1 not within the
  // time-out (errno 0), -1 error. A handle that is attached already: warning, 0.
  int AttachLanUser(long msTimeout, int* attached);
  // Detaches a shared user and clears its handle. 0, or -1 (errno EPERM) when the level
  // is not LAN_ACC_USED. A handle of 0 or a stale handle: 0 at once.
  int DetachLanUser(int* attached);
  // Takes the lock exclusively with the caller's lock level. 0 locked, 1 not within the
  // time-out (errno 0), -1 error. A holder that locks again waits for itself.
  int LockLanAcc(long msTimeout, int level);
  // Releases the exclusive lock (any thread may). 0, or -1 with errno EPERM when the
  // lock is not held.
  int UnlockLanAcc();
  // True while the exclusive lock is held by a LockLanAcc of the calling thread.
  bool IsLockedByThisThread() const;
  // True while a LockLanAcc call is waiting or running: shared users detach early.
  bool IsLockWanted() const { return m_nLockRequests.load() > 0; }

  int GetLockLevel() const;
  int GetLanAccLevel() const;
  int GetAttachedUsers() const;

  // Time (seconds of the real-time clock) of the last communication of a TCP session.
  int SetLastCommTime(long t);
  long GetLastCommTime() const;

  // Open TCP sessions; each change logs "INF: CLanSyncLock::%s() (line %d):
  // m_numTcpipClients=%lu.\n". Increase saturates, decrease stops at 0. Return 0.
  int IncreaseNumTcpipClients();
  int DecreaseNumTcpipClients();
  int ResetNumTcpipClients();
  unsigned long GetNumTcpipClients() const;

  // Frees the lock: no requests, level free, no users; every waiter wakes and tests
  // again; handles attached before become stale. Resets the TCP session count. 0.
  int Reset();

  // "LAN_ACC_FREE", "LAN_ACC_USED", "LAN_ACC_LOCKED", "??".
  static const char* LanAccLevelToStr(int level);
  // "ERR: CLanSyncLock::<func>() (line <n>): <opr>=<value>, errno=<err> (<text>)\n".
  void TraceOprErr(int value, int err, const char* opr, const char* func, int line) const;

 private:
  bool SharedUserMayEnter() const;
  // Waits on the condition until `ready` holds or the deadline passes (deadline 0: no
  // limit). Called with the mutex held. 0 ready, 1 time-out. `onWake` runs after every
  // wake-up, under the mutex. A short spin for a change of state comes first.
  template <typename Ready, typename OnWake>
  int WaitFor(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, Ready ready, OnWake onWake);

  // Counts the state changes and wakes the waiters (called with the mutex held).
  void Changed();

  mutable std::mutex m_mutex;
  std::condition_variable m_cond;
  std::atomic<uint32_t> m_changes{0};  // read without the mutex by a spinning waiter
  int m_lanAccLevel = LAN_ACC_FREE;
  int m_lockLevel = 0;
  std::thread::id m_owner;  // the thread that holds the exclusive lock
  int m_attachedUsers = 0;
  std::atomic<int> m_nLockRequests{0};
  long m_lastCommTime = 0;
  int32_t m_generation = 1;  // never 0: a handle of 0 means not attached

  mutable std::mutex m_tcpMutex;
  unsigned long m_numTcpipClients = 0;
};
