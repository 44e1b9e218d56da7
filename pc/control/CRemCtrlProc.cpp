/*
 * Runs the link's life: Start first ends any previous run through Stop, shows the start screen,
 * lets the derived manager prepare, resets the events and key ring and launches the worker and
 * startup threads. Stop sets the stop request and the shutdown state together, wakes blocked
 * network waits, joins both threads, closes the network and drops the ring, always ending in
 * CMR_OFF with a black LCD. One mutex and condition variable guard the stop request, the queue
 * signal and both threads' end marks. Keys go into a fixed ring under a timed lock for the worker
 * to take; a refused key beeps.
 */
#include "pc/control/CRemCtrlProc.h"

#include <exception>
#include <stdexcept>

#include "pc/control/CLCDCtrl.h"
#include "pc/control/Trace.h"

namespace pc {

// The bindings are cleared first, so a Stop run from here neither draws on the LCD nor notifies
// the sink.
CRemCtrlProc::~CRemCtrlProc() {
  m_gui = nullptr;
  m_guiEx = nullptr;
  m_sink = nullptr;
  m_lcd = nullptr;
  if (m_state.load() != CMR_OFF) Stop();
  // The derived manager has ended its threads; this only catches a thread left by a
  // start that failed half-way.
  ReapThreads();
}

bool CRemCtrlProc::PostNotify(std::uint32_t code, std::uint32_t value) {
  // The pointer is read once, so the null test and the call use the same value.
  IMsgParentWin* sink = m_sink;
  return sink != nullptr && sink->PostNotify(code, value);
}

bool CRemCtrlProc::SendNotify(std::uint32_t code, std::uint32_t value) {
  IMsgParentWin* sink = m_sink;
  return sink != nullptr && sink->SendNotify(code, value);
}

void CRemCtrlProc::BindViews(IGuiCtrl* gui, IMsgParentWin* sink, ILcdCtrl* lcd) {
  m_gui = gui;
  // Null when the GUI control has no PC side, and also when `gui` is null.
  m_guiEx = dynamic_cast<IGuiCtrlEx*>(gui);
  m_sink = sink;
  m_lcd = lcd;
}

void CRemCtrlProc::SetState(std::uint32_t state) {
  // One exchange: of two threads setting the same new state, one sees the change. The
  // notification goes out under the events' lock, so the window gets the changes in the
  // order they were made.
  std::lock_guard lock(m_eventLock);
  if (m_state.exchange(state) != state) PostNotify(kNotifyRunState, state);
}

bool CRemCtrlProc::SetStateUnlessStopping(std::uint32_t state) {
  std::lock_guard lock(m_eventLock);
  if (m_stopSet) return false;
  if (m_state.exchange(state) != state) PostNotify(kNotifyRunState, state);
  return true;
}

void CRemCtrlProc::RequestLcdRedraw() { PostNotify(kNotifyLcdChanged, 0); }

void CRemCtrlProc::SetModeLeds(std::uint16_t mask) {
  // Only when the PC side reports a change is a repaint posted, so an unchanged mask costs no
  // notification.
  if (m_guiEx != nullptr && m_guiEx->SetModeLeds(mask)) PostNotify(kNotifyModeLeds, 0);
}

void CRemCtrlProc::SetChannelLeds(std::uint16_t mask) {
  if (m_guiEx != nullptr && m_guiEx->SetChannelLeds(mask)) PostNotify(kNotifyChannelLeds, 0);
}

void CRemCtrlProc::SetBeepHook(std::function<void()> hook) {
  std::lock_guard lock(m_beepLock);
  m_beepHook = std::move(hook);
}

void CRemCtrlProc::beep() {
  ++m_beeps;
  // The hook runs under m_beepLock, so a SetBeepHook call waits until a running hook has returned.
  std::lock_guard lock(m_beepLock);
  if (m_beepHook) m_beepHook();
}

bool CRemCtrlProc::Start() {
  // A run in progress is ended and its threads reaped first; a failed stop refuses the start.
  if (!Stop()) return false;
  SetState(CMR_STARTUP);
  if (m_lcd != nullptr) {
    m_lcd->DrawStartScreen(true);
    m_lcd->ResetStartProgress();
  }
  RequestLcdRedraw();
  // Any exception from preparation or thread creation is logged and undone by Stop, which reaps a
  // thread already started and drops the ring.
  try {
    if (!OnStarting()) throw std::runtime_error("the network cannot be prepared");
    {
      std::lock_guard lock(m_eventLock);
      // Reset before any thread exists, so neither thread sees a stale stop request or queue
      // signal.
      m_eventsExist = true;
      m_stopSet = false;
      m_queueSet = false;
    }
    // Made before the threads start: PostKey and TakeKey treat a missing ring lock as no queue at
    // all.
    m_queueMutex = std::make_unique<TimedLock>();
    m_head = 0;
    m_count = 0;
    startThread(m_worker, m_workerEnded, &CRemCtrlProc::WorkerThreadProc);
    startThread(m_startup, m_startupEnded, &CRemCtrlProc::StartupThreadProc);
  } catch (const std::exception& e) {
    write_trace("ERR: %s() (line %d): %s.\n", "CRemCtrlProc::Start", __LINE__, e.what());
    Stop();
    return false;
  }
  return true;
}

bool CRemCtrlProc::Stop() {
  bool ok = true;
  try {
    // The request and the shutdown state in one step: a thread that has not seen the
    // request may still change the state before, never after.
    {
      std::lock_guard lock(m_eventLock);
      m_stopSet = true;
      if (m_state.exchange(CMR_SHUTDWN) != CMR_SHUTDWN) PostNotify(kNotifyRunState, CMR_SHUTDWN);
    }
    m_eventCv.notify_all();
    InterruptNetwork();
    if (m_lcd != nullptr) m_lcd->DrawStartScreen(false);
    if (m_guiEx != nullptr) m_guiEx->ResetLeds();
    ReapThreads();
    // Nothing uses the channel any more.
    CloseNetwork();
    {
      std::lock_guard lock(m_eventLock);
      m_eventsExist = false;
      m_stopSet = false;
      m_queueSet = false;
    }
    // From here on PostKey refuses, and beeps for, every key until the next Start.
    m_queueMutex.reset();
    m_head = 0;
    m_count = 0;
  } catch (const std::exception& e) {
    write_trace("ERR: %s() (line %d): %s.\n", "CRemCtrlProc::Stop", __LINE__, e.what());
    ok = false;
  } catch (...) {
    write_trace("ERR: %s() (line %d): unknown exception.\n", "CRemCtrlProc::Stop", __LINE__);
    ok = false;
  }
  // Runs after an exception too, so whatever Stop returns, the state is CMR_OFF and the LCD black.
  SetState(CMR_OFF);
  BlankLcd();
  return ok;
}

void CRemCtrlProc::BlankLcd() {
  if (m_lcd != nullptr) m_lcd->FillRect(0, 0, kLcdWidth, kLcdHeight, 0);
}

void CRemCtrlProc::ReapThreads() {
  SetStopRequest();
  InterruptNetwork();
  joinThread(m_startup, m_startupEnded, kStartupJoin, "startup");
  joinThread(m_worker, m_workerEnded, kWorkerJoin, "worker");
}

void CRemCtrlProc::joinThread(std::thread& thread, bool& ended, std::chrono::milliseconds limit, const char* name) {
  // A thread never started, or already joined, is not joinable: nothing to wait for.
  if (!thread.joinable()) return;
  {
    std::unique_lock lock(m_eventLock);
    // The bounded wait exists only to log an overrun, e.g. the worker after 5000 ms; the unbounded
    // wait that follows relies on the thread ending once it sees the stop request.
    if (!m_eventCv.wait_for(lock, limit, [&] { return ended; })) {
      write_trace("WRN: %s() (line %d): the %s thread is still running after %lld ms; waiting for it.\n",
                  "CRemCtrlProc::Stop", __LINE__, name, static_cast<long long>(limit.count()));
      m_eventCv.wait(lock, [&] { return ended; });
    }
  }
  // Joined after the lock is released; by now the thread has marked `ended` and only notifies and
  // returns.
  thread.join();
}

void CRemCtrlProc::startThread(std::thread& thread, bool& ended, void (CRemCtrlProc::*proc)()) {
  {
    std::lock_guard lock(m_eventLock);
    // Cleared under the lock before the thread exists, so joinThread cannot take the previous
    // run's mark for the new thread.
    ended = false;
  }
  try {
    thread = std::thread([this, &ended, proc] {
      (this->*proc)();
      threadEnded(ended);
    });
  } catch (...) {
    // When no thread could be made, the mark is set again so waits such as WaitStartupEnd do not
    // hang, and Start's handler gets the exception.
    threadEnded(ended);
    throw;
  }
}

void CRemCtrlProc::threadEnded(bool& ended) {
  {
    std::lock_guard lock(m_eventLock);
    ended = true;
  }
  m_eventCv.notify_all();
}

CRemCtrlProc::Wake CRemCtrlProc::WaitEvents(std::chrono::milliseconds timeout) {
  return WaitEventsUntil(std::chrono::steady_clock::now() + timeout);
}

CRemCtrlProc::Wake CRemCtrlProc::WaitEventsUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(m_eventLock);
  // The predicate is tested under the lock before waiting, so a signal set earlier is not missed;
  // spurious wakeups wait again until the deadline.
  m_eventCv.wait_until(lock, deadline, [this] { return m_stopSet || m_queueSet; });
  // With both set, the stop wins and the queue signal stays set.
  if (m_stopSet) return Wake::Stop;
  if (m_queueSet) {
    m_queueSet = false;
    return Wake::Queue;
  }
  return Wake::Timeout;
}

