// The link-local address search and the LAN monitor thread, on the simulated Ethernet
// interface of a temporary root. The monitor runs on its own thread over a clock that
// moves only when a test advances it, so each test sees the checks at 10 s steps.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <net/if.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <future>
#include <thread>

#include "firmware/remote/tests/lan/LxiFixture.h"
#include "firmware/remote/tests/lan/SteppedClock.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/remotecore/IntfCodes.h"

namespace {

using lan_test::LxiTest;
using platform::Argv;
using platform::SimNetwork;

std::string dotted(const CLxiIntf::AutoIp& a) { return platform::dottedAddress(a.address.s_addr); }

// ---- the candidate ---------------------------------------------------------------------

TEST(AutoIp, FirstCandidateComesFromTheMacAddressAlone) {
  const platform::HwAddr mac{0x02, 0x4b, 0x00, 0x12, 0x34, 0x56};
  const platform::HwAddr other{0x02, 0x4b, 0x00, 0x12, 0x34, 0x57};
  CLxiIntf::AutoIp a, b, c;
  EXPECT_EQ(dotted(a), "169.254.1.0");
  a.setRandom(&mac);
  std::srand(1);  // nobody else's random numbers move the candidate
  (void)std::rand();
  b.setRandom(&mac);
  c.setRandom(&other);
  EXPECT_EQ(dotted(a), dotted(b));
  EXPECT_NE(dotted(a), dotted(c));
  for (const CLxiIntf::AutoIp* x : {&a, &c}) {
    EXPECT_EQ(x->octet[0], 169);
    EXPECT_EQ(x->octet[1], 254);
    EXPECT_GE(x->octet[2], 1);
    EXPECT_LE(x->octet[2], 254);
    EXPECT_GE(x->octet[3], 0);
    EXPECT_LE(x->octet[3], 255);
    char text[32];
    std::snprintf(text, sizeof text, "169.254.%d.%d", x->octet[2], x->octet[3]);
    EXPECT_EQ(dotted(*x), text);
  }
  a.reset();
  EXPECT_EQ(dotted(a), "169.254.1.0");
}

TEST(AutoIp, NextCandidateInAddressOrder) {
  const std::pair<std::array<int16_t, 2>, const char*> cases[] = {
      {{1, 0}, "169.254.1.1"},      {{1, 255}, "169.254.2.0"},   {{17, 254}, "169.254.17.255"},
      {{200, 255}, "169.254.201.0"}, {{254, 254}, "169.254.254.255"}, {{254, 255}, "169.254.1.0"},
  };
  for (const auto& [octets, next] : cases) {
    CLxiIntf::AutoIp a;
    a.octet[2] = octets[0];
    a.octet[3] = octets[1];
    a.setNext();
    EXPECT_EQ(dotted(a), next) << octets[0] << "." << octets[1];
  }
}

// ---- the search and the monitor --------------------------------------------------------

class MonitorTest : public LxiTest {
 protected:
  void SetUp() override {
    LxiTest::SetUp();
    platform::setClock(&clock);
  }
  void TearDown() override {
    lan.reset();  // stops the monitor before the clock goes
    CLanSyncLock::GetInstance()->Reset();
    platform::setClock(nullptr);
    LxiTest::TearDown();
  }
  // The LAN manager started on the file's network; the monitor waits for its first check.
  CLxiIntf& start(const std::string& conf, bool manual) {
    netConf(conf);
    setFields({{'B', manual ? "OFF" : "ON"}, {'A', "192.0.2.80"}, {'N', "255.255.255.0"}, {'G', ""}});
    CLxiIntf& l = make();
    initQuietly(l);
    EXPECT_TRUE(clock.idle());
    runner().clearRecords();
    return l;
  }
  // Moves the time on by `ms` and waits until the monitor has done what was due; the log
  // of that time.
  std::string after(uint64_t ms) {
    testing::internal::CaptureStdout();
    clock.advanceMs(ms);
    EXPECT_TRUE(clock.idle());
    return testing::internal::GetCapturedStdout();
  }
  std::string check() { return after(CLxiIntf::kCheckPeriodMs); }
  static std::string address() { return platform::dottedAddress(SimNetwork::instance().state().address); }
  // The link-local candidates put on the interface since the records were cleared.
  std::vector<std::string> candidates() const {
    std::vector<std::string> out;
    for (const auto& r : runner().records()) {
      if (r.argv.size() == 6 && r.argv[0] == "ifconfig" && r.argv[4] == "255.255.0.0") out.push_back(r.argv[2]);
    }
    return out;
  }
  std::vector<int> word(const CLxiIntf& l) const { return {l.lanError(), l.indicator(), l.effectiveMode()}; }

