#pragma once
// The instrument's LAN interface: it owns the Ethernet interface, gives it its address
// (DHCP client or the manual address of the flash store), sets the host name and the
// DNS-SD registration, owns the SCPI socket and prompt session servers and the UDP
// discovery and configuration service, and keeps the LAN
// state word that the front panel shows as the LXI status. It carries no SCPI messages
// itself; the interface manager only calls Init, Close, SignalTimeToExit and GetState.
//
// When DHCP gives no address the interface takes a link-local one (169.254.1.0 to
// 169.254.254.255, the first candidate derived from the MAC address). The monitor thread
// "MonitorLan" checks the LAN every 10 s: cable loss and return, the configured address
// when the cable returns, DHCP renewals and the fall-back to a link-local address, the
// duplicate-address test once a minute. While TCP clients are connected it only watches
// the cable. It waits on the clock seam and an eventfd between checks.
//
// Every tool runs through the command runner as an argument vector; the interface queries,
// the signals to the DHCP client and the host name go through the network seams (the
// kernel on the board, the simulated "eth0" on a PC).
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/CTcpipServer.h"
#include "platform/clock.h"
#include "firmware/remote/CUdpServer.h"
#include "firmware/remotecore/CIntf.h"
#include "platform/net/NetSeams.h"

class CRemIntf;

class CLxiIntf final : public CIntf, public ILanManager, public COSThread {
 public:
  // The link-local address candidate: 169.254.<1..254>.<0..255>.
  class AutoIp {
   public:
    AutoIp() { reset(); }
    // 169.254.1.0.
    void reset();
    // The first candidate of this MAC address: the generator is seeded from it (a null
    // address draws on without a new seed). The same MAC address always gives the same
    // first candidate.
    void setRandom(const platform::HwAddr* mac);
    // The next candidate in address order; 169.254.254.255 is followed by 169.254.1.0.
    void setNext();
    in_addr address{};    // network byte order, always equal to the octets
    int16_t octet[4] = {};

   private:
    void update();
    // The candidate's own generator: no other user of random numbers moves it.
    std::minstd_rand m_random;
  };

  // Address modes (configured and effective).
  enum IpMode : int { DHCP_IP = 0, AUTO_IP = 1, MAN_IP = 2, GDB_IP = 3 };
  // Test-mask bits of the address tests.
  static constexpr uint16_t kTestDuplicate = 0x0001;
  static constexpr uint16_t kTestPing = 0x0002;
  // Indicator values (bits 4-7 of the state word) and LAN errors (bits 8-11).
  enum Indicator : int { kIndNotInit = 0, kIndFault = 1, kIndOperating = 2, kIndIdentify = 3 };
  enum LanError : int {
    kErrNone = 0,
    kErrSetup = 1,
    kErrAddrInUse = 2,
    kErrDuplicate = 3,
    kErrRenewal = 4,
    kErrNoLink = 5,
    kErrDown = 6,
  };

  struct Config {
    std::string ifname = "eth0";
    int scpiPort = 5025;
    int telnetPort = 5024;
    int udpPort = 7502;
    unsigned long bindAddress = 0;  // network byte order; 0 every local address
    CRemIntf* manager = nullptr;    // null: the manager singleton
    // The monitor's clock (checks, renewals, address tests); null: the clock in force.
    platform::IClock* clock = nullptr;
  };

  CLxiIntf(platform::NetSeams seams, Config config);
  ~CLxiIntf() override;

  // CIntf
  int32_t Init() override;
  int32_t Write(const char*, unsigned long) override { return 0; }
  long Read(char*, unsigned long) override { return 0; }
  uint32_t GetState() override;
  uint16_t GetType() const override;
  const char* GetName() const override { return "LXI"; }
  int32_t Close() override;
  int32_t SetBuffer(unsigned long) override { return 0; }
  int32_t CancelBinDatMode(int) override { return -1; }
  void SignalTimeToExit() override;

  // ILanManager and the device API.
  bool isDhcpEnabled() override;
  int getAttribute(int attribute, char* buffer, unsigned long size) override;
  int getMacAddr(char* buffer, unsigned long size);
  unsigned long getLanState(unsigned long* state, unsigned long* ip, unsigned long* mask, unsigned long* gateway);
  int getKeepaliveOption(int& on, int& count, int& idle, int& interval);
  int setKeepaliveOption(int on, int count, int idle, int interval);
  void setTelnetDaemonState(unsigned char on);
  bool getTelnetDaemonState() const { return m_telnetOn; }
  void setDevIdentifyFlag(unsigned char on) { m_identify = on != 0; }
  bool getDevIdentifyFlag() const { return m_identify; }
  const char* getNetworkInf(char* buffer, unsigned long size);
  static const char* getIpTypeName(int mode);
  bool isNetworkUp();
  int updateLxiIdentificationXml();

  // The servers (null while the LAN is down).
  CTcpipServer* rawServer() const { return m_raw.get(); }
  CTcpipServer* promptServer() const { return m_prompt.get(); }
  CUdpServer* udpServer() const { return m_udp.get(); }

