#pragma once
// The LCD a benchmark draws on, as arbmain sets it up: the simulated frame buffer under
// a temporary root, the frame-buffer driver in the LCD hardware list, the kit started.
#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/LcdHalApi.h"
#include "gui/shell/panel/fbdev.h"
#include "platform/frame_buffer.h"
#include "platform/guikit/GUI.h"
#include "platform/sim_frame_buffer.h"

namespace bench {

struct Lcd {
  Lcd() {
    fbdev_init();
    *LCD_L0_GetAPIList() = {&fbdev_set_color_to_lookup_table, &fbdev_set_pixel, &fbdev_get_pixel, &fbdev_fill_rect,
                            &fbdev_draw_mode, &fbdev_draw_block, &fbdev_draw_bit_line_8bpp, &fbdev_draw_wfm};
    GUI_Init();
    fbdev_apply_lookup_table();
  }
  ~Lcd() {
    fbdev_close();
    *LCD_L0_GetAPIList() = {};
  }
  Lcd(const Lcd&) = delete;
  Lcd& operator=(const Lcd&) = delete;

  found3::ScopedRoot root;
  platform::SimFrameBuffer fb;
  platform::ScopedFrameBufferDevice scope{fb};
};

}  // namespace bench
