// TCP servers with the manager polled as the main loop polls it: real connections on
// loopback, raw and prompt sessions, a full manager, a client leaving mid-block.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CTcpipServer.h"
#include "firmware/remote/tests/RemoteFakes.h"

using namespace remote_test;

namespace {

class Client {
 public:
  explicit Client(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  void send(const std::string& s) { ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }
  // Reads until `expected` bytes arrived, the peer closed or 20 s passed.
  std::string receive(std::size_t expected) {
    std::string out;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.size() < expected && std::chrono::steady_clock::now() < limit) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
          peerClosed = true;
          break;
        }
        out.append(buf, static_cast<std::size_t>(n));
      }
    }
    return out;
  }
  int fd = -1;
  bool connected = false;
  bool peerClosed = false;
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::Reset();
    DevLog::Reset();
    DevLog::Install(mgr);
    raw.setSlotWait(std::chrono::milliseconds(50));
    prompt.setSlotWait(std::chrono::milliseconds(50));
    ASSERT_EQ(raw.Init(), IF_SUCCESS);
    ASSERT_EQ(prompt.Init(), IF_SUCCESS);
    mainLoop = std::thread([this] {
      while (!stop) {
        mgr.poll();
        mgr.waitForEvent(20);
      }
    });
  }
  void TearDown() override {
    stop = true;
    mgr.signalEvent();
    mainLoop.join();
    raw.Close();
    prompt.Close();
  }
  int rawPort() { return raw.getBoundPort(); }
  int promptPort() { return prompt.getBoundPort(); }

  FakeBuffer memBuffer;
  FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  CRemIntf mgr{&CallbackLog::Callback, buffers};
  // Any free port on the loopback address: the raw socket and the prompt session.
  CTcpipServer raw{0, nullptr, nullptr, nullptr, htonl(INADDR_LOOPBACK), &mgr};
  CTcpipServer prompt{0, "Kavor Electronics", "RV5730D", "0000001234", htonl(INADDR_LOOPBACK), &mgr};
  std::atomic<bool> stop{false};
  std::thread mainLoop;
};

const std::string kBanner = "\rWelcome to Kavor Electronics RV5730D (0000001234)\r\n>>";

TEST_F(ServerTest, RawSocketRoundTripsAndPipelinedMessagesAnswerInOrder) {
  Client c(rawPort());
  ASSERT_TRUE(c.connected);
  std::string nine, expected;
  for (int i = 1; i <= 9; ++i) {
    ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
    nine += "Q" + std::to_string(i) + "?\n";
    ARB_GCC_IGNORE_END
    expected += "ANS:Q" + std::to_string(i) + "?\n";
  }
  c.send(nine);
  EXPECT_EQ(c.receive(expected.size()), expected);
}

TEST_F(ServerTest, PromptSessionBannerAndPrompts) {
  Client c(promptPort());
  ASSERT_TRUE(c.connected);
  EXPECT_EQ(c.receive(kBanner.size()), kBanner);
  c.send("*CLS\n*IDN?\n");
  const std::string expected = "\r\n>>ANS:*IDN?\r\n>>";
  EXPECT_EQ(c.receive(expected.size()), expected);
}

TEST_F(ServerTest, FullManagerRefusesWithAWarningOnThePromptPort) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < CRemIntf::kNumSlots; ++i) {
    clients.push_back(std::make_unique<Client>(rawPort()));
    clients.back()->send("*OPC?\n");
    EXPECT_EQ(clients.back()->receive(10), "ANS:*OPC?\n");
  }
  Client refused(promptPort());
  const std::string expected =
      kBanner + "WARNING: The connection is broken because reached to max users amount!\r\n>>";
  EXPECT_EQ(refused.receive(expected.size() + 1), expected);
  EXPECT_TRUE(refused.peerClosed);
  Client rawRefused(rawPort());
  EXPECT_EQ(rawRefused.receive(1), "");
  EXPECT_TRUE(rawRefused.peerClosed);
  // A place frees up once a client leaves.
  clients.front()->close();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int tries = 0; tries < 2000 && mgr.freeSlots() == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Client next(rawPort());
  next.send("*OPC?\n");
  EXPECT_EQ(next.receive(10), "ANS:*OPC?\n");
}

// A connection that finds every slot taken waits a moment: a client leaving meanwhile
// gives it the slot instead of a refusal.
TEST_F(ServerTest, AConnectionFindingEverySlotTakenGetsOneFreedMeanwhile) {
  raw.setSlotWait(std::chrono::seconds(10));
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < CRemIntf::kNumSlots; ++i) {
    clients.push_back(std::make_unique<Client>(rawPort()));
    clients.back()->send("*OPC?\n");
    EXPECT_EQ(clients.back()->receive(10), "ANS:*OPC?\n");
  }
  Client next(rawPort());
  ASSERT_TRUE(next.connected);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server meets the full manager
  clients.front()->close();
  next.send("*OPC?\n");
  EXPECT_EQ(next.receive(10), "ANS:*OPC?\n");
  EXPECT_FALSE(next.peerClosed);
}

TEST_F(ServerTest, ClientLeavingMidBlockLeavesTheInstrumentServingTheNext) {
  {
    Client c(rawPort());
    c.send(":TRAC:DATA #41000");
    c.send(std::string(300, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Client next(rawPort());
  next.send("*IDN?\n");
  EXPECT_EQ(next.receive(10), "ANS:*IDN?\n");
  std::lock_guard<std::mutex> lock(memBuffer.m);
  EXPECT_EQ(memBuffer.ends, 0);  // the partial block was not committed
}

TEST_F(ServerTest, BlockFollowedByAQueryInOneSend) {
  Client c(rawPort());
  c.send(":TRAC:DATA #14\n\r#A\n*OPC?\n");
  EXPECT_EQ(c.receive(10), "ANS:*OPC?\n");
  std::lock_guard<std::mutex> lock(memBuffer.m);
  EXPECT_EQ(memBuffer.bytes, "\n\r#A");
  EXPECT_EQ(memBuffer.ends, 1);
}

TEST(ServerSetup, PortTextsAndAttributes) {
  sockaddr_in addr{};
  EXPECT_EQ(CTcpipServer::InitSocketAddrStruct("127.0.0.1", "0x13a4", &addr, "tcp"), 0);
  EXPECT_EQ(ntohs(addr.sin_port), 5028);
  EXPECT_EQ(CTcpipServer::InitSocketAddrStruct(nullptr, "010", &addr, "tcp"), 0);
  EXPECT_EQ(ntohs(addr.sin_port), 8);
  EXPECT_EQ(CTcpipServer::InitSocketAddrStruct(nullptr, "no-such-service-name", &addr, "tcp"), -1);
  CBuffer* none[2] = {nullptr, nullptr};
  CRemIntf mgr(nullptr, none);
  CTcpipServer bad(0, nullptr, nullptr, nullptr, 0, &mgr);
  EXPECT_EQ(bad.Init("127.0.0.1", "no-such-service-name"), LXI_ERROR_INIT_SOCK_ADDR);
  CTcpipServer server(0, nullptr, nullptr, nullptr, htonl(INADDR_LOOPBACK), &mgr);
  ASSERT_EQ(server.Init(), IF_SUCCESS);
  char text[32];
  EXPECT_EQ(server.getAttribute("lo", 3, text, sizeof text), LXI_ERROR_INV_ATTR);
  EXPECT_EQ(server.getAttribute("lo", 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_STREQ(server.getThreadDispName(), "TcpipServer");
  EXPECT_EQ(server.Close(), 0);
  EXPECT_EQ(server.Close(), 0);
}

}  // namespace
