#pragma once
// The TCP channel of the instrument link: one blocking client connection to the
// instrument's raw SCPI socket. Lines, block pieces and queries go out through one send
// buffer allocated once per connection; a reply is read whole (to its line end, a
// definite-length block inside it being data) within the channel's deadline, and a reply
// that does not come by then closes the connection, so that a late reply is never read as
// the answer of a later query.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "pc/control/CCommunicator.h"
#include "services/scpilib/scpiSocket.h"

namespace pc {

// Fills an IPv4 address from a host text (dotted address, "255.255.255.255" included, or a
// name resolved for IPv4; null gives the wildcard address) and a port text (a number with
// automatic base when the whole text is one, else a "tcp" service name). 0 or -1.
int init_ip_addr(const char* host, sockaddr_in* address, const char* port);

class CNetwork : public CCommunicator {
 public:
  static constexpr std::uint32_t kSendBufSize = 32001;
  static constexpr std::uint32_t kBlockPieceSize = 32000;
  static constexpr std::uint32_t kDefaultTimeoutMs = 4000;

  // Why the connection was lost: nothing yet, no reply within the deadline, the peer
  // closed or reset it before the first byte of its first answer (the instrument turns a
  // connection over its session limit away so) or later, or a send or wait failed.
  using Failure = scpilib::ReplyFailure;

  // Connects at once; IsClosed tells whether that succeeded. A readable cancelFd (an
  // eventfd, may be -1) ends a pending connect; connectTimeoutMs (0: the system's own
  // limit) bounds it.
  CNetwork(const char* ip, const char* port, int cancelFd = -1, std::uint32_t connectTimeoutMs = 0);
  ~CNetwork() override;
  CNetwork(const CNetwork&) = delete;
  CNetwork& operator=(const CNetwork&) = delete;

  std::int32_t OpenSession() override { return 0; }
  std::int32_t WriteBlock(const void* data, std::uint32_t length) override;
  std::int32_t Write(const char* text, std::uint32_t length, std::uint32_t* sent) override;
  std::int32_t Read(char* buffer, std::uint32_t size, std::uint32_t* length) override;
  std::int32_t Query(const char* text, std::uint32_t length, char* reply, std::uint32_t* replyLength,
                     std::uint32_t size) override;
  std::int32_t GetIntfType() override { return kIntfTypeLan; }
  std::int32_t IsClosed() override { return m_socket < 0 ? 1 : 0; }
  std::int32_t Close() override;
  // From another thread: shuts the connection down, so that a transaction in progress
  // fails at once and so does every later one; the descriptor stays until Close.
  void Shutdown();

  // The connect routine: the connected socket or -1.
  int Open(const char* ip, const char* port);
  // The error number of a connect that failed (ETIMEDOUT after connectTimeoutMs), 0 when
  // connected.
  int ConnectError() const { return m_connectError; }
  // What ended the connection after it was made (ClosedBeforeAnswer also for a connect
  // that the peer reset as soon as it was made); None while it holds.
  Failure LastFailure() const { return m_failure; }

  // How long a query waits for its reply and a send for progress (default 4000 ms).
  void SetTimeoutMs(std::uint32_t ms);
  std::uint32_t GetTimeoutMs() const { return m_timeoutMs; }
  // TCP_NODELAY on the connection (on by default).
  void SetNoDelay(bool on);

 protected:
  // Sends bytes of the send buffer, all of them; on failure the connection is closed.
  // `more`: further pieces of the same block follow at once.
  virtual int SendBytes(const char* data, std::size_t length, bool more);

 private:
  // Copies a line with its "\n" into the send buffer and sends it.
  std::int32_t sendLine(const char* text, std::uint32_t length);
  // Reads and drops what arrived without being asked for.
  void dropUnasked();

  int m_socket = -1;
  // Held where the descriptor is closed and where another thread shuts it down, so that a
  // shutdown never reaches a descriptor number that was closed and reused.
  std::mutex m_closeLock;
  std::unique_ptr<char[]> m_sendBuf;
  int m_cancelFd = -1;
  std::uint32_t m_connectTimeoutMs = 0;
  int m_connectError = 0;
  Failure m_failure = Failure::None;
  std::uint32_t m_timeoutMs = kDefaultTimeoutMs;
  bool m_noDelay = true;
  // Something went out since the last query that the peer may answer: a line holding a
  // query mark, or a block.
  bool m_mayBeAnswered = false;
  // A byte of an answer came on this connection.
  bool m_answered = false;
};

}  // namespace pc
