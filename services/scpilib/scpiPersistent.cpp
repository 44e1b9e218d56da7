/*
 * Runs the persistent transport: one connection kept in m_connCtx across calls, fed by set_command
 * through a three-state scanner (text, block header, block payload). The scanner forwards every
 * byte as given and reads a reply when a message that held '?' ends. Its state survives between
 * calls, so a definite-length block may arrive split over any number of chunks. Replies go to a
 * ReplySink: CBufferSink packs them back to back in a fixed C buffer, CGrowSink appends them to a
 * ScpiReplyBuffer. A failed write or read closes the connection, which the next set_command
 * reopens.
 */
#include "services/scpilib/scpiPersistent.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "services/scpilib/scpiLog.h"
#include "services/scpilib/scpiSocket.h"

// Fields in declaration order: empty header, no lengths, text scanning, no query pending, socket
// -1 (closed), quote state default.
ScpiConnCtx m_connCtx = {{}, 0, 0, 0, kScanText, 0, -1, {}};

namespace {

int m_respTermChar = 10;

// Beside the context: whether a byte of an answer came on the persistent connection, and
// why the last set_command went without a reply.
struct {
  // Reset only when open_connection starts a new socket. A close after any reply byte is then
  // classed as Lost, and one before any byte as ClosedBeforeAnswer.
  bool answered = false;
  // Cleared at the start of each forward; noteFailure keeps the first failure within that call.
  scpilib::ReplyFailure failure = scpilib::ReplyFailure::None;
} m_link;

// Keeps the first failure of a set_command.
void noteFailure(scpilib::ReplyFailure f) {
  if (m_link.failure == scpilib::ReplyFailure::None) m_link.failure = f;
}

void ResetBinDatHeader() {
  std::memset(m_connCtx.binDatHdr, 0, sizeof m_connCtx.binDatHdr);
  m_connCtx.hdrLen = 0;
  m_connCtx.totDatSz = 0;
  m_connCtx.datCount = 0;
  // The scanner always returns to text after a reset.
  m_connCtx.state = kScanText;
}

// Appends one header character: 0 taken, -2 when it breaks the header rules.
int AppendToBinDatHeader(char c) {
  // The accepted shape is '#', a count digit 1-9, then length digits only, e.g. '#', '3', '0',
  // '1', '2'.
  const std::uint32_t n = m_connCtx.hdrLen;
  if (n == 0) {
    if (c != '#') return -2;
  } else if (n == 1) {
    // "#0" is refused here. scanHeader then writes the '#' as text and scans the '0' as text.
    if (c < '1' || c > '9') return -2;
  } else if (c < '0' || c > '9') {
    return -2;
  }
  // Keeps one byte for the terminator, so at most 31 characters are stored in the 32-byte array.
  if (n + 1 >= sizeof m_connCtx.binDatHdr) return -2;
  m_connCtx.binDatHdr[n] = c;
  m_connCtx.binDatHdr[n + 1] = '\0';
  m_connCtx.hdrLen = n + 1;
  return 0;
}

// At most 60 characters of text for a log line, without its line end.
std::string excerpt(const char* data, std::size_t len) {
  std::string text(data, std::min<std::size_t>(len, 60));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Where the replies of set_command go.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void clear() = 0;
  // Reads one whole reply from sock: its length, 0 when the peer closed, -1 on failure.
  virtual int readReply(int sock) = 0;
  virtual const char* lastText() const = 0;
  virtual bool empty() const = 0;
  // Set when a complete reply was read but did not fit. forward then returns -1, while the socket
  // stays aligned on reply boundaries.
  bool dropped = false;
};

// Receives one reply with the library's deadline; a peer that closed gets its half
// of the connection shut, so the next write fails and drops the connection.
int receiveInto(int sock, std::string& out, std::size_t keepLimit, std::size_t* total) {
  const auto rc = scpilib::receiveReply(sock, out, keepLimit, scpilib::deadlineIn(scpiLib_GetReplyTimeoutMs()), total);
  // Only reads on the persistent socket update m_link. read_scpi_resp on a caller's socket leaves
  // it alone.
  if (sock == m_connCtx.sock) {
    m_link.answered = m_link.answered || *total > 0;
    if (rc != scpilib::kReplyComplete) noteFailure(scpilib::replyFailure(rc, m_link.answered));
  }
  switch (rc) {
    // Clamped so that an oversize total still yields a positive int.
    case scpilib::kReplyComplete: return static_cast<int>(std::min<std::size_t>(*total, INT_MAX));
    // Shutting the write half makes the next writeOrDrop fail and close the connection. The 0
    // returned here does not close it in readOrDrop.
    case scpilib::kReplyClosed:
      SCPILIB_WRN("local-socket was closed from remote end.");
      ::shutdown(sock, SHUT_WR);
      return 0;
    case scpilib::kReplyTimeout:
      SCPILIB_ERR("no complete reply within %u ms.", scpiLib_GetReplyTimeoutMs());
      return -1;
    case scpilib::kReplyError:
    // Error and reset fall through to the one errno log line.
    case scpilib::kReplyReset: break;
  }
  SCPILIB_ERR("recv()=%d errno=%d (%s).", -1, errno, std::strerror(errno));
  return -1;
}

class CBufferSink final : public ReplySink {
 public:
  // A null buffer gets length 0, so clear and lastText never touch it, and readReply drops every
  // reply without writing.
  CBufferSink(char* buf, std::uint32_t len) : buf_(buf), len_(buf != nullptr ? len : 0) {}
  void clear() override {
    if (len_ > 0) std::memset(buf_, 0, len_);
    pos_ = 0;
  }
  int readReply(int sock) override {
    // One byte is reserved for the terminator. With len 16 and 10 bytes stored, room is 16 - 10 -
    // 1 = 5.
    const std::size_t room = len_ > pos_ ? len_ - pos_ - 1 : 0;
    std::string reply;
    std::size_t total = 0;
    const int n = receiveInto(sock, reply, room, &total);
    if (n <= 0) return n;
    // The reply was consumed whole, so the next reply starts at the right place even though
    // nothing of this one is kept.
    if (total > room) {
      SCPILIB_WRN("reply of %zu bytes dropped: %zu bytes of room left.", total, room);
      dropped = true;
      return n;
    }
    std::memcpy(buf_ + pos_, reply.data(), reply.size());
    // last_ marks where this reply starts, for lastText in the debug summary.
    last_ = pos_;
    pos_ += reply.size();
    buf_[pos_] = '\0';
    return n;
  }
  const char* lastText() const override { return len_ > 0 ? buf_ + last_ : ""; }
  bool empty() const override { return pos_ == 0; }

