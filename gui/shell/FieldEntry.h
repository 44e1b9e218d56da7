#pragma once
// What the two-field entry (EDITCOMBCTRL) and the address entry (IPADDRCTRL) share: a
// 32-bit value edited as a row of decimal fields with a cursor field. Left and Right
// move the cursor field, Up, Down and the knob step it, typed digits replace it, and
// with mask bit 0 (Enter-to-edit) the control is opened with Enter and reports the
// finished value with message 146. Each control describes itself with a `Kind`; its
// record is looked up from the handle on every call.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "gui/shell/WidgetFrame.h"

namespace field_entry {

// Option mask bit 0: the control must be opened with Enter before it edits.
inline constexpr std::uint16_t kMaskEnterToEdit = 1;

// Colour slots, the same five of each kind for both controls. Text: 0 normal, 3
// disabled, 4 the cursor field. Background: 0 the border (2 while open and focused), 1
// the field area, 2 the field area of a focused closed control and the typed digits, 3
// a disabled control, 4 the cursor field.
inline constexpr int kColourSlots = 5;
inline constexpr GUI_COLOR kTextDefaults[kColourSlots] = {0x000000, 0x000000, 0xFFFFFF, 0x959595, 0xFFFFFF};
inline constexpr GUI_COLOR kBkDefaults[kColourSlots] = {0x959595, 0xFFFFFF, 0xFF0000, 0xD3D3D3, 0xFF0000};

// How a control looks, the end of both records: the border width (drawn when not 0),
// the colours and the font.
struct Appearance {
  std::uint16_t border;
  GUI_COLOR text[kColourSlots];
  GUI_COLOR bk[kColourSlots];
  const GUI_FONT* font;
};

// The parts of a control's record the shared code works on: pointers into the window's
// extra bytes, taken afresh for every message and dropped before the control sends one.
struct Fields {
  std::uint16_t* mask;
  std::uint8_t* edit;  // the control is open (Enter-to-edit)
  std::int16_t* cursor;
  std::uint32_t* value;
  std::uint32_t* saved;
  char* typed;        // the typed digits, zero-terminated
  int typedCapacity;  // bytes of `typed`
  std::uint8_t* typedCount;
  int maximum;  // the largest number a field takes from typed digits
  int digits;   // how many digits can be typed
  Appearance* look;
};

// What tells the two controls apart.
struct Kind {
  int fields;                              // field 0 holds the lowest bits; the leftmost field is fields - 1
  const char* separator;                   // drawn between two fields
  int fieldWidthDigits;                    // a field is this many widths of the digit 5, plus 1 pixel, wide
  int centredBelowExtra;                   // a text is centred when shorter than digits + this characters
  int upStep;                              // what Up and knob 22 add to the cursor field
  int stepLow;                             // the smallest value stepping reaches (the largest is the maximum)
  bool closedCancelForwards;               // Cancel on a closed Enter-to-edit control goes to the parent
  bool cancelRestoreStaysOpen;             // Cancel that restores a changed value leaves the control open
  bool (*lookup)(WM_HWIN h, Fields* out);  // the record of `h`, false when it is not one
};

// The record's common defaults: value and saved value 0xFFFFFFFF, nothing typed, mask
// 0, border 1, the default colours and the type's default font.
template <class Record>
void fillDefaults(Record& r, const GUI_FONT* font) {
  r.value = r.saved = 0xFFFFFFFF;
  r.look.border = 1;
  std::copy(std::begin(kTextDefaults), std::end(kTextDefaults), r.look.text);
  std::copy(std::begin(kBkDefaults), std::end(kBkDefaults), r.look.bk);
  r.look.font = font;
}

// The shared parts of a record of the named type; `maximum` and `digits` are the
// record's own when it keeps them, else the ones given.
template <class Record>
bool lookup(WM_HWIN h, const char* type, int maximum, int digits, Fields* out) {
  Record* r = widgets::record<Record>(h, type);
  if (r == nullptr) return false;
  if constexpr (requires {
                  r->maximum;
                  r->digits;
                }) {
    maximum = r->maximum;
    digits = r->digits;
  }
  *out = Fields{
      &r->mask,       &r->edit, &r->cursor, &r->value, &r->saved, r->typed, static_cast<int>(sizeof r->typed),
      &r->typedCount, maximum,  digits,     &r->look};
  return true;
}

// Creates a control from the kit's widget-creation record at (x0, y0) plus the record's
// position, with the record's size, id and flags.
using CreateAsChild = WM_HWIN (*)(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags);
WM_HWIN createIndirect(CreateAsChild create, const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0,
                       int y0);

// Field n of a 32-bit value.
int field(const Kind& kind, std::uint32_t value, int n);

// The editing state for the window tree: "cursor=N edit=N typed=\"...\"".
std::string describeState(const Kind& kind, WM_HWIN h);

// The window callback: the kit's widget handling, paint and keys.
void handleMessage(const Kind& kind, WM_MESSAGE* msg);

// The value (0 for handle 0 or another window).
std::uint32_t value(const Kind& kind, WM_HWIN h);
// A different value becomes value and saved value, ends typing, repaints and notifies
// code 5.
void setValue(const Kind& kind, WM_HWIN h, std::uint32_t value);

void setMask(const Kind& kind, WM_HWIN h, std::uint16_t mask);
void setFont(const Kind& kind, WM_HWIN h, const GUI_FONT* font);
void setTextColor(const Kind& kind, WM_HWIN h, int slot, GUI_COLOR colour);
void setBkColor(const Kind& kind, WM_HWIN h, int slot, GUI_COLOR colour);

}  // namespace field_entry
