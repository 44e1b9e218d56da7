// The two-field entry control.
#include "gui/shell/EditCombCtrl.h"

#include <string>

namespace {

// Record type name; widgets::record and field_entry::lookup only hand back a record created under
// this same name.
constexpr const char* kType = "EDITCOMBCTRL";
constexpr int kMaxDigits = 9;  // the typed digits and their end fit the record's 10 bytes

// The record in the window's extra bytes. field_entry::lookup takes pointers to its members by
// name, so these names must stay as they are. Because maximum and digits are members, the record's
// own limits are used.
struct EditCombObj {
  WIDGET widget;
  std::uint16_t mask;
  std::uint8_t edit;
  std::int16_t cursor;
  std::int16_t maximum;
  std::uint32_t value;  // field 0 in bits 0-15, field 1 in bits 16-31
  // The value Cancel goes back to. Enter and setValue overwrite it.
  std::uint32_t saved;
  char typed[10];
  std::uint8_t typedCount;
  std::uint8_t digits;
  field_entry::Appearance look;  // border width, 5 text colours, 5 background colours, font
};

// Each control keeps its own copy of this pointer from creation, so changing the default later
// leaves existing controls with their font.
widgets::DefaultFont defaultFont;

bool lookup(WM_HWIN h, field_entry::Fields* out) {
  // The 0, 0 limits are ignored: EditCombObj has its own maximum and digits members.
  return field_entry::lookup<EditCombObj>(h, kType, 0, 0, out);
}

// Two 16-bit fields. With digits 4 and centredBelowExtra 1, texts up to four characters are
// centred and "65535" is not. Stepping down stops at 1. Cancel on a closed control is swallowed. A
// Cancel that restores a value also closes the control.
constexpr field_entry::Kind kKind{
    .fields = 2,
    .separator = "|",
    .fieldWidthDigits = 5,
    .centredBelowExtra = 1,
    .upStep = 1,
    .stepLow = 1,
    .closedCancelForwards = false,
    .cancelRestoreStaysOpen = false,
    .lookup = &lookup,
};

std::string describe(WM_HWIN h) {
  const std::uint32_t v = EDITCOMBCTRL_GetValue(h);
  // Field 1 comes first, as on screen: value 0x00030007 gives "value=3|7".
  return "id=" + std::to_string(WIDGET_GetObjID(h)) +
         " value=" + std::to_string(field_entry::field(kKind, v, 1)) + "|" +
         std::to_string(field_entry::field(kKind, v, 0)) + " " + field_entry::describeState(kKind, h);
}

}  // namespace

void EDITCOMBCTRL__Callback(WM_MESSAGE* msg) { field_entry::handleMessage(kKind, msg); }

WM_HWIN EDITCOMBCTRL_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags) {
  EditCombObj defaults{};
  field_entry::fillDefaults(defaults, defaultFont.get());
  // The control starts open, with the cursor on the leftmost field (1), a maximum of 1007 and four
  // typable digits.
  defaults.edit = 1;
  defaults.cursor = 1;
  defaults.maximum = 1007;
  defaults.digits = 4;
  return widgets::create(x0, y0, xsize, ysize, hParent, flags | WM_CF_SHOW, EDITCOMBCTRL__Callback, id,
                         widgets::kInputState, kType, defaults, &describe);
}

WM_HWIN EDITCOMBCTRL_Create(int x0, int y0, int xsize, int ysize, int id, int flags) {
  return EDITCOMBCTRL_CreateAsChild(x0, y0, xsize, ysize, 0, id, flags);
}

WM_HWIN EDITCOMBCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                    WM_CALLBACK) {
  // The callback argument is not used; every control gets EDITCOMBCTRL__Callback.
  return field_entry::createIndirect(EDITCOMBCTRL_CreateAsChild, info, hParent, x0, y0);
}

std::uint32_t EDITCOMBCTRL_GetValue(short h) { return field_entry::value(kKind, h); }
void EDITCOMBCTRL_SetValue(short h, std::uint32_t value) { field_entry::setValue(kKind, h, value); }

// The maximum is a signed 16-bit number; one below 1 is taken as 1. The digit count
// stays within 1 to 9, so typing never runs past the record's buffer.
void EDITCOMBCTRL_SetMaxValue(short h, unsigned short maximum, unsigned char digits) {
  EditCombObj* r = widgets::record<EditCombObj>(h, kType);
  if (r == nullptr) return;
  // Numbers above 32767 turn negative in the cast and so become 1. For example, 40000 gives
  // -25536, which becomes 1.
  r->maximum = std::max<std::int16_t>(static_cast<std::int16_t>(maximum), 1);
  // A digit count of 0 becomes 1, and 12 becomes 9.
  r->digits = std::clamp<std::uint8_t>(digits, 1, kMaxDigits);
  WM_InvalidateWindow(h);
}

void EDITCOMBCTRL_SetMask(short h, unsigned short mask) { field_entry::setMask(kKind, h, mask); }
void EDITCOMBCTRL_SetFont(short h, const GUI_FONT* font) { field_entry::setFont(kKind, h, font); }
void EDITCOMBCTRL_SetTextColor(short h, int slot, GUI_COLOR colour) {
  field_entry::setTextColor(kKind, h, slot, colour);
}
void EDITCOMBCTRL_SetBkColor(short h, int slot, GUI_COLOR colour) {
  field_entry::setBkColor(kKind, h, slot, colour);
}
const GUI_FONT* EDITCOMBCTRL_SetDefaultFont(const GUI_FONT* font) { return defaultFont.set(font); }
const GUI_FONT* EDITCOMBCTRL_GetDefaultFont() { return defaultFont.get(); }
