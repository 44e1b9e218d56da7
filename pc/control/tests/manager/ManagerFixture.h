#pragma once
// What the manager's tests bind it to: a GUI control and a notification sink that write
// one event log (so the order of what the threads did can be read back), an LCD, network
// parameters, the fake SCPI server answering the link's binding reads, and waits on the
// log instead of sleeps.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pc/control/CCtrlManager.h"
#include "pc/control/CLCDCtrl.h"
#include "pc/control/NullGuiCtrlEx.h"
#include "pc/control/tests/LinkFixture.h"
#include "pc/control/tests/RefusedPort.h"

namespace pctest {

// Events of the GUI control ("startup", "tick", "key 77", "cmd 110 0") and of the sink
// ("notify 5 CMR_ON", "notify 1"), in the order they happened, from any thread.
class EventLog {
 public:
  void add(std::string event) {
    {
      std::lock_guard lock(m_lock);
      m_events.push_back(std::move(event));
    }
    m_changed.notify_all();
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(m_lock);
    return m_events;
  }
  // The events without the LCD redraw requests and the ticks.
  std::vector<std::string> milestones() const {
    std::vector<std::string> out;
    for (const std::string& e : events()) {
      if (e != "notify 1" && e != "tick") out.push_back(e);
    }
    return out;
  }
  std::size_t count(const std::string& event) const {
    const std::vector<std::string> all = events();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), event));
  }
  // Waits (at most 20 s) until `event` has happened `times` times.
  bool waitFor(const std::string& event, std::size_t times = 1) {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event)) >= times;
    });
  }
  void clear() {
    std::lock_guard lock(m_lock);
    m_events.clear();
  }

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

// A GUI control that logs what the manager asks of it. A closed gate holds the worker
// inside its next tick until it opens.
class RecordingGui final : public pc::NullGuiCtrlEx {
 public:
  explicit RecordingGui(EventLog& log) : m_log(log) {}

  int startup() override {
    m_log.add("startup");
    return 0;
  }
  int sendGuiCmdMsg(std::uint16_t id, long param) override {
    m_log.add("cmd " + std::to_string(id) + " " + std::to_string(param));
    return 0;
  }

  void Tick() override {
    m_log.add("tick");
    if (onTick) onTick();
    std::unique_lock lock(m_gateLock);
    if (!m_gateOpen) {
      m_held = true;
      m_gateCv.notify_all();
      m_gateCv.wait(lock, [this] { return m_gateOpen; });
      m_held = false;
    }
  }
  bool PutKey(std::uint32_t key) override {
    m_log.add("key " + std::to_string(key));
    return true;
  }
  std::int32_t ResetLeds() override {
    m_log.add("reset leds");
    return -1;
  }

  // Closes the gate and waits (at most 20 s) until the worker is held in a tick.
  bool holdWorker() {
    std::unique_lock lock(m_gateLock);
    m_gateOpen = false;
    return m_gateCv.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
  }
  void release() {
    {
      std::lock_guard lock(m_gateLock);
      m_gateOpen = true;
    }
    m_gateCv.notify_all();
  }

  // Runs inside each tick, on the worker (set before the manager starts).
  std::function<void()> onTick;

 private:
  EventLog& m_log;
  std::mutex m_gateLock;
  std::condition_variable m_gateCv;
  bool m_gateOpen = true;
  bool m_held = false;
};

class RecordingSink final : public pc::IMsgParentWin {
 public:
  explicit RecordingSink(EventLog& log) : m_log(log) {}
  bool PostNotify(std::uint32_t code, std::uint32_t value) override {
    m_log.add(code == pc::kNotifyRunState ? "notify 5 " + std::string(pc::CtrlMgrRunStateName(value))
                                          : "notify " + std::to_string(code));
    return true;
  }
  bool SendNotify(std::uint32_t code, std::uint32_t value) override { return PostNotify(code, value); }

 private:
  EventLog& m_log;
};

struct NetParams final : pc::INetworkParams {
  const char* GetIPAddress() override { return ip.c_str(); }
  const char* GetPortNumber() override { return port.c_str(); }
  std::string ip;
  std::string port;
};

// A manager bound to the recording GUI control and sink, the LCD and the parameters
// (empty: Init does not start it).
class ManagerTest : public ::testing::Test {
 protected:
  void bind() { manager.Init(&gui, &sink, &lcd, &params); }
  // Binds with the fake server's address (answering the binding's reads) and waits until
  // the link is on.
  bool bindOn() {
    answerBinding(server);
    params.ip = "127.0.0.1";
    params.port = std::to_string(server.port());
    bind();
    return log.waitFor("notify 5 CMR_ON");
  }

  TraceCapture trace;
  EventLog log;
  RecordingGui gui{log};
  RecordingSink sink{log};
  pc::CLCDCtrl lcd;
  NetParams params;
  scpitest::FakeScpiServer server;
  // Last: it ends its threads before the objects it is bound to go.
  pc::CCtrlManager manager;
};

}  // namespace pctest
