/*
 * Implements the panel's GUI control singleton. Construction places both frame-buffer progress
 * bars, opens the keypad and frame-buffer drivers, binds them into the kit's input and LCD tables
 * and starts the kit. startup() lets the main window install its command handler once. Each poll()
 * first drains the commands queued from other threads, then runs one kit step and flushes the
 * frame buffer. sendGuiCmdMsg either queues a command or calls the handler directly, and writes a
 * de-duplicated log line when no handler is installed. The drawing methods bypass the kit and
 * write through the driver inside a DirectDraw scope.
 */
#include "gui/shell/panel/CGUICtrl.h"

#include <cerrno>
#include <cstring>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/BootBitmaps.h"
#include "gui/shell/GuiPort.h"
#include "gui/shell/LcdHalApi.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/panel/DevHwApi.h"
#include "gui/shell/panel/DirectDraw.h"
#include "gui/shell/panel/fbdev.h"
#include "gui/shell/panel/keypad.h"
#include "platform/frame_buffer.h"
#include "platform/guikit/WM.h"
#include "platform/main_wake.h"

std::unique_ptr<CGUICtrl> CGUICtrl::m_pGUICtrl;

namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kRed = 5;
constexpr std::uint8_t kLightGray = 132;
constexpr int kWhite = 255;

// A picture of 8-bit indexes at (x, y).
void _DrawBitmap(const GUI_BITMAP& bitmap, std::uint16_t x, std::uint16_t y) {
  fbdev_draw_block(x, y, bitmap.data, bitmap.xSize, bitmap.ySize);
}

}  // namespace

// Creates the singleton lazily; later calls return the same object without running the constructor
// again.
CGUICtrl* CGUICtrl::init() {
  if (!m_pGUICtrl) m_pGUICtrl.reset(new CGUICtrl());
  return m_pGUICtrl.get();
}

void CGUICtrl::close() { m_pGUICtrl.reset(); }

IGuiCtrl* GetGUICtrl() { return CGUICtrl::init(); }

IProgressCtrl* GetGuiProgBar() { return CGUICtrl::init()->getProgressBarObject(); }

CGUICtrl::CGUICtrl() {
  m_bootBar.Init(30, 200, 260, 20, 0, 100, 1, 0);
  m_storeBar.Init(100, 163, 200, 12, 0, 100, 1, 0);
  initialize();
}

// Closes the drivers in the reverse of their opening order.
CGUICtrl::~CGUICtrl() {
  keypad_close();
  fbdev_close();
}

void CGUICtrl::initialize() {
  // A keypad failure is only logged; the input table is still installed and the frame buffer still
  // opens.
  if (keypad_init() != 0) {
    // errno is saved before strerror and the log call can change it.
    const int err = errno;
    LOG_ERR("CGUICtrl::%s() (line=%d): keypad_init() failed! errno=%d (%s).\n", __func__, __LINE__, err,
            std::strerror(err));
  }
  // Static, so the address handed to the kit stays valid after initialize() returns.
  static const GUIALAPIList keys = {&keypad_poll, &keypad_read};
  GUI_SetGUIALAPIs(&keys);
  if (const std::uint32_t status = fbdev_init(); status != 0) {
    const int err = errno;
    LOG_ERR("CGUICtrl::%s() (line=%d): fbdev_init() failed, status=0x%04x, errno=%d (%s).\n", __func__, __LINE__,
            static_cast<unsigned>(status), err, std::strerror(err));
  }
  LCDHalAPIList& lcd = *LCD_L0_GetAPIList();
  lcd.set_color_to_lookup_table = &fbdev_set_color_to_lookup_table;
  lcd.set_pixel = &fbdev_set_pixel;
  lcd.get_pixel = &fbdev_get_pixel;
  lcd.fill_rect = &fbdev_fill_rect;
  lcd.draw_mode = &fbdev_draw_mode;
  lcd.draw_block = &fbdev_draw_block;
  lcd.draw_bit_line_8bpp = &fbdev_draw_bit_line_8bpp;
  lcd.draw_wfm = &fbdev_draw_wfm;
  // GUI_Init runs only after every LCD entry is set, so the kit's first drawing already goes
  // through the frame-buffer driver.
  GUI_Init();
  fbdev_apply_lookup_table();
}

// Falls back to the device API's table whenever no test table was set.
const FwCB* CGUICtrl::firmwareTable() const { return m_firmware != nullptr ? m_firmware : dev_GetFwApi(); }

int CGUICtrl::startup() {
  // Once: the main window installs the command handler and opens the screen of the
  // function mode.
  if (m_started) return 0;
  // The flag is set before Main_InitDialog, so a startup() reached during that call returns at
  // once.
  m_started = true;
  GuiCmdHandler handler = nullptr;
  Main_InitDialog(firmwareTable(), dev_GetHwApi(), &handler);
  installCmdHandler(handler);
  return 0;
}

