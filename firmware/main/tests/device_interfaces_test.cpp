// arbmain's own start-up and main loop with the GPIB controller and the USB-TMC host of the
// simulation attached and the saved settings selecting the LAN, USB and GPIB: what a broken
// or hostile peer sends on a device interface is refused with its error rows, nothing of a
// refused message runs, the next well-formed message is executed, and an open SCPI socket
// keeps answering meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/AppState.h"
#include "firmware/main/MainProgram.h"
#include "firmware/main/Signals.h"
#include "firmware/remote/CUsbIntf.h"
#include "platform/command_runner.h"
#include "platform/fpga/sim_rig.h"
#include "platform/gpib/gpib.h"
#include "platform/instrument_paths.h"
#include "platform/nor_flash_sim.h"
#include "platform/sim_flash_records.h"
#include "platform/usbtmc/usbtmc.h"

namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::string>;

constexpr int kPad = 4;
const std::string kRemoteErr = "-234, remote-interface err";

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// A SCPI socket client that reads answer lines.
class LanClient {
 public:
  explicit LanClient(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~LanClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  LanClient(const LanClient&) = delete;
  LanClient& operator=(const LanClient&) = delete;
  bool connected() const { return m_fd >= 0; }

  // The answer line of `query` (without its line feed), or nothing within `ms`. The late
  // answer of a query that got none is skipped first.
  std::optional<std::string> query(const std::string& query, int ms = 20000) {
    for (; m_late > 0; --m_late) {
      if (!line(20000)) return std::nullopt;
    }
    const std::string text = query + "\n";
    if (m_fd < 0 ||
        ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
      return std::nullopt;
    }
    std::optional<std::string> answer = line(ms);
    if (!answer) ++m_late;
    return answer;
  }

 private:
  std::optional<std::string> line(int ms) {
    const auto limit = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const std::size_t end = m_pending.find('\n');
      if (end != std::string::npos) {
        std::string answer = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return answer;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[1024];
      const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
      if (n <= 0) {
        ::close(m_fd);
        m_fd = -1;
        return std::nullopt;
      }
      m_pending.append(buf, static_cast<std::size_t>(n));
    }
  }

  int m_fd = -1;
  std::string m_pending;
  int m_late = 0;  // queries whose answer has not been read
};

class DeviceInterfacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/arb-devintf-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    platform::setInstrumentRoot(m_root);
    platform::CommandRunner::instance().setRebootHandler([] {});
    ClearDeviceShutdownRequest();
    SetAppRestartTime(-1);
    // The saved remote-interface settings: LAN, USB and GPIB (type bits 0x1A), address 4.
    const std::string flash = platform::instrumentPathForWrite(platform::NorFlashSim::kInstrumentPath);
    ASSERT_TRUE(platform::blankFlashFile(flash, platform::NorFlashSim::kSize));
    ASSERT_TRUE(platform::appendFlashRecords(flash, {{'R', std::string("\x1A\x04", 2)}}));
    m_bus = &platform::gpib::attachController();
    m_host = &platform::usbtmc::attachHost();

    AppOptions options;
    options.root = m_root.string();
    options.scpiPort = static_cast<std::uint16_t>(FreePort());
    options.telnetPort = static_cast<std::uint16_t>(FreePort());
    options.udpPort = static_cast<std::uint16_t>(FreePort());
    options.skipBootWait = true;
    m_program = std::thread([this, options] {
      // The program installs its own signal stack on the thread that runs it; the thread's
      // own is put back before it ends, for the sanitizer's thread teardown.
      stack_t own{};
      ::sigaltstack(nullptr, &own);
      m_exitCode = RunArbMain(options);
      ::sigaltstack(&own, nullptr);
    });

    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit) {
      m_lan = std::make_unique<LanClient>(options.scpiPort);
      if (m_lan->connected() && m_lan->query("*IDN?", 2000)) break;
      m_lan.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(m_lan, nullptr) << "the SCPI socket never answered";
    m_idn = *m_lan->query("*IDN?");
    ASSERT_EQ(gpibQuery("*IDN?"), m_idn);
    ASSERT_EQ(usbQuery("*IDN?"), m_idn);
  }

  void TearDown() override {
    m_lan.reset();
    if (m_program.joinable()) {
      RequestDeviceShutdown();
      m_program.join();
      EXPECT_EQ(m_exitCode, kExitOrderly);
    }
    platform::usbtmc::detachHost();
    platform::gpib::detachController();
    register_signal_handlers(false);
    ClearDeviceShutdownRequest();
    SetAppRestartTime(-1);
    platform::CommandRunner::instance().setRebootHandler([] { std::_Exit(platform::kRebootExitStatus); });
    std::filesystem::remove_all(m_root);
  }

  // ---- the three peers -------------------------------------------------------------------
  // One controller write: a GPIB message with END on its last byte.
  void gpibSend(const std::string& message) {
    ASSERT_TRUE(m_bus->write(kPad, message)) << message.substr(0, 40);
  }
  // A query and its answer (without the line feed the interface appends).
  std::string gpibQuery(const std::string& query) {
    if (!m_bus->write(kPad, query + "\n")) return "<not taken>";
    const std::optional<std::string> answer = m_bus->read(kPad, 20000);
    if (!answer || answer->empty() || answer->back() != '\n') return "<no answer>";
    return answer->substr(0, answer->size() - 1);
  }
  std::string usbQuery(const std::string& query) {
    if (!m_host->send(query + "\n")) return "<not taken>";
    return m_host->receive(20000).value_or("<no answer>");
  }
  std::string lanQuery(const std::string& query) { return m_lan->query(query).value_or("<no answer>"); }
  // The open SCPI socket answers *IDN? within a second.
  void expectLanAnswersAtOnce(const char* when) {
    const auto start = Clock::now();
    EXPECT_EQ(m_lan->query("*IDN?", 1000), m_idn) << when;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << when;
  }
  // The error queue, read (and emptied) over the LAN.
  Rows errors() {
    Rows rows;
    for (int i = 0; i < 20; ++i) {
      const std::string row = lanQuery(":SYST:ERR?");
      if (row == "0, No error") break;
      rows.push_back(row);
    }
    return rows;
  }

  std::filesystem::path m_root;
  platform::fpga::SimRig m_rig;
  platform::gpib::Controller* m_bus = nullptr;
  platform::usbtmc::Host* m_host = nullptr;
  std::thread m_program;
  int m_exitCode = -1;
  std::unique_ptr<LanClient> m_lan;
  std::string m_idn;
};

