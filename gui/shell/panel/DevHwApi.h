#pragma once
// The instrument's filling of the hardware-callback table (display, backlight and LEDs
// for the front-panel GUI) with the frame-buffer and panel drivers, and the device-API
// wrappers of the backlight and the LEDs.
#include <cstdint>

#include "firmware/instrument/DevCallbackTables.h"

extern "C" {

const HwCB* dev_GetHwApi();

// The panel driver's results: 0 or the value read, -1 on failure.
std::int32_t dev_SetLcdBrightness(std::int32_t level);
std::int32_t dev_GetLcdBrightness();
std::int32_t dev_SetLEDsState(std::int32_t mask);
std::int32_t dev_GetLEDsState();

}  // extern "C"
