// The UDP service with its socket and thread on a loopback port, over the flash store of
// a temporary root: discovery, the state bits that end the thread, the attach watchdog,
// and the LAN manager's restart after new LAN fields.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "firmware/remote/CLxiIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CUdpServer.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/lan/LanFixture.h"
#include "firmware/remote/tests/lan/LxiFixture.h"
#include "firmware/remote/tests/udp/UdpFakeEnv.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/remotecore/IntfCodes.h"
#include "platform/clock.h"
#include "platform/net/SimNetwork.h"

namespace {

using udp_test::datagram;
using udp_test::record;

// Same MAC as the one written to sim/net.conf in SetUp; the discovery answer must carry it at
// bytes 8 to 13.
constexpr uint8_t kOwn[6] = {0x02, 0x4b, 0x00, 0x12, 0x34, 0x56};
// All-ones target address; the server answers a discovery sent to it as well as one sent to kOwn.
constexpr uint8_t kAll[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class UdpServerTest : public lan_test::LanTest {
 protected:
  void SetUp() override {
    LanTest::SetUp();
    platform::setHardwareSimulated(true);
    std::filesystem::create_directories(root / "sim");
    // The MAC here and kOwn must stay equal, or the check of the answer's address bytes fails.
    std::ofstream(root / "sim/net.conf") << "mac=02:4b:00:12:34:56\n";
    platform::SimNetwork::registerWithRunner();
    platform::CommandRunner::instance().setLogSink([](const std::string&) {});
    client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The five-second receive time-out bounds ask(): a missing answer yields an empty vector
    // instead of a hung test.
    timeval tv{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  void TearDown() override {
    ::close(client);
    // CommandRunner is a single process-wide instance, so its simulator and log sink are reset
    // here or later tests would still see them.
    platform::CommandRunner::instance().setSimulator(nullptr);
    platform::CommandRunner::instance().setLogSink(nullptr);
    platform::setHardwareSimulated(false);
    LanTest::TearDown();
  }
  // Sends to the port; the answer's bytes (empty without one within the receive time-out).
  std::vector<uint8_t> ask(int port, const std::vector<uint8_t>& packet) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(client, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::vector<uint8_t> answer(2048);
    const ssize_t n = ::recv(client, answer.data(), answer.size(), 0);
    // recv returns -1 when the time-out passes; that case becomes an empty answer rather than a
    // negative size.
    answer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return answer;
  }
  template <typename F>
  static bool waitFor(F done) {
    // Up to 500 polls of 10 ms, about five seconds; done is evaluated once more after the loop, so
    // a condition met during the last sleep still counts.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  remote_test::FakeBuffer memBuffer;
  remote_test::FakeBuffer tableBuffer;
  // Declared before mgr because members are built in declaration order and mgr takes this array in
  // its initializer.
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  CRemIntf mgr{&remote_test::CallbackLog::Callback, buffers};
  int client = -1;
};

TEST_F(UdpServerTest, AnswersAndEndsWithTheLanFieldsBit) {
  setFields({{'I', "RV5730D"}, {'H', "old"}});
  // Port 0 lets the system pick a free port, which getBoundPort reports after Init.
  CUdpServer server("eth0", 0, htonl(INADDR_LOOPBACK), &mgr, &platform::SimNetwork::instance());
  ASSERT_EQ(server.Init(), 0);
  const int port = server.getBoundPort();
  ASSERT_GT(port, 0);
  const auto info = ask(port, datagram("KEID", 0x1234, 0, kAll));
  ASSERT_EQ(info.size(), 630u);
  EXPECT_EQ(std::vector<uint8_t>(info.begin() + 8, info.begin() + 14), std::vector<uint8_t>(kOwn, kOwn + 6));
  // Offset 54 holds the 'I' field as its tag letter followed by its value, NUL-terminated.
  EXPECT_STREQ(reinterpret_cast<const char*>(info.data() + 22 + 32), "IRV5730D");

  EXPECT_EQ(ask(port, datagram("KEIP", 0, 32, kOwn, record('D', "Kavor Labs"))).size(), 630u);
  EXPECT_EQ(server.GetState(), 0u);  // a field that is no LAN field: serving on
  EXPECT_EQ(ask(port, datagram("KEID", 0, 0, kOwn)).size(), 630u);

  EXPECT_EQ(ask(port, datagram("KEIP", 0, 32, kOwn, record('H', "bench9"))).size(), 630u);
  EXPECT_TRUE(waitFor([&] { return server.ThreadState() == kOSThreadShouldExit; }));
  // Unlike the restart bit in the watchdog test, this bit stays set across reads.
  EXPECT_EQ(server.GetState(), IFC_RECV_NETCONFIG);
  EXPECT_EQ(server.GetState(), IFC_RECV_NETCONFIG);  // stays readable
  char h[32];
  store->GetField('H', h, sizeof h);
  EXPECT_STREQ(h, "bench9");
  EXPECT_EQ(server.Close(), 0);
}

TEST_F(UdpServerTest, AttachWatchdogEndsTheThreadWithRestart) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  CUdpServer server("eth0", 0, htonl(INADDR_LOOPBACK), &mgr, &platform::SimNetwork::instance());
  ASSERT_EQ(server.Init(), 0);
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // The lock is taken before the probe is sent, so the server's handling of that probe meets a
  // held lock and only the watchdog can end it.
  ASSERT_EQ(lan->LockLanAcc(1000, CLanSyncLock::kLockLevelShort), 0);
  const std::vector<uint8_t> probe = datagram("KEID", 0, 0, kAll);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.getBoundPort()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(client, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Each poll advances the virtual clock by 1000 ms, so the watchdog's limit is reached in virtual
  // time without real waiting.
  const bool ended = waitFor([&] {
    clock.advanceMs(1000);
    return server.ThreadState() == kOSThreadShouldExit;
  });
  testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  lan->UnlockLanAcc();
  EXPECT_TRUE(ended);
  EXPECT_NE(err.find("watchdog timeout"), std::string::npos) << err;
  EXPECT_EQ(server.GetState(), IFC_NEED_RESTART);
  EXPECT_EQ(server.GetState(), 0u);  // reading clears the restart bit
  // No user stays attached after the watchdog ends the thread.
  EXPECT_EQ(lan->GetAttachedUsers(), 0);
}

TEST_F(UdpServerTest, LanManagerRestartsOnNewLanFields) {
  setFields({{'H', "before"}});
  CLxiIntf lan(platform::NetSeams::simulated(), lan_test::loopbackConfig(&mgr));
  testing::internal::CaptureStdout();
  lan.Init();
  testing::internal::GetCapturedStdout();
  ASSERT_NE(lan.udpServer(), nullptr);
  const int port = lan.udpServer()->getBoundPort();
  EXPECT_EQ(lan.GetState(), 0u);
  EXPECT_EQ(ask(port, datagram("KEIP", 0, 32, kOwn, record('H', "after7"))).size(), 630u);
  testing::internal::CaptureStdout();
  // Starts non-zero so the check below proves GetState was read at least once and returned 0: the
  // manager consumes IFC_RECV_NETCONFIG itself instead of reporting it.
  uint32_t state = 1;
  const bool restarted = waitFor([&] {
    state = lan.GetState();
    return lan.hostName() == "after7";
  });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(restarted);
  EXPECT_EQ(state, 0u);
  EXPECT_NE(out.find("IFC_RECV_NETCONFIG => Restart LAN Interface(s)"), std::string::npos);
  EXPECT_EQ(platform::SimNetwork::instance().hostName(), "after7");
  ASSERT_NE(lan.udpServer(), nullptr);
  // The port is read again because the restart may bind a new socket on a different port.
  EXPECT_EQ(ask(lan.udpServer()->getBoundPort(), datagram("KEID", 0, 0, kAll)).size(), 630u);
}

}  // namespace