// `n` block bytes without a line feed among them.
std::string Bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

const Rows kRefusedHugeBlock = {"-311, Memory error", "-894, operation rejected", kRemoteErr};

// What a peer sends, the error rows it leaves, and then the next well-formed message on the
// same interface: executed (its setting read back over the LAN), and a query answered.
struct BadInput {
  const char* name;
  std::string message;  // one GPIB write or USB message
  int silenceMs;        // then nothing is sent for this long
  Rows rows;
};

class BadInputTest : public DeviceInterfacesTest {
 protected:
  // `send` sends one message on the interface under test, `query` asks it.
  template <typename Send, typename Query>
  void run(const std::vector<BadInput>& cases, Send send, Query query) {
    ASSERT_EQ(lanQuery(":TRAC:DEF 1,512;:TRAC:SEL 1;*OPC?"), "1");
    int count = 10;
    for (const BadInput& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(lanQuery(":TRIG:COUN 5;*CLS;*OPC?"), "1");
      send(c.message);
      if (c.silenceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.silenceMs));
      expectLanAnswersAtOnce("after the bad input");
      ++count;
      send(":TRIG:COUN " + std::to_string(count) + "\n");
      EXPECT_EQ(query("*IDN?"), m_idn);
      EXPECT_EQ(lanQuery(":TRIG:COUN?"), std::to_string(count));  // nothing of the bad input ran
      EXPECT_EQ(errors(), c.rows);
      expectLanAnswersAtOnce("after the next message");
    }
  }
};

TEST_F(BadInputTest, GpibRefusesItAndExecutesTheNextMessage) {
  const std::string filler(32768, 'A');  // one whole read of the interface
  const std::vector<BadInput> cases = {
      {"a refused long message, its tail included", filler + ";:TRIG:COUN 77\n", 0, {kRemoteErr}},
      {"a refused long message with a block in its tail",
       filler + ";:TRAC:DATA #15HELLO;:TRIG:COUN 77\n",
       0,
       {kRemoteErr}},
      {"a block that ends early with its message", ":TRAC:DATA #41024" + Bytes(100) + "\n", 0, {kRemoteErr}},
      {"a huge block header", ":TRAC:DATA #9999999999" + Bytes(64) + "\n", 0, kRefusedHugeBlock},
      // The main loop waits for the block meanwhile; the no-progress time-out ends it.
      {"a block that stops arriving", ":TRAC:DATA #41024" + Bytes(500), 5000, {kRemoteErr}},
  };
  run(
      cases, [this](const std::string& m) { gpibSend(m); },
      [this](const std::string& q) { return gpibQuery(q); });
}

TEST_F(BadInputTest, UsbRefusesItAndAnswersTheNextMessage) {
  const std::vector<BadInput> cases = {
      {"a huge block header", ":TRAC:DATA #9999999999" + Bytes(64) + "\n", 0, kRefusedHugeBlock},
      {"a block that ends early with its message", ":TRAC:DATA #41024" + Bytes(100) + "\n", 0, {kRemoteErr}},
  };
  run(
      cases, [this](const std::string& m) { ASSERT_TRUE(m_host->send(m)); },
      [this](const std::string& q) { return usbQuery(q); });
}

// A device interface whose worker fails is restarted alone: the open SCPI socket keeps
// answering, and both device interfaces answer afterwards.
TEST_F(DeviceInterfacesTest, RestartOfADeviceInterfaceLeavesTheOthersServed) {
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"a GPIB library call fails", [this] { m_bus->failNextDeviceCall("bus fault"); }},
      {"a USB driver error with the reset option",
       [this] {
         SetDevOpts(CUsbIntf::kOptResetOnStatusErr);
         m_host->raiseError(0x21);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fail();
    for (int i = 0; i < 5; ++i) {
      expectLanAnswersAtOnce("while the interface restarts");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(gpibQuery("*IDN?"), m_idn);
    EXPECT_EQ(usbQuery("*IDN?"), m_idn);
    expectLanAnswersAtOnce("after");
  }
  SetDevOpts(0);
}

}  // namespace
