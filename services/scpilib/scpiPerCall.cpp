/*
 * Implements the per-call transport, where each command or query travels over a short connection
 * to the instrument's local SCPI port. perCallCommand opens its own connection through
 * scpi_connect, sends the line, reads one framed reply with readReply and closes. perCallQuery and
 * perCallSet write on a connection the caller owns and keeps. readReply zeroes the caller's
 * 256-byte buffer first, so a failure leaves it empty, and it keeps at most 255 bytes so the last
 * byte stays a terminator.
 */
#include "services/scpilib/scpiPerCall.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "services/scpilib/scpiLog.h"
#include "services/scpilib/scpiSettingValue.h"
#include "services/scpilib/scpiSocket.h"

namespace {

void clearReply(char* reply) {
  if (reply != nullptr) std::memset(reply, 0, kScpiPerCallBufSize);
}

int sendLine(int sock, const std::string& line, std::uint32_t timeoutMs = kScpiPerCallTimeoutMs) {
  return scpilib::sendAll(sock, line.data(), line.size(), 0, timeoutMs);
}

// One whole reply within the time-out; up to 255 bytes kept. The count kept, or -1
// (nothing kept) with the reason in `why` when given; `answered`: an answer came on the
// connection before.
int readReply(int sock, char* reply, std::uint32_t timeoutMs = kScpiPerCallTimeoutMs,
              scpilib::ReplyFailure* why = nullptr, bool answered = true) {
  clearReply(reply);
  std::string text;
  std::size_t total = 0;
  // keepLimit is one less than the buffer size, which spares the zeroed last byte. total counts
  // every byte received, even past that limit.
  const auto rc =
      scpilib::receiveReply(sock, text, kScpiPerCallBufSize - 1, scpilib::deadlineIn(timeoutMs), &total);
  // Bytes of this reply count as an answer. A close in mid-reply is therefore Lost rather than
  // ClosedBeforeAnswer.
  if (why != nullptr) *why = scpilib::replyFailure(rc, answered || total > 0);
  if (rc != scpilib::kReplyComplete) return -1;
  std::memcpy(reply, text.data(), text.size());
  return static_cast<int>(text.size());
}

}  // namespace

int scpi_connect() {
  const int sock = scpilib::connectLocal(false);
  if (sock < 0) {
    const int err = errno;
    SCPILIB_ERR("connect()=%d, errno=%d (%s).", sock, err, std::strerror(err));
    errno = err;
  }
  return sock;
}

void scpi_close(int sock) {
  if (sock >= 0) ::close(sock);
}

int scpi_setCommand(const char* command, char* reply) {
  return scpilib::perCallCommand(command, reply, kScpiPerCallTimeoutMs);
}

namespace scpilib {

int perCallCommand(const char* command, char* reply, std::uint32_t timeoutMs, ReplyFailure* why) {
  ReplyFailure failure = ReplyFailure::None;
  if (why == nullptr) why = &failure;
  *why = ReplyFailure::None;
  if (reply == nullptr) return -1;
  clearReply(reply);
  if (command == nullptr || std::strlen(command) >= kScpiPerCallBufSize) return -1;
  const int sock = scpi_connect();
  if (sock < 0) {
    *why = errnoFailure(errno, false);
    return -1;
  }
  std::string line = command;
  line += '\n';
  // "VOLT 5" becomes "VOLT 5\nSYST:ERR?\n", and the one reply read is the error-queue entry.
  // "VOLT?" becomes "VOLT?\n" and is sent alone. An empty command gives "\n", which is shorter
  // than 2 and so also gets the error query.
  if (line.size() < 2 || line[line.size() - 2] != '?') line += "SYST:ERR?\n";
  int rc = -1;
  if (sendLine(sock, line, timeoutMs) == 0) {
    // answered is false because the connection is fresh, so a close before any byte maps to
    // ClosedBeforeAnswer.
    rc = readReply(sock, reply, timeoutMs, why, false);
  } else {
    *why = errnoFailure(errno, false);
  }
  scpi_close(sock);
  return rc;
}

int perCallQuery(const char* header, char* reply, int sock) {
  if (reply == nullptr) return -1;
  clearReply(reply);
  // The +2 covers the '?' and '\n' appended below; the whole line must stay under 256 bytes.
  if (header == nullptr || sock < 0 || std::strlen(header) + 2 >= kScpiPerCallBufSize) return -1;
  if (sendLine(sock, std::string(header) + "?\n") != 0) return -1;
  int rc = readReply(sock, reply);
  if (rc <= 0) {
    // readReply zeroes the buffer again, so the error-queue reply, when it comes, replaces
    // whatever the failed read left.
    rc = sendLine(sock, "SYST:ERR?\n") == 0 ? readReply(sock, reply) : -1;
    // A late reply would answer the next query: the connection is given up.
    ::shutdown(sock, SHUT_RDWR);
  }
  return rc;
}

int perCallSet(const char* header, const char* value, int sock, bool quoted) {
  if (header == nullptr || sock < 0) return -1;
  const auto wire = settingValueOnWire(value, quoted);
  if (!wire) return -1;
  const std::string line = std::string(header) + " " + *wire + "\n";
  if (line.size() >= kScpiPerCallBufSize) return -1;
  return sendLine(sock, line) == 0 ? 0 : -1;
}

}  // namespace scpilib
