/*
 * Holds the two callback tables and a copy of the LAN state in file-scope variables that the
 * getters read. GUI_SetCallbackTables zeroes the copy and keeps the pointers, GUI_UpdateLanCache
 * refills the copy through the firmware table, and the getters unpack the state word in 4-bit
 * fields.
 */
#include "gui/shell/GuiState.h"

#include "gui/shell/Header.h"

namespace {

// The main window's module state that the shell shares; GUI thread only.
struct LanCache {
  std::uint32_t state = 0;
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
  std::uint32_t gateway = 0;
};

const FwCB* _pFwCB = nullptr;
const HwCB* _pHwCB = nullptr;
LanCache _lan;

}  // namespace

const FwCB* GUI_GetFwCB() { return _pFwCB; }
const HwCB* GUI_GetHwCB() { return _pHwCB; }

void GUI_SetCallbackTables(const FwCB* fw, const HwCB* hw) {
  // Zeroed first, so a new pair of tables never shows LAN values read through the old one.
  _lan = LanCache{};
  _pFwCB = fw;
  _pHwCB = hw;
}

std::uint32_t GUI_UpdateLanCache() {
  // Without the table or GetLanState the copy keeps its values.
  if (_pFwCB == nullptr || _pFwCB->GetLanState == nullptr) return 0;
  return _pFwCB->GetLanState(&_lan.state, &_lan.ip, &_lan.mask, &_lan.gateway);
}

std::uint8_t GUI_GetActLxiIpType() { return static_cast<std::uint8_t>(_lan.state & 0xF); }
// State word 0x0231 gives IP type 1, indicator 3 and LAN error 2.
std::uint8_t GUI_GetActLxiStatusIndicator() { return static_cast<std::uint8_t>((_lan.state >> 4) & 0xF); }
std::uint8_t GUI_GetActLxiLanError() { return static_cast<std::uint8_t>((_lan.state >> 8) & 0xF); }
std::uint8_t GUI_GetActLxiDhcpEn() { return GUI_GetActLxiIpType() != 2 ? 1 : 0; }
std::uint32_t GUI_GetActLxiIpAddr() { return _lan.ip; }
std::uint32_t GUI_GetActLxiSubnet() { return _lan.mask; }
std::uint32_t GUI_GetActLxiGateway() { return _lan.gateway; }

void GUI_DrawRemIntfSymbol() {
  GUI_UpdateLanCache();
  DT_RedrawRemIntfSymbol();
}