  lan_test::SteppedClock clock;
};

// The search called directly; the monitor thread is stopped so that it does not search
// at the same time when a row moves the clock.
TEST_F(MonitorTest, SearchTable) {
  auto start = [this](const std::string& conf, bool manual) -> CLxiIntf& {
    CLxiIntf& l = this->start(conf, manual);
    l.StopThread(1000);
    return l;
  };
  // Interface up already: untouched.
  {
    CLxiIntf& l = start("", false);
    EXPECT_EQ(l.findAutoIpAddr(-1, 30), 1);
    EXPECT_TRUE(candidates().empty());
    EXPECT_EQ(address(), "192.0.2.10");
  }
  // Manual mode, interface without address: nothing.
  {
    CLxiIntf& l = start("", true);
    runner().run({"ifconfig", "eth0", "0.0.0.0"});
    EXPECT_EQ(l.findAutoIpAddr(-1, 30), 0);
    EXPECT_TRUE(candidates().empty());
  }
  // No link: nothing.
  {
    CLxiIntf& l = start("cable=0\n", false);
    EXPECT_EQ(l.findAutoIpAddr(-1, 30), 0);
    EXPECT_TRUE(candidates().empty());
  }
  // Every probe answered by another station: ten candidates in order, interface down.
  {
    CLxiIntf& l = start("dhcp=none\n", false);
    EXPECT_EQ(address().rfind("169.254.", 0), 0u) << address();
    const std::string first = dotted(l.autoIp());
    l.shutdownNetworkInterface();
    runner().clearRecords();
    runner().scriptStatus("arping", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.findAutoIpAddr(10, -1), 0);
    testing::internal::GetCapturedStdout();
    const auto tried = candidates();
    ASSERT_EQ(tried.size(), 10u);
    EXPECT_EQ(tried.front(), first);
    CLxiIntf::AutoIp expected = l.autoIp();
    for (int i = 0; i < 10; ++i) {
      expected.octet[3] = static_cast<int16_t>(expected.octet[3] == 0 ? 255 : expected.octet[3] - 1);
      if (expected.octet[3] == 255) expected.octet[2] = static_cast<int16_t>(expected.octet[2] == 1 ? 254 : expected.octet[2] - 1);
    }
    expected.setNext();  // recomputes the address of the octets
    EXPECT_EQ(tried[1], dotted(expected));
    EXPECT_EQ(address(), "0.0.0.0");
    EXPECT_NE(dotted(l.autoIp()), first);  // the next search goes on from here
    runner().clearScript();
  }
  // A DHCP client sets its own address meanwhile: found.
  {
    CLxiIntf& l = start("dhcp=none\n", false);
    l.shutdownNetworkInterface();
    runner().setSimulator([](const Argv& argv, std::string& out) -> std::optional<int> {
      if (argv[0] == "ifconfig" && argv.size() == 6 && argv[4] == "255.255.0.0") {
        return SimNetwork::instance().simulate({"ifconfig", "eth0", "192.0.2.99", "netmask", "255.255.255.0"}, out);
      }
      return SimNetwork::instance().simulate(argv, out);
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.findAutoIpAddr(10, -1), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("obtained DHCP-IP 192.0.2.99."), std::string::npos);
    EXPECT_EQ(candidates().size(), 1u);
    SimNetwork::registerWithRunner();
  }
  // The time limit: each probe takes a second.
  {
    CLxiIntf& l = start("dhcp=none\n", false);
    l.shutdownNetworkInterface();
    runner().setSimulator([this](const Argv& argv, std::string& out) -> std::optional<int> {
      if (argv[0] == "arping") {
        clock.advanceMs(1000);
        return 1;
      }
      return SimNetwork::instance().simulate(argv, out);
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.findAutoIpAddr(-1, 30), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(candidates().size(), 30u);
    SimNetwork::registerWithRunner();
  }
  // The exit request ends the search.
  {
    CLxiIntf& l = start("dhcp=none\n", false);
    l.shutdownNetworkInterface();
    int probes = 0;
    runner().setSimulator([&](const Argv& argv, std::string& out) -> std::optional<int> {
      if (argv[0] == "arping") {
        if (++probes == 3) l.SignalTimeToExit();
        return 1;
      }
      return SimNetwork::instance().simulate(argv, out);
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.findAutoIpAddr(-1, -1), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(candidates().size(), 3u);
    SimNetwork::registerWithRunner();
  }
}

// An interface in memory on which every address is taken: the search goes once round
// all 65024 candidates and stops where it began.
class TakenEverywhere final : public platform::INetIf {
 public:
  bool address(const std::string&, uint32_t& v) override { return v = addr, true; }
  bool netmask(const std::string&, uint32_t& v) override { return v = mask, true; }
  bool flags(const std::string&, unsigned& v) override { return v = up ? IFF_UP | IFF_RUNNING : 0u, true; }
  bool hwAddress(const std::string&, platform::HwAddr& m) override { return m = {2, 0x4b, 0, 1, 2, 3}, true; }
  bool cableConnected() override { return true; }
  std::optional<int> run(const Argv& argv) {
    if (argv[0] == "arping") return 1;
    if (argv[0] != "ifconfig" || argv.size() < 3) return 0;
    if (argv[2] == "down") {
      up = false;
    } else {
      platform::parseDotted(argv[2], addr);
      mask = argv.size() > 4 ? inet_addr(argv[4].c_str()) : 0;
      up = true;
    }
    return 0;
  }
  uint32_t addr = 0, mask = 0;
  bool up = true;
};

TEST_F(MonitorTest, EveryCandidateTakenEndsTheSearchWhereItBegan) {
  TakenEverywhere net;
  auto seams = platform::NetSeams::simulated();
  seams.netIf = &net;
  CLxiIntf& l = make(seams);
  runner().setSimulator([&net](const Argv& argv, std::string&) {
    if (argv[0] == "arping") runner().clearRecords();  // keeps the records of one round
    return net.run(argv);
  });
  testing::internal::CaptureStdout();
  EXPECT_EQ(l.findAutoIpAddr(-1, -1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no free address was found!."), std::string::npos);
  EXPECT_EQ(dotted(l.autoIp()), "169.254.1.0");
  EXPECT_EQ(net.addr, 0u);
  SimNetwork::registerWithRunner();
  lan.reset();  // before the interface in memory goes
}

TEST_F(MonitorTest, FirstCheckAfterTenSecondsAndTheCableOutAndBackWithAManualAddress) {
  CLxiIntf& l = start("", true);
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 2}));
  netConf("cable=0\n");
  after(9999);
  EXPECT_TRUE(l.linkUp());
  after(1);
  EXPECT_FALSE(l.linkUp());
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 2}));
  EXPECT_EQ(address(), "192.0.2.80");  // the address stays on the interface
  unsigned long state = 0;
  l.getLanState(&state, nullptr, nullptr, nullptr);
  EXPECT_EQ(state, 0x512u);
  netConf("");
  check();
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 2}));
}