 private:
  char* buf_;
  std::uint32_t len_;
  std::size_t pos_ = 0;
  std::size_t last_ = 0;
};

class CGrowSink final : public ReplySink {
 public:
  explicit CGrowSink(ScpiReplyBuffer& r) : r_(r) {}
  // Does nothing, so the ScpiReplyBuffer keeps replies across set_command calls until its owner
  // clears it.
  void clear() override {}
  int readReply(int sock) override {
    const std::size_t before = r_.bytes.size();
    // room is what limit leaves. receiveReply appends at most that many bytes straight onto bytes.
    const std::size_t room = r_.limit > before ? r_.limit - before : 0;
    std::size_t total = 0;
    const int n = receiveInto(sock, r_.bytes, room, &total);
    if (n > 0 && total > room) {
      SCPILIB_WRN("reply of %zu bytes dropped: %zu bytes of room left.", total, room);
      // Trimming back to where the reply began removes the kept part of a dropped reply.
      r_.bytes.resize(before);
      r_.overflow = true;
      dropped = true;
    } else if (n > 0) {
      // ends gets the offset just past each kept reply, so consecutive entries bound one reply
      // each.
      r_.ends.push_back(r_.bytes.size());
      // At most 200 bytes are copied, only for the log excerpt.
      last_.assign(r_.bytes, before, std::min<std::size_t>(r_.bytes.size() - before, 200));
    } else {
      // On a close or failure, any partial bytes of this reply are removed.
      r_.bytes.resize(before);
    }
    return n;
  }
  const char* lastText() const override { return last_.c_str(); }
  // This looks at the whole buffer, including replies kept by earlier calls.
  bool empty() const override { return r_.bytes.empty(); }

