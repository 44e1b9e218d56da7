// The callback tables of the front-panel GUI and the panel hardware. The frame-buffer
// and keypad drivers come with the front-panel modules; until then their slots hold
// stand-ins that draw nothing and report failure where the caller can be told.
#include <atomic>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"

namespace {

std::atomic<bool> g_loggedNoPanel{false};

void noPanel() {
  if (!g_loggedNoPanel.exchange(true)) {
    LOG_WRN("%s() (line %d): no frame buffer or keypad driver in this build.\n", "HwCB", __LINE__);
  }
}

void noDrawMode(std::uint8_t) { noPanel(); }
std::int32_t noColour(std::uint8_t, std::uint32_t) {
  noPanel();
  return -1;
}
void noSetPixel(std::uint16_t, std::uint16_t, std::uint8_t) { noPanel(); }
std::uint8_t noGetPixel(std::uint16_t, std::uint16_t) {
  noPanel();
  return 0;
}
void noFillRect(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t) { noPanel(); }
void noDrawBlock(std::uint16_t, std::uint16_t, const std::uint8_t*, std::uint16_t, std::uint16_t) { noPanel(); }
void noDrawWfm(std::uint16_t, const std::uint16_t*, std::uint16_t, std::uint8_t, std::uint8_t) { noPanel(); }
std::int32_t noGet() {
  noPanel();
  return -1;
}
std::int32_t noSet(std::int32_t) {
  noPanel();
  return -1;
}

constexpr FwCB kFwCB = {
    dev_ReadFlashParam,     dev_GetRemoteIntfType, dev_SetRemoteIntfType, dev_SaveRemoteIntfSettings,
    dev_IsRemoteIntfLocked, dev_LockRemoteIntf,    dev_GetLanState,       dev_GetMacAddress,
    dev_GetGpibPrimAddress, dev_SetGpibPrimAddress, dev_SetAttribute,     dev_GetAttribute,
    dev_WriteTable,         dev_ReadTable,         dev_GetLastCmdErr,     dev_GetFwStatus,
    dev_GetErrDispParams,   dev_GetDPodGuiRdOffset, dev_SetDPodGuiRdOffset, dev_GetHwVersion,
    dev_GetHwVers,
};

constexpr HwCB kHwCB = {
    noDrawMode, noColour, noSetPixel, noGetPixel, noFillRect, noDrawBlock,
    noDrawWfm,  noGet,    noSet,      noGet,      noSet,
};

}  // namespace

extern "C" {

const FwCB* dev_GetFwApi() { return &kFwCB; }
const HwCB* dev_GetHwApi() { return &kHwCB; }

std::int32_t dev_SetLcdBrightness(std::int32_t level) { return kHwCB.adjust_LCD_brightness(level); }
std::int32_t dev_GetLcdBrightness() { return kHwCB.get_LCD_brightness(); }
std::int32_t dev_SetLEDsState(std::int32_t mask) { return kHwCB.set_LED_state(mask); }
std::int32_t dev_GetLEDsState() { return kHwCB.get_LED_state(); }

}  // extern "C"
