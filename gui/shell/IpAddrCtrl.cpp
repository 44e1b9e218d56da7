// The address entry control.
#include "gui/shell/IpAddrCtrl.h"

#include <string>

namespace {

constexpr const char* kType = "IPADDRCTRL";

// Per-control state kept by the window manager and reached through lookup; value packs all four
// octets into one 32-bit word.
struct IpAddrObj {
  WIDGET widget;
  std::uint16_t mask;
  std::uint8_t edit;
  std::int16_t cursor;
  std::uint32_t value;  // the address: octet n in bits 8n to 8n + 7
  std::uint32_t saved;
  char typed[6];
  std::uint8_t typedCount;
  field_entry::Appearance look;  // border width, 5 text colours, 5 background colours, font
};

widgets::DefaultFont defaultFont;

// Hands the shared field_entry code this control's object type, its type name and its two
// constants, and fills out for handle h.
bool lookup(WM_HWIN h, field_entry::Fields* out) {
  return field_entry::lookup<IpAddrObj>(h, kType, 255, 3, out);
}

// Describes the control to the shared field_entry code: four fields, each three digits wide,
// joined by dots.
constexpr field_entry::Kind kKind{
    .fields = 4,
    .separator = ".",
    .fieldWidthDigits = 3,
    .centredBelowExtra = 0,
    .upStep = -1,
    .stepLow = 0,
    .closedCancelForwards = true,
    .cancelRestoreStaysOpen = true,
    .lookup = &lookup,
};

std::string describe(WM_HWIN h) {
  const std::uint32_t v = IPADDRCTRL_GetAddress(h);
  std::string s = "id=" + std::to_string(WIDGET_GetObjID(h)) + " address=";
  // n runs from 3 down to 0, so the highest byte prints first; every field but the last is
  // followed by a dot. For example, 0xC0A80001 prints as 192.168.0.1.
  for (int n = 3; n >= 0; --n) s += std::to_string(field_entry::field(kKind, v, n)) + (n ? "." : "");
  return s + " " + field_entry::describeState(kKind, h);
}

}  // namespace

// Every message goes to the shared handler, with kKind as its only description of this control.
void IPADDRCTRL__Callback(WM_MESSAGE* msg) { field_entry::handleMessage(kKind, msg); }

WM_HWIN IPADDRCTRL_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags) {
  // The defaults take the default font as it is at creation time, so a later
  // IPADDRCTRL_SetDefaultFont affects only controls created afterwards.
  IpAddrObj defaults{};
  field_entry::fillDefaults(defaults, defaultFont.get());
  // Set after fillDefaults, so this value overrides whatever fillDefaults put in cursor.
  defaults.cursor = 3;
  // WM_CF_SHOW is always added, so the control is visible whatever flags the caller passes.
  return widgets::create(x0, y0, xsize, ysize, hParent, flags | WM_CF_SHOW, IPADDRCTRL__Callback, id,
                         widgets::kInputState, kType, defaults, &describe);
}

WM_HWIN IPADDRCTRL_Create(int x0, int y0, int xsize, int ysize, int id, int flags) {
  return IPADDRCTRL_CreateAsChild(x0, y0, xsize, ysize, 0, id, flags);
}

// The callback argument is ignored; creation always goes through IPADDRCTRL_CreateAsChild.
WM_HWIN IPADDRCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                  WM_CALLBACK) {
  return field_entry::createIndirect(IPADDRCTRL_CreateAsChild, info, hParent, x0, y0);
}

std::uint32_t IPADDRCTRL_GetAddress(short h) { return field_entry::value(kKind, h); }
void IPADDRCTRL_SetAddress(short h, std::uint32_t address) { field_entry::setValue(kKind, h, address); }
void IPADDRCTRL_SetMask(short h, unsigned short mask) { field_entry::setMask(kKind, h, mask); }
void IPADDRCTRL_SetFont(short h, const GUI_FONT* font) { field_entry::setFont(kKind, h, font); }
void IPADDRCTRL_SetTextColor(short h, int slot, GUI_COLOR colour) {
  field_entry::setTextColor(kKind, h, slot, colour);
}
void IPADDRCTRL_SetBkColor(short h, int slot, GUI_COLOR colour) {
  field_entry::setBkColor(kKind, h, slot, colour);
}
const GUI_FONT* IPADDRCTRL_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* IPADDRCTRL_GetDefaultFont() { return defaultFont.get(); }
