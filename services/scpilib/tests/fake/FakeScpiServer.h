#pragma once
// A stand-in for arbmain's SCPI socket in tests: listens on a free port of 127.0.0.1,
// ends messages at "\n" and, as arbmain does, at the end of a definite-length block
// (its bytes are data to their counted end; a '#' in a quoted string is text), answers
// messages from a table and stays silent for any other, as arbmain does for an unknown
// header. An answer can be delayed, cut into
// pieces with pauses, be a block, or close or reset the connection (after its pieces, if
// any). The server can also turn every new connection away at once, as arbmain does over
// its session limit. Every byte received is kept so that a test can compare the wire
// bytes exactly.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scpitest {

struct FakeAnswer {
  std::vector<std::string> pieces;  // sent in order; their concatenation is the reply
  int delayMs = 0;                  // before the first piece
  int pauseMs = 0;                  // between pieces
  bool close = false;               // close the connection after the pieces (none: instead of answering)
  bool reset = false;               // with close: a reset (RST) instead of an orderly close
};

// How the server treats a connection it has just accepted.
enum class Refusal {
  None,   // serves it
  Close,  // closes it at once
  Reset,  // resets it at once
};

// A plain blocking client socket to 127.0.0.1:port with TCP_NODELAY (the baselines of
// the benchmarks); -1 when it cannot connect.
int connectPlain(int port);
// Sends one query line and reads up to its "\n" on a plain socket; false on failure.
bool plainQuery(int fd, const char* line);

class FakeScpiServer {
 public:
  FakeScpiServer();
  ~FakeScpiServer();
  FakeScpiServer(const FakeScpiServer&) = delete;
  FakeScpiServer& operator=(const FakeScpiServer&) = delete;

  int port() const { return port_; }

  // Answers for a message (its text without the "\n").
  void answer(const std::string& message, const std::string& reply);
  void answer(const std::string& message, FakeAnswer a);
  // Every query message ('?' outside a block) without a table entry gets this reply.
  void answerAllQueries(const std::string& reply);
  // Turns new connections away (Close, Reset) or serves them (None).
  void refuseConnections(Refusal how) { refusal_ = how; }
  // Delays every answer by this much (on top of an entry's own delay).
  void setDelayMs(int ms) { delayMs_ = ms; }
  // Keeps the received bytes (default) or only counts them.
  void setRecording(bool on) { recording_ = on; }

  std::string received() const;
  std::size_t receivedCount() const { return count_; }
  // The messages received, in order, without their "\n".
  std::vector<std::string> messages() const;
  void clearReceived();
  int connections() const { return connections_; }
  // Waits until at least n bytes arrived (true) or ms passed.
  bool waitReceived(std::size_t n, int ms) const;

 private:
  struct Conn;
  void run();
  void onData(Conn& c, const char* data, std::size_t len);
  void onMessage(Conn& c, const std::string& message);
  void endBlock(Conn& c);

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> delayMs_{0};
  std::atomic<Refusal> refusal_{Refusal::None};
  std::atomic<bool> recording_{true};
  std::atomic<int> connections_{0};
  std::atomic<std::size_t> count_{0};

  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::map<std::string, FakeAnswer> table_;
  bool answerAll_ = false;
  std::string allReply_;
  std::string received_;
  std::vector<std::string> messages_;
};

}  // namespace scpitest
