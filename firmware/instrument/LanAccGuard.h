#pragma once
// Holds the LAN access lock for a scope when it could be taken; work runs either way. A
// thread that already holds it (a setup restore running its hardware update) goes on
// under that lock instead of waiting for itself.
#include "firmware/remotecore/CLanSyncLock.h"

class LanAccGuard {
 public:
  static constexpr long kTimeoutMs = 1500;

  LanAccGuard() { take(); }
  ~LanAccGuard() { release(); }
  LanAccGuard(const LanAccGuard&) = delete;
  LanAccGuard& operator=(const LanAccGuard&) = delete;

  bool held() const { return m_held; }
  void take() {
    if (!m_held && !CLanSyncLock::GetInstance()->IsLockedByThisThread()) {
      m_held = CLanSyncLock::GetInstance()->LockLanAcc(kTimeoutMs, CLanSyncLock::kLockLevelShort) == 0;
    }
  }
  void release() {
    if (m_held) {
      CLanSyncLock::GetInstance()->UnlockLanAcc();
      m_held = false;
    }
  }

 private:
  bool m_held = false;
};
