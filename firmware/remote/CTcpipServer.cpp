/*
 * Accepts TCP connections for the SCPI sockets on a worker thread and hands each one, as a
 * CTcpipClient session, to the CRemIntf manager. Init resolves the stored address and port texts,
 * opens a non-blocking listening socket and starts the thread; ThreadMain then polls that socket
 * together with an eventfd that SignalTimeToExit writes to, so a stop request ends even an
 * unbounded wait. Connections that the manager asks to wait stay in m_waiting and are retried on a
 * 5 ms poll timeout until they get a slot or their deadline passes. A failure on the thread sets
 * m_failed, which GetState reports once.
 */
#include "firmware/remote/CTcpipServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"
#include "platform/net/NetSeams.h"

CTcpipServer::CTcpipServer(int port, const char* manufacturer, const char* model, const char* serial,
                           unsigned long address, CRemIntf* manager)
    : m_pManager(manager), m_netIf(platform::NetSeams::board().netIf) {
  // Fills m_addressText, m_portText and m_port through the numeric overload; Init resolves them
  // later, so the constructor opens no socket.
  setNetworkParams(address, port);
  if (manufacturer) m_manufacturer = manufacturer;
  if (model) m_model = model;
  if (serial) m_serial = serial;
  // The non-blocking eventfd lets Wake never block and lets the drain loops stop at EAGAIN.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CTcpipServer::~CTcpipServer() {
  // Close stops the thread before the eventfd goes, because the thread still polls m_wakeFd.
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void CTcpipServer::setNetworkParams(unsigned long address, int port) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char addr[32];
  std::snprintf(addr, sizeof addr, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  char portText[16];
  std::snprintf(portText, sizeof portText, "%d", port);
  setNetworkParams(addr, portText);
}

void CTcpipServer::setNetworkParams(const char* address, const char* port) {
  m_addressText = address ? address : "";
  m_portText = port ? port : "";
  // Base 0 makes strtol accept "0x13A0" and "5024" alike; an empty text gives -1. Init later
  // overwrites m_port with the resolved number.
  m_port = m_portText.empty() ? -1 : static_cast<int>(std::strtol(m_portText.c_str(), nullptr, 0));
}

int CTcpipServer::InitSocketAddrStruct(const char* address, const char* port, sockaddr_in* addr,
                                       const char* protocol) {
  // Only the address may be null; that case binds to every local address.
  if (port == nullptr || addr == nullptr || protocol == nullptr) return -1;
  std::memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  if (address == nullptr) {
    addr->sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_aton(address, &addr->sin_addr) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (::getaddrinfo(address, nullptr, &hints, &res) != 0 || res == nullptr) return -1;
    addr->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    ::freeaddrinfo(res);
  }
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(port, &end, 0);
  // The port counts as a number only when the whole text parsed without overflow, e.g. "5024"
  // gives htons(5024); "50x" or a name such as a service goes to the service lookup instead.
  if (*port != '\0' && end != nullptr && *end == '\0' && errno == 0) {
    if (value < 0 || value > 65535) return -1;
    addr->sin_port = htons(static_cast<uint16_t>(value));
  } else {
    servent entry{};
    servent* found = nullptr;
    char buf[1024];
    if (::getservbyname_r(port, protocol, &entry, buf, sizeof buf, &found) != 0 || found == nullptr) return -1;
    // s_port is already in network byte order, so it is stored without htons.
    addr->sin_port = static_cast<in_port_t>(found->s_port);
  }
  return 0;
}

int32_t CTcpipServer::Init(const char* address, const char* port) {
  setNetworkParams(address, port);
  return Init();
}

int32_t CTcpipServer::Init(unsigned long address, int port) {
  setNetworkParams(address, port);
  return Init();
}

int32_t CTcpipServer::Init() {
  // A thread that is still running is stopped first, so two threads never poll or accept on one
  // server.
  if (ThreadState() == kOSThreadStartedSuccessfully) {
    LOG_WRN("CTcpipServer::%s() (line=%d, port=%d): worker thread state is %d.\n", __func__, __LINE__, m_port,
            ThreadState());
    Close();
  }
  closeListenSocket();
  uint64_t drained;
  // Reads until EAGAIN so that a wake left over from an earlier stop does not end the first poll
  // of the new thread at once.
  if (m_wakeFd >= 0) while (::read(m_wakeFd, &drained, sizeof drained) > 0) {}

  sockaddr_in addr{};
  if (InitSocketAddrStruct(m_addressText.c_str(), m_portText.c_str(), &addr, "tcp") != 0) {
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): failed to initialize IP address: %s, port: %s.\n", __func__,
            __LINE__, m_port, m_addressText.c_str(), m_portText.c_str());
    return m_status = LXI_ERROR_INIT_SOCK_ADDR;
  }
  // Keeps the number that was actually resolved, so a service name or hex text is logged and
  // compared as a plain port.
  m_port = ntohs(addr.sin_port);
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): failed to create socket, errno=%d (%s)\n", __func__, __LINE__,
            m_port, err, std::strerror(err));
    return m_status = LXI_ERROR_INV_SOCK;
  }
  int32_t error = IF_SUCCESS;
  const int one = 1;
  int r;
  // The checks run in order and the first failure stops the chain, so `error` names the step that
  // failed; SO_REUSEADDR lets a restarted server bind again while connections of the old socket
  // are still closing.
  if ((r = ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one)) != 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): setsockopt(SO_REUSEADDR)=%d, errno=%d (%s).\n", __func__,
            __LINE__, m_port, r, err, std::strerror(err));
    error = LXI_ERROR_REUSE_ADDR;
  } else if ((r = ::setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one)) != 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): setsockopt(SO_KEEPALIVE)=%d, errno=%d (%s)\n", __func__,
            __LINE__, m_port, r, err, std::strerror(err));
    error = LXI_ERROR_KEEPALIVE;
  } else if ((r = ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK)) != 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): fcntl()=%d, errno=%d (%s)\n", __func__, __LINE__, m_port, r,
            err, std::strerror(err));
    error = LXI_ERROR_NOBLOCK;
  } else if ((r = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): bind()=%d, errno=%d (%s)\n", __func__, __LINE__, m_port, r,
            err, std::strerror(err));
    error = LXI_ERROR_BIND_SOCK;
  } else if ((r = ::listen(sock, kBacklog)) != 0) {
    const int err = errno;
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): listen()=%d, errno=%d (%s).\n", __func__, __LINE__, m_port,
            r, err, std::strerror(err));
    error = LXI_ERROR_LISTEN_SOCK;
  }
  if (error == IF_SUCCESS) {
    // Set before StartThread because ThreadMain polls m_listenSocket from its first pass.
    m_listenSocket = sock;
    m_failed = false;
    const long started = StartThread(kOSThreadPriorityNormal, 10000);
    if (started != 0) {
      const int err = errno;
      LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): StartThread()=%ld, errno=%d (%s).\n", __func__, __LINE__,
              m_port, started, err, std::strerror(err));
      // The thread never started, so the socket is released below and nothing listens.
      m_listenSocket = -1;
      error = IF_FAILED;
    }
  }
  // On any failure the socket is closed here; the thread started only when `error` stayed
  // IF_SUCCESS.
  if (error != IF_SUCCESS) {
    ::close(sock);
    LOG_ERR("CTcpipServer::%s() (line=%d, port=%d): error=0x%02lX.\n", __func__, __LINE__, m_port,
            static_cast<unsigned long>(static_cast<uint32_t>(error)));
  }
  return m_status = error;
}

