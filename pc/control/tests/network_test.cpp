// The TCP channel against the fake SCPI server: framing of replies, deadlines, send
// limits and block pieces, address texts, connect cancelling.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/control/CNetwork.h"
#include "pc/control/tests/LinkFixture.h"
#include "services/scpilib/tests/fake/ReplyLossCases.h"

namespace {

using pctest::openChannel;
using scpitest::FakeAnswer;

// Each test has its own fake SCPI server and a capture of the channel's trace lines.
class NetworkTest : public ::testing::Test {
 protected:
  // The reply buffer is one byte larger than the size passed and is filled with '#'. The length is
  // preset to 99, so a missing terminator or an unset length shows up. A failure returns its code
  // in angle brackets, for example "<-1>", so codes and texts compare in one check.
  std::string query(pc::CNetwork& c, const std::string& text, std::uint32_t size = 256, std::int32_t* rc = nullptr) {
    std::vector<char> reply(size + 1, '#');
    std::uint32_t length = 99;
    const std::int32_t r = c.Query(text.data(), static_cast<std::uint32_t>(text.size()), reply.data(), &length, size);
    if (rc != nullptr) *rc = r;
    if (r != 0) return "<" + std::to_string(r) + ">";
    // The reported length counts neither the line end nor the terminator.
    EXPECT_EQ(length, std::strlen(reply.data()));
    return reply.data();
  }

  pctest::TraceCapture trace;
  scpitest::FakeScpiServer server;
};

TEST_F(NetworkTest, ReadsAWholeReplyThatArrivesInPieces) {
  // The first reply arrives in two pieces, "1.2" and "e+09\n", which must be joined. The second
  // reply ends in "\r\n" and still comes back as "1".
  server.answer("A?", FakeAnswer{{"1.2", "e+09\n"}, 0, 300, false});
  server.answer("B?", "1\r\n");
  auto channel = openChannel(server, 2000);
  EXPECT_EQ(query(*channel, "A?"), "1.2e+09");
  EXPECT_EQ(query(*channel, "B?"), "1");
}

// With size 64 the reply keeps 63 characters plus the terminator. The rest of the 300-byte line is
// dropped; if it were not, NEXT? would read leftover x's.
TEST_F(NetworkTest, ALongReplyIsCutAndTheNextQueryStaysInStep) {
  server.answer("LONG?", std::string(300, 'x') + "\n");
  server.answer("NEXT?", "next\n");
  auto channel = openChannel(server);
  EXPECT_EQ(query(*channel, "LONG?", 64), std::string(63, 'x'));
  EXPECT_EQ(query(*channel, "NEXT?"), "next");
}

TEST_F(NetworkTest, NoReplyByTheDeadlineClosesTheConnection) {
  auto channel = openChannel(server, 100);
  std::int32_t rc = 0;
  std::vector<char> reply(16, '#');
  std::uint32_t length = 7;
  rc = channel->Query("SILENT?", 7, reply.data(), &length, 16);
  // When the deadline passes, the query returns this code, empties the reply, zeroes the length
  // and closes the channel. After that, both kinds of write fail with -1.
  EXPECT_EQ(static_cast<std::uint32_t>(rc), 0xF0000001u);
  EXPECT_EQ(reply[0], '\0');
  EXPECT_EQ(length, 0u);
  EXPECT_NE(channel->IsClosed(), 0);
  EXPECT_EQ(channel->Write("X", 1, nullptr), -1);
  EXPECT_EQ(channel->WriteBlock("X", 1), -1);
}

TEST_F(NetworkTest, BytesThatArriveUnaskedAreDroppedBeforeTheNextQuery) {
  server.answer("*OPT?", "4016\n");
  server.answer("B?", "b\n");
  auto channel = openChannel(server);
  std::uint32_t sent = 0;
  EXPECT_EQ(channel->Write("*OPT?", 5, &sent), 0);
  // Write appends the line end, so 5 bytes of text report 6 sent.
  EXPECT_EQ(sent, 6u);
  // The server handles messages in order: once it has taken the unanswered PING, the
  // reply to *OPT? is in the channel's socket.
  EXPECT_EQ(channel->Write("PING", 4, nullptr), 0);
  pctest::waitMessage(server, "PING");
  EXPECT_EQ(query(*channel, "B?"), "b");
  // The message shows the last trace line in case the expected one is missing.
  EXPECT_TRUE(trace.contains("unasked")) << (trace.lines.empty() ? "" : trace.lines.back());
}

// 32000 bytes is the largest command accepted, and it goes out as 32001 bytes with its '\n'. At
// 32001 bytes both Write and Query fail with -1 and log a buffer overload.
TEST_F(NetworkTest, CommandsOfUpTo32000BytesGoOutWithTheirLineEnd) {
  auto channel = openChannel(server);
  const std::string max(32000, 'a');
  EXPECT_EQ(channel->Write(max.data(), 32000, nullptr), 0);
  server.waitReceived(32001, 2000);
  EXPECT_EQ(server.received(), max + "\n");
  server.clearReceived();
  const std::string over(32001, 'a');
  EXPECT_EQ(channel->Write(over.data(), 32001, nullptr), -1);
  EXPECT_EQ(query(*channel, over), "<-1>");
  EXPECT_TRUE(trace.contains("ERR: CNetwork::Write() ("));
  EXPECT_TRUE(trace.contains("Buffer overload"));
  // Nothing of the refused texts went out; the channel still works.
  EXPECT_EQ(channel->Write("X", 1, nullptr), 0);
  server.waitReceived(2, 2000);
  EXPECT_EQ(server.received(), "X\n");
}

// Counts the sends of the block pieces.
class CountingNetwork : public pc::CNetwork {
 public:
  using CNetwork::CNetwork;
  // These hold the length and the more flag of each SendBytes call, in call order.
  std::vector<std::size_t> pieces;
  std::vector<bool> more_;

