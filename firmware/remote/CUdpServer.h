#pragma once
// The UDP discovery and configuration service of the LAN (port 7502 on "eth0"): a PC
// finds the instrument ("KEID"), reads and writes its identity and LAN fields ("KEIP"),
// reads the device-option names ("KEOT") and downloads a firmware package ("KEPD").
// The thread blocks in poll() until a datagram or the exit signal arrives and hands each
// datagram to CUdpRequestHandler; a download receives its blocks in one go while it holds
// the LAN access lock. A stored firmware file (IFC_RECV_FIRMWARE), changed LAN fields
// (IFC_RECV_NETCONFIG) or a broken socket (IFC_NEED_RESTART) end the thread; the state
// bits stay readable afterwards.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CUdpRequestHandler.h"
#include "platform/net/INetIf.h"

class CRemIntf;

class CUdpServer final : public COSThread, private CUdpRequestHandler::Env {
 public:
  static constexpr int kRecvBufferSize = 2880;
  static constexpr const char* kFirmwareFile = "/tmp/firmware.bin";

  // `address` in network byte order (0 every local address). `manager` gives the
  // device-API operations (front panel, option names, error rows); null the singleton.
  // `netIf` answers the interface's MAC; null the kernel's.
  CUdpServer(const char* ifname, int port, unsigned long address, CRemIntf* manager = nullptr,
             platform::INetIf* netIf = nullptr);
  ~CUdpServer() override;

  void setNetParams(int port, unsigned long address, const char* ifname);
  void setNetParams(const char* port, const char* address, const char* ifname);

  // Opens the socket, reads the MAC and starts the thread: 0 or an error code.
  int Init();
  int Init(const char* address, const char* port, const char* ifname);
  int Init(unsigned long address, int port, const char* ifname);
  int Close();
  // The state bits; reading clears IFC_NEED_RESTART only.
  uint32_t GetState();
  // Reads the interface's MAC into the own MAC (a failure keeps the old one).
  void GetHWaddr(const char* ifname);
  int GetPort() const;
  // The port actually bound (differs from GetPort() for port 0), -1 without a socket.
  int getBoundPort() const;
  // Sets the exit flag and wakes the thread.
  void SignalTimeToExit();

  // Waits for one datagram and handles it: 0, 100 firmware stored, 101 LAN fields
  // changed, -1 a request failed, LXI_ERROR_INV_RSRC or LXI_ERROR_LISTEN_SOCK.
  virtual int WaitForEvent();
  // The rest of a download begun by the datagram just handled: 0, -1 or LXI_ERROR_INV_RSRC.
  int RecvAndStoreFirmwareToFile();
  // Sends under the exclusive LAN access lock (2500 ms; sent without it after that).
  long LockLanAndSend(int socket, const void* data, std::size_t length, int flags, const sockaddr* to,
                      socklen_t toLength);
  // Attaches as a shared LAN user; after `watchdogSec` seconds without it, while no
  // store or restore holds the lock, throws (the thread ends with IFC_NEED_RESTART).
  int AttachSelfAsLanUser(long msTimeout, int watchdogSec);
  int DetachSelfAsLanUser(bool keepUnlessWanted);
  static void CleanupWorkerThread(void* instance);

 protected:
  void ThreadMain() override;

 private:
  // CUdpRequestHandler::Env
  int fieldImage(uint8_t* buffer, uint32_t size) override;
  int updateFields(const uint8_t* records, int length, int* lanChanged) override;
  void optionNames(char* buffer) override;
  long send(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool lanLocked) override;
  bool lockLan(long ms) override;
  void unlockLan() override;
  void setGuiMode(int mode) override;
  bool hasGui() override;
  void drawLogo(int picture, int flags) override;
  void progressRange(int lower, int upper) override;
  void progressPos(int position, int colour) override;
  void progressBorder(int colour) override;
  int progressUpper() override;
  int progressPosition() override;
  bool checkFirmware(const std::string& hostPath) override;
  void addError(int row) override;
  std::string firmwarePath() override;
  uint64_t nowMs() override;

  void doCleanupWorkerThread();
  void closeSocket();
  void addState(uint32_t bits);
  // Reads one queued socket error (IP_RECVERR) and logs it.
  void drainErrorQueue();
  // Receives one datagram (without blocking): its size, 0 none, -1 with errno.
  long receive(sockaddr_in& from);
  CRemIntf* manager() const;

  int m_socket = -1;
  int m_wakeFd = -1;
  int m_status = 0;
  std::string m_portText, m_addressText, m_ifname;
  uint32_t m_state = 0;
  std::mutex m_stateMutex;
  int m_lanUser = 0;
  CRemIntf* m_manager;
  platform::INetIf* m_netIf;
  CUdpRequestHandler m_handler{*this};
  uint8_t m_buffer[CUdpRequestHandler::kPacketSize] = {};
  int m_lastQueuedError = 0;
};
