#include "pc/control/CCtrlManager.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/CGUICtrl.h"
#include "pc/control/LinkRows.h"
#include "pc/control/PcHwApi.h"
#include "pc/control/Trace.h"

namespace pc {
namespace {

std::atomic<CCtrlManager*> g_published{nullptr};

// The view's hardware-callback table that the GUI is started with.
const HwCB& pcHwTable() {
  static const HwCB table = PcHwCallbacks();
  return table;
}

}  // namespace

CCtrlManager::CCtrlManager() : m_fwCallbacks(PcFwCallbacks()) {}

CCtrlManager::~CCtrlManager() {
  if (m_bound) Exit();
  // Threads of a manager that was never bound (tests) end here too.
  ReapThreads();
  CloseNetwork();
  CCtrlManager* self = this;
  g_published.compare_exchange_strong(self, nullptr);
}

CCtrlManager& CCtrlManager::GetInstance() {
  static CCtrlManager manager;
  static const bool published = (g_published = &manager, true);
  (void)published;
  return manager;
}

CCtrlManager* CCtrlManager::Published() { return g_published; }

void CCtrlManager::Init(IGuiCtrl* gui, IMsgParentWin* sink, ILcdCtrl* lcd, INetworkParams* params) {
  BindViews(gui, sink, lcd);
  m_bound = true;
  g_published = this;
  if (auto* pcGui = dynamic_cast<CGUICtrl*>(gui)) {
    pcGui->SetCallbackTables(GetFwCallbacks(), &pcHwTable());
    pcGui->BindManager(this);
  }
  write_trace("INF: Beginning of %s() (line %d).\n", "CCtrlManager::Init", __LINE__);
  Stop();
  CloseNetwork();
  m_params = params;
  if (GetState() == CMR_OFF && params != nullptr) {
    const char* ip = params->GetIPAddress();
    const char* port = params->GetPortNumber();
    if (ip != nullptr && *ip != '\0' && port != nullptr && *port != '\0') Start();
  }
}

void CCtrlManager::Exit() {
  if (GetState() != CMR_OFF) Stop();
  // A run that ended by itself (a failed connect) leaves threads that have ended.
  ReapThreads();
  CloseNetwork();
  m_params = nullptr;
  m_bound = false;
  if (auto* pcGui = dynamic_cast<CGUICtrl*>(GetGuiCtrl())) pcGui->BindManager(nullptr);
  BindViews(nullptr, nullptr, nullptr);
}

bool CCtrlManager::OnStarting() {
  // The texts are taken now, on the caller's thread: the startup thread never reads the
  // control's properties, which the window thread may change meanwhile.
  m_haveParams = m_params != nullptr;
  if (m_haveParams) {
    const char* ip = m_params->GetIPAddress();
    const char* port = m_params->GetPortNumber();
    m_ip = ip != nullptr ? ip : "";
    m_port = port != nullptr ? port : "";
  }
  if (m_cancelFd >= 0) ::close(m_cancelFd);
  m_cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return m_cancelFd >= 0;
}

void CCtrlManager::InterruptNetwork() {
  {
    std::lock_guard lock(m_channelLock);
    if (m_channel) m_channel->Shutdown();
  }
  if (m_cancelFd >= 0) {
    const std::uint64_t one = 1;
    const ssize_t n = ::write(m_cancelFd, &one, sizeof one);
    (void)n;  // a counter that is already set stays set
  }
}

void CCtrlManager::CloseNetwork() {
  m_core.Detach();
  {
    std::lock_guard lock(m_channelLock);
    m_channel.reset();
  }
  if (m_cancelFd >= 0) {
    ::close(m_cancelFd);
    m_cancelFd = -1;
  }
}

std::int32_t CCtrlManager::ChannelIntfType() {
  std::lock_guard lock(m_channelLock);
  return m_channel ? m_channel->GetIntfType() : 0;
}

void CCtrlManager::SetHeaderDrawing(bool on) {
  if (IGuiCtrl* gui = GetGuiCtrl()) gui->sendGuiCmdMsg(kGuiCmdHeaderDrawing, on ? 1 : 0);
}

void CCtrlManager::startupFailed(std::uint16_t row) {
  // The request first, so that the worker, which may not have begun yet, does not set
  // the start-up state again after this.
  SetStopRequest();
  SetState(CMR_OFF);
  BlankLcd();
  write_trace("INF: End of CCtrlManager::%s() (line %d): %s.\n", "StartupThreadProc", __LINE__, GetErrMsgStr(row));
}

void CCtrlManager::StartupThreadProc() {
  write_trace("INF: Beginning of CCtrlManager::%s() (line %d).\n", "StartupThreadProc", __LINE__);
  {
    // A channel that failed to connect in an earlier run.
    std::lock_guard lock(m_channelLock);
    m_channel.reset();
  }
  if (!m_haveParams) {
    write_trace("ERR: CCtrlManager::%s() (line %d): assertion failed!\n", "StartupThreadProc", __LINE__);
    startupFailed(kRowAssertion);
    return;
  }
  auto channel = std::make_unique<CNetwork>(m_ip.c_str(), m_port.c_str(), m_cancelFd);
  channel->SetTimeoutMs(m_timeoutMs);
  const bool connected = channel->IsClosed() == 0;
  CNetwork* link = channel.get();
  bool stopped = false;
  {
    std::lock_guard lock(m_channelLock);
    m_channel = std::move(channel);
    // A stop that came while the connect finished: its shutdown missed this channel.
    stopped = StopRequested();
    if (stopped) m_channel->Shutdown();
  }
  if (!connected) {
    write_trace("ERR: CCtrlManager::%s() (line %d): failed to connect to network.\n", "StartupThreadProc", __LINE__);
    startupFailed(kRowCommunication);
    return;
  }
  if (stopped) {
    write_trace("INF: End of CCtrlManager::%s() (line %d): %s.\n", "StartupThreadProc", __LINE__, "stopped");
    return;
  }
  m_core.Attach(link, this);
  if (StopRequested()) {
    // Stopped while the link was being bound: the GUI is not started for nothing.
    write_trace("INF: End of CCtrlManager::%s() (line %d): %s.\n", "StartupThreadProc", __LINE__, "stopped");
    return;
  }
  if (IGuiCtrl* gui = GetGuiCtrl()) gui->startup();
  SetQueueSignal();
  write_trace("INF: End of CCtrlManager::%s() (line %d): %s.\n", "StartupThreadProc", __LINE__, GetErrMsgStr(0));
}

void CCtrlManager::WorkerThreadProc() {
  SetStateUnlessStopping(CMR_STARTUP);
  write_trace("INF: Beginning of CCtrlManager::%s() (line %d).\n", "WorkerThreadProc", __LINE__);
  try {
    mainLoop();
  } catch (const std::exception& e) {
    write_trace("ERR: CCtrlManager::%s(): %s.\n", "WorkerThreadProc", e.what());
  } catch (...) {
    write_trace("ERR: CCtrlManager::%s(): unknown exception (line %d).\n", "WorkerThreadProc", __LINE__);
  }
  SetState(CMR_OFF);
  write_trace("INF: End of CCtrlManager::%s() (line %d).\n", "WorkerThreadProc", __LINE__);
}

void CCtrlManager::mainLoop() {
  // While the link starts: the start screen's bar grows a step every 200 ms. The GUI is
  // the startup thread's until the queue signal says the link is up.
  for (;;) {
    RequestLcdRedraw();
    const Wake wake = WaitEvents(kStartupStep);
    if (wake == Wake::Stop) return;
    if (wake == Wake::Queue) break;
    if (ILcdCtrl* lcd = Lcd(); lcd != nullptr && !lcd->StepStartProgress()) lcd->ResetStartProgress();
  }
  // The startup thread has set the signal as its last step but one; its end orders its
  // GUI start before the first tick here.
  for (;;) {
    bool stopped = false;
    if (WaitStartupEnd(kStartupStep, stopped)) break;
    if (stopped) return;
    write_trace("WRN: CCtrlManager::%s() (line %d): the startup thread is still running; waiting for it.\n",
                "WorkerThreadProc", __LINE__);
  }
  if (!SetStateUnlessStopping(CMR_ON)) return;
  write_trace("INF: CCtrlManager::%s() (line %d): Entering the main loop.\n", "WorkerThreadProc", __LINE__);
  // The first GUI step paints the screens the startup opened, before any key is taken:
  // until a screen has been painted its menu takes no choice (a soft key only clears the
  // selection), so a key posted as soon as the link is on waits in the ring for it.
  GuiTick();
  // The ticks keep their 100 ms beat (a tick's own time does not stretch it), so the
  // kit runs ten times a second; one that is late is not made up twice.
  auto nextTick = std::chrono::steady_clock::now() + kGuiTick;
  for (;;) {
    const Wake wake = WaitEventsUntil(nextTick);
    if (wake == Wake::Stop) return;
    if (wake == Wake::Timeout) {
      GuiTick();
      nextTick = std::max(nextTick + kGuiTick, std::chrono::steady_clock::now());
      continue;
    }
    // Every queued key, each followed by a tick; the GUI keeps ticking while the ring's
    // lock is held elsewhere.
    for (bool more = true; more;) {
      if (StopRequested()) return;
      std::uint32_t key = 0;
      if (!TakeKey(kGuiTick, key, more)) {
        GuiTick();
        more = true;
        continue;
      }
      if (key != 0) {
        GuiPutKey(key);
        GuiTick();
      }
    }
  }
}

}  // namespace pc
