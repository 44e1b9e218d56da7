#pragma once
// The LAN manager on the simulated Ethernet interface of a temporary root, with the flash
// store on the NOR flash model, a manager of its own and helpers over the runner's records.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <memory>

#include "firmware/remote/CLxiIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/lan/LanFixture.h"
#include "platform/clock.h"
#include "platform/net/SimNetwork.h"

namespace lan_test {

using platform::Argv;
using platform::CommandRunner;
using platform::SimNetwork;

// Interface queries that always fail: the LAN manager falls back to the listing.
class FailingNetIf final : public platform::INetIf {
 public:
  bool address(const std::string&, uint32_t&) override { return false; }
  bool netmask(const std::string&, uint32_t&) override { return false; }
  bool flags(const std::string&, unsigned&) override { return false; }
  bool hwAddress(const std::string&, platform::HwAddr&) override { return false; }
  bool cableConnected() override { return SimNetwork::instance().cableConnected(); }
};

// Servers on free loopback ports, served by `manager`.
inline CLxiIntf::Config loopbackConfig(CRemIntf* manager) {
  CLxiIntf::Config config;
  config.scpiPort = 0;
  config.telnetPort = 0;
  config.udpPort = 0;
  config.bindAddress = htonl(INADDR_LOOPBACK);
  config.manager = manager;
  return config;
}

class LxiTest : public lan_test::LanTest {
 protected:
  void SetUp() override {
    LanTest::SetUp();
    // The 2 s settling wait after a renewal is instant with a simulated network.
    platform::setHardwareSimulated(true);
    SimNetwork::registerWithRunner();
    runner().clearScript();
    runner().clearRecords();
    runner().setLogSink([](const std::string&) {});
  }
  void TearDown() override {
    lan.reset();
    runner().setSimulator(nullptr);
    runner().clearScript();
    runner().setLogSink(nullptr);
    platform::setHardwareSimulated(false);
    LanTest::TearDown();
  }
  static CommandRunner& runner() { return CommandRunner::instance(); }
  CLxiIntf& make(platform::NetSeams seams = platform::NetSeams::simulated()) {
    lan = std::make_unique<CLxiIntf>(seams, loopbackConfig(&mgr));
    return *lan;
  }
  // Init with its log lines kept out of the test's output.
  static int32_t initQuietly(CLxiIntf& l) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int32_t r = l.Init();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return r;
  }
  // Replaces the simulated network's file.
  void netConf(const std::string& text) const {
    std::filesystem::create_directories(root / "sim");
    std::ofstream(root / "sim/net.conf") << text;
  }
  std::string field(char id) {
    char text[32] = "";
    store->GetField(id, text, sizeof text);
    return text;
  }
  bool ran(const Argv& argv) const {
    for (const auto& r : runner().records()) {
      if (r.argv == argv) return true;
    }
    return false;
  }
  bool ranTool(const std::string& tool) const {
    for (const auto& r : runner().records()) {
      if (r.argv[0] == tool) return true;
    }
    return false;
  }
  static uint32_t ip(const char* text) {
    uint32_t a = 0;
    platform::parseDotted(text, a);
    return a;
  }

  remote_test::FakeBuffer memBuffer;
  remote_test::FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  CRemIntf mgr{&remote_test::CallbackLog::Callback, buffers};
  std::unique_ptr<CLxiIntf> lan;
};

}  // namespace lan_test
