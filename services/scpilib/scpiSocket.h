#pragma once
// The sockets of both transports: where they connect (the local host's SCPI port) and
// sends and receives that wait in poll() until a deadline instead of spinning.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The instrument's SCPI port; scpiLib_SetScpiPort moves the target (tests, --scpi-port).
inline constexpr int scpi_port = 5025;
void scpiLib_SetScpiPort(int port);
int scpiLib_GetScpiPort();

// How long the persistent transport waits for a reply (and for a send to make
// progress); default 2000 ms.
inline constexpr std::uint32_t kScpiDefaultReplyTimeoutMs = 2000;
void scpiLib_SetReplyTimeoutMs(std::uint32_t ms);
std::uint32_t scpiLib_GetReplyTimeoutMs();

namespace scpilib {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline deadlineIn(std::uint32_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// A TCP connection to the SCPI port of "localhost": the resolved addresses are tried
// IPv4 first, so a refused ::1 does not count. Every socket gets the 1 s receive
// time-out. With nonBlocking the socket stays non-blocking. -1 with errno when no
// address accepts the connection, ECONNRESET when the peer reset the connection as soon
// as it was made (no other address is tried then).
int connectLocal(bool nonBlocking);

// Waits until fd is ready for `events` (POLLIN/POLLOUT) or the deadline passes: 1 ready
// (or an error or hang-up to be seen by the next call), 0 time-out, -1 poll failed.
int waitReady(int fd, short events, Deadline deadline);

// Sends all bytes (flags added to MSG_DONTWAIT | MSG_NOSIGNAL); waits in poll while the
// socket is full. 0, or -1 with errno (ETIMEDOUT when no progress within timeoutMs).
int sendAll(int fd, const char* data, std::size_t len, int flags, std::uint32_t timeoutMs);

// kReplyClosed: the peer closed the connection (end of file); kReplyReset: it reset it.
enum ReplyResult : int { kReplyComplete = 1, kReplyClosed = 0, kReplyError = -1, kReplyTimeout = -2, kReplyReset = -3 };

// Why an exchange went without its reply, as the clients tell their users.
enum class ReplyFailure {
  None,                // the reply came
  NoReply,             // none within the time-out, the connection still open
  ClosedBeforeAnswer,  // the peer closed or reset the connection before the first byte of its first answer on it
  Lost,                // the peer closed or reset it later, or a send, wait or receive failed
};

// What a client tells its user for ReplyFailure::ClosedBeforeAnswer: the instrument closes a
// connection over its session limit at once, without a word on its raw SCPI port.
inline constexpr const char* kClosedBeforeAnswerText =
    "the instrument closed the connection before answering: it serves 3 SCPI sessions at a time and all may be in "
    "use";

// The failure a receive that did not complete stands for; `answered`: a byte of an answer
// had come on the connection, before or in this receive.
ReplyFailure replyFailure(ReplyResult r, bool answered);
// The failure a send or a connect that failed with error number `err` stands for: the
// peer's close or reset (EPIPE, ECONNRESET) before any answer, or anything else.
ReplyFailure errnoFailure(int err, bool answered);

// How receiveReply waits for the first bytes of a reply: in poll() until the deadline
// (any socket), or in the receive itself on a blocking socket whose receive time-out
// (SO_RCVTIMEO) is the caller's deadline, which saves a system call per reply. Later
// pieces of the reply are always waited for in poll() until the deadline.
enum class FirstWait { Poll, BlockingRecv };

// Receives one whole reply (CScpiReplyFramer) and no byte more. Up to keepLimit bytes
// go to `out` (appended); *total, when given, counts all of the reply's bytes.
ReplyResult receiveReply(int fd, std::string& out, std::size_t keepLimit, Deadline deadline,
                         std::size_t* total = nullptr, FirstWait firstWait = FirstWait::Poll);

}  // namespace scpilib
