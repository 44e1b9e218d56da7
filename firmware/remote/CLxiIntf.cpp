/*
 * Brings up and watches the instrument's LAN interface. The address comes from DHCP (a udhcpc
 * process), from a manual address in flash fields, or from a link-local 169.254 search. Init reads
 * the flash configuration and host name, sets up the interface, starts the TCP servers on the SCPI
 * and telnet ports and the UDP server, and then starts the "MonitorLan" thread. That thread
 * rechecks the cable, DHCP renewals, duplicate addresses and ping at intervals, coordinating with
 * other LAN users through CLanSyncLock. procTestRes turns the monitor's state into the LAN error
 * and indicator and publishes the snapshot that getLanState reads. Close stops the thread before
 * taking the interface down.
 */
#include "firmware/remote/CLxiIntf.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "firmware/foundation/Log.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/remotecore/IntfCodes.h"
#include "firmware/storage/CFlashData.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/host_name_label.h"
#include "platform/instrument_paths.h"
#include "platform/net/SimNetwork.h"

namespace {

// Folder of the udhcpc pid and output files; every use goes through instrumentPath.
constexpr const char* kRunFolder = "/var/run";
// Buffer size for one flash field; readField terminates at the last byte, so a field yields at
// most 31 characters.
constexpr int kFieldSize = 32;

platform::CommandRunner& runner() { return platform::CommandRunner::instance(); }

std::string dotted(uint32_t address) { return platform::dottedAddress(address); }

// The flash field's text, or nullopt (with the read error) when it cannot be read.
int readField(char id, char (&out)[kFieldSize]) {
  // The buffer is emptied first, so every failure, a missing store included, leaves callers an
  // empty string. doFirstInit treats that empty string as "no MAC stored yet".
  out[0] = '\0';
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return -1;
  const int n = store->GetField(id, out, kFieldSize);
  if (n < 0) out[0] = '\0';
  // Forced terminator in case GetField filled all 32 bytes without one.
  out[kFieldSize - 1] = '\0';
  return n;
}

// SetField, and on a write (0) the same text into the store's RAM image.
void writeField(char id, const char* text) {
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return;
  // The RAM image is updated only when the flash write returned 0, so a failed write leaves both
  // copies unchanged.
  if (store->SetField(id, text) == 0) store->SetFieldInSharedData(id, text);
}

// Value of one hex digit in either case, or -1 for any other character; doFirstInit stops parsing
// at the first -1.
int hexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six bytes as colon-separated two-digit hex, 17 characters plus terminator, which exactly fills
// text[18]. getMacAddr and the mismatch log use upper case; getAttribute uses lower case.
std::string macText(const platform::HwAddr& mac, bool upper) {
  char text[18];
  std::snprintf(text, sizeof text, upper ? "%02X:%02X:%02X:%02X:%02X:%02X" : "%02x:%02x:%02x:%02x:%02x:%02x", mac[0],
                mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Copies text into buffer: 0, or -1 when it does not fit.
int copyOut(const std::string& text, char* buffer, unsigned long size) {
  // The text fits only with room for its terminator: an 11-character address needs size 12 or
  // more.
  if (buffer == nullptr || text.size() >= size) return -1;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

// Example: 90061 s gives days 1 and rest 3661, so "1 days, 01:01:01". 86400 gives "1 days", and
// 3661 gives "01:01:01". A negative time, such as the -1 that shutdownDhcpClient stores, gives an
// empty text.
std::string leaseText(int seconds) {
  if (seconds < 0) return {};
  char text[64];
  const int days = seconds / 86400;
  const int rest = seconds % 86400;
  if (days == 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", rest / 3600, rest / 60 % 60, rest % 60);
  } else if (rest == 0) {
    std::snprintf(text, sizeof text, "%d days", days);
  } else {
    std::snprintf(text, sizeof text, "%d days, %02d:%02d:%02d", days, rest / 3600, rest / 60 % 60, rest % 60);
  }
  return text;
}

// The value after `key` in a file read with the shared line reader; empty without one.
std::string fileValue(const std::string& hostPath, const char* key) {
  // A file that cannot be opened gives an empty value; the "e" in the mode is glibc's
  // close-on-exec flag.
  FILE* file = std::fopen(hostPath.c_str(), "re");
  if (file == nullptr) return {};
  char value[128] = "";
  CSwUtil::ReadAttrVal(file, key, value, sizeof value);
  std::fclose(file);
  return value;
}

// The LAN access lock as the monitor takes it (holder level 1); released at the end of
// the scope on every path, exceptions included.
class MonitorLock {
 public:
  MonitorLock() = default;
  ~MonitorLock() { release(); }
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
  // 0 locked, 1 busy (time-out), -1 error.
  int take(long ms) {
    // The lock counts as held only when LockLanAcc returned 0, so release after a busy or failed
    // take does nothing.
    const int rc = CLanSyncLock::GetInstance()->LockLanAcc(ms, CLanSyncLock::kLockLevelShort);
    m_held = rc == 0;
    return rc;
  }
  void release() {
    // Safe to call twice: checkLinkState releases early and the destructor releases again without
    // a second unlock.
    if (m_held) CLanSyncLock::GetInstance()->UnlockLanAcc();
    m_held = false;
  }
  bool held() const { return m_held; }

 private:
  bool m_held = false;
};

constexpr const char* kAutoIpMask = "255.255.0.0";
// How long monitorTurn waits for the LAN lock before postponing the whole check.
constexpr long kMonitorLockMs = 500;
// Wait used by checkLinkState when it must take the lock itself, for the base-state read and again
// for the search and tests.
constexpr long kCheckLockMs = 1500;
constexpr uint64_t kRetryMs = 100;  // after a postponed check
constexpr long kQuietLanSec = 15;   // no ping test while the LAN was used this recently

}  // namespace

// ---- link-local address ----------------------------------------------------------------

void CLxiIntf::AutoIp::reset() {
  octet[0] = 169;
  octet[1] = 254;
  octet[2] = 1;
  octet[3] = 0;
  update();
}

void CLxiIntf::AutoIp::update() {
  // The octets are printed as dotted text and parsed by inet_aton, so address is always in network
  // byte order.
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", octet[0], octet[1], octet[2], octet[3]);
  ::inet_aton(text, &address);
}

void CLxiIntf::AutoIp::setRandom(const platform::HwAddr* mac) {
  if (mac != nullptr) {
    const platform::HwAddr& m = *mac;
    // The seed packs MAC bytes 0 to 3 with byte 0 lowest, then adds byte 4 and byte 5 times 256. A
    // given MAC therefore always yields the same candidate sequence. Example: 00:11:22:33:44:55
    // gives 0x33221100 + 0x44 + 0x5500 = 0x33226644.
    const uint32_t seed = (static_cast<uint32_t>(m[3]) << 24 | static_cast<uint32_t>(m[2]) << 16 |
                           static_cast<uint32_t>(m[1]) << 8 | m[0]) +
                          m[4] + static_cast<uint32_t>(m[5]) * 256u;
    m_random.seed(seed);
  }
  m_random();  // the first two draws would be the fixed octets 169 and 254
  m_random();
  octet[0] = 169;
  octet[1] = 254;
  // Octet 2 is drawn from 1 to 254 and octet 3 from 0 to 255, matching the range setNext cycles
  // through.
  octet[2] = static_cast<int16_t>(1 + m_random() % 254);
  octet[3] = static_cast<int16_t>(m_random() % 256);
  update();
}

void CLxiIntf::AutoIp::setNext() {
  if (++octet[3] > 255) {
    octet[3] = 0;
    if (++octet[2] > 254) {
      octet[2] = 1;
      if (++octet[1] > 254) {
        octet[1] = 254;
        if (++octet[0] > 169) octet[0] = 169;
      }
    }
  }
  update();
}

int CLxiIntf::findAutoIpAddr(long maxTries, long maxSeconds) {
  checkNetworkBaseState();
  // The interface already holds an address, so there is nothing to search and the call counts as
  // found.
  if (m_ifUp) return 1;
  // No search in manual mode or without a cable; the result is 0.
  if (m_configMode == MAN_IP || !m_link) return 0;
  // The first candidate is remembered, so a full cycle through all 254 × 256 addresses ends the
  // search with status -2.
  const uint32_t start = m_autoIp.address.s_addr;
  LOG_INF("Beginning of CLxiIntf::%s() (line=%d).\n", __func__, __LINE__);
  long tries = 0;
  int status = 0;
  const uint64_t t0 = monitorClock().nowMs();
  int found = 0;
  // Status 0 means keep trying and 1 means done. Negative values stop: -1 set-up failed or cable
  // lost, -2 cycle complete, -3 try limit, -4 time limit. A negative maxTries or maxSeconds means
  // no limit: setupNetworkInterface searches for up to 30 s, checkLinkState for up to 10
  // candidates.
  while (status == 0 && !exitRequested()) {
    const uint32_t candidate = m_autoIp.address.s_addr;
    const platform::Argv ifconfig = {"ifconfig", m_config.ifname, dotted(candidate), "netmask", kAutoIpMask, "up"};
    const int r = runner().run(ifconfig);
    checkNetworkBaseState();
    if (r == -1 || !m_ifUp) {
      LOG_ERR("CLxiIntf::%s() (line=%d): system('%s') failed.\n", __func__, __LINE__,
              platform::describeArgv(ifconfig).c_str());
      status = -1;
      break;
    }
    m_ip = getNetworkAttr(1, m_config.ifname.c_str());
    m_mask = getNetworkAttr(2, m_config.ifname.c_str());
    if (m_ip != candidate) {
      // A DHCP client set its own address meanwhile.
      m_gateway = 0;
      LOG_INF("CLxiIntf::%s() (line=%d): obtained DHCP-IP %s.\n", __func__, __LINE__, dotted(m_ip).c_str());
      status = 1;
      found = 1;
      break;
    }
    // A candidate that another station answers for, or a lost cable, takes the interface down, so
    // m_ifUp turns false and the last branch moves to the next candidate.
    if (!m_link || isDuplicateIp(candidate, m_config.ifname.c_str())) {
      shutdownNetworkInterface();
      checkNetworkBaseState();
    }
    if (!m_link) {
      status = -1;
    } else if (m_ifUp) {
      setEffectiveMode(AUTO_IP);
      m_gateway = 0;
      LOG_INF("CLxiIntf::%s() (line=%d): auto-ip %s was setup.\n", __func__, __LINE__, dotted(candidate).c_str());
      status = 1;
      found = 1;
    } else {
      m_autoIp.setNext();
      ++tries;
      // setNext came back to where this call began: every address was tried.
      if (m_autoIp.address.s_addr == start) {
        status = -2;
      } else if (maxTries >= 0 && tries >= maxTries) {
        status = -3;
      } else if (maxSeconds >= 0 && monitorClock().nowMs() >= t0 + static_cast<uint64_t>(maxSeconds) * 1000) {
        status = -4;
      }
    }
  }
  if (status == -2) LOG_WRN("CLxiIntf::%s() (line=%d): no free address was found!.\n", __func__, __LINE__);
  // Only the -2 status is logged; callers learn no more than whether an address was found.
  return found;
}

// ---- the monitor -----------------------------------------------------------------------

void CLxiIntf::CleanupWorkerThread(void* instance) {
  // Static entry with an untyped instance pointer; a null pointer is only logged.
  if (instance == nullptr) {
    LOG_ERR("CLxiIntf::%s() (line %d): pid=%d, threadId=0x%04lX, pInst is null.\n", __func__, __LINE__,
            static_cast<int>(::getpid()), static_cast<unsigned long>(::pthread_self()));
    return;
  }
  static_cast<CLxiIntf*>(instance)->doCleanupWorkerThread();
}

void CLxiIntf::doCleanupWorkerThread() { OnStopThreadRoutine(); }

void CLxiIntf::wakeMonitor() {
  // Adds 1 to the eventfd counter so that monitorWait returns at once. The write result is
  // ignored: a failed wake only lets the wait run to its time-out.
  if (m_wakeFd < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

long CLxiIntf::StopThread(long waitMs) {
  // The exit flag is set and the monitor woken before the base class joins, so the join does not
  // wait out a full check period.
  SetTimeToExit();
  wakeMonitor();
  return COSThread::StopThread(waitMs);
}

void CLxiIntf::monitorWait(uint64_t ms) {
  // Without an eventfd, each wait lasts at most kRetryMs, so the exit flags are still seen within
  // 100 ms.
  if (m_wakeFd >= 0) {
    monitorClock().waitEventMs(m_wakeFd, static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX)));
  } else {
    monitorClock().sleepMs(static_cast<uint32_t>(std::min<uint64_t>(ms, kRetryMs)));
  }
}

void CLxiIntf::ThreadMain() {
  OnStartThreadRoutine("MonitorLan");
  // The first check is one period after start, since Init's setupNetworkInterface has just tested
  // the network.
  m_lastCheckMs = monitorClock().nowMs();
  try {
    while (!IsTimeToExit() && !m_timeToExit) {
      const uint64_t now = monitorClock().nowMs();
      const uint64_t due = m_lastCheckMs + kCheckPeriodMs;
      if (now < due) {
        monitorWait(due - now);
        continue;
      }
      // monitorTurn moves m_lastCheckMs only when the check really ran. A postponed turn leaves
      // the check due, and the retry wait below applies.
      monitorTurn();
      // A postponed check is tried again shortly.
      if (m_lastCheckMs + kCheckPeriodMs <= monitorClock().nowMs() && !IsTimeToExit() && !m_timeToExit) monitorWait(kRetryMs);
    }
  } catch (const std::exception& e) {
    LOG_ERR("CLxiIntf::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CLxiIntf::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  // Runs on every way out of the loop, since exceptions are caught above.
  CleanupWorkerThread(this);
}

void CLxiIntf::monitorTurn() {
  CLanSyncLock* sync = CLanSyncLock::GetInstance();
  MonitorLock lock;
  // rc 1 means another holder has the lock: m_lastCheckMs stays as it is, so ThreadMain retries
  // after kRetryMs.
  const int rc = lock.take(kMonitorLockMs);
  if (rc == 1) return;  // busy: nothing changes, the check comes again
  if (sync->GetNumTcpipClients() < 1) {
    // takeLock is true only when the take failed with an error (rc -1). With rc 0 this turn
    // already holds the lock for the whole call. The check time moves only when checkLinkState did
    // not postpone.
    if (checkLinkState(rc != 0) == 0) m_lastCheckMs = monitorClock().nowMs();
    return;
  }
  // TCP clients connected: only the cable.
  if (rc == 0) {
    // With TCP clients connected only the cable is read, with no commands or tests. A cable change
    // also sets m_stopAllTcp, which GetState reports as IFC_STOP_ALL_TCPIP_CLIENTS when the cable
    // is gone.
    const bool cable = isLanCableConnected();
    if (cable != m_link) {
      m_link = cable;
      m_stopAllTcp = !cable;
      // The lock is given up before procTestRes, which only updates the error, indicator and
      // snapshot.
      lock.release();
      procTestRes();
    }
  }
  m_lastCheckMs = monitorClock().nowMs();
}

// Returns 1 when the check is postponed (not initialised, or lock busy) and 0 otherwise. The
// lambda lets every early return still reach the release and procTestRes below.
int CLxiIntf::checkLinkState(bool takeLock) {
  int result = 0;
  MonitorLock lock;
  [&] {
    if (!m_initialised) {
      result = 1;
      return;
    }
    // The lock is taken here only when the caller does not already hold it.
    if (takeLock && lock.take(kCheckLockMs) == 1) {
      result = 1;
      return;
    }
    checkNetworkBaseState();
    // The lock covers the base-state read; the set-ups below run without it, and it is taken again
    // only for the search, duplicate and ping work.
    lock.release();
    if (!m_link) return;
    long now = nowSeconds();
    // A manual address is retried after the cable returns only if the last error was not a set-up
    // failure or address in use. A refused manual address is therefore not retried every turn.
    if (m_configMode == MAN_IP && m_ip == 0 && m_manAddr != 0 && lanError() != kErrSetup &&
        lanError() != kErrAddrInUse) {
      LOG_INF("CLxiIntf::%s() (line %d): cable connected => setup manual ip ..\n", __func__, __LINE__);
      const int error = setupManualIp();
      setLanError(error);
      if (error == kErrNone) {
        setEffectiveMode(MAN_IP);
        updateLxiIdentificationXml();
        LOG_INF("CLxiIntf::%s() (line %d): manual-ip was configured:\n%s\n\n", __func__, __LINE__,
                networkInfo().c_str());
      } else if (error != kErrNoLink) {
        LOG_WRN("CLxiIntf::%s() (line %d): manual-ip was not configured.\n", __func__, __LINE__);
      }
      now = nowSeconds();
    } else if (m_configMode == DHCP_IP && !clientRunning()) {
      LOG_INF("CLxiIntf::%s() (line %d): cable connected => startup DHCP Client..\n", __func__, __LINE__);
      const int error = setupDhcpIp();
      setLanError(error);
      if (error == kErrNone) {
        setEffectiveMode(DHCP_IP);
        updateLxiIdentificationXml();
        now = nowSeconds();
        m_nextLinkTest = now;
        m_nextDhcpRenewal = now + 2;
        LOG_WRN("CLxiIntf::%s() (line %d): obtained DHCP ip:\n%s\n\n", __func__, __LINE__, networkInfo().c_str());
      } else if (error != kErrNoLink) {
        // DHCP failed for a reason other than the cable: the configured mode becomes AUTO_IP until
        // the next Init resets it to DHCP_IP.
        m_configMode = AUTO_IP;
        setEffectiveMode(AUTO_IP);
      }
    }
    // Renewal is due: the client is signalled, given 2 s, and the interface address is compared
    // with the cached one to log a change.
    if (clientRunning() && m_nextDhcpRenewal <= now) {
      renewDhcpIp();
      checkNetworkBaseState();
      if (effectiveMode() == DHCP_IP && m_ifUp) {
        platform::settleMs(2000);
        const uint32_t address = getNetworkAttr(1, m_config.ifname.c_str());
        if (address != m_ip) {
          m_ip = address;
          m_mask = getNetworkAttr(2, m_config.ifname.c_str());
          updateLxiIdentificationXml();
          LOG_WRN("CLxiIntf::%s() (line %d): DHCP ip was changed:\n%s\n\n", __func__, __LINE__,
                  networkInfo().c_str());
        }
      }
      now = nowSeconds();
      // The next renewal depends on the lease, as nextDhcpRenewTm computes; link tests follow 2 s
      // later.
      m_nextDhcpRenewal = nextDhcpRenewTm(now);
      m_nextLinkTest = now + 2;
    }
    // The client runs but the interface has no address: the renewal error is flagged and logged
    // once.
    if (clientRunning() && !m_ifUp && !m_renewalError) {
      LOG_WRN("CLxiIntf::%s() (line %d): DHCP renewal error.\n", __func__, __LINE__);
      m_renewalError = true;
    } else if (m_ifUp && m_renewalError && effectiveMode() == AUTO_IP && m_ip != m_autoIp.address.s_addr) {
      dhcpAnsweredAgain(__func__, __LINE__);
    }
    // The top bit marks the auto-IP search in the same mask as the test bits, so kLockedWork below
    // can cover all three.
    constexpr int kAutoIpSearch = static_cast<int>(1u << 31);
    int tests = 0;
    // Search when auto-IP is configured and there is no address, or as a temporary address while
    // DHCP renewal fails.
    if ((!m_ifUp && m_configMode == AUTO_IP) ||
        (m_renewalError && m_configMode == DHCP_IP && effectiveMode() == DHCP_IP)) {
      tests |= kAutoIpSearch;
    }
    if (m_nextLinkTest <= now) {
      tests |= m_testMask;
      // The sessions stamp their traffic with the real-time clock.
      const long current = static_cast<long>(std::time(nullptr));
      // Example: last traffic at 100 and now 114 gives 115 >= 114, so the ping is skipped; at 116
      // it runs.
      if ((tests & kTestPing) != 0 && CLanSyncLock::GetInstance()->GetLastCommTime() + kQuietLanSec >= current) {
        tests &= ~kTestPing;
      }
    }
    if (tests == 0 || exitRequested()) return;
    constexpr int kLockedWork = kAutoIpSearch | kTestDuplicate | kTestPing;
    // With the lock busy, all work needing it is dropped for this turn and the call reports 1, so
    // monitorTurn does not advance the check time.
    if ((tests & kLockedWork) != 0 && takeLock && lock.take(kCheckLockMs) == 1) {
      result = 1;
      tests &= ~kLockedWork;
    }
    if (tests == 0) return;
    if ((tests & kAutoIpSearch) != 0) {
      tests &= ~kAutoIpSearch;
      // At most 10 candidates per turn, so one monitor turn stays short.
      if (findAutoIpAddr(10, -1) == 1) {
        if (effectiveMode() == AUTO_IP) {
          updateLxiIdentificationXml();
          LOG_INF("CLxiIntf::%s() (line %d): found (%s) auto-ip:\n%s\n\n", __func__, __LINE__,
                  m_configMode == AUTO_IP ? "constant" : "temporary", networkInfo().c_str());
        }
        checkNetworkBaseState();
        // After a new address, every configured test runs on it.
        tests = m_testMask;
      }
    }
    if (m_link) {
      doCheckLinkState(tests);
      m_nextLinkTest = nowSeconds() + kTestPeriodSec;
    }
  }();
  // Released before procTestRes, which runs on every path, so the indicator also shows a
  // not-initialised interface.
  lock.release();
  procTestRes();
  return result;
}

void CLxiIntf::dhcpAnsweredAgain(const char* func, int line) {
  // Back to DHCP after a temporary auto-IP address. The renewal is due in 2 s so the new lease is
  // confirmed soon.
  setEffectiveMode(DHCP_IP);
  m_renewalError = false;
  m_mask = getNetworkAttr(2, m_config.ifname.c_str());
  m_gateway = 0;
  updateLxiIdentificationXml();
  LOG_INF("CLxiIntf::%s() (line %d): obtained new ip from DHCP:\n%s\n\n", func, line, networkInfo().c_str());
  m_nextDhcpRenewal = nowSeconds() + 2;
}

std::string CLxiIntf::networkInfo() {
  // getNetworkInf truncates to the 1024-byte buffer; the result is copied into the string.
  char info[1024];
  return getNetworkInf(info, sizeof info);
}

CLxiIntf::CLxiIntf(platform::NetSeams seams, Config config) : m_seams(seams), m_config(std::move(config)) {
  // The interface listing, which holds the MAC address, feeds the kernel's random pool.
  runner().runToFile({"ifconfig", m_config.ifname}, platform::instrumentPathForWrite("/dev/urandom"));
  // Non-blocking so Init can drain it. Creation failure leaves -1, and monitorWait then polls in
  // short sleeps.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CLxiIntf::~CLxiIntf() {
  // Close stops the monitor and the servers before the eventfd is closed, so nothing writes to it
  // afterwards.
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

uint16_t CLxiIntf::GetType() const { return IFC_TYPE_LXI; }

std::string CLxiIntf::pidFilePath() const {
  // Example: interface eth0 gives /var/run/udhcpc.eth0.pid, mapped by instrumentPath.
  return platform::instrumentPath(std::string(kRunFolder) + "/udhcpc." + m_config.ifname + ".pid");
}

std::string CLxiIntf::outFilePath() const {
  return platform::instrumentPath(std::string(kRunFolder) + "/udhcpc." + m_config.ifname + ".out");
}

// Monitor-clock seconds. DHCP renewal and link-test times use these, while the ping quiet check
// uses the real-time clock.
long CLxiIntf::nowSeconds() const { return static_cast<long>(monitorClock().nowMs() / 1000); }

// ---- Init and Close -------------------------------------------------------------------

int32_t CLxiIntf::Init() {
  // Reset before reading flash, so an earlier fallback to AUTO_IP does not survive a re-init;
  // MAN_IP is chosen only below, from the flash flag.
  m_configMode = DHCP_IP;
  // A second Init first closes the running interface, monitor and servers.
  if (m_initialised) Close();
  CLanSyncLock::GetInstance()->ResetNumTcpipClients();
  doFirstInit();
  readConfigParams();
  m_initialised = true;
  if (m_manualIp) m_configMode = MAN_IP;
  setupHostName();
  m_stopAllTcp = false;
  m_timeToExit = false;
  // Drains a wake left by the previous Close, so the new monitor's first wait is not cut short.
  if (m_wakeFd >= 0) {
    uint64_t raised = 0;
    while (::read(m_wakeFd, &raised, sizeof raised) > 0) {
    }
  }
  // Every step runs even after an earlier one failed; any failure makes the result -1.
  int32_t result = 0;
  if (const long r = setupNetworkInterface(); r != 0) {
    LOG_ERR("CLxiIntf::%s() (line=%d): setupNetworkInterface()=%ld.\n", __func__, __LINE__, r);
    result = -1;
  }
  if (const long r = startServers(); r != 0) {
    LOG_ERR("CLxiIntf::%s() (line=%d): startServers()=%ld.\n", __func__, __LINE__, r);
    result = -1;
  }
  if (const long r = StartThread(kOSThreadPriorityNormal, 10000); r != 0) {
    LOG_ERR("CLxiIntf::%s() (line=%d): StartThread()=%ld.\n", __func__, __LINE__, r);
    result = -1;
  }
  return result;
}

int32_t CLxiIntf::Close() {
  // Cleared first so a monitor turn still running postpones its check instead of reconfiguring.
  m_initialised = false;
  SignalTimeToExit();
  // The monitor ends before the interface goes down: both change the same state.
  StopThread(1000);
  shutdownNetworkInterface();
  stopServers();
  return 0;
}

void CLxiIntf::SignalTimeToExit() {
  // m_timeToExit is checked by the monitor loop beside the thread's own flag. The exit request
  // also reaches every server that exists.
  m_timeToExit = true;
  SetTimeToExit();
  wakeMonitor();
  if (m_raw) m_raw->SignalTimeToExit();
  if (m_prompt) m_prompt->SignalTimeToExit();
  if (m_udp) m_udp->SignalTimeToExit();
}

uint32_t CLxiIntf::GetState() {
  // The LAN's state bits come from the UDP service; without one there are none.
  if (!m_udp) return 0;
  const uint32_t state = m_udp->GetState();
  // A network configuration received by the UDP service restarts the whole LAN interface. The new
  // UDP server is then told the interface's hardware address.
  if ((state & IFC_RECV_NETCONFIG) != 0) {
    LOG_INF("CLxiIntf::%s() (line %d): IFC_RECV_NETCONFIG => Restart LAN Interface(s).\n", __func__, __LINE__);
    Close();
    Init();
    if (m_udp) m_udp->GetHWaddr(m_config.ifname.c_str());
    m_stopAllTcp = false;
    return 0;
  }
  // exchange clears the request, so each stop-all is reported to exactly one GetState call.
  if (m_stopAllTcp.exchange(false)) {
    LOG_INF("CLxiIntf::%s() (line %d): IFC_STOP_ALL_TCPIP_CLIENTS.\n", __func__, __LINE__);
    return state | IFC_STOP_ALL_TCPIP_CLIENTS;
  }
  return state;
}

// ---- configuration ---------------------------------------------------------------------

int CLxiIntf::doFirstInit() {
  // Runs once per object, but only after a successful MAC read; a failed read is retried at the
  // next Init.
  if (m_firstInitDone) return 0;
  platform::HwAddr hw{};
  if (const int err = getMacAddress(hw, m_config.ifname.c_str()); err != 0) {
    LOG_ERR("CLxiIntf::%s() (line %d): failed at line %ld (errCode=%ld).\n", __func__, __LINE__, static_cast<long>(__LINE__),
            static_cast<long>(err));
    return -1;
  }
  m_firstInitDone = true;
  m_hwAddr = hw;
  // Seeds the auto-IP candidates from the hardware MAC.
  m_autoIp.setRandom(&hw);
  char stored[kFieldSize];
  if (const int n = readField('E', stored); n < 0) {
    LOG_ERR("CLxiIntf::%s() (line %d): failed at line %ld (errCode=%ld).\n", __func__, __LINE__, static_cast<long>(__LINE__),
            static_cast<long>(n));
    return -1;
  }
  // An empty field 'E' is filled from hardware. Example: 00:11:22:33:44:55 is stored as
  // "001122:334455".
  if (stored[0] == '\0') {
    char text[kFieldSize];
    std::snprintf(text, sizeof text, "%02X%02X%02X:%02X%02X%02X", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
    writeField('E', text);
    return 0;
  }
  platform::HwAddr flash{};
  int count = 0;
  const char* p = stored;
  // A colon is skipped before any pair, so both "001122:334455" and "00:11:22:33:44:55" give six
  // bytes.
  while (count < 6 && *p != '\0') {
    if (*p == ':') ++p;
    const int hi = hexNibble(p[0]);
    const int lo = hi < 0 ? -1 : hexNibble(p[1]);
    if (hi < 0 || lo < 0) break;
    flash[count++] = static_cast<uint8_t>(hi << 4 | lo);
    p += 2;
  }
  // An unparsable field logs how many bytes are missing, and a mismatch only warns. Either way the
  // hardware MAC is used and the call succeeds.
  if (count < 6) {
    LOG_ERR("CLxiIntf::%s() (line %d): failed at line %ld (errCode=%ld).\n", __func__, __LINE__, static_cast<long>(__LINE__),
            static_cast<long>(6 - count));
  } else if (flash != hw) {
    LOG_WRN("CLxiIntf::%s() (line %d): HW MAC differs from Flash attribute\n - Flash: %s\n - HW:    %s\n", __func__,
            __LINE__, macText(flash, true).c_str(), macText(hw, true).c_str());
  }
  return 0;
}

int CLxiIntf::readConfigParams() {
  m_hostName.clear();
  m_manufacturer.clear();
  m_model.clear();
  m_serial.clear();
  m_manualIp = false;
  m_manAddr = m_manMask = m_manGateway = 0;
  // Eight fields; one that cannot be read keeps the cleared default above.
  for (const char id : std::string_view("BHDISANG")) {
    char text[kFieldSize];
    if (readField(id, text) < 0) {
      LOG_WRN("CLxiIntf::%s() (line=%d): failed to read flash field '%c'.\n", __func__, __LINE__, id);
      continue;
    }
    switch (id) {
      case 'B':
        // Field 'B': a DHCP-off text selects manual mode. Any other text except "1" or "ON" (any
        // case) is rewritten as "ON".
        if (CSwUtil::isDhcpOffText(text)) {
          m_manualIp = true;
        } else if (std::strcmp(text, "1") != 0 && ::strcasecmp(text, "ON") != 0) {
          writeField('B', "ON");
        }
        break;
      // Names are cut to 31 characters, the most one flash field can hold.
      case 'H': m_hostName = std::string(text).substr(0, 31); break;
      case 'D': m_manufacturer = std::string(text).substr(0, 31); break;
      case 'I': m_model = std::string(text).substr(0, 31); break;
      case 'S': m_serial = std::string(text).substr(0, 31); break;
      default: {
        if (text[0] == '\0') break;
        uint32_t value = 0;
        if (!platform::parseDotted(text, value)) {
          LOG_WRN("CLxiIntf::%s() (line=%d): failed to parse flash field '%c' ('%s').\n", __func__, __LINE__, id, text);
          break;
        }
        (id == 'A' ? m_manAddr : id == 'N' ? m_manMask : m_manGateway) = value;
      }
    }
  }
  return 0;
}

int CLxiIntf::setupHostName() {
  int result = 0;
  try {
    // A stored name that is no host name (written by another path) reaches neither the
    // system nor the daemon's configuration.
    if (!m_hostName.empty() && !platform::isRfc1123Label(m_hostName)) {
      LOG_WRN("CLxiIntf::%s() (line=%d): stored host name '%s' is no valid host name: not used.\n", __func__, __LINE__,
              m_hostName.c_str());
      result = -1;
    } else {
      // A failed sethostname only warns. An empty name skips sethostname but still reaches the
      // daemon's configuration and avahi-set-host-name.
      if (!m_hostName.empty() && m_seams.hostName->setHostName(m_hostName) != 0) {
        const int err = errno;
        LOG_WRN("CLxiIntf::%s() (line=%d): sethostname('%s')=%d, errno=%d (%s).\n", __func__, __LINE__,
                m_hostName.c_str(), -1, err, std::strerror(err));
      }
      if (const int r = CSwUtil::osReplaceStr(CSwUtil::kAvahiConfFile, "host-name=", m_hostName.c_str()); r != 0) {
        const int err = errno;
        LOG_WRN("CLxiIntf::%s() (line=%d): CSwUtil::osReplaceStr()=%d, errno=%d (%s).\n", __func__, __LINE__, r, err,
                std::strerror(err));
        result = -1;
      }
      runner().run({"avahi-set-host-name", m_hostName});
    }
    // The service file is written whether or not the name was usable. Result -1 comes from an
    // invalid name, a daemon configuration error or a service file error.
    if (const int r = CSwUtil::createLxiServiceFile(); r < 0) {
      const int err = errno;
      LOG_WRN("CLxiIntf::%s() (line=%d): CSwUtil::createLxiServiceFile()=%d, errno=%d (%s).\n", __func__, __LINE__, r,
              err, std::strerror(err));
      result = -1;
    }
  } catch (const std::exception& e) {
    LOG_ERR("CLxiIntf::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CLxiIntf::%s() (line=%d): unknown exception.\n", __func__, __LINE__);
  }
  return result;
}

// ---- address set-up --------------------------------------------------------------------

long CLxiIntf::setupNetworkInterface() {
  // Every set-up starts from a down interface with no client, then rereads cable and address.
  shutdownNetworkInterface();
  checkNetworkBaseState();
  if (m_configMode == MAN_IP) {
    setLanError(setupManualIp());
  } else if (m_configMode == DHCP_IP) {
    const int error = setupDhcpIp();
    setLanError(error);
    // A DHCP failure other than a missing cable falls back to AUTO_IP and clears the error.
    // Without a cable the mode stays DHCP, and the monitor starts the client once the cable
    // appears.
    if (error != kErrNone && error != kErrNoLink) {
      setLanError(kErrNone);
      m_configMode = AUTO_IP;
      setEffectiveMode(AUTO_IP);
    }
  }
  if (m_configMode == AUTO_IP) {
    setEffectiveMode(AUTO_IP);
    // Auto-IP search is bounded by 30 s here, with no limit on tries.
    findAutoIpAddr(-1, 30);
  }
  checkNetworkBaseState();
  m_ip = getNetworkAttr(1, m_config.ifname.c_str());
  m_mask = getNetworkAttr(2, m_config.ifname.c_str());
  if (!m_ifUp || m_ip == 0) {
    LOG_WRN("CLxiIntf::%s() (line=%d): network is down.\n", __func__, __LINE__);
  } else {
    updateLxiIdentificationXml();
  }
  const long now = nowSeconds();
  if (!m_link) {
    // Without a cable both times are due now, so the monitor's first check handles them.
    m_nextDhcpRenewal = m_nextLinkTest = now;
  } else {
    if (clientRunning()) {
      renewDhcpIp();
      m_nextDhcpRenewal = nextDhcpRenewTm(now);
      platform::settleMs(2000);
    }
    // Every configured test runs once now; the monitor repeats them 60 s later.
    doCheckLinkState(m_testMask);
    m_nextLinkTest = now + 60;
  }
  procTestRes();
  LOG_INF("CLxiIntf::%s() (line=%d): Network Info:\n%s\n\n", __func__, __LINE__, networkInfo().c_str());
  // Always 0: problems are reported through the LAN error set by procTestRes, not through Init's
  // result.
  return 0;
}

int CLxiIntf::setupDhcpIp() {
  // The effective mode is DHCP_IP even when this returns an error; callers set another mode on
  // fallback.
  setEffectiveMode(DHCP_IP);
  if (!m_link) {
    if (clientRunning()) shutdownDhcpClient();
    LOG_WRN("CLxiIntf::%s() (line=%d): the cable is disconnected => try later.\n", __func__, __LINE__);
    return kErrNoLink;
  }
  // udhcpc is started with -b, so it goes to the background even when no lease arrives.
  startupDhcplient();
  checkNetworkBaseState();
  const uint32_t address = getNetworkAttr(1, m_config.ifname.c_str());
  // kErrSetup when no client process was recorded; kErrAddrInUse when the leased address is
  // already taken.
  if (!clientRunning()) return kErrSetup;
  if (!m_ifUp || address == 0) {
    LOG_INF("CLxiIntf::%s() (line=%d): no DHCP-Server is available.\n", __func__, __LINE__);
    shutdownNetworkInterface();
    return kErrSetup;
  }
  if (isDuplicateIp(address, m_config.ifname.c_str())) {
    LOG_WRN("CLxiIntf::%s() (line=%d): ip %s obtained from DHCP-Server is duplicated.\n", __func__, __LINE__,
            dotted(address).c_str());
    shutdownNetworkInterface();
    return kErrAddrInUse;
  }
  m_ip = address;
  m_mask = getNetworkAttr(2, m_config.ifname.c_str());
  m_gateway = 0;
  return kErrNone;
}

bool CLxiIntf::startupDhcplient() {
  // Any client this object started earlier is stopped first.
  shutdownDhcpClient();
  // The folder of the client's files: only the system may write there, so nobody else
  // chooses the process that a pid file names.
  const std::string folder = platform::instrumentPath(kRunFolder);
  std::error_code ec;
  // The parent folder is created and the run folder made with mode 0755; errors are ignored here
  // and show up as a missing pid file.
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ec);
  ::mkdir(folder.c_str(), 0755);
  const std::string pidFile = pidFilePath();
  const std::string outFile = outFilePath();
  // Stale files are removed so an old pid or lease is never read.
  std::filesystem::remove(pidFile, ec);
  std::filesystem::remove(outFile, ec);
  runner().runToFile({"udhcpc", "-i", m_config.ifname, "-b", "-p", pidFile}, outFile);

  int pid = -1;
  if (FILE* file = std::fopen(pidFile.c_str(), "re"); file != nullptr) {
    if (std::fscanf(file, "%d", &pid) != 1) pid = -1;
    std::fclose(file);
  }
  // The pid file's process must be a DHCP client as the process seam sees it, or it is treated as
  // not started.
  if (pid > 0 && !m_seams.processes->isDhcpClient(pid)) {
    LOG_WRN("CLxiIntf::%s() (line=%d): process %d of the pid file is no DHCP client.\n", __func__, __LINE__, pid);
    pid = -1;
  }
  if (pid < 1) {
    LOG_ERR("CLxiIntf::%s() (line=%d): failed to startup DHCP-Client.\n", __func__, __LINE__);
    m_dhcpPid = -1;
    // Returns true when no client is running and false when one was started.
    return true;
  }
  m_dhcpPid = pid;
  m_leaseTime = 60;
  const std::string lease = fileValue(outFile, "lease time ");
  char* end = nullptr;
  const long value = std::strtol(lease.c_str(), &end, 10);
  // The lease from udhcpc's output is accepted only between 11 and 0x7FFFFFFE seconds; otherwise
  // 60 remains. Example: "lease time 86400" gives 86400.
  if (!lease.empty() && end != lease.c_str() && value > 10 && value < 0x7FFFFFFF) m_leaseTime = static_cast<int>(value);
  return false;
}

int CLxiIntf::shutdownDhcpClient() {
  const int pid = m_dhcpPid;
  // The pid and lease are cleared first, so the client counts as stopped even when signalling
  // fails.
  m_dhcpPid = -1;
  m_leaseTime = -1;
  if (pid <= 0 || !m_seams.processes->isDhcpClient(pid)) return 0;
  int signum = 0;
  // Signal 0 probes for the process; SIGTERM follows only if the probe succeeds, so a logged
  // signum of 0 means the probe failed.
  int r = m_seams.processes->signal(pid, 0);
  if (r == 0) {
    signum = SIGTERM;
    r = m_seams.processes->signal(pid, SIGTERM);
  }
  if (r != 0) {
    const int err = errno;
    LOG_ERR("CLxiIntf::%s() (line=%d): kill(pid=%d, signum=%d)=%d, errno=%d (%s).\n", __func__, __LINE__, pid, signum, r,
            err, std::strerror(err));
  }
  return 0;
}

void CLxiIntf::renewDhcpIp() {
  if (!clientRunning()) return;
  int signum = 0;
  // SIGUSR1 asks udhcpc to renew. A pid that is no DHCP client fails with ESRCH, which the log
  // then shows.
  int r = m_seams.processes->isDhcpClient(m_dhcpPid) ? m_seams.processes->signal(m_dhcpPid, 0) : (errno = ESRCH, -1);
  if (r == 0) {
    signum = SIGUSR1;
    r = m_seams.processes->signal(m_dhcpPid, SIGUSR1);
  }
  if (r != 0) {
    const int err = errno;
    LOG_ERR("CLxiIntf::%s() (line %d): kill(pid=%d, signum=%d)=%d, errno=%d (%s).\n", __func__, __LINE__, m_dhcpPid,
            signum, r, err, std::strerror(err));
  }
}

long CLxiIntf::nextDhcpRenewTm(long now, int leaseTime) {
  // Examples: a lease of 86400 renews in 3600 s; 3600 renews in 1800 s; 60 or 61 renews in 30 s;
  // 62 renews in 31 s.
  if (leaseTime >= 7200) return now + 3600;
  if (leaseTime < 62) return now + 30;
  return now + leaseTime / 2;
}

int CLxiIntf::setupManualIp() {
  if (!m_link) {
    LOG_WRN("CLxiIntf::%s() (line=%d): the cable is disconnected => try later.\n", __func__, __LINE__);
    return kErrNoLink;
  }
  const platform::Argv ifconfig = {"ifconfig", m_config.ifname, dotted(m_manAddr), "netmask", dotted(m_manMask), "up"};
  runner().run(ifconfig);
  checkNetworkBaseState();
  m_ip = getNetworkAttr(1, m_config.ifname.c_str());
  m_mask = getNetworkAttr(2, m_config.ifname.c_str());
  // The set-up counts only if the kernel reports exactly the manual address and mask.
  if (!m_ifUp || m_ip != m_manAddr || m_mask != m_manMask) {
    shutdownNetworkInterface();
    checkNetworkBaseState();
    LOG_ERR("CLxiIntf::%s() (line=%d): system('%s') failed.\n", __func__, __LINE__,
            platform::describeArgv(ifconfig).c_str());
    return kErrSetup;
  }
  if (isDuplicateIp(m_manAddr, m_config.ifname.c_str())) {
    shutdownNetworkInterface();
    checkNetworkBaseState();
    LOG_WRN("CLxiIntf::%s() (line=%d): the manual-ip %s is already in use.\n", __func__, __LINE__,
            dotted(m_manAddr).c_str());
    return kErrAddrInUse;
  }
  // The default route is added only for a non-zero gateway; m_gateway records the configured value
  // either way.
  if (m_manGateway != 0) runner().run({"route", "add", "default", "gw", dotted(m_manGateway)});
  m_gateway = m_manGateway;
  setEffectiveMode(MAN_IP);
  return kErrNone;
}

int CLxiIntf::shutdownNetworkInterface() {
  shutdownDhcpClient();
  int result = 0;
  // This text only serves the logs; the commands below run as separate argument lists.
  const std::string line = "ifconfig " + m_config.ifname + " down; ifconfig " + m_config.ifname + " 0.0.0.0";
  LOG_INF("CLxiIntf::%s() (line=%d): calling system('%s')\n", __func__, __LINE__, line.c_str());
  runner().run({"ifconfig", m_config.ifname, "down"});
  // If clearing the address fails, the addresses are flushed with ip instead, and the result is
  // -1.
  if (runner().run({"ifconfig", m_config.ifname, "0.0.0.0"}) == -1) {
    runner().run({"ip", "addr", "flush", "dev", m_config.ifname});
    LOG_WRN("CLxiIntf::%s() (line=%d): system('%s') failed.\n", __func__, __LINE__, line.c_str());
    result = -1;
  }
  // Every cached link and test value is cleared, m_link included. Callers therefore call
  // checkNetworkBaseState afterwards to read the cable again.
  m_ip = m_mask = m_gateway = 0;
  m_state0 = m_state1 = 0;
  m_link = m_ifUp = m_duplicate = m_pingAnswered = m_renewalError = false;
  m_nextLinkTest = m_nextDhcpRenewal = 0;
  return result;
}

// ---- link state ------------------------------------------------------------------------

void CLxiIntf::checkNetworkBaseState() {
  uint32_t ip = 0;
  unsigned flags = 0;
  // Address and flags both come from the network seam when it answers. Otherwise the cable seam
  // and an ifconfig listing are used.
  const bool asked = m_seams.netIf->address(m_config.ifname, ip) && m_seams.netIf->flags(m_config.ifname, flags);
  const bool link = asked ? (flags & IFF_RUNNING) != 0 : isLanCableConnected();
  if (!asked) ip = getNetworkAttr(1, m_config.ifname.c_str());
  m_ip = ip;
  // Gaining the link cancels a pending stop-all request. Losing it requests one only on the
  // transition, so it is reported once.
  if (link) {
    m_link = true;
    m_stopAllTcp = false;
  } else if (m_link) {
    m_link = false;
    m_stopAllTcp = true;
  }
  // Up means a non-zero address and, when the flags are known, IFF_UP set.
  m_ifUp = ip != 0 && (!asked || (flags & IFF_UP) != 0);
}

void CLxiIntf::doCheckLinkState(int tests) {
  if (clientRunning()) {
    if (!m_ifUp && !m_renewalError) {
      LOG_WRN("CLxiIntf::%s() (line %d): DHCP renewal error.\n", __func__, __LINE__);
      m_renewalError = true;
    } else if (m_ifUp && m_renewalError && effectiveMode() == AUTO_IP) {
      const uint32_t address = getNetworkAttr(1, m_config.ifname.c_str());
      if (address != m_ip) {
        m_ip = address;
        dhcpAnsweredAgain(__func__, __LINE__);
      }
    }
  }
  if (m_ifUp) {
    // The duplicate test runs only when requested and an address exists; an omitted ping counts as
    // answered.
    m_duplicate = (tests & kTestDuplicate) != 0 && m_ip != 0 && isDuplicateIp(m_ip, m_config.ifname.c_str());
    m_pingAnswered = (tests & kTestPing) == 0 ? true : m_ip == 0 ? false : isPingRespond(m_ip);
    // A working address clears an earlier set-up or address-in-use error.
    if (m_ip != 0 && (lanError() == kErrSetup || lanError() == kErrAddrInUse)) setLanError(kErrNone);
  }
}

void CLxiIntf::procTestRes() {
  // Errors in priority order: no cable, then renewal, then down or unanswered ping, then
  // duplicate.
  int error = kErrNone;
  if (!m_link) {
    error = kErrNoLink;
  } else if (m_renewalError) {
    error = kErrRenewal;
  } else if (!m_ifUp || m_ip == 0 || ((m_testMask & kTestPing) != 0 && !m_pingAnswered)) {
    error = kErrDown;
  } else if ((m_testMask & kTestDuplicate) != 0 && m_duplicate) {
    error = kErrDuplicate;
  }
  // Set-up and address-in-use errors stay until replaced by no error, so other errors do not hide
  // them.
  if (error != kErrNone && (lanError() == kErrSetup || lanError() == kErrAddrInUse)) error = lanError();
  setLanError(error);
  if (!m_initialised) {
    setIndicator(kIndNotInit);
  } else if (error == kErrNone) {
    setIndicator(m_identify ? kIndIdentify : kIndOperating);
  } else {
    // A duplicate address keeps the operating indicator; every other error shows the fault
    // indicator.
    setIndicator(error == kErrDuplicate ? kIndOperating : kIndFault);
  }
  std::lock_guard lock(m_snapshotMutex);
  m_snapshot.ip = m_ip;
  m_snapshot.mask = m_mask;
  m_snapshot.gateway = m_gateway;
  // The snapshot packs m_state0 into bits 0 to 7 and m_state1 into bits 8 to 15; getLanState reads
  // it under the same mutex.
  m_snapshot.state = static_cast<unsigned long>(m_state0) | static_cast<unsigned long>(m_state1) << 8;
}

unsigned long CLxiIntf::getLanState(unsigned long* state, unsigned long* ip, unsigned long* mask,
                                    unsigned long* gateway) {
  unsigned long changed = 0;
  // Only differing values are written, and each write sets its bit: 1 state, 2 ip, 4 mask, 8
  // gateway. Null pointers are skipped. Example: only the caller's ip is stale, so ip is written
  // and 2 is returned.
  auto take = [&changed](unsigned long* var, unsigned long value, unsigned long bit) {
    if (var != nullptr && *var != value) {
      *var = value;
      changed |= bit;
    }
  };
  if (m_initialised) {
    std::lock_guard lock(m_snapshotMutex);
    take(state, m_snapshot.state, 1);
    take(ip, m_snapshot.ip, 2);
    take(mask, m_snapshot.mask, 4);
    take(gateway, m_snapshot.gateway, 8);
  } else {
    // Before Init, or after Close, every value reads as 0.
    take(state, 0, 1);
    take(ip, 0, 2);
    take(mask, 0, 4);
    take(gateway, 0, 8);
  }
  return changed;
}

// ---- interface queries -----------------------------------------------------------------

std::string CLxiIntf::ifconfigValue(const char* ifname, const char* key) {
  std::string listing;
  runner().run({"ifconfig", ifname != nullptr ? ifname : ""}, &listing);
  // The listing is read through a memory stream, so the shared line reader needs no temporary
  // file.
  FILE* file = ::fmemopen(listing.data(), listing.size(), "r");
  if (file == nullptr) return {};
  char value[64] = "";
  CSwUtil::ReadAttrVal(file, key, value, sizeof value);
  std::fclose(file);
  std::string text = value;
  // Only the first word of the value is kept, cut at the first blank or tab.
  return text.substr(0, text.find_first_of(" \t"));
}

uint32_t CLxiIntf::getNetworkAttr(int kind, const char* ifname) {
  const std::string name = ifname != nullptr ? ifname : "";
  uint32_t value = 0;
  // kind 1 is the address and 2 the mask, from the seam or else from ifconfig. 3 is the gateway,
  // known only in manual mode; any other kind gives 0.
  if (kind == 1 || kind == 2) {
    const bool asked = kind == 1 ? m_seams.netIf->address(name, value) : m_seams.netIf->netmask(name, value);
    if (asked) return value;
    if (!platform::parseDotted(ifconfigValue(name.c_str(), kind == 1 ? "inet addr:" : "Mask:"), value)) return 0;
    return value;
  }
  if (kind == 3 && m_manualIp) return m_manGateway;
  return 0;
}

int CLxiIntf::getMacAddress(platform::HwAddr& mac, const char* ifname) {
  const std::string name = ifname != nullptr ? ifname : "";
  if (m_seams.netIf->hwAddress(name, mac)) return 0;
  mac.fill(0);
  const std::string text = ifconfigValue(name.c_str(), "HWaddr");
  unsigned v[6];
  int used = 0;
  // The fallback accepts exactly 17 characters of six hex pairs; %n checks that the whole text was
  // used. Otherwise mac stays zeroed and -1 is returned.
  if (text.size() == 17 &&
      std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &used) == 6 &&
      used == 17) {
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(v[i]);
    return 0;
  }
  return -1;
}

bool CLxiIntf::isLanCableConnected() { return m_seams.netIf->cableConnected(); }

bool CLxiIntf::isDuplicateIp(uint32_t address, const char* ifname) {
  // arping in duplicate-detection mode sends two probes; exit status 1 means a reply came.
  const platform::Argv argv = {"arping", "-D", "-I", ifname != nullptr ? ifname : "", "-c", "2", dotted(address)};
  const int status = runner().run(argv);
  if (status == 1) return true;  // another station answered for the address
  if (status != 0) {
    LOG_WRN("CLxiIntf::%s() (line=%d): '%s' failed with %d: no duplicate assumed.\n", __func__, __LINE__,
            platform::describeArgv(argv).c_str(), status);
  }
  // A failed arping counts as no duplicate, so a missing tool never takes the address down.
  return false;
}

bool CLxiIntf::isPingRespond(uint32_t address) {
  // One 20-byte ping with a one-second wait and deadline; exit status 0 means answered.
  return runner().run({"ping", "-c", "1", "-s", "20", "-W", "1", "-w", "1", dotted(address)}) == 0;
}

bool CLxiIntf::isNetworkUp() {
  uint32_t ip = 0;
  // The seam's address when it answers, otherwise any value after "inet addr:" in the listing.
  return m_seams.netIf->address(m_config.ifname, ip) ? ip != 0 : !ifconfigValue(m_config.ifname.c_str(), "inet addr:").empty();
}

// ---- servers ---------------------------------------------------------------------------

long CLxiIntf::startServers() {
  // Running servers are stopped first, so each server exists at most once.
  if (m_raw || m_prompt || m_udp) stopServers();
  long result = 0;
  // Servers on the telnet port get manufacturer, model and serial for their banner. A failed Init
  // makes the result -1 while the remaining servers still start.
  auto start = [&](std::unique_ptr<CTcpipServer>& server, int port, bool banner) {
    server = std::make_unique<CTcpipServer>(port, banner ? m_manufacturer.c_str() : nullptr,
                                            banner ? m_model.c_str() : nullptr, banner ? m_serial.c_str() : nullptr,
                                            m_config.bindAddress, m_config.manager);
    server->setNetIf(m_seams.netIf);
    if (const int32_t r = server->Init(); r != 0) {
      // The second number of this log line is the port, not a line.
      LOG_WRN("CLxiIntf::%s() (line=%d): error %ld at line %ld\n", "startServers", __LINE__, static_cast<long>(r),
              static_cast<long>(port));
      result = -1;
    }
  };
  start(m_raw, m_config.scpiPort, false);
  start(m_prompt, m_config.telnetPort, true);
  m_udp = std::make_unique<CUdpServer>(m_config.ifname.c_str(), m_config.udpPort, m_config.bindAddress,
                                       m_config.manager, m_seams.netIf);
  if (const int r = m_udp->Init(); r != 0) {
    LOG_WRN("CLxiIntf::%s() (line=%d): error %ld at line %ld\n", "startServers", __LINE__, static_cast<long>(r),
            static_cast<long>(m_config.udpPort));
    result = -1;
  }
  return result;
}

long CLxiIntf::stopServers() {
  if (!m_raw && !m_prompt && !m_udp) return 0;
  // All servers are told to exit before the first Close. The members are moved out, so they are
  // already null while closing.
  SignalTimeToExit();
  std::unique_ptr<CTcpipServer> raw = std::move(m_raw);
  std::unique_ptr<CTcpipServer> prompt = std::move(m_prompt);
  std::unique_ptr<CUdpServer> udp = std::move(m_udp);
  if (raw) raw->Close();
  raw.reset();
  if (prompt) prompt->Close();
  prompt.reset();
  if (udp) udp->Close();
  udp.reset();
  return 0;
}

int CLxiIntf::getKeepaliveOption(int& on, int& count, int& idle, int& interval) {
  // The keepalive options are read from the SCPI-port server only.
  if (!m_raw) return -1;
  return m_raw->getKeepaliveOption(on, count, idle, interval);
}

int CLxiIntf::setKeepaliveOption(int on, int count, int idle, int interval) {
  int result = 0;
  // Set on both TCP servers. A missing server gives -1; otherwise the last non-zero result is
  // returned.
  for (CTcpipServer* server : {m_raw.get(), m_prompt.get()}) {
    if (server == nullptr) {
      result = -1;
    } else if (const int r = server->setKeepaliveOption(on, count, idle, interval); r != 0) {
      result = r;
    }
  }
  return result;
}

// ---- other LAN operations --------------------------------------------------------------

bool CLxiIntf::isDhcpEnabled() {
  // While running with servers, the loaded flag answers; otherwise flash field 'B' is read, and an
  // unreadable field counts as enabled.
  if (m_initialised && m_raw) return !m_manualIp;
  char text[kFieldSize];
  if (readField('B', text) < 0) return true;
  return !CSwUtil::isDhcpOffText(text);
}

int CLxiIntf::getAttribute(int attribute, char* buffer, unsigned long size) {
  std::string text;
  switch (attribute) {
    case 0: {
      platform::HwAddr mac{};
      getMacAddress(mac, m_config.ifname.c_str());
      text = macText(mac, false);
      break;
    }
    case 1:
    case 2: text = dotted(getNetworkAttr(attribute, m_config.ifname.c_str())); break;
    case 3: text = dotted(m_manualIp ? m_manGateway : 0); break;
    default: return LXI_ERROR_INV_ATTR;
  }
  return copyOut(text, buffer, size);
}

int CLxiIntf::getMacAddr(char* buffer, unsigned long size) {
  platform::HwAddr mac{};
  // A MAC that cannot be read is reported as all zeros.
  if (getMacAddress(mac, m_config.ifname.c_str()) != 0) mac.fill(0);
  const std::string text = macText(mac, true);
  if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", text.c_str());
  // Always the full 17-character length, even when snprintf truncated the copy or no buffer was
  // given.
  return static_cast<int>(text.size());
}

void CLxiIntf::setTelnetDaemonState(unsigned char on) {
  const platform::Argv stop = {"pkill", "-SIGTERM", "telnetd"};
  if (on != 0) {
    // A running daemon is stopped first, so switching on never leaves two instances.
    if (m_telnetOn) runner().run(stop);
    // The daemon asks for a login: no shell is handed out without one.
    runner().run({"/usr/sbin/telnetd", "-l", "/bin/login"});
    m_telnetOn = true;
  } else {
    runner().run(stop);
    m_telnetOn = false;
  }
}

const char* CLxiIntf::getIpTypeName(int mode) {
  switch (mode) {
    case DHCP_IP: return "DHCP_IP";
    case AUTO_IP: return "AUTO_IP";
    case MAN_IP: return "MAN_IP";
    case GDB_IP: return "GDB_IP";
    default: return "??";
  }
}

const char* CLxiIntf::getNetworkInf(char* buffer, unsigned long size) {
  if (buffer == nullptr || size == 0) return "";
  char mac[32] = "";
  getAttribute(0, mac, sizeof mac);
  char mdns[64] = "N/A";
  // "N/A" is rewritten when the mDNS host name cannot be read, since the call may have changed the
  // buffer.
  if (CSwUtil::getMdnsHostName(mdns, sizeof mdns) < 0) std::snprintf(mdns, sizeof mdns, "N/A");
  const std::string host = m_seams.hostName->hostName();
  const std::string domain = m_seams.hostName->domainName();
  const int n = std::snprintf(buffer, size,
                              " - IP:          %s\n - Subnet:      %s\n - Gateway:     %s\n - MAC-Address: %s\n"
                              " - Host Name:   %s\n - Domain Name: %s\n - MNDS Host:   %s\n - LCI-Mode:    %s\n"
                              " - IP-Type:     %s",
                              dotted(m_ip).c_str(), dotted(m_mask).c_str(), dotted(m_gateway).c_str(), mac, host.c_str(),
                              domain.c_str(), mdns, getIpTypeName(m_configMode), getIpTypeName(effectiveMode()));
  // DHCP lines are appended only while a client runs and the first part fitted completely into the
  // buffer.
  if (clientRunning() && n >= 0 && static_cast<unsigned long>(n) < size) {
    const std::string resolv = platform::instrumentPath("/etc/resolv.conf");
    std::snprintf(buffer + n, size - static_cast<unsigned long>(n),
                  "\n - DHCP Lease:  %s\n - DHCP Client: process-id=%d\n - DNS Server:  %s, %s",
                  leaseText(m_leaseTime).c_str(), m_dhcpPid, fileValue(resolv, "search").c_str(),
                  fileValue(resolv, "nameserver").c_str());
  }
  return buffer;
}

int CLxiIntf::updateLxiIdentificationXml() {
  try {
    // errno is cleared so the logged errno belongs to this call. Exceptions are only logged and
    // give 0, like success.
    errno = 0;
    if (const int r = CSwUtil::generat_idntification_xml(); r < 0) {
      const int err = errno;
      LOG_WRN("CLxiIntf::%s() (line=%d): generat_idntification_xml()=%d, errno=%d (%s).\n", __func__, __LINE__, r, err,
              std::strerror(err));
      return -1;
    }
  } catch (const std::exception& e) {
    LOG_ERR("CLxiIntf::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CLxiIntf::%s() (line=%d): unknown exception.\n", __func__, __LINE__);
  }
  return 0;
}
