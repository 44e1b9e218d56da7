// Speed of the PC control's live panel, with the link on against a fake SCPI server that
// answers at once:
//  - key to wire: from PostKey(77) to the server holding the ":OUTP:STAT" setting that
//    the key makes (the GUI reads 1045 and writes it inverted, as the main window does
//    with this key), beside three plain loopback round trips on the same server in the
//    same run (the key costs a read, a write and the device-state query);
//  - the GUI ticks per second of an idle worker (counter ticks_per_s);
//  - the LCD notifications of a tick in which a screen repaints whole (counter
//    notifications_per_tick).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "firmware/instrument/DevCallbackTables.h"
#include "pc/control/CCtrlManager.h"
#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/NullGuiCtrlEx.h"
#include "pc/control/Trace.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"
#include "services/scpilib/scpiLog.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace {

constexpr std::uint16_t kAttOutputState = 1045;

struct Params final : pc::INetworkParams {
  const char* GetIPAddress() override { return "127.0.0.1"; }
  const char* GetPortNumber() override { return port.c_str(); }
  std::string port;
};

// A notification sink that counts, from any thread.
struct CountingSink final : pc::IMsgParentWin {
  bool PostNotify(std::uint32_t code, std::uint32_t value) override {
    if (code == pc::kNotifyLcdChanged) ++lcd;
    if (code == pc::kNotifyRunState && value == pc::CMR_ON) on = true;
    return true;
  }
  bool SendNotify(std::uint32_t code, std::uint32_t value) override { return PostNotify(code, value); }
  std::atomic<long> lcd{0};
  std::atomic<bool> on{false};
};

// A GUI control whose tick handles the output key as the main window does: 1045 read
// through the firmware table and written back inverted.
class OutputKeyGui final : public pc::NullGuiCtrlEx {
 public:
  explicit OutputKeyGui(pc::CCtrlManager& manager) : m_manager(manager) {}
  void Tick() override {
    if (m_key != 77) return;
    m_key = 0;
    const FwCB* fw = m_manager.GetFwCallbacks();
    S_GenAtt state[1]{};
    S_GetAttArgs get{};
    get.cmdId = kAttOutputState;
    get.atts = state;
    get.nAtts = 1;
    fw->GetAttribute(&get);
    _ALL_TYPE_ value{};
    value.bytes[0] = state[0].Value<std::uint8_t>() != 0 ? 0 : 1;
    const S_SetAttArgs set{kAttOutputState, SENDER_GUI, &value, 1};
    fw->SetAttribute(&set);
    ++handled;
  }
  bool PutKey(std::uint32_t key) override {
    m_key = key;
    return true;
  }

  // Keys handled whole (read, setting and the device-state query's reply).
  std::atomic<long> handled{0};

 private:
  pc::CCtrlManager& m_manager;
  std::uint32_t m_key = 0;
};

void quiet() {
  pc::SetTraceVerbosity(0);
  scpiLib_SetLogVerbosLevel(0);
}

void answerLink(scpitest::FakeScpiServer& server) {
  server.setRecording(false);
  server.answer(":SYST:IP:BOOT?", "ON\n");
  server.answer(":SYST:IP:ADDR?", "192.0.2.10\n");
  server.answer(":SYST:IP:MASK?", "255.255.255.0\n");
  server.answer(":SYST:IP:GAT?", "0.0.0.0\n");
  server.answer(":TABL:LINE:READ 28,0?", "AAAAAA==\n");
  server.answer("*IDN?", "Kavor,RV5730D,0,2.25\n");
  server.answerAllQueries("0\n");  // 1045 reads off: every key writes ":OUTP:STAT ON"
}

// The fake server answering the link, and the parameters and sink of a manager bound to
// it.
struct Rig {
  Rig() {
    quiet();
    answerLink(server);
    params.port = std::to_string(server.port());
  }
  scpitest::FakeScpiServer server;
  Params params;
  CountingSink sink;
};