int32_t CTcpipServer::Close() {
  // The wake breaks the thread out of poll so that StopThread does not have to wait out an
  // unbounded poll.
  SignalTimeToExit();
  StopThread(1000);
  // Closed only after the thread has stopped, so it never polls or accepts on a closed descriptor.
  closeListenSocket();
  // A deliberate stop does not count as a failure for GetState.
  m_failed = false;
  return 0;
}

void CTcpipServer::closeListenSocket() {
  if (m_listenSocket >= 0) {
    ::close(m_listenSocket);
    m_listenSocket = -1;
  }
}

uint32_t CTcpipServer::GetState() {
  // exchange clears the flag, so each failure gives IFC_NEED_RESTART to one call only.
  return m_failed.exchange(false) ? IFC_NEED_RESTART : 0;
}

int CTcpipServer::setKeepaliveOption(int on, int count, int idle, int interval) {
  // Only stored; each CTcpipClient created afterwards gets a pointer to these values.
  m_keepalive = __keepalive__{on, count, idle, interval};
  return 0;
}

int CTcpipServer::getKeepaliveOption(int& on, int& count, int& idle, int& interval) const {
  on = m_keepalive.on;
  count = m_keepalive.count;
  idle = m_keepalive.idle;
  interval = m_keepalive.interval;
  return 0;
}

