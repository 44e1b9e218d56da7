// TCP session: message splitting, answers of both session kinds, the queue hold-up, block
// reception with its errors and cancel, and the end of a connection. The session runs
// over one end of a socket pair; the test is the peer on the other end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CTcpipClient.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/clock.h"

using namespace remote_test;

namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::Reset();
    DevLog::Reset();
    DevLog::Install(mgr);
  }
  void TearDown() override {
    session.reset();
    if (peer >= 0) ::close(peer);
  }
  void start(bool prompt) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    peer = fds[1];
    session = std::make_unique<CTcpipClient>(fds[0], prompt ? "Kavor Electronics" : nullptr,
                                             prompt ? "RV5730D" : nullptr, prompt ? "0000001234" : nullptr,
                                             nullptr, &mgr);
  }
  void send(const std::string& bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  // Everything the session sent that arrives within a short while.
  std::string receive(std::size_t atLeast) {
    std::string out;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.size() < atLeast && std::chrono::steady_clock::now() < limit) {
      pollfd p{peer, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = ::read(peer, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
      }
    }
    return out;
  }
  bool nothingToReceive() {
    pollfd p{peer, POLLIN, 0};
    return ::poll(&p, 1, 50) == 0;
  }
  // Waits for the next queued message and takes it.
  std::string nextMessage() {
    EXPECT_TRUE(WaitUntil([&] { return (session->GetState() & IFC_RECV_MSG) != 0; }));
    char buf[CRemIntf::kMsgSize];
    session->Read(buf, sizeof buf);
    return buf;
  }
  bool queueEmpty() { return (session->GetState() & IFC_RECV_MSG) == 0; }

  FakeBuffer memBuffer;
  FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  CRemIntf mgr{&CallbackLog::Callback, buffers};
  std::unique_ptr<CTcpipClient> session;
  int peer = -1;
};

TEST_F(SessionTest, RawSessionAnswersWithLineFeedAndNothingForEmpty) {
  start(false);
  EXPECT_FALSE(session->isPromptEnabled());
  send("*IDN?\n");
  EXPECT_EQ(nextMessage(), "*IDN?");
  EXPECT_EQ(session->Write("Kavor", 5), 0);
  EXPECT_EQ(receive(6), "Kavor\n");
  EXPECT_EQ(session->Write("", 0), 0);
  EXPECT_TRUE(nothingToReceive());
  EXPECT_EQ(session->Write(nullptr, 3), -1);
}

TEST_F(SessionTest, PromptSessionGreetsAndPromptsAfterEveryAnswer) {
  start(true);
  const std::string banner = "\rWelcome to Kavor Electronics RV5730D (0000001234)\r\n>>";
  EXPECT_EQ(receive(banner.size()), banner);
  EXPECT_EQ(session->Write("1", 1), 0);
  EXPECT_EQ(receive(5), "1\r\n>>");
  EXPECT_EQ(session->Write("", 0), 0);
  EXPECT_EQ(receive(4), "\r\n>>");
}

TEST_F(SessionTest, MessagesEndAtCarriageReturnOrLineFeed) {
  start(false);
  send("A\r\nB\n\n");
  send(":SOUR:FREQ 1");
  send("e6\r");
  EXPECT_EQ(nextMessage(), "A");
  EXPECT_EQ(nextMessage(), "B");
  EXPECT_EQ(nextMessage(), ":SOUR:FREQ 1e6");
  EXPECT_TRUE(queueEmpty());
}

TEST_F(SessionTest, ErrorsOfTheStreamAreReportedInMessageOrder) {
  start(false);
  send("*CLS\n" + std::string(300, 'x') + "\n*OPC?\n");
  EXPECT_EQ(nextMessage(), "*CLS");
  // "*CLS" runs now; the error of the line after it must not be cleared by it.
  EXPECT_TRUE(DevLog::errors().empty());
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_TCPIP, IF_ERROR_INV_LENGTH}}));
}

TEST_F(SessionTest, FullQueueHoldsTheSessionUpWithoutLosingMessages) {
  start(false);
  std::string nine;
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 1; i <= 9; ++i) nine += "M" + std::to_string(i) + "\n";
  ARB_GCC_IGNORE_END
  send(nine);
  // Eight fit; the session waits with the ninth until one is taken.
  ASSERT_TRUE(WaitUntil([&] { return (session->GetState() & IFC_RECV_MSG) != 0; }));
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(nextMessage(), "M" + std::to_string(i));
  ARB_GCC_IGNORE_END
  EXPECT_TRUE(queueEmpty());
}

TEST_F(SessionTest, OverlongLinesAreReportedAndDropped) {
  start(false);
  send(std::string(300, 'x') + "\n" + std::string(600, 'y') + "\n*OPC?\n");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_TRUE(queueEmpty());
  // The 300-byte line is reported as a wrong length; the 600-byte one overflows the
  // line cache, and the rest of that line is not taken for a message.
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_TCPIP, IF_ERROR_INV_LENGTH},
                                                                           {IFC_TYPE_TCPIP, IF_FAILED}}));
}

TEST_F(SessionTest, BlockIsStreamedIntoTheBufferAndTheNextMessageFollows) {
  start(false);
  mgr.setActIOBuff(&memBuffer);
  send(":TRAC:DATA #14AB");
  EXPECT_EQ(nextMessage(), ":TRAC:DATA #14");
  EXPECT_EQ(session->SetBuffer(4), 0);
  send("CD\n*IDN?\n");
  EXPECT_TRUE(WaitUntil([&] { return (session->GetState() & IFC_BBF_DONE) != 0; }));
  EXPECT_EQ(nextMessage(), "*IDN?");
  std::lock_guard<std::mutex> lock(memBuffer.m);
  EXPECT_EQ(memBuffer.bytes, "ABCD");
  EXPECT_EQ(memBuffer.prepared, std::vector<unsigned long>{4});
}

