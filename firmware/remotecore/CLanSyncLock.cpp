/*
 * Arbitrates LAN access between shared users, of whom up to kMaxLanUsers may be attached at once,
 * and one exclusive lock holder, all under m_mutex with a single condition variable. Every state
 * change bumps m_changes and notifies. WaitFor watches that counter briefly, then sleeps in short
 * slices measured on platform::nowMs. A pending lock request (m_nLockRequests) keeps new shared
 * users out while those already attached detach. Reset bumps m_generation, which makes earlier
 * attach tokens stale and tells waiting lockers that their request was dropped from the count. The
 * TCP client count lives under its own mutex.
 */
#include "firmware/remotecore/CLanSyncLock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <system_error>

#include "firmware/foundation/Log.h"
#include "platform/clock.h"

namespace {

// Longest single wait on the condition before the deadline is checked again on the clock
// seam (a virtual clock in tests moves only when a test advances it).
constexpr uint64_t kWaitSliceMs = 10;

// A holder keeps the lock for one send or one register update, much shorter than a
// sleep on the condition and the wake-up after it. So a waiter first watches for a
// change of the lock's state for this long before it sleeps.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

// -1 (no limit), 0 or a positive time-out; anything else is refused with EINVAL.
bool ValidTimeout(long ms, const char* func, int line) {
  // -1 passes here and later means no limit, because DeadlineOf turns it into 0. The callers
  // handle 0 themselves as a single try without waiting.
  if (ms >= -1) return true;
  errno = EINVAL;
  LOG_ERR("CLanSyncLock::%s() (line %d): invalid msTimeout=%ld.\n", func, line, ms);
  return false;
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// 0 is WaitFor's marker for no deadline. For example, ms 250 at now 10000 gives 10250.
uint64_t DeadlineOf(long ms) {
  return ms > 0 ? platform::nowMs() + static_cast<uint64_t>(ms) : 0;
}

}  // namespace

CLanSyncLock* CLanSyncLock::GetInstance() {
  static CLanSyncLock instance;
  return &instance;
}

const char* CLanSyncLock::LanAccLevelToStr(int level) {
  switch (level) {
    case LAN_ACC_FREE: return "LAN_ACC_FREE";
    case LAN_ACC_USED: return "LAN_ACC_USED";
    case LAN_ACC_LOCKED: return "LAN_ACC_LOCKED";
    default: return "??";
  }
}

void CLanSyncLock::TraceOprErr(int value, int err, const char* opr, const char* func, int line) const {
  char buf[128];
  const char* text = strerror_r(err, buf, sizeof buf);
  const bool named = func != nullptr;
  LOG_ERR("CLanSyncLock%s%s%s (line %d): %s=%d, errno=%d (%s)\n", named ? "::" : "", named ? func : "",
          named ? "()" : "", line, opr != nullptr ? opr : "status", value, err, text);
}

// Refuses entry while any lock request is pending, even if user slots remain.
bool CLanSyncLock::SharedUserMayEnter() const {
  if (m_nLockRequests.load() != 0) return false;
  return m_lanAccLevel == LAN_ACC_FREE || (m_lanAccLevel == LAN_ACC_USED && m_attachedUsers < kMaxLanUsers);
}

// The caller holds the lock on entry and on return. Returns 0 once ready() holds, or 1 when the
// deadline passes first. onWake runs after every sleep, and after the spin if a change was seen,
// so it always runs before ready() is asked again.
template <typename Ready, typename OnWake>
int CLanSyncLock::WaitFor(std::unique_lock<std::mutex>& lock, uint64_t deadlineMs, Ready ready, OnWake onWake) {
  if (ready()) return 0;
  // Read under the lock, so any Changed() after this point, even one made while unlocked, shows up
  // as a different value.
  const uint32_t seen = m_changes.load();
  // The spin runs without the mutex so that the holder can release it. It ends at the first change
  // or after 50 microseconds.
  lock.unlock();
  const auto spinEnd = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  while (m_changes.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < spinEnd) {
    for (int i = 0; i < 32; ++i) CpuRelax();
  }
  lock.lock();
  if (m_changes.load() != seen) onWake();
  while (!ready()) {
    // With no deadline, sleep until notified; a spurious wake only loops back to ready().
    if (deadlineMs == 0) {
      m_cond.wait(lock);
    } else {
      const uint64_t now = platform::nowMs();
      if (now >= deadlineMs) return 1;
      // Each sleep is capped at 10 ms so the clock seam is read again. With 25 ms left, the first
      // slice is 10 ms.
      const uint64_t slice = std::min(deadlineMs - now, kWaitSliceMs);
      m_cond.wait_for(lock, std::chrono::milliseconds(slice));
    }
    onWake();
  }
  return 0;
}

void CLanSyncLock::Changed() {
  m_changes.fetch_add(1);
  m_cond.notify_all();
}

int CLanSyncLock::AttachLanUser(long msTimeout, int* attached) {
  if (!ValidTimeout(msTimeout, __func__, __LINE__)) return -1;
  const uint64_t deadline = DeadlineOf(msTimeout);
  try {
    std::unique_lock lock(m_mutex);
    // A non-zero token equal to the current generation means this caller is already counted, so it
    // is not counted twice.
    if (attached != nullptr && *attached != 0) {
      if (*attached == m_generation) {
        LOG_WRN("CLanSyncLock::%s() (line %d): already attached!\n", __func__, __LINE__);
        return 0;
      }
      *attached = 0;  // attached before a reset: no longer counted, attach anew
    }
    int result = 0;
    if (!SharedUserMayEnter()) {
      // msTimeout 0 is a single try that returns 1 when entry is refused now.
      if (msTimeout == 0) {
        result = 1;
      } else {
        result = WaitFor(lock, deadline, [this] { return SharedUserMayEnter(); }, [] {});
      }
    }
    if (result == 0) {
      ++m_attachedUsers;
      m_lanAccLevel = LAN_ACC_USED;
      // The token records the generation. After a Reset it no longer matches, and DetachLanUser
      // then leaves the count alone.
      if (attached != nullptr) *attached = m_generation;
    } else {
      // errno 0 separates a time-out or refused try (1) from the -1 failures, which set errno.
      errno = 0;
    }
    return result;
  } catch (const std::system_error& e) {
    errno = e.code().value();
    TraceOprErr(e.code().value(), e.code().value(), "pthread_cond_timedwait()", __func__, __LINE__);
    return -1;
  }
}

int CLanSyncLock::DetachLanUser(int* attached) {
  // A zero token means not attached, so this is a no-op. A null pointer skips the generation check
  // entirely.
  if (attached != nullptr && *attached == 0) return 0;
  try {
    std::unique_lock lock(m_mutex);
    if (attached != nullptr) {
      // The token is cleared in both cases, so detaching twice does nothing the second time.
      const bool stale = *attached != m_generation;
      *attached = 0;
      if (stale) return 0;  // its count went with the reset
    }
    // Detaching while the level is FREE or LOCKED is refused with EPERM.
    if (m_lanAccLevel != LAN_ACC_USED) {
      errno = EPERM;
      LOG_ERR("CLanSyncLock::%s() (line %d): m_lanAccLevel=%s.\n", __func__, __LINE__,
              LanAccLevelToStr(m_lanAccLevel));
      return -1;
    }
    // When the last user leaves, the level becomes FREE. Changed() wakes both waiting attachers
    // and waiting lockers.
    if (m_attachedUsers > 0) --m_attachedUsers;
    if (m_attachedUsers == 0) m_lanAccLevel = LAN_ACC_FREE;
    Changed();
    return 0;
  } catch (const std::system_error& e) {
    errno = e.code().value();
    TraceOprErr(e.code().value(), e.code().value(), "pthread_mutex_lock()", __func__, __LINE__);
    return -1;
  }
}

int CLanSyncLock::LockLanAcc(long msTimeout, int level) {
  if (!ValidTimeout(msTimeout, __func__, __LINE__)) return -1;
  const uint64_t deadline = DeadlineOf(msTimeout);
  try {
    std::unique_lock lock(m_mutex);
    // At INT_MAX pending requests a further one is refused, so the increment below cannot
    // overflow.
    if (m_nLockRequests.load() == INT_MAX) {
      LOG_ERR("CLanSyncLock::%s() (line %d): m_nLockRequests=%d exceeds max.\n", __func__, __LINE__,
              m_nLockRequests.load());
      return -1;
    }
    // From now on no new shared user may enter.
    ++m_nLockRequests;
    // Remembers which generation the increment belongs to, since a Reset during the wait zeroes
    // m_nLockRequests.
    int32_t generation = m_generation;
    int result = 0;
    auto isFree = [this] { return m_lanAccLevel == LAN_ACC_FREE; };
    if (!isFree()) {
      if (msTimeout == 0) {
        result = 1;
      } else {
        // A reset while waiting dropped this request from the count: count it again.
        auto recount = [this, &generation] {
          // Runs on each wake under the lock, so the count is restored before isFree() is checked
          // again.
          if (generation != m_generation) {
            generation = m_generation;
            ++m_nLockRequests;
          }
        };
        result = WaitFor(lock, deadline, isFree, recount);
      }
    }
    if (result == 0) {
      // The level is stored as given. The owner is kept for IsLockedByThisThread.
      m_lockLevel = level;
      m_lanAccLevel = LAN_ACC_LOCKED;
      m_owner = std::this_thread::get_id();
    } else {
      errno = 0;
    }
    // The request is withdrawn on success and on time-out. The `> 0` test keeps the count from
    // going negative. After a success no wake-up is sent, because the LOCKED level keeps shared
    // users out anyway.
    if (generation == m_generation && m_nLockRequests.load() > 0) --m_nLockRequests;
    // Shared users held back by this request may enter now.
    if (m_nLockRequests.load() == 0 && result != 0) Changed();
    return result;
  } catch (const std::system_error& e) {
    errno = e.code().value();
    TraceOprErr(e.code().value(), e.code().value(), "pthread_cond_timedwait()", __func__, __LINE__);
    return -1;
  }
}

int CLanSyncLock::UnlockLanAcc() {
  try {
    std::unique_lock lock(m_mutex);
    // Only the level is checked here, not m_owner, so the call succeeds from any thread while the
    // access is locked.
    if (m_lanAccLevel != LAN_ACC_LOCKED) {
      errno = EPERM;
      return -1;
    }
    m_lanAccLevel = LAN_ACC_FREE;
    m_lockLevel = 0;
    m_owner = {};
    Changed();
    return 0;
  } catch (const std::system_error& e) {
    errno = e.code().value();
    TraceOprErr(e.code().value(), e.code().value(), "pthread_mutex_lock()", __func__, __LINE__);
    return -1;
  }
}

// Level and owner are read under one lock, so they are consistent with each other.
bool CLanSyncLock::IsLockedByThisThread() const {
  std::lock_guard lock(m_mutex);
  return m_lanAccLevel == LAN_ACC_LOCKED && m_owner == std::this_thread::get_id();
}

int CLanSyncLock::GetLockLevel() const {
  std::lock_guard lock(m_mutex);
  return m_lockLevel;
}

int CLanSyncLock::GetLanAccLevel() const {
  std::lock_guard lock(m_mutex);
  return m_lanAccLevel;
}

int CLanSyncLock::GetAttachedUsers() const {
  std::lock_guard lock(m_mutex);
  return m_attachedUsers;
}

int CLanSyncLock::SetLastCommTime(long t) {
  std::lock_guard lock(m_mutex);
  m_lastCommTime = t;
  return 0;
}

long CLanSyncLock::GetLastCommTime() const {
  std::lock_guard lock(m_mutex);
  return m_lastCommTime;
}

int CLanSyncLock::IncreaseNumTcpipClients() {
  std::lock_guard lock(m_tcpMutex);
  // The counter stops at ULONG_MAX here and at 0 in DecreaseNumTcpipClients, so it never wraps.
  if (m_numTcpipClients < ULONG_MAX) ++m_numTcpipClients;
  LOG_INF("CLanSyncLock::%s() (line %d): m_numTcpipClients=%lu.\n", __func__, __LINE__, m_numTcpipClients);
  return 0;
}

int CLanSyncLock::DecreaseNumTcpipClients() {
  std::lock_guard lock(m_tcpMutex);
  if (m_numTcpipClients > 0) --m_numTcpipClients;
  LOG_INF("CLanSyncLock::%s() (line %d): m_numTcpipClients=%lu.\n", __func__, __LINE__, m_numTcpipClients);
  return 0;
}

int CLanSyncLock::ResetNumTcpipClients() {
  std::lock_guard lock(m_tcpMutex);
  m_numTcpipClients = 0;
  LOG_INF("CLanSyncLock::%s() (line %d): m_numTcpipClients=%lu.\n", __func__, __LINE__, m_numTcpipClients);
  return 0;
}

unsigned long CLanSyncLock::GetNumTcpipClients() const {
  std::lock_guard lock(m_tcpMutex);
  return m_numTcpipClients;
}

// Clears every holder and pending request without asking them. The TCP count is cleared only after
// m_mutex is released, so the two mutexes are never held together.
int CLanSyncLock::Reset() {
  {
    std::lock_guard lock(m_mutex);
    m_nLockRequests.store(0);
    m_lanAccLevel = LAN_ACC_FREE;
    m_lockLevel = 0;
    m_owner = {};
    m_attachedUsers = 0;
    // Wraps from INT32_MAX to 1, never to 0, because a zero token means not attached.
    m_generation = (m_generation == INT32_MAX) ? 1 : m_generation + 1;
    Changed();
  }
  ResetNumTcpipClients();
  return 0;
}
