#pragma once
// The LCD hardware list: the eight display functions the kit's driver entry points
// draw through. The GUI control object fills it with the frame-buffer driver's
// functions; the PC control with its own. An entry left null does nothing.
#include <cstdint>

#include "platform/guikit/LCD_Driver.h"

struct LCDHalAPIList {
  std::int32_t (*set_color_to_lookup_table)(std::uint8_t index, std::uint32_t colour);
  void (*set_pixel)(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
  std::uint8_t (*get_pixel)(std::uint16_t x, std::uint16_t y);
  void (*fill_rect)(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                    std::uint8_t colour);
  void (*draw_mode)(std::uint8_t mode);
  void (*draw_block)(std::uint16_t x, std::uint16_t y, const std::uint8_t* data, std::uint16_t width,
                     std::uint16_t height);
  void (*draw_bit_line_8bpp)(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels,
                             std::uint16_t count, const std::uint8_t* trans);
  void (*draw_wfm)(std::uint16_t x, const std::uint16_t* y, std::uint16_t count, std::uint8_t mode,
                   std::uint8_t colour);
};
static_assert(sizeof(LCDHalAPIList) == 8 * sizeof(void (*)()), "the LCD hardware list holds 8 entries");

extern LCDHalAPIList gb_cLCDHalAPIList;

LCDHalAPIList* LCD_L0_GetAPIList();