TEST_F(SessionTest, BlockSplitAnywhere) {
  // Every split point of header and data, the bytes of the block including line ends.
  const std::string message = ":TRAC #15a\nb#\r";
  for (std::size_t cut = 1; cut < message.size() + 2; ++cut) {
    SCOPED_TRACE(cut);
    TearDown();
    memBuffer.Clear();
    start(false);
    mgr.setActIOBuff(&memBuffer);
    const std::string all = message + "\n*OPC?\n";
    send(all.substr(0, cut));
    std::thread late([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      send(all.substr(cut));
    });
    EXPECT_EQ(nextMessage(), ":TRAC #15");
    EXPECT_EQ(session->SetBuffer(5), 0);
    EXPECT_EQ(nextMessage(), "*OPC?");
    late.join();
    std::lock_guard<std::mutex> lock(memBuffer.m);
    EXPECT_EQ(memBuffer.bytes, "a\nb#\r");
  }
}

TEST_F(SessionTest, HeaderMessageTooLongForTheQueueDropsItsBlock) {
  start(false);
  // The block's bytes would be a message of their own if they were read as text.
  send(":DISP:TEXT '" + std::string(250, 'x') + "';:TRAC #16AB\nCD\n*OPC?\n");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_TRUE(queueEmpty());
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_TCPIP, IF_ERROR_INV_LENGTH}}));
  EXPECT_TRUE((session->GetState() & IFC_BBF_DONE) != 0);
}

TEST_F(SessionTest, HashInsideQuotesIsText) {
  start(false);
  send(":MMEM:NAME \"a#1b\"\n:DISP:TEXT 'x#'\n");
  EXPECT_EQ(nextMessage(), ":MMEM:NAME \"a#1b\"");
  EXPECT_EQ(nextMessage(), ":DISP:TEXT 'x#'");
}

TEST_F(SessionTest, BadHeadersAreReportedAndTheSessionStaysInStep) {
  start(false);
  // "#0" is a malformed block; "#A" is no block at all, the parser judges that text.
  send(":TRAC #0\n:TRAC #A12\n*OPC?\n");
  EXPECT_EQ(nextMessage(), ":TRAC #A12");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_TRUE(queueEmpty());
  EXPECT_EQ(DevLog::errors(),
            (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_TCPIP, IF_ERROR_INV_BIN_HEADER_FORMAT}}));
  EXPECT_TRUE((session->GetState() & IFC_BBF_DONE) != 0);
}

TEST_F(SessionTest, CancelledBlockDiscardsItsRemainingBytes) {
  start(false);
  mgr.setActIOBuff(&memBuffer);
  send(":TRAC #16ABC");
  EXPECT_EQ(nextMessage(), ":TRAC #16");
  EXPECT_EQ(session->CancelBinDatMode(5), 0);  // nothing in progress yet
  EXPECT_EQ(session->SetBuffer(6), 0);
  ASSERT_TRUE(WaitUntil([&] { return mgr.getRecvBinBlockSz() == 3; }));
  EXPECT_EQ(session->CancelBinDatMode(5), 0);
  // The block's last three bytes are dropped, never read as a message.
  send("D\nE\n*OPC?\n");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_TRUE(queueEmpty());
  std::lock_guard<std::mutex> lock(memBuffer.m);
  EXPECT_EQ(memBuffer.bytes, "ABC");
}

TEST_F(SessionTest, BlockWithoutBufferIsStillConsumed) {
  start(false);
  send(":TRAC #13");
  EXPECT_EQ(nextMessage(), ":TRAC #13");
  mgr.setActIOBuff(nullptr);
  EXPECT_EQ(session->SetBuffer(3), IF_ERR_NO_IO_BUF);
  send("X\nY*OPC?\n");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_TRUE(queueEmpty());
}

TEST_F(SessionTest, PeerCloseEndsTheSessionAfterItsMessagesWereRead) {
  start(false);
  send("*RST\n*OPC?\n");
  ::close(peer);
  peer = -1;
  ASSERT_TRUE(WaitUntil([&] { return session->ThreadState() != kOSThreadStartedSuccessfully; }));
  EXPECT_EQ(session->GetState() & IFC_CLOSED, 0u);
  EXPECT_EQ(nextMessage(), "*RST");
  EXPECT_EQ(nextMessage(), "*OPC?");
  EXPECT_NE(session->GetState() & IFC_CLOSED, 0u);
  EXPECT_EQ(session->Write("1", 1), -1);
  EXPECT_TRUE(DevLog::errors().empty());
}

TEST_F(SessionTest, ClientThatNeverReadsEndsItsSessionOnly) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  start(false);
  const std::string answer(1 << 20, 'z');
  EXPECT_EQ(session->Write(answer.data(), answer.size()), -1);
  EXPECT_GE(clock.nowMs(), CTcpipClient::kSendStallLimitMs);
  ASSERT_TRUE(WaitUntil([&] { return (session->GetState() & IFC_CLOSED) != 0; }));
  EXPECT_EQ(session->Write("1", 1), -1);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);  // no restart of the other interfaces
}

TEST_F(SessionTest, ReadIntoASmallBufferDropsTheMessage) {
  start(false);
  send("01234567890123456789\n*OPC?\n");
  ASSERT_TRUE(WaitUntil([&] { return (session->GetState() & IFC_RECV_MSG) != 0; }));
  char small[10] = "junk";
  EXPECT_EQ(session->Read(small, sizeof small), 20);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(nextMessage(), "*OPC?");
}

}  // namespace
