/*
 * Turns the GUI kit's requests into work on the PC's LCD and its own state. Progress-bar strokes
 * are clipped to the 320×240 LCD and passed on. `startup` resets the kit and runs the GUI entry,
 * which installs the command handler. Ticks and keys go straight to the kit. LED masks live in
 * atomics next to a drawn mark, so that a change is reported only when the mask differs or the row
 * has not been drawn since the last reset.
 */
#include "pc/control/CGUICtrl.h"

#include <algorithm>

#include "gui/shell/MainWindow.h"
#include "pc/control/IRemCtrlProc.h"
#include "pc/control/LedRows.h"
#include "pc/control/StartScreen.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/LCD.h"
#include "platform/guikit/WM.h"

namespace pc {
namespace {

constexpr std::uint16_t kGuiCmdRefresh = 100;
constexpr std::uint16_t kGuiCmdRestoreTitle = 109;
constexpr std::uint32_t kModeLedBits = 0x3FF;
constexpr std::uint32_t kChannelLedBits = 0x3F;

}  // namespace

// Pixels off the LCD are dropped one by one. Fills are clipped instead, e.g. x -10 with width 30
// becomes x 0 with width 20.
void CGUICtrl::CProgbarCtrl::paint(std::span<const ProgressStroke> strokes) {
  for (ProgressStroke s : strokes) {
    if (s.pixel) {
      if (s.x >= 0 && s.y >= 0 && s.x < 320 && s.y < 240)
        m_lcd.SetPixel(static_cast<std::uint16_t>(s.x), static_cast<std::uint16_t>(s.y),
                       static_cast<std::uint8_t>(s.colour), false);
      continue;
    }
    // Clip in signed coordinates: a fill starting left of or above the LCD keeps its
    // part inside. A fill of width 0 still goes to the LCD (it notifies, as every fill
    // does).
    if (s.x < 0) s.width += s.x, s.x = 0;
    if (s.y < 0) s.height += s.y, s.y = 0;
    // After clipping, a negative width or height, or a start at or past the right or bottom edge,
    // skips the stroke. Width 0 still passes.
    if (s.width < 0 || s.height < 0 || s.x >= 320 || s.y >= 240) continue;
    // Sizes above 0xFFFF are capped before the 16-bit cast, so a huge width cannot wrap to a small
    // one.
    m_lcd.FillRect(static_cast<std::uint16_t>(s.x), static_cast<std::uint16_t>(s.y),
                   static_cast<std::uint16_t>(std::min(s.width, 0xFFFFL)),
                   static_cast<std::uint16_t>(std::min(s.height, 0xFFFFL)), static_cast<std::uint8_t>(s.colour));
  }
}

CGUICtrl::CGUICtrl(ILcdCtrl& lcd) : m_lcd(lcd), m_bootBar(lcd), m_storeBar(lcd) {
  m_bootBar.Init(30, 200, 260, 20, 0, 100, 1, 0);
  m_storeBar.Init(100, 163, 200, 12, 0, 100, 1, 0);
}

void CGUICtrl::SetGuiEntry(GuiEntry entry) { m_entry = entry; }

int CGUICtrl::startup() {
  GUI_DecChar = '.';
  // A restarted GUI starts from an empty window tree: the kit forgets every window of
  // the run before.
  GUI_Init();
  LCD_InitLUT();
  WM_Init();
  const GuiEntry entry = m_entry.load();
  // The current handler goes in as the initial value, so an entry that writes none leaves it as it
  // was. Whatever the entry leaves is then stored back.
  GuiCmdHandler handler = m_callback.load();
  (entry != nullptr ? entry : &Main_InitDialog)(m_firmware, m_hardware, &handler);
  m_callback = handler;
  return 0;
}

void CGUICtrl::Tick() { GUI_Exec(); }

bool CGUICtrl::PutKey(std::uint32_t key) {
  GUI_StoreKeyMsg(static_cast<int>(key), 1);
  return true;
}

int CGUICtrl::poll() {
  Tick();
  return 0;
}

void CGUICtrl::drawLogo(std::uint16_t picture, std::uint8_t) { PaintStartScreen(m_lcd, picture == 1); }

int CGUICtrl::sendGuiCmdMsg(std::uint16_t id, long param) {
  // The handler is loaded once, so an install on another thread cannot change it between the null
  // test and the call.
  const GuiCmdHandler handler = m_callback;
  return handler != nullptr ? handler(id, static_cast<std::int32_t>(param)) : -1;
}

void CGUICtrl::sendToManagersGui(std::uint16_t id) {
  // The command goes to the GUI control bound in the manager, not necessarily this one. Without a
  // manager or a GUI nothing is sent.
  IRemCtrlProc* manager = m_manager;
  IGuiCtrl* gui = manager != nullptr ? manager->GetGuiCtrl() : nullptr;
  if (gui != nullptr) gui->sendGuiCmdMsg(id, 0);
}

void CGUICtrl::Refresh() { sendToManagersGui(kGuiCmdRefresh); }

void CGUICtrl::RestoreTitle() { sendToManagersGui(kGuiCmdRestoreTitle); }

std::int32_t CGUICtrl::ResetLeds() {
  m_modeLeds = 0;
  m_channelLeds = 0;
  // Drawn marks of -1 make the next SetModeLeds or SetChannelLeds report a change even for an
  // unchanged mask, so both rows are redrawn after a reset.
  m_drawnModeLeds = -1;
  m_drawnChannelLeds = -1;
  return -1;
}

bool CGUICtrl::setLeds(std::atomic<std::uint32_t>& mask, std::atomic<std::int32_t>& drawn, std::uint32_t value) {
  // False only when the mask is unchanged and the row has been drawn since the last reset, e.g.
  // right after ResetLeds setting 0 returns true once.
  if (mask == value && drawn != -1) return false;
  mask = value;
  return true;
}

void CGUICtrl::DrawModeLeds(RgbCanvas& canvas) {
  const std::uint32_t mask = m_modeLeds;
  DrawLedRow(canvas, kModeLeds, mask);
  // The whole mask is drawn, but the mark keeps only the low 10 bits (6 for the channel row).
  m_drawnModeLeds = static_cast<std::int32_t>(mask & kModeLedBits);
}

void CGUICtrl::DrawChannelLeds(RgbCanvas& canvas) {
  const std::uint32_t mask = m_channelLeds;
  DrawLedRow(canvas, kChannelLeds, mask);
  m_drawnChannelLeds = static_cast<std::int32_t>(mask & kChannelLedBits);
}

void CGUICtrl::SetCallbackTables(const FwCB* firmware, const HwCB* hardware) {
  m_firmware = firmware;
  m_hardware = hardware;
}

}  // namespace pc
