/*
 * Fills the hardware-callback table and the LCD hardware list with free functions that forward to
 * the published view kernel, which is looked up on every call. Without a kernel each function does
 * nothing and answers 0, except that the brightness reads -1. Brightness is converted between the
 * LCD's scale and the backlight level, where 0 is brightest. Setting the mode LEDs posts a
 * notification only when the GUI control reports a change.
 */
#include "pc/control/PcHwApi.h"

#include <algorithm>

#include "pc/control/CRemCtrlKernel.h"

namespace pc {
namespace {

// The result is null while no kernel is published.
CRemCtrlKernel* _Kernel() { return CRemCtrlKernel::Published(); }

void pc_draw_mode(std::uint8_t mode) {
  if (auto* k = _Kernel()) k->SetDrawMode(mode);
}

std::int32_t pc_set_color_to_lookup_table(std::uint8_t index, std::uint32_t colour) {
  auto* k = _Kernel();
  return k != nullptr ? k->SetLutEntry(index, colour) : 0;
}

void pc_set_pixel(std::uint16_t x, std::uint16_t y, std::uint8_t index) {
  if (auto* k = _Kernel()) k->SetPixel(x, y, index, false);
}

std::uint8_t pc_get_pixel(std::uint16_t x, std::uint16_t y) {
  auto* k = _Kernel();
  return k != nullptr ? k->GetPixel(x, y) : 0;
}

void pc_fill_rect(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height, std::uint8_t index) {
  if (auto* k = _Kernel()) k->FillRect(x, y, width, height, index);
}

void pc_draw_block(std::uint16_t x, std::uint16_t y, const std::uint8_t* indexes, std::uint16_t width,
                   std::uint16_t height) {
  if (auto* k = _Kernel()) k->DrawBlock(x, y, indexes, width, height);
}

void pc_draw_bit_line_8bpp(std::uint16_t x, std::uint16_t y, const std::uint8_t* bytes, std::uint16_t count,
                           const std::uint8_t* table) {
  if (auto* k = _Kernel()) k->DrawBitLine(x, y, bytes, count, table);
}

void pc_draw_wfm(std::uint16_t x, const std::uint16_t* values, std::uint16_t count, std::uint8_t mode,
                 std::uint8_t index) {
  if (auto* k = _Kernel()) k->DrawWfm(x, values, count, mode, index);
}

// The LCD keeps its brightness from 0 (dark) to 255 (full, as it starts); the panel's
// backlight level counts the other way (0 brightest), so the GUI reads full brightness
// as 100 %.
constexpr std::int32_t kFullBrightness = 255;

std::int32_t pc_get_LCD_brightness() {
  auto* k = _Kernel();
  // The LCD value is clamped to 0..255 and then inverted, so an LCD value of 255 reads as level 0
  // and 55 reads as 200.
  return k != nullptr ? kFullBrightness - std::clamp(k->GetBrightness(), 0, kFullBrightness) : -1;
}

std::int32_t pc_adjust_LCD_brightness(std::int32_t level) {
  // The level is clamped before it is inverted, so level 300 stores 0 and level 0 stores 255; the
  // answer is 0 even without a kernel.
  if (auto* k = _Kernel()) k->SetBrightness(kFullBrightness - std::clamp(level, 0, kFullBrightness));
  return 0;
}

std::int32_t pc_get_LED_state() {
  auto* k = _Kernel();
  return k != nullptr ? static_cast<std::int32_t>(k->GuiCtrl().GetModeLeds()) : 0;
}

std::int32_t pc_set_LED_state(std::int32_t mask) {
  auto* k = _Kernel();
  // The signed mask is reinterpreted as unsigned, and the window is notified only when SetModeLeds
  // returns true.
  if (k != nullptr && k->GuiCtrl().SetModeLeds(static_cast<std::uint32_t>(mask))) k->PostNotify(kNotifyModeLeds, 0);
  return 0;
}

}  // namespace

// The order must follow HwCB's members; the bit-line function appears only in the LCD list.
HwCB PcHwCallbacks() {
  return {&pc_draw_mode,         &pc_set_color_to_lookup_table, &pc_set_pixel,    &pc_get_pixel,
          &pc_fill_rect,         &pc_draw_block,                &pc_draw_wfm,     &pc_get_LCD_brightness,
          &pc_adjust_LCD_brightness, &pc_get_LED_state,         &pc_set_LED_state};
}

// The LCD list has eight entries: the drawing functions, including bit lines, but neither
// brightness nor LEDs.
LCDHalAPIList PcLcdHalApiList() {
  return {&pc_set_color_to_lookup_table, &pc_set_pixel, &pc_get_pixel, &pc_fill_rect, &pc_draw_mode,
          &pc_draw_block, &pc_draw_bit_line_8bpp, &pc_draw_wfm};
}

}  // namespace pc
