#pragma once
// The instrument's LAN interface: it owns the Ethernet interface, gives it its address
// (DHCP client or the manual address of the flash store), sets the host name and the
// DNS-SD registration, owns the SCPI socket and prompt session servers and the UDP
// discovery and configuration service, and keeps the LAN
// state word that the front panel shows as the LXI status. It carries no SCPI messages
// itself; the interface manager only calls Init, Close, SignalTimeToExit and GetState.
//
// Every tool runs through the command runner as an argument vector; the interface queries,
// the signals to the DHCP client and the host name go through the network seams (the
// kernel on the board, the simulated "eth0" on a PC).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/CTcpipServer.h"
#include "firmware/remote/CUdpServer.h"
#include "firmware/remotecore/CIntf.h"
#include "platform/net/NetSeams.h"

class CRemIntf;

class CLxiIntf final : public CIntf, public ILanManager {
 public:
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
  bool clientRunning() const { return m_dhcpPid > 0; }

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
  std::atomic<bool> m_timeToExit{false};
  platform::HwAddr m_hwAddr{};
};