 private:
  ScpiReplyBuffer& r_;
  std::string last_;
};

// close_connection also resets the block header, quote state and query flag, so the next call
// starts in text on a new socket.
int writeOrDrop(const char* data, std::size_t len) {
  const int rc = write_scpi_data(m_connCtx.sock, data, static_cast<std::uint32_t>(len), 0);
  if (rc != 0) {
    noteFailure(scpilib::errnoFailure(errno, m_link.answered));
    SCPILIB_ERR("write_scpi_data()=%d", rc);
    close_connection();
  }
  return rc;
}

// Only a negative result closes. A 0 (peer closed) was handled in receiveInto by shutting the
// write half.
int readOrDrop(ReplySink& sink) {
  const int rc = sink.readReply(m_connCtx.sock);
  if (rc < 0) {
    SCPILIB_ERR("read_scpi_resp()=%d", rc);
    close_connection();
  }
  return rc;
}

// The end of a block's payload: the reply of a query before the block is read.
int finishBlockIfDone(ReplySink& sink) {
  // The payload is not complete, so the scanner stays in the payload state for the next chunk.
  if (m_connCtx.datCount < m_connCtx.totDatSz) return 0;
  SCPILIB_DBG("end of binary data total=%lu, left=%lu.", static_cast<unsigned long>(m_connCtx.totDatSz), 0ul);
  int rc = 0;
  // A '?' seen before the block means the reply is read as soon as the payload ends. Clearing the
  // flag keeps a later '\n' of the same message from reading a second reply.
  if (m_connCtx.queryFlag != 0) {
    m_connCtx.queryFlag = 0;
    rc = readOrDrop(sink) < 0 ? -1 : 0;
  }
  // On a failed read, readOrDrop has already closed the connection, and that reset the header.
  if (rc == 0) ResetBinDatHeader();
  return rc;
}

int scanText(const char* data, std::size_t len, std::size_t& pos, ReplySink& sink) {
  const std::size_t start = pos;
  bool endOfMessage = false;
  while (pos < len) {
    const char c = data[pos];
    if (c == '\n') {
      ++pos;
      endOfMessage = true;
      // Each new message starts outside quotes.
      m_connCtx.quotes.reset();
      break;
    }
    const bool outside = m_connCtx.quotes.outsideAfter(c);
    if (c == '?') m_connCtx.queryFlag = 1;  // also inside quotes: the parser ends a text there
    // The '#' is not consumed here; scanHeader collects it. The text before it is written first,
    // below.
    if (outside && c == '#') {
      ResetBinDatHeader();
      m_connCtx.state = kScanBlockHeader;
      break;
    }
    ++pos;
  }
  // Text up to and including the '\n', or up to the '#', goes out in one write.
  if (pos > start) {
    SCPILIB_DBG("writing ascii data: \"%s\" (bReadResp=%d).", excerpt(data + start, pos - start).c_str(),
                endOfMessage && m_connCtx.queryFlag != 0 ? 1 : 0);
    if (writeOrDrop(data + start, pos - start) != 0) return -1;
  }
  // The reply is read only once the whole message is sent. "*IDN?\n" sets the flag at '?', writes
  // 6 bytes, then reads one reply. "VOLT 5\n" reads nothing.
  if (endOfMessage && m_connCtx.queryFlag != 0) {
    m_connCtx.queryFlag = 0;
    if (readOrDrop(sink) < 0) return -1;
  }
  return 0;
}

int scanHeader(const char* data, std::size_t len, std::size_t& pos, ReplySink& sink) {
  while (pos < len && m_connCtx.state == kScanBlockHeader) {
    const char c = data[pos];
    const int rc = AppendToBinDatHeader(c);
    if (rc != 0) {
      SCPILIB_WRN("AppendToBinDatHeader(*pCurr='%c')=%d (binDatHdr=\"%s\").", c, rc, m_connCtx.binDatHdr);
      m_connCtx.state = kScanText;
      break;
    }
    ++pos;
    // binDatHdr[1] is the count digit; the hdrLen guard keeps it from being read before it exists.
    // The header is complete at '#', that digit and that many length digits. "#3012" has count 3
    // and hdrLen 5, which announces a 12-byte payload.
    const std::uint32_t digits = static_cast<std::uint32_t>(m_connCtx.binDatHdr[1] - '0');
    if (m_connCtx.hdrLen >= 2 && m_connCtx.hdrLen == digits + 2) {
      char* end = nullptr;
      errno = 0;
      const unsigned long long n = std::strtoull(m_connCtx.binDatHdr + 2, &end, 10);
      // The length digits must parse completely and fit in 32 bits.
      if (errno == 0 && end != nullptr && *end == '\0' && n <= UINT32_MAX) {
        m_connCtx.totDatSz = static_cast<std::uint32_t>(n);
        m_connCtx.datCount = 0;
        m_connCtx.state = kScanBlockPayload;
      } else {
        SCPILIB_WRN("illegal binary-data-header \"%s\".", m_connCtx.binDatHdr);
        // An illegal header is not an error. Below, it is written out as text and the scanner
        // resets.
        m_connCtx.totDatSz = 0;
        m_connCtx.state = kScanText;
      }
    }
  }
  // A header cut off at the chunk end is not written yet; it waits in binDatHdr for the next
  // chunk.
  if (m_connCtx.hdrLen == 0 || m_connCtx.state == kScanBlockHeader) return 0;
  const std::string header(m_connCtx.binDatHdr, m_connCtx.hdrLen);
  if (m_connCtx.state == kScanBlockPayload) {
    SCPILIB_DBG("writing binary-data header '%s', totDatSz=%lu, %lu bytes in this chunk.", header.c_str(),
                static_cast<unsigned long>(m_connCtx.totDatSz),
                static_cast<unsigned long>(std::min<std::size_t>(len - pos, m_connCtx.totDatSz)));
  } else {
    SCPILIB_DBG("writing the illegal header: '%s' ...", header.c_str());
  }
  // The header is forwarded only once it is complete or refused, so it never goes out in pieces.
  if (writeOrDrop(header.data(), header.size()) != 0) return -1;
  // A refused header went out as plain text. The character that broke it is scanned next, as text.
  if (m_connCtx.state != kScanBlockPayload) {
    ResetBinDatHeader();
    return 0;
  }
  // A zero-length block such as "#10" finishes here, without a payload pass.
  return finishBlockIfDone(sink);
}

int scanPayload(const char* data, std::size_t len, std::size_t& pos, ReplySink& sink) {
  // take is bounded by both the chunk and the payload left, so bytes after the block stay for the
  // text scanner. A 12-byte payload with 5 bytes sent and 20 left in the chunk gives take 7.
  const std::size_t take = std::min<std::size_t>(len - pos, m_connCtx.totDatSz - m_connCtx.datCount);
  if (take > 0) {
    SCPILIB_DBG("writing binary-data chunk=%lu, count=%lu, total=%lu.", static_cast<unsigned long>(take),
                static_cast<unsigned long>(m_connCtx.datCount), static_cast<unsigned long>(m_connCtx.totDatSz));
    if (writeOrDrop(data + pos, take) != 0) return -1;
    m_connCtx.datCount += static_cast<std::uint32_t>(take);
    pos += take;
  }
  return finishBlockIfDone(sink);
}

int forward(const char* data, std::size_t len, ReplySink& sink, std::size_t respLen) {
  // A null pointer counts as empty input.
  if (data == nullptr) len = 0;
  if (len == 0) {
    SCPILIB_WRN("input-data-length = 0.");
    // Empty input still clears the C buffer and returns 0, without opening a connection.
    sink.clear();
    return 0;
  }
  if (m_connCtx.state != kScanBlockPayload) {
    SCPILIB_DBG("inDatLen=%lu, respBufLen=%lu (sock=%d, state=%d).", static_cast<unsigned long>(len),
                static_cast<unsigned long>(respLen), m_connCtx.sock, m_connCtx.state);
  }
  sink.clear();
  m_link.failure = scpilib::ReplyFailure::None;
  // The connection is opened on first use or after any drop. openErr holds the errno from that
  // attempt.
  const int openErr = m_connCtx.sock < 0 ? open_connection() : 0;
  if (m_connCtx.sock < 0) {
    noteFailure(scpilib::errnoFailure(openErr, false));
    SCPILIB_ERR("failed to open connection.");
    close_connection();
    return -1;
  }
  std::size_t pos = 0;
  bool produced = false;
  // Each pass either consumes bytes or changes state. scanText stops before a '#' and hands over
  // to scanHeader, which always accepts that '#'.
  while (pos < len) {
    int rc = 0;
    const int before = m_connCtx.state;
    switch (m_connCtx.state) {
      case kScanText: rc = scanText(data, len, pos, sink); break;
      case kScanBlockHeader: rc = scanHeader(data, len, pos, sink); break;
      default: rc = scanPayload(data, len, pos, sink); break;
    }
    // A failed step has already closed the connection and reset the scanner.
    if (rc != 0) return -1;
    // produced stays false for chunks that are payload only, which keeps the debug summary quiet
    // for bulk block data.
    if (before != kScanBlockPayload) produced = true;
  }
  if (produced || !sink.empty()) {
    if (sink.empty()) {
      SCPILIB_DBG("ret=%d, response=\"\" (sock=%d, state=%d).", sink.dropped ? -1 : 0, m_connCtx.sock,
                  m_connCtx.state);
    } else {
      SCPILIB_DBG("ret=%d, response=\"%s\" (sock=%d, state=%d).", sink.dropped ? -1 : 0,
                  excerpt(sink.lastText(), std::strlen(sink.lastText())).c_str(), m_connCtx.sock, m_connCtx.state);
    }
  }
  // A dropped reply fails the call even though all data was forwarded.
  return sink.dropped ? -1 : 0;
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int set_command(const char* data, std::uint32_t len, char* resp, std::uint32_t respLen) {
  CBufferSink sink(resp, respLen);
  // A null resp passes 0 here, and that value is used only in the debug log.
  return forward(data, len, sink, resp != nullptr ? respLen : 0);
}

int set_command(const char* data, std::size_t len, ScpiReplyBuffer& replies) {
  CGrowSink sink(replies);
  return forward(data, len, sink, replies.limit);
}

int scpi_setCommand(const char* data, std::uint32_t len, char* resp, std::uint32_t respLen) {
  return set_command(data, len, resp, respLen);
}

namespace scpilib {
ReplyFailure persistentFailure() { return m_link.failure; }
}  // namespace scpilib

int test_connection_sock() {
  if (m_connCtx.sock < 0) return -1;
  // Only error, hang-up and invalid conditions are looked for. A time-out of 0 makes poll a probe
  // that never waits.
  pollfd p{m_connCtx.sock, POLLERR | POLLHUP | POLLNVAL, 0};
  errno = 0;
  const int rc = ::poll(&p, 1, 0);
  if (rc >= 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) return 0;
  const int err = errno;
  SCPILIB_WRN("poll()=%d, revents=0x%02x, errno=%d (%s).", rc, p.revents, err, std::strerror(err));
  // When poll succeeded but flagged a condition, errno stays 0 and the result is -1.
  return err != 0 ? err : -1;
}
int scpi_testConn() { return test_connection_sock(); }

int clear_connection(int flags) {
  int result = 0;
  // The field is set to -1 before close, so the context never keeps a descriptor that close has
  // been called on, even when close fails.
  if ((flags & kClearCloseSock) != 0 && m_connCtx.sock >= 0) {
    const int sock = m_connCtx.sock;
    m_connCtx.sock = -1;
    SCPILIB_DBG("closing the connection's socket ...");
    const int rc = ::close(sock);
    if (rc != 0) {
      result = errno;
      SCPILIB_ERR("close(sock=%d)=%d, errno=%d (%s).", sock, rc, result, std::strerror(result));
    }
  }
  // Header and quote state are reset together, so the next data starts as a new text message.
  if ((flags & kClearBlockHeader) != 0) {
    ResetBinDatHeader();
    m_connCtx.quotes.reset();
  }
  if ((flags & kClearQueryFlag) != 0) m_connCtx.queryFlag = 0;
  return result;
}
int close_connection() { return clear_connection(kClearAll); }
int scpi_clearConn() { return clear_connection(kClearAll); }
int scpi_closeConn() { return clear_connection(kClearAll); }

int open_socket() {
  errno = 0;
  const int sock = scpilib::connectLocal(true);
  if (sock < 0) {
    const int err = errno;
    SCPILIB_ERR("connect()=%d, errno=%d (%s).", -1, err, std::strerror(err));
    errno = err;
    return -1;
  }
  // Success leaves errno at 0.
  errno = 0;
  return sock;
}
int scpi_OpenSocket() { return open_socket(); }

int open_connection() {
  if (m_connCtx.sock >= 0) return 0;
  // Even with no socket open, this resets the scanner, so a new connection starts in text with no
  // query pending.
  close_connection();
  SCPILIB_DBG("opening the connection's socket ...");
  m_link.answered = false;
  m_connCtx.sock = open_socket();
  // The errno of the failed connect, or -1 when none was set.
  return m_connCtx.sock < 0 ? (errno != 0 ? errno : -1) : 0;
}
int scpi_openConn() {
  // Returns the socket, or -1 when opening failed.
  open_connection();
  return m_connCtx.sock;
}

int close_socket(int sock) {
  if (::close(sock) != 0) {
    const int err = errno;
    SCPILIB_ERR("close(sock=%d)=%d, errno=%d (%s).", sock, -1, err, std::strerror(err));
    return err;
  }
  return 0;
}
int scpi_CloseSocket(int sock) { return close_socket(sock); }

int read_scpi_resp(int sock, char* buffer, std::uint32_t size) {
  // With a null buffer or size 0 nothing is read, so a pending reply stays in the socket.
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  // The last byte is zeroed up front, so the buffer ends in a terminator whatever the sink writes.
  buffer[size - 1] = '\0';
  CBufferSink sink(buffer, size);
  const int n = sink.readReply(sock);
  // A reply that did not fit was consumed whole but is reported as -1 with an empty buffer.
  if (n > 0 && sink.dropped) {
    buffer[0] = '\0';
    return -1;
  }
  return n;
}
int scpi_ReadResp(int sock, char* buffer, std::uint32_t size) { return read_scpi_resp(sock, buffer, size); }

int write_scpi_data(int sock, const char* data, std::uint32_t size, int flags) {
  if (size == 0) return 0;
  // sendAll restarts its deadline for each wait, so each stall, not the whole send, may last up to
  // the reply time-out.
  if (scpilib::sendAll(sock, data, size, flags, scpiLib_GetReplyTimeoutMs()) != 0) {
    const int err = errno;
    SCPILIB_ERR("send()=%d, offs=%u, datSz=%lu, errno=%d (%s).", -1, 0u, static_cast<unsigned long>(size), err,
                std::strerror(err));
    errno = err;
    return -1;
  }
  return 0;
}
int scpi_WriteData(int sock, const char* data, std::uint32_t size, int flags) {
  return write_scpi_data(sock, data, size, flags);
}

int get_cmd_value_ex(int sock, const char* header, char* buffer, std::uint32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  std::string hdr = header != nullptr ? header : "";
  while (!hdr.empty() && isWhite(hdr.back())) hdr.pop_back();
  if (hdr.empty()) {
    SCPILIB_WRN("empty query.");
    return 0;
  }
  // A negative socket means this call uses a connection of its own, closed before returning.
  const bool own = sock < 0;
  int rc = -1;
  if (own) {
    sock = open_socket();
    if (sock < 0) SCPILIB_ERR("open_socket()=%d", sock);
  }
  if (sock >= 0) {
    // MSG_MORE lets the kernel join the header and its tail into one segment.
    rc = write_scpi_data(sock, hdr.data(), static_cast<std::uint32_t>(hdr.size()), MSG_MORE);
    if (rc == 0) {
      const char* tail = hdr.back() == '?' ? "\n" : "?\n";
      rc = write_scpi_data(sock, tail, static_cast<std::uint32_t>(std::strlen(tail)), 0);
    }
    if (rc == 0) {
      rc = read_scpi_resp(sock, buffer, size);
      if (rc > 0) {
        // Trailing white space and the line end are cut. n is capped at size - 1 so the terminator
        // stays inside the buffer.
        std::size_t n = std::min<std::size_t>(size - 1, static_cast<std::size_t>(rc));
        while (n > 0 && isWhite(buffer[n - 1])) --n;
        buffer[n] = '\0';
      } else if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
      }
    }
    // A failure on the persistent socket drops that connection, so its next use reconnects.
    if (rc < 0 && !own && sock == m_connCtx.sock) close_connection();
    if (own) close_socket(sock);
  }
  if (rc < 0) {
    SCPILIB_WRN("failed to query '%s?'", hdr.c_str());
    // On failure the buffer holds a fixed SCPI error text while the result stays negative. A peer
    // close (0) leaves the buffer empty instead.
    if (buffer != nullptr && size > 0) std::snprintf(buffer, size, "%s", "-100,Command error\n");
  }
  return rc;
}
int scpi_getAttrVal(const char* header, char* buffer, std::uint32_t size, int sock) {
  return get_cmd_value_ex(sock, header, buffer, size);
}

int set_cmd_value_ex(int sock, const char* header, const char* value) {
  if (header == nullptr) return -1;
  if (*header == '\0') {
    SCPILIB_WRN("empty command.");
    return 0;
  }
  const bool own = sock < 0;
  int rc = -1;
  if (own) {
    sock = open_socket();
    if (sock < 0) SCPILIB_ERR("open_socket()=%d", sock);
  }
  if (sock >= 0) {
    std::string line = header;
    // A null or empty value sends the header alone, e.g. "*RST\n".
    if (value != nullptr && *value != '\0') {
      line += ' ';
      line += value;
    }
    line += '\n';
    rc = write_scpi_data(sock, line.data(), static_cast<std::uint32_t>(line.size()), 0);
    if (rc < 0 && !own && sock == m_connCtx.sock) close_connection();
    if (own) close_socket(sock);
  }
  if (rc < 0) SCPILIB_ERR("failed to set '%s %s'", header, value != nullptr ? value : "");
  return rc;
}
int scpi_setAttrVal(const char* header, const char* value, int sock) { return set_cmd_value_ex(sock, header, value); }

int get_cmd_value(const char* header, char* buffer, std::uint32_t size) {
  SCPILIB_DBG("sock=%d, cmd_str=\"%s\".", m_connCtx.sock, header != nullptr ? header : "");
  const int rc = get_cmd_value_ex(m_connCtx.sock, header, buffer, size);
  SCPILIB_DBG("ret=%d, resp=\"%s\".", rc, buffer != nullptr ? buffer : "");
  return rc;
}

int set_cmd_value(const char* header, const char* value) {
  SCPILIB_DBG("sock=%d, cmd_str=\"%s\", cmd_val=\"%s\".", m_connCtx.sock, header != nullptr ? header : "",
              value != nullptr ? value : "");
  const int rc = set_cmd_value_ex(m_connCtx.sock, header, value);
  SCPILIB_DBG("ret=%d.", rc);
  return rc;
}

int set_scpi_resp_termchar(int ch) {
  // An out-of-range value stores 0 and returns -1.
  if (ch < 0 || ch > 255) {
    m_respTermChar = 0;
    return -1;
  }
  m_respTermChar = ch;
  return 0;
}
int get_scpi_resp_termchar() { return m_respTermChar; }
int scpiLib_SetRespTermChar(int ch) { return set_scpi_resp_termchar(ch); }
int scpiLib_GetRespTermChar() { return get_scpi_resp_termchar(); }
