/*
 * Hands the frame-buffer and keypad drivers to the firmware as one constant callback table, plus
 * four C wrappers for backlight and LEDs.
 */
#include "gui/shell/panel/DevHwApi.h"

#include "gui/shell/panel/fbdev.h"
#include "gui/shell/panel/keypad.h"

namespace {

// The entries are positional, so their order must follow HwCB's field order.
constexpr HwCB kHwCB = {
    fbdev_draw_mode,
    fbdev_set_color_to_lookup_table,
    fbdev_set_pixel,
    fbdev_get_pixel,
    fbdev_fill_rect,
    fbdev_draw_block,
    fbdev_draw_wfm,
    keypad_get_LCD_brightness,
    keypad_adjust_LCD_brightness,
    keypad_get_LED_state,
    keypad_set_LED_state,
};

}  // namespace

extern "C" {

const HwCB* dev_GetHwApi() { return &kHwCB; }

// Each wrapper returns the keypad driver's result unchanged.
std::int32_t dev_SetLcdBrightness(std::int32_t level) { return keypad_adjust_LCD_brightness(level); }
std::int32_t dev_GetLcdBrightness() { return keypad_get_LCD_brightness(); }
std::int32_t dev_SetLEDsState(std::int32_t mask) { return keypad_set_LED_state(mask); }
std::int32_t dev_GetLEDsState() { return keypad_get_LED_state(); }

}  // extern "C"
