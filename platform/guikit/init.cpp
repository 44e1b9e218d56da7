// Starting the kit: the drawing defaults, an empty window tree and the display's
// lookup table. Run again, it deletes every window without messages and empties the
// allocator, so a restarted GUI starts from nothing.
#include "platform/guikit/LCD_Driver.h"
#include "platform/guikit/wm_state.h"

int GUI_Init() {
  guikit::detail::resetWindowManager();
  guikit::detail::resetDrawState();
  LCD_L0_Init();
  LCD_InitLUT();
  return 0;
}
