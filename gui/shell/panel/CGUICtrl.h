#pragma once
// The one object through which arbmain reaches the front panel: it opens the panel driver
// and the frame buffer, starts the GUI kit, draws the boot screen with its progress bar,
// starts the main window, runs one GUI step per main-loop turn and hands the instrument's
// GUI command messages to the GUI. The boot screen, the error strip, the shutdown note and
// both bars are drawn straight into the frame buffer (also from the firmware-update
// thread), never through the kit.
//
// The GUI runs on the thread that created the object. A GUI command sent on another
// thread is queued in order and run by the next GUI step (the main loop is woken for
// it); the sender gets at once what the handler answers for that id. Only the header's
// on/off command (112) is applied at once from any thread. A command sent on the GUI's
// thread first runs what is queued, then itself.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "firmware/instrument/DevCallbackTables.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "gui/shell/panel/CProgressCtrl.h"
#include "platform/guikit/GUI.h"

class CGUICtrl final : public IGuiCtrl {
 public:
  // The object, created on the first call (a constructor that throws leaves none).
  static CGUICtrl* init();
  // Deletes the object; null afterwards.
  static void close();

  ~CGUICtrl() override;
  CGUICtrl(const CGUICtrl&) = delete;
  CGUICtrl& operator=(const CGUICtrl&) = delete;

  int startup() override;
  int poll() override;
  IProgressCtrl* getProgressBarObject() override { return &m_bootBar; }
  IProgressCtrl* getProgressBarObject() const override { return &m_bootBar; }
  IProgressCtrl* getStoreProgressBarObject() override { return &m_storeBar; }
  IProgressCtrl* getStoreProgressBarObject() const override { return &m_storeBar; }
  void drawErrorSymbol() override;
  void drawShutdownMessage() override;
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override;
  int sendGuiCmdMsg(std::uint16_t id, long param) override;

  // The logo screen: cleared to black first when `clear`, the logo, name and slogan, the
  // message picture at (30, 182) when given, and the boot bar's frame when `border`.
  void drawKavorLogo(const GUI_BITMAP* message, bool clear, bool border);

  // The firmware table the main window is started with: the instrument's own unless a
  // test hands another (the GUI harness).
  void setFirmwareTable(const FwCB* table) { m_firmware = table; }
  const FwCB* firmwareTable() const;
  // The command handler; the main window installs its own at startup. Tests install
  // theirs.
  void installCmdHandler(GuiCmdHandler handler) { m_callback.store(handler); }

 private:
  CGUICtrl();
  void initialize();
  // Runs the queued commands, oldest first.
  void runQueued();
  // The log line of a command that finds no handler (repeats of the lock and busy
  // states, and of a command with the same argument, are left out).
  void logUnhandled(std::uint16_t id, long param);

  std::atomic<GuiCmdHandler> m_callback{nullptr};
  // The const getters hand out the bars too.
  mutable CProgressCtrl m_bootBar{"boot bar"};
  mutable CProgressCtrl m_storeBar;
  const FwCB* m_firmware = nullptr;
  const std::thread::id m_guiThread = std::this_thread::get_id();
  std::mutex m_queueMutex;
  std::deque<std::pair<std::uint16_t, long>> m_queue;
  std::mutex m_logMutex;
  bool m_loggedLock = false;
  bool m_loggedBusy = false;
  std::map<std::uint16_t, long> m_loggedParams;
  bool m_started = false;

  static std::unique_ptr<CGUICtrl> m_pGUICtrl;
};

// The GUI control object (created on demand) and its boot bar.
IGuiCtrl* GetGUICtrl();
IProgressCtrl* GetGuiProgBar();