TEST_F(MonitorTest, ManualAddressWithTheCableOutAtStartIsSetUpWhenTheCableComes) {
  CLxiIntf& l = start("cable=0\n", true);
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 0}));
  check();
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 0}));
  netConf("");
  const std::string log = check();
  EXPECT_NE(log.find("cable connected => setup manual ip"), std::string::npos) << log;
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(address(), "192.0.2.80");
  EXPECT_TRUE(ran({"ifconfig", "eth0", "192.0.2.80", "netmask", "255.255.255.0", "up"}));
}

TEST_F(MonitorTest, DhcpWithTheCableOutAtStartAndNoServerFallsBackToALinkLocalAddress) {
  CLxiIntf& l = start("cable=0\ndhcp=none\n", false);
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 0}));
  EXPECT_EQ(l.configuredMode(), CLxiIntf::DHCP_IP);
  netConf("dhcp=none\n");
  runner().scriptStatus("arping", 1);  // at first every address is taken
  check();
  EXPECT_TRUE(ranTool("udhcpc"));
  EXPECT_EQ(l.configuredMode(), CLxiIntf::AUTO_IP);
  EXPECT_EQ(candidates().size(), 10u);
  EXPECT_EQ(address(), "0.0.0.0");
  runner().clearRecords();
  check();
  EXPECT_EQ(candidates().size(), 10u);
  EXPECT_FALSE(ranTool("udhcpc"));  // DHCP waits for the next Init
  runner().clearScript();
  const std::string log = check();
  EXPECT_NE(log.find("found (constant) auto-ip"), std::string::npos) << log;
  EXPECT_EQ(address().rfind("169.254.", 0), 0u) << address();
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 1}));
}

