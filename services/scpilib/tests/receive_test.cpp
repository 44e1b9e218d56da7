// One reply read by receiveReply when the first wait is the receive itself (a blocking
// socket whose receive time-out is the deadline).
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/scpilib/scpiSocket.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace {

using scpitest::FakeAnswer;

// The socket's receive time-out equals the 200 ms deadline given to receiveReply, so the blocking
// receive itself ends the wait.
class BlockingReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd = scpitest::connectPlain(server.port());
    ASSERT_GE(fd, 0);
    timeval tv{0, 200 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void TearDown() override { ::close(fd); }

  scpilib::ReplyResult ask(const char* line, std::string& out) {
    EXPECT_EQ(scpilib::sendAll(fd, line, std::strlen(line), 0, 1000), 0);
    // At most 64 bytes are collected; the line is sent with a 1000 ms limit before the reply is
    // read.
    return scpilib::receiveReply(fd, out, 64, scpilib::deadlineIn(200), nullptr, scpilib::FirstWait::BlockingRecv);
  }

  scpitest::FakeScpiServer server;
  int fd = -1;
};

// The reply arrives as "1.2" and then "e+09\nB" 50 ms later. Reading stops at the line end, so the
// B stays in the socket for the next recv.
TEST_F(BlockingReceiveTest, AReplyInPiecesIsReadWholeAndNoByteOfTheNextOne) {
  server.answer("A?", FakeAnswer{{"1.2", "e+09\nB"}, 0, 50, false});
  std::string out;
  EXPECT_EQ(ask("A?\n", out), scpilib::kReplyComplete);
  EXPECT_EQ(out, "1.2e+09\n");
  char next = 0;
  EXPECT_EQ(::recv(fd, &next, 1, 0), 1);
  EXPECT_EQ(next, 'B');
}

// A query with no answer returns a time-out and leaves out empty.
TEST_F(BlockingReceiveTest, NoReplyWithinTheReceiveTimeOutIsATimeOut) {
  std::string out;
  EXPECT_EQ(ask("SILENT?\n", out), scpilib::kReplyTimeout);
  EXPECT_TRUE(out.empty());
}

}  // namespace
