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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
        {
          std::lock_guard<std::mutex> lock(turn);
          if (!paused) mgr.poll();
        }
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
  // The main loop stops serving the sessions (a turn under way ends first), or serves them
  // again.
  void pause(bool on) {
    std::lock_guard<std::mutex> lock(turn);
    paused = on;
  }
  // Every slot taken by a raw session that is served.
  std::vector<std::unique_ptr<Client>> fill() {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < CRemIntf::kNumSlots; ++i) {
      clients.push_back(std::make_unique<Client>(rawPort()));
      clients.back()->send("*OPC?\n");
      EXPECT_EQ(clients.back()->receive(10), "ANS:*OPC?\n");
    }
    return clients;
  }

  FakeBuffer memBuffer;
  FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  CRemIntf mgr{&CallbackLog::Callback, buffers};
  // Any free port on the loopback address: the raw socket and the prompt session.
  CTcpipServer raw{0, nullptr, nullptr, nullptr, htonl(INADDR_LOOPBACK), &mgr};
  CTcpipServer prompt{0, "Kavor Electronics", "RV5730D", "0000001234", htonl(INADDR_LOOPBACK), &mgr};
  std::atomic<bool> stop{false};
  std::mutex turn;
  bool paused = false;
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

const std::string kRefusal = kBanner + "WARNING: The connection is broken because reached to max users amount!\r\n>>";

// With every slot held by a session that stays, further connections are refused at once,
// however long a connection may wait for a slot that is being freed.
TEST_F(ServerTest, FullManagerRefusesAtOnceWithAWarningOnThePromptPort) {
  raw.setSlotWait(std::chrono::seconds(60));
  prompt.setSlotWait(std::chrono::seconds(60));
  std::vector<std::unique_ptr<Client>> clients = fill();
  std::vector<std::unique_ptr<Client>> refused;
  for (int i = 0; i < 8; ++i) refused.push_back(std::make_unique<Client>(i % 2 == 0 ? promptPort() : rawPort()));
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(refused[i]->connected);
    EXPECT_EQ(refused[i]->receive(kRefusal.size() + 1), i % 2 == 0 ? kRefusal : "");
    EXPECT_TRUE(refused[i]->peerClosed);
  }
  // A client that leaves frees its place for the next one, which may come at once.
  clients.front()->close();
  Client next(rawPort());
  next.send("*OPC?\n");
  EXPECT_EQ(next.receive(10), "ANS:*OPC?\n");
  EXPECT_FALSE(next.peerClosed);
}

// A session whose peer has left keeps its slot until its last message is served. One
// connection waits for that slot; those behind it are refused at once.
TEST_F(ServerTest, OneConnectionWaitsForTheSlotOfALeavingSessionTheOthersAreRefused) {
  raw.setSlotWait(std::chrono::seconds(60));
  prompt.setSlotWait(std::chrono::seconds(60));
  std::vector<std::unique_ptr<Client>> clients = fill();
  pause(true);
  clients.front()->send("*OPC?\n");
  clients.front()->close();
  Client waiting(promptPort());
  EXPECT_EQ(waiting.receive(kBanner.size()), kBanner);
  Client second(promptPort());
  Client third(promptPort());
  for (Client* c : {&second, &third}) {
    EXPECT_EQ(c->receive(kRefusal.size() + 1), kRefusal);
    EXPECT_TRUE(c->peerClosed);
  }
  Client onTheOtherPort(rawPort());
  EXPECT_EQ(onTheOtherPort.receive(1), "");
  EXPECT_TRUE(onTheOtherPort.peerClosed);
  EXPECT_FALSE(waiting.peerClosed);
  // The leaving session's message served, its slot goes to the waiting connection.
  pause(false);
  waiting.send("*OPC?\n");
  const std::string answer = "ANS:*OPC?\r\n>>";
  EXPECT_EQ(waiting.receive(answer.size()), answer);
  EXPECT_FALSE(waiting.peerClosed);
}

// A slot that is not freed in time: the waiting connection is refused.
TEST_F(ServerTest, AWaitForASlotRunsOutIntoARefusal) {
  prompt.setSlotWait(std::chrono::milliseconds(200));
  std::vector<std::unique_ptr<Client>> clients = fill();
  pause(true);
  clients.front()->send("*OPC?\n");
  clients.front()->close();
  Client waiting(promptPort());
  EXPECT_EQ(waiting.receive(kRefusal.size() + 1), kRefusal);
  EXPECT_TRUE(waiting.peerClosed);
  pause(false);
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
