#pragma once
// The instrument link bound to a channel on the fake SCPI server, with a manager that
// records the GUI commands and channel-LED masks it is handed and a trace sink that keeps
// the log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pc/control/CNetwork.h"
#include "pc/control/Core.h"
#include "pc/control/Trace.h"
#include "pc/control/tests/RecordingManager.h"
#include "pc/control/tests/ScriptedChannel.h"
#include "services/scpilib/scpiLog.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace pctest {

// Keeps the trace lines of a test (all levels) and restores the trace output after it.
class TraceCapture {
 public:
  TraceCapture() : m_saved(pc::GetTraceVerbosity()), m_savedLibrary(scpiLib_GetLogVerbosLevel()) {
    pc::SetTraceVerbosity(9);
    scpiLib_SetLogVerbosLevel(0);
    pc::SetTraceSink([this](std::string_view line) {
      std::lock_guard lock(m_linesLock);
      lines.emplace_back(line);
    });
  }
  ~TraceCapture() {
    pc::SetTraceSink({});
    pc::SetTraceVerbosity(m_saved);
    scpiLib_SetLogVerbosLevel(m_savedLibrary);
  }
  // Safe while other threads write lines; `lines` itself only once they have ended.
  bool contains(const std::string& part) const {
    std::lock_guard lock(m_linesLock);
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  int m_saved;
  int m_savedLibrary;
  mutable std::mutex m_linesLock;
};

inline constexpr const char* kDevStateQuery = ":TABL:LINE:READ 28,0?";

// What the link reads when it is bound: the LAN words (as the simulated interface answers
// them) and the device state.
inline void answerBinding(scpitest::FakeScpiServer& server) {
  server.answer(":SYST:IP:BOOT?", "ON\n");
  server.answer(":SYST:IP:ADDR?", "192.0.2.10\n");
  server.answer(":SYST:IP:MASK?", "255.255.255.0\n");
  server.answer(":SYST:IP:GAT?", "0.0.0.0\n");
  server.answer(kDevStateQuery, "AAAAAA==\n");
}

// Waits (at most 2 s) until the server has taken the message.
inline bool waitMessage(const scpitest::FakeScpiServer& server, const std::string& message) {
  for (int i = 0; i < 2000; ++i) {
    for (const std::string& m : server.messages()) {
      if (m == message) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A channel on the fake server with a short deadline.
inline std::unique_ptr<pc::CNetwork> openChannel(const scpitest::FakeScpiServer& server, std::uint32_t timeoutMs = 300) {
  auto channel = std::make_unique<pc::CNetwork>("127.0.0.1", std::to_string(server.port()).c_str());
  channel->SetTimeoutMs(timeoutMs);
  return channel;
}

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    answerBinding(server);
    channel = openChannel(server);
    ASSERT_EQ(channel->IsClosed(), 0);
    ASSERT_EQ(core.Attach(channel.get(), &manager), 0);
    server.clearReceived();
    manager.clear();
    trace.lines.clear();
  }

  // The bytes the server holds once it holds `expected`'s length.
  std::string wire(const std::string& expected) {
    server.waitReceived(expected.size(), 2000);
    return server.received();
  }

  TraceCapture trace;
  scpitest::FakeScpiServer server;
  std::unique_ptr<pc::CNetwork> channel;
  RecordingManager manager;
  pc::Core core;
};

// The link bound to a scripted channel (the binding's reads answered, an empty error
// queue).
class ScriptedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel.script(":SYST:IP:BOOT?", {"ON"});
    channel.script(":SYST:IP:ADDR?", {"192.0.2.10"});
    channel.script(":SYST:IP:MASK?", {"255.255.255.0"});
    channel.script(":SYST:IP:GAT?", {"0.0.0.0"});
    channel.script(kDevStateQuery, {"AAAAAA=="});
    channel.script(":SYST:ERR?", {"0, No error"});
    ASSERT_EQ(core.Attach(&channel, &manager), 0);
    channel.wire.clear();
    channel.queries.clear();
    manager.clear();
    trace.lines.clear();
  }

  TraceCapture trace;
  ScriptedChannel channel;
  RecordingManager manager;
  pc::Core core;
};

// Values of an attribute write or read.
template <typename T>
_ALL_TYPE_ value(T v) {
  _ALL_TYPE_ a{};
  std::memcpy(a.bytes, &v, sizeof v);
  return a;
}

}  // namespace pctest
