// Send with an out-of-band handshake: an urgent 's' announces the data, an urgent 'a'
// from the peer acknowledges it. Every wait polls; none spins.
#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "services/scpilib/scpiLog.h"
#include "services/scpilib/scpiPersistent.h"
#include "services/scpilib/scpiSocket.h"

namespace {

// Polling grain of the acknowledge wait when it has no time-out of its own.
constexpr int kAckPollMs = 100;

// Sends one urgent 's' without blocking and without SIGPIPE. An interrupted call retries at once.
// A full send buffer waits up to the reply time-out for room, then retries. Any other failure, or
// a wait that does not report ready, logs and gives -1.
int send_oob_sync(int sock) {
  for (;;) {
    const ssize_t n = ::send(sock, "s", 1, MSG_OOB | MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == 1) return 0;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        scpilib::waitReady(sock, POLLOUT, scpilib::deadlineIn(scpiLib_GetReplyTimeoutMs())) == 1) {
      continue;
    }
    const int err = errno;
    SCPILIB_WRN("cnt=%d, errnb=%d (%s).", static_cast<int>(n), err, std::strerror(err));
    return -1;
  }
}

// 1 acknowledged, 0 nothing yet, -1 failed.
int read_oob_ack(int sock, int waitMs) {
  // POLLPRI reports pending urgent data. An error, hang-up or bad descriptor counts as failure
  // even if urgent data is also pending.
  pollfd p{sock, static_cast<short>(POLLIN | POLLPRI), 0};
  int rc;
  while ((rc = ::poll(&p, 1, waitMs)) < 0 && errno == EINTR) {
  }
  if (rc < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    const int err = errno;
    SCPILIB_WRN("poll()=%ld, revents=0x%02x, errno=%d (%s).", static_cast<long>(rc), p.revents, err,
                std::strerror(err));
    return -1;
  }
  if ((p.revents & POLLPRI) == 0) return 0;
  for (;;) {
    char urgent[16] = {};
    // Reads up to 15 urgent bytes, leaving room for a terminator when logging. Any 'a' counts as
    // the acknowledgement. Non-printable bytes become '?', and extra bytes or a missing 'a' are
    // logged.
    const ssize_t n = ::recv(sock, urgent, 15, MSG_OOB | MSG_DONTWAIT);
    if (n > 0) {
      bool ack = false;
      for (ssize_t i = 0; i < n; ++i) {
        if (urgent[i] == 'a') ack = true;
        if (std::isprint(static_cast<unsigned char>(urgent[i])) == 0) urgent[i] = '?';
      }
      if (n > 1 || !ack) SCPILIB_WRN("resp=\"%s\".", urgent);
      return ack ? 1 : 0;
    }
    if (n == 0) {
      SCPILIB_WRN("local-socket was closed from remote end.");
      return -1;
    }
    if (errno == EINTR) continue;
    // No urgent byte to read yet counts as nothing acknowledged, not as a failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINVAL) return 0;
    const int err = errno;
    SCPILIB_ERR("recv()=%d errno=%d (%s).", static_cast<int>(n), err, std::strerror(err));
    return -1;
  }
}

}  // namespace

int write_scpi_data_sync(int sock, const char* data, std::uint32_t size, long timeoutMs, int flags) {
  // The data is sent even when the announcement failed. result keeps either failure and is what an
  // acknowledgement or a time-out returns.
  int result = send_oob_sync(sock) == 0 ? 0 : -1;
  if (write_scpi_data(sock, data, size, flags) != 0) result = -1;

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // A negative time-out polls forever in 100 ms steps. Zero polls once without waiting. A
    // positive one waits the time left: 250 ms with 90 ms elapsed waits 160 ms.
    long waitMs = 0;
    if (timeoutMs < 0) {
      waitMs = kAckPollMs;
    } else if (timeoutMs > 0) {
      const long elapsed = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      waitMs = timeoutMs > elapsed ? timeoutMs - elapsed : 0;
    }
    const int ack = read_oob_ack(sock, static_cast<int>(waitMs));
    if (ack < 0) return -1;
    if (ack > 0) return result;
    if (timeoutMs < 0) continue;
    const long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (timeoutMs != 0 && elapsed < timeoutMs) continue;
    // A time-out returns result, so the time-out alone does not make the call fail.
    SCPILIB_WRN("timeout (tmo=%ld, elapsed=%ld).", timeoutMs, elapsed);
    return result;
  }
}
