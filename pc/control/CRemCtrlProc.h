#pragma once
// The run of the PC control's link: its run state, the two threads (the startup thread
// connects and starts the GUI, the worker runs every GUI step), the queue of panel keys
// for the worker and the notifications to the control's window. The manager derived
// from it supplies the two thread routines and the network.
//
// Two events stand for what the threads wait on: the stop request (stays set until the
// next start) and the queue signal (set when a key was queued and by the startup thread
// when the link is up; a wait that sees it clears it). Every wait of both threads also
// watches the stop request, so `Stop` never has to end a thread by force: it asks, wakes
// what blocks (InterruptNetwork) and waits, logging a thread that overruns its time.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/control/IGuiCtrlEx.h"
#include "pc/control/ILcdCtrl.h"
#include "pc/control/IRemCtrlProc.h"
#include "pc/control/TimedLock.h"

namespace pc {

class CRemCtrlProc : public IRemCtrlProc {
 public:
  static constexpr std::size_t kKeyRingSize = 30;
  static constexpr std::chrono::milliseconds kKeyQueueWait{5000};
  static constexpr std::chrono::milliseconds kStartupStep{200};
  static constexpr std::chrono::milliseconds kGuiTick{100};
  static constexpr std::chrono::milliseconds kStartupJoin{1000};
  static constexpr std::chrono::milliseconds kWorkerJoin{5000};

  CRemCtrlProc() = default;
  ~CRemCtrlProc() override;
  CRemCtrlProc(const CRemCtrlProc&) = delete;
  CRemCtrlProc& operator=(const CRemCtrlProc&) = delete;

  bool PostNotify(std::uint32_t code, std::uint32_t value) override;
  bool SendNotify(std::uint32_t code, std::uint32_t value) override;
  IGuiCtrl* GetGuiCtrl() override { return m_gui; }
  bool Start() override;
  bool Stop() override;
  bool PostKey(std::uint32_t key) override;
  std::uint32_t GetState() override { return m_state.load(); }
  const char* GetStateName() override { return CtrlMgrRunStateName(m_state.load()); }
  bool IsOn() override { return m_state.load() == CMR_ON; }
  void CloseNetwork() override {}
  void SetState(std::uint32_t state) override;
  void RequestLcdRedraw() override;
  void SetModeLeds(std::uint16_t mask) override;
  void SetChannelLeds(std::uint16_t mask) override;

  // What a refused key does in place of the PC's beep (3000 Hz, 30 ms); counted either way.
  void SetBeepHook(std::function<void()> hook);
  long Beeps() const { return m_beeps.load(); }
  // Keys handed to the GUI and GUI ticks ended since construction: a key posted before
  // has reached the GUI once KeysHanded has counted it, and its tick has ended once
  // TicksEnded grew after that.
  std::uint64_t KeysHanded() const { return m_keysHanded.load(); }
  std::uint64_t TicksEnded() const { return m_ticksEnded.load(); }

 protected:
  enum class Wake { Stop, Queue, Timeout };

  // The three bindings (not owned); the GUI control's PC side when it has one.
  void BindViews(IGuiCtrl* gui, IMsgParentWin* sink, ILcdCtrl* lcd);
  IGuiCtrlEx* GuiEx() const { return m_guiEx; }
  ILcdCtrl* Lcd() const { return m_lcd; }
  // The whole LCD black, row 0 included (the LCD's own clearing keeps row 0, where the
  // start screen leaves a line): what the panel shows while the link is off.
  void BlankLcd();

  // Called by Start before the threads exist: false refuses the start.
  virtual bool OnStarting() { return true; }
  // Called by Stop after the stop request is set: wakes every wait outside the two
  // events (a connect, a transaction in progress).
  virtual void InterruptNetwork() {}

  // Waits up to `timeout` for the stop request or the queue signal (the stop request
  // first); a queue signal seen is cleared.
  Wake WaitEvents(std::chrono::milliseconds timeout);
  Wake WaitEventsUntil(std::chrono::steady_clock::time_point deadline);
  bool StopRequested();
  // SetState unless the stop request is set (then false): a thread's own progress never
  // overrides a stop.
  bool SetStateUnlessStopping(std::uint32_t state);
  void SetStopRequest();
  void SetQueueSignal();
  // Waits up to `timeout` for the startup thread to end: true when it has, false on
  // time-out or a stop request (`stopped` tells which).
  bool WaitStartupEnd(std::chrono::milliseconds timeout, bool& stopped);
  // Takes the oldest key when the ring's lock is had within `timeout` (key 0 when none
  // is queued): false when the lock was not had. `more` tells whether keys remain.
  bool TakeKey(std::chrono::milliseconds timeout, std::uint32_t& key, bool& more);
  // Sets the stop request and waits for both threads to end (each within its limit, a
  // thread that overruns logged and waited for); nothing when none runs.
  void ReapThreads();
  // One GUI step (the PC side's tick, else the control's poll), counted.
  void GuiTick();
  // Hands a key to the GUI for the next step, counted.
  void GuiPutKey(std::uint32_t key);

 private:
  // Joins a thread that has ended or will end, logging when it overruns `limit`.
  void joinThread(std::thread& thread, bool& ended, std::chrono::milliseconds limit, const char* name);
  // Runs `proc` on a new thread that marks `ended` when it returns.
  void startThread(std::thread& thread, bool& ended, void (CRemCtrlProc::*proc)());
  void threadEnded(bool& ended);
  void beep();

  std::atomic<std::uint32_t> m_state{CMR_OFF};

  // The two events and the end marks of the threads.
  std::mutex m_eventLock;
  std::condition_variable m_eventCv;
  bool m_eventsExist = false;
  bool m_stopSet = false;
  bool m_queueSet = false;
  bool m_startupEnded = true;
  bool m_workerEnded = true;

  // The key ring, under its lock (which exists between Start and Stop).
  std::unique_ptr<TimedLock> m_queueMutex;
  std::array<std::uint32_t, kKeyRingSize> m_ring{};
  std::size_t m_head = 0;
  std::size_t m_count = 0;

  std::thread m_worker;
  std::thread m_startup;

  IGuiCtrl* m_gui = nullptr;
  IGuiCtrlEx* m_guiEx = nullptr;
  IMsgParentWin* m_sink = nullptr;
  ILcdCtrl* m_lcd = nullptr;

  std::mutex m_beepLock;
  std::function<void()> m_beepHook;
  std::atomic<long> m_beeps{0};
  std::atomic<std::uint64_t> m_keysHanded{0};
  std::atomic<std::uint64_t> m_ticksEnded{0};
};

}  // namespace pc