 protected:
  // The call is recorded and then forwarded to the real send, so the server still receives the
  // data.
  int SendBytes(const char* data, std::size_t length, bool more) override {
    pieces.push_back(length);
    more_.push_back(more);
    return CNetwork::SendBytes(data, length, more);
  }
};

// 70000 bytes go out as 32000, 32000 and 6000, with more set on every piece but the last. The
// block is sent as is, with no line end. Its bytes include zeros, so binary data must pass uncut.
// An empty block sends nothing.
TEST_F(NetworkTest, BlocksGoOutInPiecesOf32000Bytes) {
  CountingNetwork channel("127.0.0.1", std::to_string(server.port()).c_str());
  std::string block(70000, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  EXPECT_EQ(channel.WriteBlock(block.data(), 70000), 0);
  EXPECT_EQ(channel.pieces, (std::vector<std::size_t>{32000, 32000, 6000}));
  EXPECT_EQ(channel.more_, (std::vector<bool>{true, true, false}));
  server.waitReceived(70000, 2000);
  EXPECT_EQ(server.received(), block);
  channel.pieces.clear();
  EXPECT_EQ(channel.WriteBlock(nullptr, 0), 0);
  EXPECT_TRUE(channel.pieces.empty());
  // From 1,024,000,000 bytes on a block is refused before anything is sent.
  EXPECT_EQ(channel.WriteBlock(block.data(), 1024000000u), -1);
  EXPECT_TRUE(channel.pieces.empty());
}

// A peer that closes on BYE? makes the query return -1 and closes the channel. On a second
// channel, an 8 MiB block written after BYE? fails with -1 and closes that channel too.
TEST_F(NetworkTest, APeerThatClosesMidSendFailsTheSend) {
  server.answer("BYE?", FakeAnswer{{}, 0, 0, true});
  auto channel = openChannel(server, 2000);
  std::int32_t rc = 0;
  query(*channel, "BYE?", 16, &rc);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(channel->IsClosed(), 0);

  auto second = openChannel(server, 2000);
  EXPECT_EQ(second->Write("BYE?", 4, nullptr), 0);
  const std::string block(8 * 1024 * 1024, 'z');
  EXPECT_EQ(second->WriteBlock(block.data(), static_cast<std::uint32_t>(block.size())), -1);
  EXPECT_NE(second->IsClosed(), 0);
}

// Each parameter sets how the fake server loses or answers the two queries, and which failure the
// channel must report at the end.
class NetworkLossTest : public ::testing::TestWithParam<scpitest::ReplyLossCase> {
 protected:
  pctest::TraceCapture trace;
  scpitest::FakeScpiServer server;
};

TEST_P(NetworkLossTest, TheChannelTellsWhyAReplyDidNotCome) {
  const scpitest::ReplyLossCase& c = GetParam();
  scpitest::serveCase(server, c);
  auto channel = openChannel(server, 300);
  char reply[16];
  std::uint32_t length = 0;
  // B? is asked only when A? succeeds. The channel must be closed exactly when a failure is
  // expected.
  if (channel->Query("A?", 2, reply, &length, sizeof reply) == 0) {
    EXPECT_STREQ(reply, "a");
    channel->Query("B?", 2, reply, &length, sizeof reply);
  }
  EXPECT_EQ(channel->LastFailure(), c.thenSecond);
  EXPECT_EQ(channel->IsClosed() != 0, c.thenSecond != scpilib::ReplyFailure::None);
}

// Each test is named after its case, through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, NetworkLossTest, ::testing::ValuesIn(scpitest::replyLossCases()),
                         [](const auto& info) { return scpitest::caseName(info.param.name); });

// Decimal, hex 0x13A1 and octal 011641 all give port 5025, and a service name such as http gives
// 80. Unknown services, 70000 and unknown hosts return -1. localhost resolves to 127.0.0.1.
TEST(InitIpAddrTest, PortTextsAndHostTexts) {
  struct Case {
    const char* host;
    const char* port;
    int rc;
    const char* address;
    int portNumber;
  } cases[] = {
      {"127.0.0.1", "5025", 0, "127.0.0.1", 5025},
      {"127.0.0.1", "0x13A1", 0, "127.0.0.1", 5025},
      {"127.0.0.1", "011641", 0, "127.0.0.1", 5025},
      {"127.0.0.1", "http", 0, "127.0.0.1", 80},
      {"127.0.0.1", "no-such-service", -1, nullptr, 0},
      {"127.0.0.1", "70000", -1, nullptr, 0},
      {"255.255.255.255", "1", 0, "255.255.255.255", 1},
      {"localhost", "1", 0, "127.0.0.1", 1},
      {"no-such-host.invalid", "1", -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    sockaddr_in a{};
    EXPECT_EQ(pc::init_ip_addr(c.host, &a, c.port), c.rc) << c.host << " " << c.port;
    // A failed case leaves no address to check.
    if (c.rc != 0) continue;
    EXPECT_EQ(a.sin_family, AF_INET);
    char text[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, &a.sin_addr, text, sizeof text), c.address);
    EXPECT_EQ(ntohs(a.sin_port), c.portNumber) << c.port;
  }
}

// Empty host or port texts leave the channel closed and are named in the trace. A refused connect
// does too, yet GetIntfType still reports 2.
TEST(NetworkOpenTest, EmptyTextsAndRefusedConnectionsLeaveAClosedChannel) {
  pctest::TraceCapture trace;
  EXPECT_NE(pc::CNetwork("", "5025").IsClosed(), 0);
  EXPECT_TRUE(trace.contains("The IP address is empty."));
  EXPECT_NE(pc::CNetwork("127.0.0.1", "").IsClosed(), 0);
  EXPECT_TRUE(trace.contains("The port is empty."));
  // A port nobody listens on: the listener is closed before the connect.
  int port = 0;
  {
    // The server is destroyed at the end of this block, so its port no longer has a listener when
    // the channel connects.
    scpitest::FakeScpiServer gone;
    port = gone.port();
  }
  trace.lines.clear();
  pc::CNetwork refused("127.0.0.1", std::to_string(port).c_str());
  EXPECT_NE(refused.IsClosed(), 0);
  EXPECT_TRUE(trace.contains("connect() failed, errno=111 (Connection refused)"));
  EXPECT_TRUE(trace.contains("Status=Err"));
  EXPECT_TRUE(trace.contains("Can't connect to the device."));
  EXPECT_EQ(refused.GetIntfType(), 2);
}

TEST(NetworkOpenTest, TheCancelDescriptorEndsAPendingConnect) {
  pctest::TraceCapture trace;
  // A listener whose queue is full leaves further connects pending.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  // The eventfd starts with a count of 1, so it is readable at once. The pending connect is
  // therefore given up with errno 125.
  const int cancel = ::eventfd(1, EFD_CLOEXEC);
  pc::CNetwork channel("127.0.0.1", std::to_string(ntohs(a.sin_port)).c_str(), cancel);
  EXPECT_NE(channel.IsClosed(), 0);
  EXPECT_TRUE(trace.contains("connect() failed, errno=125 (Operation canceled)"));
  for (const int fd : fillers) ::close(fd);
  ::close(cancel);
  ::close(listener);
}

}  // namespace