  // Searches a free link-local address and leaves it on the interface: 1 when the
  // interface holds an address afterwards, else 0. A negative limit means none.
  int findAutoIpAddr(long maxTries, long maxSeconds);
  const AutoIp& autoIp() const { return m_autoIp; }
  // The monitor's check: 0 done, 1 not done (not initialised, or the lock was busy).
  int checkLinkState(bool takeLock);
  // One turn of the monitor loop at the current time: the check when it is due.
  void monitorTurn();
  static void CleanupWorkerThread(void* instance);
  // Stops the monitor thread; its wait between checks ends at once.
  long StopThread(long waitMs) override;
  // Checks every 10 s; address tests every 60 s.
  static constexpr uint64_t kCheckPeriodMs = 10000;
  static constexpr long kTestPeriodSec = 60;

  // Steps of the set-up, reachable for tests.
  int doFirstInit();
  int readConfigParams();
  int setupHostName();
  long setupNetworkInterface();
  int setupDhcpIp();
  bool startupDhcplient();
  int shutdownDhcpClient();
  void renewDhcpIp();
  static long nextDhcpRenewTm(long now, int leaseTime);
  long nextDhcpRenewTm(long now) const { return nextDhcpRenewTm(now, m_leaseTime); }
  int setupManualIp();
  int shutdownNetworkInterface();
  void checkNetworkBaseState();
  void doCheckLinkState(int tests);
  void procTestRes();
  long startServers();
  long stopServers();
  bool isDuplicateIp(uint32_t address, const char* ifname);
  bool isPingRespond(uint32_t address);
  bool isLanCableConnected();
  // 1 address, 2 netmask (the interface's), 3 the manual gateway; network byte order.
  uint32_t getNetworkAttr(int kind, const char* ifname);
  int getMacAddress(platform::HwAddr& mac, const char* ifname);

  // State read back by tests.
  int configuredMode() const { return m_configMode; }
  int effectiveMode() const { return m_state0 & 0x0F; }
  int indicator() const { return (m_state0 >> 4) & 0x0F; }
  int lanError() const { return m_state1 & 0x0F; }
  int dhcpClientPid() const { return m_dhcpPid; }
  int leaseTime() const { return m_leaseTime; }
  bool isInitialised() const { return m_initialised; }
  bool isManualIp() const { return m_manualIp; }
  const std::string& hostName() const { return m_hostName; }
  bool renewalError() const { return m_renewalError; }
  bool linkUp() const { return m_link; }

 protected:
  void ThreadMain() override;

 private:
  struct Snapshot {
    unsigned long ip = 0, mask = 0, gateway = 0, state = 0;
  };
  void setEffectiveMode(int mode) { m_state0 = static_cast<uint8_t>((m_state0 & 0xF0) | (mode & 0x0F)); }
  void setIndicator(int value) { m_state0 = static_cast<uint8_t>((m_state0 & 0x0F) | ((value & 0x0F) << 4)); }
  void setLanError(int error) { m_state1 = static_cast<uint8_t>(error & 0x0F); }
  // One line of "ifconfig <ifname>" after `key`, for the queries' fall-back.
  std::string ifconfigValue(const char* ifname, const char* key);
  std::string pidFilePath() const;
  std::string outFilePath() const;
  long nowSeconds() const;
  platform::IClock& monitorClock() const { return m_config.clock != nullptr ? *m_config.clock : platform::clock(); }
  bool clientRunning() const { return m_dhcpPid > 0; }
  bool exitRequested() const { return m_timeToExit.load(); }
  void doCleanupWorkerThread();
  // The network description for the log lines.
  std::string networkInfo();
  // The monitor's wait until the next check is due or the exit is signalled.
  void monitorWait(uint64_t ms);
  void wakeMonitor();
  // The DHCP client holds an address again (the current IP): back from the link-local
  // address to DHCP.
  void dhcpAnsweredAgain(const char* func, int line);

  platform::NetSeams m_seams;
  Config m_config;

  // Configuration from the flash store.
  std::string m_hostName, m_manufacturer, m_model, m_serial;
  bool m_manualIp = false;
  uint32_t m_manAddr = 0, m_manMask = 0, m_manGateway = 0;

  bool m_firstInitDone = false;
  std::atomic<bool> m_initialised{false};
  std::unique_ptr<CTcpipServer> m_raw;
  std::unique_ptr<CTcpipServer> m_prompt;
  std::unique_ptr<CUdpServer> m_udp;
  std::mutex m_snapshotMutex;
  Snapshot m_snapshot;
  bool m_telnetOn = false;
  std::atomic<bool> m_identify{false};
  int m_dhcpPid = -1;
  int m_leaseTime = -1;
  int m_configMode = DHCP_IP;
  uint16_t m_testMask = kTestDuplicate;
  bool m_link = false;
  bool m_ifUp = false;
  bool m_duplicate = false;
  bool m_pingAnswered = false;
  bool m_renewalError = false;
  long m_nextLinkTest = 0;
  long m_nextDhcpRenewal = 0;
  uint32_t m_ip = 0, m_mask = 0, m_gateway = 0;
  uint8_t m_state0 = 0;
  uint8_t m_state1 = 0;
  std::atomic<bool> m_stopAllTcp{false};
  std::atomic<bool> m_timeToExit{false};  // the LAN manager's own: ends an address search
  platform::HwAddr m_hwAddr{};
  AutoIp m_autoIp;
  int m_wakeFd = -1;              // raised by SignalTimeToExit: the monitor's wait ends
  uint64_t m_lastCheckMs = 0;     // the monitor's last check (clock seam)
};
