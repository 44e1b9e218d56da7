/*
 * Declares the two function-pointer tables passed between the front-panel GUI and the firmware.
 * dev_GetFwApi hands out FwCB filled with the dev_ functions in field order, and HwCB carries
 * drawing, colour lookup, LCD brightness and LED calls. Both are plain structs, so each slot is
 * found only by its position. Reordering, inserting or removing a field shifts every later slot
 * for both sides, and the static_asserts below catch only a change in count.
 */
#pragma once
// The two callback tables through which the front-panel GUI reaches the instrument
// (FwCB, 21 entries) and the display and panel hardware (HwCB, 11 entries), in slot
// order.
#include <cstdint>

#include "firmware/instrument/DevAttArgs.h"

// Only pointers to these records appear here, so incomplete declarations are enough.
struct S_TblWrArgs;  // table downloads of the front panel
struct S_TblRdArgs;

struct FwCB {
  std::int32_t (*ReadFlashParam)(char code, char* buf, std::uint32_t size);
  std::uint16_t (*GetRemoteIntfType)();
  std::uint16_t (*SetRemoteIntfType)(std::uint16_t type);
  std::uint16_t (*SaveRemoteIntfSettings)();
  std::uint8_t (*IsRemoteIntfLocked)();
  void (*LockRemoteIntf)(bool lock);
  // Each non-null pointer is both input and output: it carries the caller's last value in and the
  // current value out, and the result is a bit mask of the values that changed.
  std::uint32_t (*GetLanState)(std::uint32_t* state, std::uint32_t* ip, std::uint32_t* mask,
                               std::uint32_t* gateway);
  std::int32_t (*GetMacAddress)(char* buf, std::int32_t size);
  std::uint8_t (*GetGpibPrimAddress)();
  std::uint16_t (*SetGpibPrimAddress)(std::uint8_t address);
  std::uint16_t (*SetAttribute)(const S_SetAttArgs* args);
  std::uint16_t (*GetAttribute)(S_GetAttArgs* args);
  std::uint16_t (*WriteTable)(S_TblWrArgs* args);
  std::uint16_t (*ReadTable)(S_TblRdArgs* args);
  std::uint16_t (*GetLastCmdErr)(sender_t sender);
  std::uint16_t (*GetFwStatus)();
  bool (*GetErrDispParams)(std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* drawSymbol);
  std::uint32_t (*GetDPodGuiRdOffset)();
  void (*SetDPodGuiRdOffset)(std::uint32_t offset);
  std::int32_t (*GetHwVersion)(char* buf, std::int32_t size);
  std::uint16_t (*GetHwVers)(std::uint16_t* rev);
};
// This holds only while every entry has the size of a plain function pointer and no padding falls
// between entries.
static_assert(sizeof(FwCB) == 21 * sizeof(void (*)()), "FwCB holds 21 entries");

struct HwCB {
  void (*draw_mode)(std::uint8_t mode);
  // The one-byte index allows at most 256 lookup-table entries; the colour arguments of the
  // drawing calls are likewise one byte.
  std::int32_t (*set_color_to_lookup_table)(std::uint8_t index, std::uint32_t colour);
  void (*set_pixel)(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
  std::uint8_t (*get_pixel)(std::uint16_t x, std::uint16_t y);
  void (*fill_rect)(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                    std::uint8_t colour);
  void (*draw_block)(std::uint16_t x, std::uint16_t y, const std::uint8_t* data, std::uint16_t width,
                     std::uint16_t height);
  void (*draw_wfm)(std::uint16_t x, const std::uint16_t* y, std::uint16_t count, std::uint8_t mode,
                   std::uint8_t colour);
  std::int32_t (*get_LCD_brightness)();
  std::int32_t (*adjust_LCD_brightness)(std::int32_t level);
  std::int32_t (*get_LED_state)();
  std::int32_t (*set_LED_state)(std::int32_t mask);
};
static_assert(sizeof(HwCB) == 11 * sizeof(void (*)()), "HwCB holds 11 entries");
