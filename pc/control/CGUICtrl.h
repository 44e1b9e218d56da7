#pragma once
// The PC control's GUI control: the boot and store progress bars on the PC's LCD, the
// callback tables the GUI is started with, the two LED rows with their drawn marks, the
// GUI's command handler and the start screen. One lives in the view kernel; it draws
// through the kernel's LCD. `startup` starts the GUI kit from nothing and opens the
// front panel's main window; the manager's worker then ticks the kit and hands it keys.
// Before `startup` has installed the GUI's command handler, `sendGuiCmdMsg` answers -1.
#include <atomic>
#include <cstdint>
#include <span>

#include "firmware/instrument/GuiCmdIds.h"
#include "gui/shell/ProgressBar.h"
#include "pc/control/ILcdCtrl.h"
#include "pc/control/IGuiCtrlEx.h"
#include "pc/control/RgbCanvas.h"

struct FwCB;
struct HwCB;

namespace pc {

class IRemCtrlProc;

class CGUICtrl final : public IGuiCtrlEx {
 public:
  // A progress bar drawn through the LCD: fills notify, pixels do not. Strokes reaching
  // off the LCD are clipped; a bar whose range is empty stays empty, as the instrument's
  // bars do.
  class CProgbarCtrl final : public CProgressBarBase {
   public:
    explicit CProgbarCtrl(ILcdCtrl& lcd) : CProgressBarBase(EmptyRange::NeverFilled), m_lcd(lcd) {}

   private:
    void paint(std::span<const ProgressStroke> strokes) override;
    ILcdCtrl& m_lcd;
  };

  // The GUI's entry: keeps both callback tables, writes the GUI command handler into the
  // given place and opens the main window with the screen of the current mode.
  using GuiEntry = int (*)(const FwCB* firmware, const HwCB* hardware, GuiCmdHandler* handler);

  explicit CGUICtrl(ILcdCtrl& lcd);

  // The entry `startup` opens the GUI with: the front panel's main window unless a test
  // hands another (null: the main window).
  void SetGuiEntry(GuiEntry entry);

  int startup() override;
  int poll() override;
  IProgressCtrl* getProgressBarObject() override { return &m_bootBar; }
  IProgressCtrl* getProgressBarObject() const override { return &m_bootBar; }
  IProgressCtrl* getStoreProgressBarObject() override { return &m_storeBar; }
  IProgressCtrl* getStoreProgressBarObject() const override { return &m_storeBar; }
  void drawErrorSymbol() override {}
  void drawShutdownMessage() override {}
  // The start screen, with the frame for picture 1; the flags are not used.
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override;
  int sendGuiCmdMsg(std::uint16_t id, long param) override;

  // One pass of the kit's executor.
  void Tick() override;
  void Refresh() override;
  // The key as one pressed key for the next tick; a second key before that tick
  // replaces the first. True.
  bool PutKey(std::uint32_t key) override;
  std::int32_t ResetLeds() override;
  void RestoreTitle() override;
  std::uint32_t GetModeLeds() override { return m_modeLeds; }
  bool SetModeLeds(std::uint32_t mask) override { return setLeds(m_modeLeds, m_drawnModeLeds, mask); }
  std::uint32_t GetChannelLeds() override { return m_channelLeds; }
  bool SetChannelLeds(std::uint32_t mask) override { return setLeds(m_channelLeds, m_drawnChannelLeds, mask); }

  // The LED rows over the panel picture; each records the mask it drew (limited to 10
  // and 6 bits).
  void DrawModeLeds(RgbCanvas& canvas);
  void DrawChannelLeds(RgbCanvas& canvas);
  // The masks last drawn, -1 when not drawn since the last reset.
  std::int32_t DrawnModeLeds() const { return m_drawnModeLeds; }
  std::int32_t DrawnChannelLeds() const { return m_drawnChannelLeds; }

  // Set by the manager's binding: its callback tables and the manager itself.
  void SetCallbackTables(const FwCB* firmware, const HwCB* hardware);
  const FwCB* FirmwareCallbacks() const { return m_firmware; }
  const HwCB* HardwareCallbacks() const { return m_hardware; }
  void BindManager(IRemCtrlProc* manager) { m_manager = manager; }
  // Where the GUI's start writes its command handler.
  void InstallCmdHandler(GuiCmdHandler handler) { m_callback = handler; }

 private:
  bool setLeds(std::atomic<std::uint32_t>& mask, std::atomic<std::int32_t>& drawn, std::uint32_t value);
  void sendToManagersGui(std::uint16_t id);

  ILcdCtrl& m_lcd;
  // The const getters hand out the bars too.
  mutable CProgbarCtrl m_bootBar;
  mutable CProgbarCtrl m_storeBar;
  const FwCB* m_firmware = nullptr;
  const HwCB* m_hardware = nullptr;
  // Written by the GUI's thread, read by the window thread's painting.
  std::atomic<std::uint32_t> m_modeLeds{0};
  std::atomic<std::uint32_t> m_channelLeds{0};
  std::atomic<std::int32_t> m_drawnModeLeds{-1};
  std::atomic<std::int32_t> m_drawnChannelLeds{-1};
  std::atomic<GuiCmdHandler> m_callback{nullptr};
  std::atomic<IRemCtrlProc*> m_manager{nullptr};
  std::atomic<GuiEntry> m_entry{nullptr};
};

}  // namespace pc
