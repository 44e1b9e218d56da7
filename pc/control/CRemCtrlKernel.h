#pragma once
// The control's view: the panel picture, the layout, the PC GUI control and the LCD, the
// LCD operations with their repaint notifications, the PC's hardware-callback table and
// the notifications to the control's window (message codes: 1 the LCD changed, 3 the
// mode LEDs changed, 4 the channel LEDs changed, 5 the run state changed).
//
// The programs use the one kernel of GetInstance; tests make their own. The kit's LCD
// hardware list and the hardware-callback table reach the published kernel: the one of
// GetInstance, or the one bound last by Init.
#include <atomic>
#include <cstdint>

#include "firmware/instrument/DevCallbackTables.h"
#include "pc/control/CGUICtrl.h"
#include "pc/control/CLCDCtrl.h"
#include "pc/control/CLayout.h"
#include "pc/control/IDispParams.h"
#include "pc/control/ILcdCtrl.h"
#include "pc/control/IRemCtrlProc.h"
#include "pc/control/RgbCanvas.h"

namespace pc {

class CRemCtrlKernel final : public IMsgParentWin, public ILcdCtrl {
 public:
  // Unbound: notifications answer false, drawing into the LCD works.
  CRemCtrlKernel();
  ~CRemCtrlKernel() override;
  CRemCtrlKernel(const CRemCtrlKernel&) = delete;
  CRemCtrlKernel& operator=(const CRemCtrlKernel&) = delete;

  // The program's kernel, made and published on the first call.
  static CRemCtrlKernel& GetInstance();
  // The kernel the driver entries reach; null before any was published.
  static CRemCtrlKernel* Published();

  // Binds the kernel to the window side that takes its notifications and to the
  // control's display parameters: the panel picture of their picture id, the LCD's
  // driver entries installed (and this kernel published), the layout's size and key
  // rectangles.
  void Init(IMsgParentWin* target, IDispParams* params);
  // Forgets target and parameters; the LCD keeps its picture.
  void Unbind();
  bool IsInitialised() const { return m_initialised; }

  // To the notification target; false without one.
  bool PostNotify(std::uint32_t code, std::uint32_t value) override;
  bool SendNotify(std::uint32_t code, std::uint32_t value) override;

  // The LCD's operations, forwarded; fills, blocks, bit lines, traces and the reset of
  // the start progress then notify once each.
  void DrawStartScreen(bool withFrame) override { m_lcd.DrawStartScreen(withFrame); }
  void ClearLcd() override { m_lcd.ClearLcd(); }
  void SetBrightness(std::int32_t value) override { m_lcd.SetBrightness(value); }
  std::int32_t GetBrightness() override { return m_lcd.GetBrightness(); }
  void SetPixel(std::uint16_t x, std::uint16_t y, std::uint32_t colour, bool raw) override {
    m_lcd.SetPixel(x, y, colour, raw);
  }
  std::uint8_t GetPixel(std::uint16_t x, std::uint16_t y) override { return m_lcd.GetPixel(x, y); }
  void FillRect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                std::uint8_t index) override;
  void SetDrawMode(std::uint8_t mode) override { m_lcd.SetDrawMode(mode); }
  std::int32_t SetLutEntry(std::uint8_t index, std::uint32_t colour) override {
    return m_lcd.SetLutEntry(index, colour);
  }
  void DrawBlock(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                 std::uint16_t height) override;
  void DrawBitLine(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                   const std::uint8_t* table) override;
  void DrawWfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
               std::uint8_t index) override;
  std::uint32_t IndexToColor(std::uint8_t index) override { return m_lcd.IndexToColor(index); }
  std::uint8_t ColorToIndex(std::uint32_t colour) override { return m_lcd.ColorToIndex(colour); }
  void NotifyChanged() override { m_lcd.NotifyChanged(); }
  bool StepStartProgress() override { return m_lcd.StepStartProgress(); }
  void ResetStartProgress() override;

  const RgbCanvas& PanelPicture() const { return m_picture; }
  CLayout& Layout() { return m_layout; }
  CGUICtrl& GuiCtrl() { return m_gui; }
  CLCDCtrl& Lcd() { return m_lcd; }
  const HwCB* HwCallbacks() const { return &m_hwCallbacks; }

  // The panel as the control paints it: the picture, the LCD's copy 1:1 in the layout's
  // LCD rectangle, the pressed key, the mode LEDs and the channel LEDs.
  RgbCanvas PaintPanel();

 private:
  std::atomic<IMsgParentWin*> m_target{nullptr};
  IDispParams* m_params = nullptr;
  RgbCanvas m_picture{0, 0};
  CLayout m_layout;
  CGUICtrl m_gui{*this};
  CLCDCtrl m_lcd{this};
  HwCB m_hwCallbacks;
  std::atomic<bool> m_initialised{false};
};

}  // namespace pc