int CTcpipServer::getBoundPort() const {
  // With port 0 the kernel picks the port, and getsockname is the only place that tells which one.
  if (m_listenSocket < 0) return -1;
  sockaddr_in addr{};
  socklen_t size = sizeof addr;
  if (::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&addr), &size) != 0) return -1;
  return ntohs(addr.sin_port);
}

const char* CTcpipServer::getThreadDispName() const {
  // Decided by the configured port alone, not by whether identification texts were given.
  return m_port == kPromptPort ? "TelnetServer" : "TcpipServer";
}

void CTcpipServer::setNetIf(platform::INetIf* netIf) {
  m_netIf = netIf != nullptr ? netIf : platform::NetSeams::board().netIf;
}

int32_t CTcpipServer::getNetworkAttr(const char* ifname, int attr, unsigned long& value) const {
  // value is 0 on every failure path.
  value = 0;
  // The attribute is checked before the name, so an unknown attribute gives LXI_ERROR_INV_ATTR
  // even with a null ifname.
  if (attr != 1 && attr != 2) return LXI_ERROR_INV_ATTR;
  if (ifname == nullptr) return -1;
  uint32_t v = 0;
  if (!(attr == 1 ? m_netIf->address(ifname, v) : m_netIf->netmask(ifname, v))) return -1;
  value = v;
  return 0;
}

int32_t CTcpipServer::getAttribute(const char* ifname, int attr, char* buf, unsigned long len) const {
  unsigned long value = 0;
  const int32_t r = getNetworkAttr(ifname, attr, value);
  if (r != 0) return r;
  in_addr a{};
  // The value is stored unchanged, because getNetworkAttr already returns network byte order.
  a.s_addr = static_cast<in_addr_t>(value);
  char text[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &a, text, sizeof text) == nullptr) return -1;
  if (buf == nullptr || std::strlen(text) >= len) return -1;
  std::memcpy(buf, text, std::strlen(text) + 1);
  return 0;
}

int32_t CTcpipServer::getHWaddr(const char* ifname, hwaddr_t& hwaddr) const {
  // Zeroed first, so a failed query leaves an all-zero MAC.
  std::memset(hwaddr, 0, sizeof(hwaddr_t));
  platform::HwAddr mac{};
  if (ifname == nullptr || !m_netIf->hwAddress(ifname, mac)) return -1;
  std::memcpy(hwaddr, mac.data(), sizeof(hwaddr_t));
  return 0;
}

void CTcpipServer::SignalTimeToExit() {
  SetTimeToExit();
  Wake();
}

void CTcpipServer::Wake() {
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    // Adds 1 to the eventfd counter, which makes it readable for poll; the thread drains it again,
    // so the count itself does not matter.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
}

namespace {
// How often connections waiting for a slot look again.
constexpr int kRetryMs = 5;
}  // namespace