int CGUICtrl::poll() {
  runQueued();
  // The idle hook runs only on a step where GUI_Exec reports that it did no work.
  if (GUI_Exec() == 0) GUI_X_ExecIdle();
  platform::frameBufferDevice().flush();
  return 0;
}

void CGUICtrl::runQueued() {
  // Takes one command per lock and runs it unlocked, so a handler that sends more commands neither
  // deadlocks nor loses them; the loop ends only when the queue is empty.
  for (;;) {
    std::pair<std::uint16_t, long> command;
    {
      std::lock_guard lock(m_queueMutex);
      if (m_queue.empty()) return;
      command = m_queue.front();
      m_queue.pop_front();
    }
    // A queued command that finds no handler when it runs is dropped.
    if (const GuiCmdHandler handler = m_callback.load()) handler(command.first, static_cast<std::int32_t>(command.second));
  }
}

int CGUICtrl::sendGuiCmdMsg(std::uint16_t id, long param) {
  const GuiCmdHandler handler = m_callback.load();
  if (handler == nullptr) {
    logUnhandled(id, param);
    return -1;
  }
  if (std::this_thread::get_id() != m_guiThread) {
    if (id == kGuiCmdMode) return handler(id, static_cast<std::int32_t>(param));
    {
      std::lock_guard lock(m_queueMutex);
      m_queue.emplace_back(id, param);
    }
    platform::raiseMainWake();
    // The immediate answer comes from GuiCmdAnswer(id), because the handler has not run yet.
    return GuiCmdAnswer(id);
  }
  // Running the queue first keeps commands in send order when the GUI thread sends one itself.
  runQueued();
  return handler(id, static_cast<std::int32_t>(param));
}

void CGUICtrl::logUnhandled(std::uint16_t id, long param) {
  {
    // Every remote message locks the panel and marks the interface busy: only the
    // changes of those two states are written.
    std::lock_guard lock(m_logMutex);
    // Lock and Unlock share one flag, DrawBusy and EraseBusy another; e.g. Lock, Lock, Unlock logs
    // the first Lock and the Unlock only.
    bool* state = id == kGuiCmdLock || id == kGuiCmdUnlock           ? &m_loggedLock
                  : id == kGuiCmdDrawBusy || id == kGuiCmdEraseBusy ? &m_loggedBusy
                                                                     : nullptr;
    if (state != nullptr) {
      const bool on = id == kGuiCmdLock || id == kGuiCmdDrawBusy;
      if (*state == on) return;
      *state = on;
    } else {
      // Others (the remote symbol's redraw follows every message) when their argument
      // changes.
      const auto [last, first] = m_loggedParams.try_emplace(id, param);
      // try_emplace inserts and logs the first sighting of an id; a repeat with the same param
      // returns here, and a changed param is stored and logged.
      if (!first && last->second == param) return;
      last->second = param;
    }
  }
  // The line is written outside the mutex, after the remembered state has been updated.
  LOG_INF("CGUICtrl::%s() (line %d): GUI command %u (%ld) without a handler.\n", "sendGuiCmdMsg", __LINE__,
          static_cast<unsigned>(id), param);
}

void CGUICtrl::drawErrorSymbol() {
  DirectDraw draw;
  // Paints a red strip over the top 20 rows, with the error bitmap at (3, 5).
  fbdev_fill_rect(0, 0, 320, 20, kRed);
  _DrawBitmap(bmError_unknown, 3, 5);
}

void CGUICtrl::drawShutdownMessage() {
  DirectDraw draw;
  fbdev_fill_rect(45, 42, 252, 43, kLightGray);
  _DrawBitmap(bmNote1M, 45, 42);
}

void CGUICtrl::drawLogo(std::uint16_t picture, std::uint8_t flags) {
  // Pictures 1 to 3 pick a message bitmap; any other number draws the logo without one. Bit 0 of
  // flags clears first and bit 1 draws the bar frame, so flags 3 does both.
  const GUI_BITMAP* message = picture == 1 ? &bmsumsg : picture == 2 ? &bmMsg_1 : picture == 3 ? &bmMsg_2 : nullptr;
  drawKavorLogo(message, (flags & 1) != 0, (flags & 2) != 0);
}

void CGUICtrl::drawKavorLogo(const GUI_BITMAP* message, bool clear, bool border) {
  DirectDraw draw;
  if (clear) fbdev_fill_rect(0, 0, 320, 240, kBlack);
  for (const BootPicturePlace& place : kBootLogoPlaces)
    _DrawBitmap(*place.bitmap, static_cast<std::uint16_t>(place.x), static_cast<std::uint16_t>(place.y));
  if (message != nullptr) _DrawBitmap(*message, kBootMessageX, kBootMessageY);
  if (border) m_bootBar.drawBorder(kWhite);
}
