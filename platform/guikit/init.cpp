// Starting the kit.
#include "platform/guikit/LCD_Driver.h"
#include "platform/guikit/kit_state.h"

int GUI_Init() {
  guikit::detail::resetDrawState();
  LCD_L0_Init();
  LCD_InitLUT();
  return 0;
}