void CTcpipServer::ThreadMain() {
  m_failed = false;
  OnStartThreadRoutine(getThreadDispName());
  // A null manager is replaced by the singleton on the thread, so the accept code never meets a
  // null manager.
  if (m_pManager == nullptr) m_pManager = CRemIntf::init(nullptr, nullptr);
  try {
    while (!IsTimeToExit()) {
      pollfd fds[2] = {{m_listenSocket, POLLIN | POLLPRI, 0}, {m_wakeFd, POLLIN, 0}};
      // Waits without a timeout while no connection waits for a slot; otherwise it wakes every 5
      // ms so that retryWaiting sees slots come free and deadlines pass.
      const int pr = ::poll(fds, 2, m_waiting.empty() ? -1 : kRetryMs);
      if (pr < 0) {
        const int err = errno;
        if (err == EINTR) continue;
        LOG_WRN("CTcpipServer::%s() (line=%d, port=%d): poll()=%ld, revents=0x%02x, errno=%d (%s).\n", __func__,
                __LINE__, m_port, static_cast<long>(pr), 0, err, std::strerror(err));
        SetTimeToExit();
        break;
      }
      // A stop that arrived during poll wins over any pending connection.
      if (IsTimeToExit()) break;
      // An error or hang-up on the listening socket ends the loop for good; Init must open a new
      // one.
      if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        LOG_WRN("CTcpipServer::%s() (line=%d, port=%d): poll()=%ld, revents=0x%02x, errno=%d (%s).\n", __func__,
                __LINE__, m_port, static_cast<long>(pr), fds[0].revents, 0, "");
        SetTimeToExit();
        break;
      }
      if (fds[1].revents != 0) {
        uint64_t drained;
        while (::read(m_wakeFd, &drained, sizeof drained) > 0) {}
      }
      // Waiting connections are retried before a new connection is accepted, so an older
      // connection reaches a freed slot first.
      retryWaiting();
      if ((fds[0].revents & (POLLIN | POLLPRI)) != 0) acceptOne();
    }
  } catch (const std::exception& e) {
    m_failed = true;
    LOG_ERR("CTcpipServer::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    m_failed = true;
    LOG_ERR("CTcpipServer::%s() (line %d): exception.\n", __func__, __LINE__);
  }
  // Connections still waiting for a slot are closed with the server.
  for (std::size_t i = 0; i < m_waiting.size(); ++i) m_pManager->endSlotWait();
  m_waiting.clear();
}

void CTcpipServer::acceptOne() {
  const int sock = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
  if (sock < 0) {
    const int err = errno;
    // These errors concern one connection only, so the server goes on listening.
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED) return;
    LOG_WRN("CTcpipServer::%s() (line=%d, port=%d): accept()=%d, errno=%d (%s).\n", __func__, __LINE__, m_port,
            sock, err, std::strerror(err));
    // An accept failure during a stop is expected and is neither reported nor counted as a
    // failure.
    if (!IsTimeToExit()) {
      m_pManager->setError(IFC_TYPE_TCPIP, static_cast<unsigned long>(LXI_ERROR_LISTEN_SOCK));
      m_failed = true;
    }
    SetTimeToExit();
    return;
  }
  if (IsTimeToExit()) {
    ::close(sock);
    return;
  }
  const bool prompt = isPrompt();
  // Only prompt sessions get the identification texts; raw sessions get nulls.
  auto session = std::make_unique<CTcpipClient>(
      sock, prompt ? m_manufacturer->c_str() : nullptr, prompt ? m_model->c_str() : nullptr,
      prompt ? m_serial->c_str() : nullptr, &m_keepalive, m_pManager);
  // 0: the manager took the session; above 0: every slot is taken but one is ending; below 0:
  // refused. The callback lets the manager see a stop request.
  const int r = m_pManager->addOrWait(session.get(), [this] { return IsTimeToExit(); }, false);
  if (r == 0) {
    session.release();  // the manager owns it now
  } else if (r > 0) {
    // Every slot is taken, but a session on its way out frees one soon.
    m_waiting.push_back(Waiting{std::move(session), std::chrono::steady_clock::now() + m_slotWait.load()});
  } else {
    refuse(std::move(session));
  }
}

void CTcpipServer::retryWaiting() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = m_waiting.begin(); it != m_waiting.end();) {
    int r = -1;
    // An expired or stopping entry leaves r at -1 and so falls into the refusal below.
    if (IsTimeToExit() || now >= it->deadline) {
      m_pManager->endSlotWait();
    } else {
      r = m_pManager->addOrWait(it->session.get(), [this] { return IsTimeToExit(); }, true);
    }
    // Still waiting: kept in place, so the deque stays oldest first.
    if (r > 0) {
      ++it;
      continue;
    }
    if (r == 0) {
      it->session.release();  // the manager owns it now
    } else {
      refuse(std::move(it->session));
    }
    it = m_waiting.erase(it);
  }
}

void CTcpipServer::refuse(std::unique_ptr<CTcpipClient> session) {
  LOG_WRN("CTcpipServer::%s() (line=%d, port=%d): no free interface slot, connection refused.\n", __func__,
          __LINE__, m_port);
  // Only prompt sessions get the full message; a raw connection is closed without any text.
  if (isPrompt()) session->Write(kFullMessage, std::strlen(kFullMessage));
  session.reset();  // closes the connection
}