bool CRemCtrlProc::StopRequested() {
  std::lock_guard lock(m_eventLock);
  return m_stopSet;
}

void CRemCtrlProc::SetStopRequest() {
  {
    std::lock_guard lock(m_eventLock);
    m_stopSet = true;
  }
  m_eventCv.notify_all();
}

void CRemCtrlProc::SetQueueSignal() {
  {
    std::lock_guard lock(m_eventLock);
    m_queueSet = true;
  }
  m_eventCv.notify_all();
}

bool CRemCtrlProc::WaitStartupEnd(std::chrono::milliseconds timeout, bool& stopped) {
  std::unique_lock lock(m_eventLock);
  m_eventCv.wait_for(lock, timeout, [this] { return m_startupEnded || m_stopSet; });
  stopped = m_stopSet;
  // Both can hold at once: true with `stopped` also true.
  return m_startupEnded;
}

bool CRemCtrlProc::PostKey(std::uint32_t key) {
  // Key 0 counts as accepted, with nothing queued and no beep.
  if (key == 0) return true;
  bool queued = false;
  TimedLock* ring = m_queueMutex.get();
  // Only while the state is CMR_ON; the caller may block up to 5000 ms while the worker holds the
  // ring.
  if (ring != nullptr && IsOn() && ring->try_lock_for(kKeyQueueWait)) {
    // A full ring of 30 refuses the new key instead of overwriting the oldest.
    if (m_count < kKeyRingSize) {
      // Example: head 28, count 5 gives slot (28 + 5) % 30 = 3.
      m_ring[(m_head + m_count) % kKeyRingSize] = key;
      ++m_count;
      queued = true;
    }
    ring->unlock();
  }
  if (queued) {
    SetQueueSignal();
  } else {
    beep();
  }
  return queued;
}

bool CRemCtrlProc::TakeKey(std::chrono::milliseconds timeout, std::uint32_t& key, bool& more) {
  key = 0;
  more = false;
  TimedLock* ring = m_queueMutex.get();
  if (ring == nullptr || !ring->try_lock_for(timeout)) return false;
  if (m_count != 0) {
    key = m_ring[m_head];
    --m_count;
    // Head returns to 0 when the ring empties, otherwise advances modulo 30 (29 becomes 0).
    m_head = m_count == 0 ? 0 : (m_head + 1) % kKeyRingSize;
  }
  // True with key 0 means the lock was had but the ring was empty.
  more = m_count != 0;
  ring->unlock();
  return true;
}

void CRemCtrlProc::GuiTick() {
  if (m_guiEx != nullptr) {
    m_guiEx->Tick();
  } else if (m_gui != nullptr) {
    m_gui->poll();
  }
  // Counted after the step returns, which is what lets TicksEnded prove a handed key's step has
  // ended.
  ++m_ticksEnded;
}

void CRemCtrlProc::GuiPutKey(std::uint32_t key) {
  if (m_guiEx != nullptr) m_guiEx->PutKey(key);
  // Counted even when no PC side takes the key.
  ++m_keysHanded;
}

}  // namespace pc