bool waitOn(const CountingSink& sink) {
  for (int i = 0; i < 20000 && !sink.on; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return sink.on;
}

void BM_KeyToWire(benchmark::State& state) {
  Rig rig;
  scpitest::FakeScpiServer& server = rig.server;
  pc::CCtrlManager manager;
  OutputKeyGui gui(manager);
  manager.Init(&gui, &rig.sink, nullptr, &rig.params);
  if (!waitOn(rig.sink)) {
    state.SkipWithError("the link did not come on");
    return;
  }
  // One key first: what a key sends before its setting, and all it sends.
  const std::size_t start = server.receivedCount();
  manager.PostKey(77);
  while (gui.handled == 0) std::this_thread::yield();
  const std::string read = ":OUTP:STAT ?\n";
  const std::string setting = ":OUTP:STAT ON\n";
  const std::string deviceState = ":TABL:LINE:READ 28,0?\n";
  server.waitReceived(start + read.size() + setting.size() + deviceState.size(), 5000);
  const std::size_t toSetting = read.size() + setting.size();
  const std::size_t perKey = toSetting + deviceState.size();
  if (server.receivedCount() != start + perKey) {
    state.SkipWithError("a key sent something else than a read, a setting and the device-state query");
    manager.Exit();
    return;
  }
  long done = gui.handled;
  for (auto _ : state) {
    const std::size_t before = server.receivedCount();
    manager.PostKey(77);
    if (!server.waitReceived(before + toSetting, 5000)) {
      state.SkipWithError("the setting did not arrive");
      break;
    }
    state.PauseTiming();
    while (gui.handled != done + 1) std::this_thread::yield();
    ++done;
    state.ResumeTiming();
  }
  manager.Exit();
}
BENCHMARK(BM_KeyToWire)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ThreePlainRoundTrips(benchmark::State& state) {
  quiet();
  scpitest::FakeScpiServer server;
  answerLink(server);
  const int fd = scpitest::connectPlain(server.port());
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      if (!scpitest::plainQuery(fd, "*IDN?\n")) state.SkipWithError("no reply");
    }
  }
  ::close(fd);
}
BENCHMARK(BM_ThreePlainRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A screen that draws like a mode screen: header strip, soft-key column, value fields and
// their labels; every key it gets makes it repaint whole at that tick.
void repaintingScreen(WM_MESSAGE* msg) {
  if (msg->id == WM_KEY) {
    WM_InvalidateWindow(msg->target);
    return;
  }
  if (msg->id != WM_PAINT) return;
  GUI_SetColor(0xCE6500);
  GUI_FillRect(0, 0, 319, 19);
  for (int i = 0; i < 4; ++i) GUI_FillRect(250, 20 + 40 * i, 319, 57 + 40 * i);
  GUI_SetColor(0x7DFC);
  for (int i = 0; i < 6; ++i) GUI_FillRect(10, 30 + 25 * i, 240, 50 + 25 * i);
  GUI_SetColor(0xFFFFFF);
  GUI_DispStringAt("Frequency", 12, 32);
  GUI_DispStringAt("Amplitude", 12, 57);
}

int repaintingEntry(const FwCB* firmware, const HwCB* hardware, GuiCmdHandler*) {
  (void)firmware;
  (void)hardware;
  const WM_HWIN w = WM_CreateWindowAsChild(0, 0, 320, 240, WM_GetDesktopWindow(), WM_CF_SHOW, repaintingScreen);
  WM_SetFocus(w);
  return w;
}

// The real PC GUI control on the kit, bound to a view kernel whose notifications are
// counted; `entry` opens what the GUI shows (null: the front panel's main window). With
// `repaint`, each iteration posts a key that makes the screen repaint at the next tick
// and counts the notifications of that tick; else it counts the idle ticks of a second.
void runPanel(benchmark::State& state, pc::CGUICtrl::GuiEntry entry, bool repaint) {
  Rig rig;
  CountingSink lcd;
  pc::PanelDispParams display;
  pc::CRemCtrlKernel kernel;
  kernel.Init(&lcd, &display);
  kernel.GuiCtrl().SetGuiEntry(entry);
  pc::CCtrlManager manager;
  manager.Init(&kernel.GuiCtrl(), &rig.sink, &kernel, &rig.params);
  if (!waitOn(rig.sink)) {
    state.SkipWithError("the link did not come on");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long ticks = 0;
  long notifications = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    const std::uint64_t t0 = manager.TicksEnded();
    const long n0 = lcd.lcd;
    if (repaint) {
      const std::uint64_t handed = manager.KeysHanded();
      manager.PostKey(13);
      while (manager.KeysHanded() == handed) std::this_thread::yield();
      const std::uint64_t t1 = manager.TicksEnded();
      while (manager.TicksEnded() == t1) std::this_thread::yield();
      ticks += 1;
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ticks += static_cast<long>(manager.TicksEnded() - t0);
    }
    notifications += lcd.lcd - n0;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  }
  if (repaint) {
    state.counters["notifications_per_tick"] = static_cast<double>(notifications) / ticks;
  } else {
    state.counters["ticks_per_s"] = seconds != 0 ? ticks / seconds : 0;
    state.counters["notifications_per_idle_tick"] = ticks != 0 ? static_cast<double>(notifications) / ticks : 0;
  }
  manager.Exit();
  kernel.GuiCtrl().SetGuiEntry(nullptr);
}

// The front panel's own main window, idle.
void BM_IdleWorkerTicks(benchmark::State& state) { runPanel(state, nullptr, false); }
BENCHMARK(BM_IdleWorkerTicks)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NotificationsWhileAScreenRepaints(benchmark::State& state) { runPanel(state, repaintingEntry, true); }
BENCHMARK(BM_NotificationsWhileAScreenRepaints)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
