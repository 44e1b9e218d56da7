#pragma once
// The PC's hardware-callback table and the kit's LCD hardware list as the PC fills them:
// drawing into the published view kernel's LCD (fills, blocks, bit lines and traces with
// a change notification, pixels without), its brightness kept without effect (read and set
// as the panel's backlight level, 0 brightest, so the LCD's full 255 is level 0), the mode
// LEDs in its GUI control (a change notified to the window). Without a published
// kernel every entry does nothing and answers 0 (the brightness -1: not available).
#include "firmware/instrument/DevCallbackTables.h"
#include "gui/shell/LcdHalApi.h"

namespace pc {

HwCB PcHwCallbacks();
LCDHalAPIList PcLcdHalApiList();

}  // namespace pc