TEST_F(MonitorTest, DhcpServerLostAndBack) {
  CLxiIntf& l = start("lease=20\n", false);
  EXPECT_EQ(l.leaseTime(), 20);
  const auto sleeps = clock.sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 2000u), sleeps.end());  // settling after the renewal
  netConf("lease=20\ndhcp=none\n");
  check();
  check();
  EXPECT_EQ(address(), "192.0.2.10");
  const std::string lost = check();  // 30 s: the renewal finds no server
  EXPECT_NE(lost.find("DHCP renewal error"), std::string::npos) << lost;
  EXPECT_NE(lost.find("found (temporary) auto-ip"), std::string::npos) << lost;
  EXPECT_EQ(address().rfind("169.254.", 0), 0u) << address();
  EXPECT_TRUE(l.renewalError());
  EXPECT_EQ(word(l), (std::vector<int>{4, 1, 1}));
  EXPECT_EQ(l.configuredMode(), CLxiIntf::DHCP_IP);
  netConf("lease=20\n");
  check();
  check();
  EXPECT_EQ(word(l), (std::vector<int>{4, 1, 1}));
  const std::string back = check();  // the next renewal
  EXPECT_NE(back.find("obtained new ip from DHCP"), std::string::npos) << back;
  EXPECT_EQ(address(), "192.0.2.10");
  EXPECT_FALSE(l.renewalError());
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 0}));
}

TEST_F(MonitorTest, BusyLockPostponesTheWholeCheck) {
  CLxiIntf& l = start("", false);
  CLanSyncLock* sync = CLanSyncLock::GetInstance();
  ASSERT_EQ(sync->LockLanAcc(0, CLanSyncLock::kLockLevelSetup), 0);
  netConf("cable=0\n");
  clock.advanceMs(CLxiIntf::kCheckPeriodMs);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2000 && !sync->IsLockWanted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(sync->IsLockWanted());
    after(500);  // the monitor's wait for the lock runs out
    EXPECT_TRUE(l.linkUp());
    EXPECT_EQ(word(l), (std::vector<int>{0, 2, 0}));
    EXPECT_TRUE(runner().records().empty());
    clock.advanceMs(100);  // tried again shortly
  }
  sync->UnlockLanAcc();
  EXPECT_TRUE(clock.idle());
  EXPECT_FALSE(l.linkUp());
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 0}));
}

TEST_F(MonitorTest, WithTcpClientsOnlyTheCableIsWatched) {
  CLxiIntf& l = start("", false);
  CLanSyncLock* sync = CLanSyncLock::GetInstance();
  sync->IncreaseNumTcpipClients();
  sync->IncreaseNumTcpipClients();
  netConf("cable=0\n");
  check();
  EXPECT_TRUE(runner().records().empty());  // no address work
  EXPECT_FALSE(l.linkUp());
  EXPECT_EQ(word(l), (std::vector<int>{5, 1, 0}));
  EXPECT_EQ(sync->GetLanAccLevel(), LAN_ACC_FREE);
  EXPECT_EQ(l.GetState() & IFC_STOP_ALL_TCPIP_CLIENTS, IFC_STOP_ALL_TCPIP_CLIENTS);
  EXPECT_EQ(l.GetState() & IFC_STOP_ALL_TCPIP_CLIENTS, 0u);
  netConf("");
  check();
  EXPECT_TRUE(l.linkUp());
  EXPECT_EQ(word(l), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(l.GetState() & IFC_STOP_ALL_TCPIP_CLIENTS, 0u);
  EXPECT_TRUE(runner().records().empty());
  sync->ResetNumTcpipClients();
}

TEST_F(MonitorTest, CloseWhileACheckHoldsTheLockLeavesItFree) {
  start("cable=0\n", true);
  std::promise<void> entered, release;
  std::shared_future<void> go = release.get_future().share();
  runner().setSimulator([&entered, go](const Argv& argv, std::string& out) -> std::optional<int> {
    if (argv[0] == "arping") {
      entered.set_value();
      go.wait();
    }
    return SimNetwork::instance().simulate(argv, out);
  });
  netConf("");
  testing::internal::CaptureStdout();
  clock.advanceMs(CLxiIntf::kCheckPeriodMs);
  entered.get_future().wait();  // the manual address is being probed
  CLanSyncLock* sync = CLanSyncLock::GetInstance();
  EXPECT_EQ(sync->GetLanAccLevel(), LAN_ACC_LOCKED);
  std::thread closer([this] { lan->Close(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release.set_value();
  closer.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sync->GetLanAccLevel(), LAN_ACC_FREE);
  EXPECT_EQ(sync->LockLanAcc(0, CLanSyncLock::kLockLevelShort), 0);
  sync->UnlockLanAcc();
  EXPECT_FALSE(lan->isInitialised());
  SimNetwork::registerWithRunner();
}

}  // namespace
