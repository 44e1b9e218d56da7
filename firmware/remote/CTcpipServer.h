#pragma once
// The listening side of the SCPI sockets: the raw socket (no identification texts) and
// the prompt session (manufacturer, model and serial given). Its thread waits in poll()
// for connections, creates a session for each and registers it with the interface
// manager; when the manager has no free slot the connection is refused at once (a prompt
// session is told so first). Only where a session on its way out is about to free a
// slot does a new connection wait for it, a moment at most, while the thread goes on
// accepting (and refusing) the connections behind it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "firmware/foundation/COSThread.h"
#include "firmware/remote/CTcpipClient.h"
#include "platform/net/INetIf.h"

class CRemIntf;
struct sockaddr_in;

using hwaddr_t = unsigned char[6];

class CTcpipServer final : public COSThread {
 public:
  static constexpr int kPromptPort = 5024;
  static constexpr int kBacklog = 10;
  static constexpr const char* kFullMessage =
      "WARNING: The connection is broken because reached to max users amount!";

  // `address` in network byte order (0: every local address). `manager` null: the
  // manager singleton.
  CTcpipServer(int port, const char* manufacturer, const char* model, const char* serial,
               unsigned long address, CRemIntf* manager = nullptr);
  ~CTcpipServer() override;

  void setNetworkParams(unsigned long address, int port);
  void setNetworkParams(const char* address, const char* port);

  // Opens the listening socket and starts the thread: 0 or an interface error code.
  int32_t Init();
  int32_t Init(const char* address, const char* port);
  int32_t Init(unsigned long address, int port);
  int32_t Close();
  // IFC_NEED_RESTART once after the accept loop failed, else 0.
  uint32_t GetState();

  int setKeepaliveOption(int on, int count, int idle, int interval);
  int getKeepaliveOption(int& on, int& count, int& idle, int& interval) const;
  int getPort() const { return m_port; }
  // The port actually bound (differs from getPort() for port 0), -1 when not listening.
  int getBoundPort() const;
  const char* getThreadDispName() const;
  int32_t getStatus() const { return m_status; }

  static int InitSocketAddrStruct(const char* address, const char* port, sockaddr_in* addr,
                                  const char* protocol);
  // The interface queries below ask `netIf` (by default the kernel's interfaces; the LAN
  // manager hands over its own, the simulated "eth0" on a PC).
  void setNetIf(platform::INetIf* netIf);
  // Attribute 1 the interface's IPv4 address, 2 its netmask (network byte order).
  int32_t getNetworkAttr(const char* ifname, int attr, unsigned long& value) const;
  int32_t getAttribute(const char* ifname, int attr, char* buf, unsigned long len) const;
  int32_t getHWaddr(const char* ifname, hwaddr_t& hwaddr) const;

  void SignalTimeToExit();

  // How long a connection that finds every slot taken waits for one that an ending
  // session is releasing before it is refused.
  void setSlotWait(std::chrono::milliseconds wait) { m_slotWait = wait; }

 protected:
  void ThreadMain() override;

 private:
  // A connection waiting for the slot of an ending session.
  struct Waiting {
    std::unique_ptr<CTcpipClient> session;
    std::chrono::steady_clock::time_point deadline;
  };

  // The prompt session's server: its sessions greet with the identification texts.
  bool isPrompt() const { return m_manufacturer && m_model && m_serial; }
  void Wake();
  void acceptOne();
  // Registers the waiting connections whose slots came free; refuses those whose time is
  // up or that no ending session is left for.
  void retryWaiting();
  void refuse(std::unique_ptr<CTcpipClient> session);
  void closeListenSocket();

  int m_listenSocket = -1;
  int32_t m_status = 0;
  std::string m_portText;
  std::string m_addressText;
  std::optional<std::string> m_manufacturer;
  std::optional<std::string> m_model;
  std::optional<std::string> m_serial;
  int m_port = -1;
  std::atomic<bool> m_failed{false};  // read by GetState on another thread
  __keepalive__ m_keepalive;
  CRemIntf* m_pManager;
  int m_wakeFd = -1;
  platform::INetIf* m_netIf;
  // A session whose peer has just left keeps its slot until its reader thread has seen the
  // end and its last messages are served (then a new session may take it): a busy
  // machine may need a moment for that.
  std::atomic<std::chrono::milliseconds> m_slotWait{std::chrono::milliseconds(1000)};
  // Server thread only: connections waiting for such a slot, oldest first.
  std::deque<Waiting> m_waiting;
};
