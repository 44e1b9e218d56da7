// The numeric entry field: creation, setters, messages, keys, the refresh from the bound
// attribute and the digit cursor. Drawing is in NumEntryPaint.cpp, the arithmetic in
// NumEdit.cpp.
#include "gui/shell/NumEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/foundation/ke_util.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumEntryPaint.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"

namespace {

// Type name under which each record is created and looked up; obj() and widgets::create must use
// the same one.
constexpr const char* kType = "EDITEX";
// Length used when creation is given a maximum length of zero or less.
constexpr int kDefaultMaxLen = 10;

// Built on first use with the Fixedsys font. New fields copy the pointer at creation, so
// EDITEX_SetDefaultFont only affects fields created afterwards.
widgets::DefaultFont& defaultFont() {
  static widgets::DefaultFont font = [] {
    widgets::DefaultFont f;
    f.set(&GUI_FontFixedsys19B_ASCII);
    return f;
  }();
  return font;
}
// Copied into each record at creation; changing it leaves existing fields as they are.
int defaultAlign = GUI_TA_RIGHT | GUI_TA_VCENTER;

// May answer null. Callers fetch the record again after any call that reaches the parent, because
// the parent may delete the window.
EDITEX_Obj* obj(WM_HWIN h) { return widgets::record<EDITEX_Obj>(h, kType); }

// Debug text handed to widgets::create; it reads the record without a null check.
std::string describe(WM_HWIN h) {
  EDITEX_Obj* r = obj(h);
  return "id=" + std::to_string(WIDGET_GetObjID(h)) + " \"" + EDITEX__Text(r) + "\" cursor=" +
         std::to_string(r->cursor) + " exp=" + std::to_string(r->exponent) + " typed=" + std::to_string(r->typed) +
         " edit=" + std::to_string(r->editing);
}

// Compares only the tag and the value area, so bytes outside kValueOffset..kValueSize never make
// two values differ.
bool sameValue(const S_GenAtt& a, const S_GenAtt& b) {
  return a.Tag() == b.Tag() &&
         std::memcmp(a.bytes + S_GenAtt::kValueOffset, b.bytes + S_GenAtt::kValueOffset, S_GenAtt::kValueSize) == 0;
}

// Decimals of the leading-digit position by tag.
int refreshDecimals(std::uint8_t tag) {
  // Decimal places given to ke_fcvt_buf; wider types get more, so small values still yield a digit
  // position.
  switch (tag) {
    case kGenAttS16:
    case kGenAttU16:
    case kGenAttFloat: return 8;
    case kGenAttU32:
    case kGenAttS32: return 12;
    default: return 14;
  }
}

// S8 and U8 are handled before this test; the text tag inside the range is excluded.
bool numberTag(std::uint8_t tag) { return tag >= kGenAttS16 && tag <= kGenAttU64 && tag != kGenAttText; }

// Reads the attribute through the formatter and puts exponent, cursor, previous value
// and step value on its leading digit.
void refresh(EDITEX_Obj* r) {
  // Without a formatter nothing changes, so EDITEX_SetValue then only stores the value.
  if (r->formatter == nullptr) return;
  // Formats at exponent 0 just to get the text; the returned cursor index is not used.
  EDITEX__Format(r, &r->value, 0);
  const char* text = EDITEX__Text(r);
  const std::uint8_t tag = r->value.Tag();
  // For bytes the marked digit is the leading one. For example "255" gives exponent 2 with the
  // cursor at index 0.
  if (tag == kGenAttS8 || tag == kGenAttU8) {
    const int n = static_cast<int>(std::strlen(text));
    r->exponent = n > 0 ? n - 1 : 0;
    r->cursor = 0;
    r->previous = r->value;
    EDITEX__CalcStep(r);
    return;
  }
  // Other tags get their text, but exponent, cursor and previous stay as they were.
  if (!numberTag(tag)) return;
  const double v = static_cast<double>(numedit::number(r->value));
  char digits[kCvtBufSize];
  int decpt = 0;
  int sign = 0;
  ke_fcvt_buf(v, refreshDecimals(tag), &decpt, &sign, digits, sizeof digits);
  // The exponent is decpt less one, except that decpt 0 counts as 1. For example 1234.5 gives
  // decpt 4, so exponent 3.
  r->exponent = (decpt == 0 ? 1 : decpt) - 1;
  if (v == 0.0 && (tag == kGenAttFloat || tag == kGenAttDouble)) r->exponent = 0;
  // A zero double with DOUBLE_NANO puts the marked digit at 1e-9 instead of the units.
  if (v == 0.0 && tag == kGenAttDouble && (r->options & EDITEX_MASK_DOUBLE_NANO)) r->exponent = -9;
  // The stored double, and therefore previous, is the value plus 1e-13. The text was already
  // formatted from the value before this addition.
  if (tag == kGenAttDouble) r->value.SetValue(v + 1e-13);
  r->previous = r->value;
  int at = -1;
  // The search stops at a space, so unit letters after the number are never chosen. For "+0.000 V"
  // no digit 1-9 is found and the cursor goes to 1, after the sign.
  for (int i = 0; text[i] != '\0' && text[i] != ' '; ++i)
    if (text[i] >= '1' && text[i] <= '9') {
      at = i;
      break;
    }
  if (at < 0) at = text[0] == '+' || text[0] == '-' ? 1 : 0;
  r->cursor = at;
  // The step is calculated last because it depends on the exponent and the cursor set above.
  EDITEX__CalcStep(r);
}

void mirror(EDITEX_Obj* r) {
  // A label of 0 means the field has no linked STATIC.
  if (r->label != 0) STATIC_SetText(r->label, EDITEX__Text(r));
}

// Moves the cursor one digit in direction dir (-1 left, +1 right), over a separator.
void moveCursor(EDITEX_Obj* r, int dir) {
  const char* text = EDITEX__Text(r);
  const int len = static_cast<int>(std::strlen(text));
  const int next = r->cursor + dir;
  // Nothing moves at either end of the text.
  if (next < 0 || next >= len) return;
  const char c = text[next];
  if (c >= '0' && c <= '9') {
    r->cursor = next;
  } else if (c == '.' || c == ',') {
    if (next + dir < 0 || next + dir >= len) return;
    r->cursor = next + dir;
  } else {
    if ((c == '+' || c == '-') && r->cursor > 0) --r->cursor;
    return;
  }
  // Moving left raises the exponent by one, and skipping a separator still changes it by only one.
  // For example, moving left from the tens digit (exponent 1) lands on exponent 2.
  r->exponent -= dir;
  EDITEX__CalcStep(r);
}

// A digit, point or sign into the typed text; false when it is not taken.
bool typeChar(EDITEX_Obj* r, int key) {
  char* text = EDITEX__Text(r);
  if (text == nullptr || r->maxLen <= 0) return false;
  const int room = r->maxLen - 1;  // at most this many characters are typed
  if (key == keys::kSign) {
    if (!(r->options & EDITEX_MASK_SIGN)) return false;
    const bool typing = r->typed > 0;
    // While typing, an existing leading sign is flipped in place instead of inserting a second
    // one.
    const char sign = typing && text[0] == '-' ? '+' : '-';
    if (typing && (text[0] == '+' || text[0] == '-')) {
      text[0] = sign;
      return true;
    }
    // The typed characters shift right by one to make room for '-'. The kept count is capped at
    // room-1. For example, with maxLen 5 and "1234" typed, keep is 3, giving "-123" with typed 4.
    const int keep = std::min(typing ? r->typed : 0, std::max(room - 1, 0));
    std::memmove(text + 1, text, static_cast<std::size_t>(keep));
    text[0] = sign;
    r->typed = std::min(keep + 1, std::max(room, 0));
    text[r->typed] = '\0';
    return true;
  }
  // Once room characters are typed, the terminator lands on the new character, so the text never
  // grows past room.
  text[r->typed] = static_cast<char>(key);
  if (r->typed < room) ++r->typed;
  text[r->typed] = '\0';
  return true;
}

bool unitKey(int key) {
  return key == keys::kUnitMega || key == keys::kUnitKilo || key == keys::kUnitNone || key == keys::kUnitMilli;
}

int unitOperation(int key) {
  switch (key) {
    case keys::kUnitMega: return kEditCompleteMega;
    case keys::kUnitKilo: return kEditCompleteKilo;
    case keys::kUnitNone: return kEditCompleteNone;
    // Any other key falls to milli; callers pass only keys that unitKey accepts.
    default: return kEditCompleteMilli;
  }
}

void enter(WM_HWIN h, WM_MESSAGE* msg) {
  EDITEX_Obj* r = obj(h);
  if (r->typed > 0) {
    // Pending typed text is completed first, in milli or without a unit depending on SMALL_UNITS.
    // Unless UNIT_ENTER is set, that completion is the whole effect of Enter.
    EDITEX_AddKey(h, (r->options & EDITEX_MASK_SMALL_UNITS) ? keys::kUnitMilli : keys::kUnitNone);
    if ((r = obj(h)) == nullptr || !(r->options & EDITEX_MASK_UNIT_ENTER)) return;
  }
  const bool editMode = (r->options & EDITEX_MASK_EDIT_MODE) != 0;
  // Closing edit mode, or any Enter on a field without edit mode, commits: previous becomes the
  // current value, which is what Cancel will restore.
  if (!editMode || r->editing) {
    r->editing = 0;
    mirror(r);
    r->previous = r->value;
  } else {
    r->editing = 1;
    // The parent hears kEditBegin before refresh places the cursor on the leading digit.
    widgets::sendToParent(h, msgs::kEditBegin, 0);
    if ((r = obj(h)) == nullptr) return;
    refresh(r);
  }
  if (editMode) WM_InvalidateWindow(h);
  // Without edit mode the original key goes to the parent. With edit mode only a close sends
  // kEditDone, carrying the message's pointer data.
  if (!editMode)
    WM_SendToParent(h, msg);
  else if (!r->editing)
    widgets::sendPointerToParent(h, msgs::kEditDone, msg->data.p);
  if ((r = obj(h)) == nullptr) return;
  // Clearing these lets the next knob turn and the next refusal start fresh.
  r->refused = 0;
  r->knob = 0;
}

// Cancel, and the soft keys (without the restore).
void cancel(WM_HWIN h, WM_MESSAGE* msg, bool restore) {
  EDITEX_Obj* r = obj(h);
  bool restored = false;
  // Display-only fields never restore, and their text is not reformatted.
  if (restore && !(r->options & EDITEX_MASK_DISPLAY)) {
    // The restore happens only with nothing typed and a changed value. The setter's answer for the
    // restored value is ignored.
    if (r->typed == 0 && !sameValue(r->previous, r->value)) {
      r->value = r->previous;
      EDITEX__CheckValue(r, &r->value);
      restored = true;
    }
    // The text is reformatted at the current exponent, which discards any typed characters.
    EDITEX__Format(r, &r->value, r->exponent);
  }
  mirror(r);
  // Only one of these applies, in this order: drop typed text, re-place the cursor after a
  // restore, close edit mode, or pass Cancel to the parent.
  if (r->typed > 0) {
    r->typed = 0;
  } else if (restored) {
    refresh(r);
  } else if (r->editing) {
    r->editing = 0;
  } else {
    const bool editMode = (r->options & EDITEX_MASK_EDIT_MODE) != 0;
    WM_SendToParent(h, msg);
    // Without edit mode the field is not invalidated after forwarding.
    if (!editMode || obj(h) == nullptr) return;  // the parent may have closed the screen
  }
  WM_InvalidateWindow(h);
}

// Keys that an edit-mode field forwards while its edit mode is closed.
bool navigationKey(int key) {
  // While edit mode is closed, these go to the parent, including the digits 1 to 4 and the mega
  // unit key.
  switch (key) {
    case keys::kSync:
    case keys::kLeft:
    case keys::kUp:
    case keys::kRight:
    case keys::kDown:
    case keys::kKnobDown:
    case keys::kKnobUp:
    case keys::kManualTrigger:
    case '1':
    case '2':
    case '3':
    case '4':
    case keys::kUnitMega: return true;
    default: return false;
  }
}

void onKey(WM_HWIN h, WM_MESSAGE* msg, int key) {
  EDITEX_Obj* r = obj(h);
  if (!widgets::enabled(h)) return;
  const bool editMode = (r->options & EDITEX_MASK_EDIT_MODE) != 0;
  switch (key) {
    case keys::kEnter:
      enter(h, msg);
      return;
    case keys::kBack:
      // Back does nothing while characters are typed.
      if (r->typed > 0) return;
      mirror(r);
      r->editing = 0;
      WM_InvalidateWindow(h);
      WM_SendToParent(h, msg);
      return;
    case keys::kCancel:
      cancel(h, msg, true);
      return;
    default:
      break;
  }
  if (keys::isSoftKey(key)) {
    // Soft keys are ignored while edit mode is open, or while typing in a field without edit mode.
    // Otherwise they act as Cancel without the restore.
    if ((editMode && r->editing) || (!editMode && r->typed > 0)) return;
    cancel(h, msg, false);
    return;
  }
  if (keys::isModeKey(key) || (editMode && !r->editing && navigationKey(key))) {
    WM_SendToParent(h, msg);
    return;
  }
  EDITEX_AddKey(h, key);
  if ((r = obj(h)) == nullptr) return;
  mirror(r);
  // With UNIT_ENTER a unit key also runs Enter. The synthetic message points at a local key record
  // that lives only for this call.
  if ((r->options & EDITEX_MASK_UNIT_ENTER) && unitKey(key)) {
    WM_KEY_INFO info{keys::kEnter, 1};
    WM_MESSAGE enterMsg{WM_KEY, h, h, {0}};
    enterMsg.data.p = &info;
    enter(h, &enterMsg);
  }
}

// One knob or arrow step; the knob keys first note their direction.
void stepKey(WM_HWIN h, EDITEX_Obj* r, int key) {
  // Steps are ignored while a typed entry is pending.
  if (r->typed > 0) return;
  // A change of knob direction clears refused, so a refusal can be displayed again.
  if (key == keys::kKnobUp && r->knob != 2) {
    r->knob = 2;
    r->refused = 0;
  } else if (key == keys::kKnobDown && r->knob != 1) {
    r->knob = 1;
    r->refused = 0;
  }
  _EditValue(r, key == keys::kUp || key == keys::kKnobUp ? kEditIncrement : kEditDecrement);
  // The parent is notified even when the step was refused.
  WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
}

}  // namespace

void EDITEX__Callback(WM_MESSAGE* msg) {
  const WM_HWIN h = msg->target;
  if (!WIDGET_HandleActive(h, msg)) return;
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  switch (msg->id) {
    case WM_PAINT:
      numentry::paint(h, r);
      return;
    case WM_DELETE:
      // The handle is zeroed after the free so the record no longer names freed memory.
      GUI_MemFree(r->text);
      r->text = 0;
      return;
    case WM_SET_FOCUS:
      // Only gaining focus (nonzero data) records the value that Cancel restores.
      if (msg->data.v != 0) r->previous = r->value;
      return;
    case msgs::kAttrChanged:
      // A change of the bound attribute discards typing and closes edit mode before re-reading the
      // value.
      r->typed = 0;
      r->editing = 0;
      refresh(r);
      WM_InvalidateWindow(h);
      return;
    case WM_KEY:
      if (const int key = widgets::pressedKey(msg); key >= 0) onKey(h, msg, key);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN EDITEX_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags, int maxLen) {
  if (maxLen <= 0) maxLen = kDefaultMaxLen;
  // The length is capped to fit the record's 16-bit field.
  maxLen = std::min(maxLen, 0x7FFF);
  // The text is allocated before the window so that the record holds it from the start.
  const GUI_HMEM text = GUI_MemAlloc(EDITEX__TextBytes(maxLen));
  EDITEX_Obj d{};
  d.text = text;
  d.maxLen = static_cast<std::int16_t>(maxLen);
  d.options = EDITEX_MASK_CREATED | EDITEX_MASK_PARENT_KEYS;
  d.cursorWidth = 1;
  d.step = 1;
  d.border = 2;
  d.align = static_cast<std::uint8_t>(defaultAlign);
  const GUI_COLOR bk[4] = {0x959595, 0xFFFFFF, 0xFF0000, 0xD3D3D3};
  std::copy(bk, bk + 4, d.bk);
  d.font = defaultFont().get();
  const WM_HWIN h = widgets::create(x0, y0, xsize, ysize, hParent, flags, EDITEX__Callback, id,
                                    widgets::kInputState, kType, d, &describe);
  // If either the window or the text failed, the other is released and creation answers 0.
  if (h == 0 || text == 0) {
    if (h != 0) WM_DeleteWindow(h);  // its delete message frees nothing: the text was not had
    GUI_MemFree(text);
    return 0;
  }
  return h;
}

WM_HWIN EDITEX_Create(int x0, int y0, int xsize, int ysize, int id, int maxLen, int flags) {
  return EDITEX_CreateAsChild(x0, y0, xsize, ysize, 0, id, flags, maxLen);
}

WM_HWIN EDITEX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0, WM_CALLBACK) {
  if (info == nullptr) return 0;
  // Para carries the maximum length, and the coordinates are offsets from x0 and y0.
  return EDITEX_CreateAsChild(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, info->Id, info->Flags,
                              info->Para);
}

const GUI_FONT* EDITEX_SetDefaultFont(const GUI_FONT* font) { return defaultFont().set(font); }
const GUI_FONT* EDITEX_GetDefaultFont() { return defaultFont().get(); }
void EDITEX_SetDefaultTextAlign(int align) { defaultAlign = align; }

void EDITEX_SetBorderSize(short h, int border) { widgets::store(h, obj(h), &EDITEX_Obj::border, border); }

void EDITEX_SetBkColor(short h, int slot, GUI_COLOR colour) {
  if (EDITEX_Obj* r = obj(h); r != nullptr && widgets::setSlot(r->bk, slot, colour)) WM_InvalidateWindow(h);
}

void EDITEX_SetTextColor(short h, int slot, GUI_COLOR colour) {
  if (EDITEX_Obj* r = obj(h); r != nullptr && widgets::setSlot(r->textColour, slot, colour)) WM_InvalidateWindow(h);
}

void EDITEX_SetFont(short h, const GUI_FONT* font) {
  if (font != nullptr) widgets::store(h, obj(h), &EDITEX_Obj::font, font);
}

void EDITEX_SetTextAlign(short h, int align) { widgets::store(h, obj(h), &EDITEX_Obj::align, align); }
void EDITEX_SetStaticHandle(short h, short label) { widgets::store(h, obj(h), &EDITEX_Obj::label, label); }

void EDITEX_SetMaxLen(short h, int n) {
  EDITEX_Obj* r = obj(h);
  // The same bounds as at creation apply.
  if (r == nullptr || n <= 0 || n > 0x7FFF) return;
  const GUI_HMEM text = GUI_MemAlloc(EDITEX__TextBytes(n));
  // The new buffer is allocated before the old one is freed, so a failed allocation keeps the old
  // text.
  if (text == 0) return;
  // The record is fetched again after the allocation, and the old text is not copied.
  if ((r = obj(h)) == nullptr) return;
  GUI_MemFree(r->text);
  r->text = text;  // starts empty: zeroed by the allocator
  r->maxLen = static_cast<std::int16_t>(n);
  r->cursor = 0;
  r->typed = 0;
  WM_InvalidateWindow(h);
}

void EDITEX_SetText(short h, const char* text) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  // At most the maximum length of a caller's text; the formatters' texts go in whole.
  const std::string kept = text == nullptr ? std::string() : std::string(text).substr(0, std::max<int>(r->maxLen, 0));
  EDITEX__StoreText(r, kept.c_str());
  const int len = static_cast<int>(std::strlen(EDITEX__Text(r)));
  // The cursor goes to the end of the text, or onto the last character when the text fills maxLen.
  // For example, "1234567890" with maxLen 10 puts it at 9.
  r->cursor = len == r->maxLen && len > 0 ? len - 1 : len;
  WM_InvalidateWindow(h);
}

void EDITEX_GetText(short h, char* buffer, int size) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr || buffer == nullptr || size <= 0) return;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", EDITEX__Text(r));
}

void EDITEX_SetRange(short h, long a, long b) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  // The first argument is the upper bound and the second the lower: EDITEX_SetRange(h, 100, 0)
  // allows 0..100.
  r->upper = static_cast<std::int32_t>(a);
  r->lower = static_cast<std::int32_t>(b);
  WM_InvalidateWindow(h);
}

void EDITEX_SetValue(short h, long v) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  // Clamped to the bounds; if lower exceeds upper, upper wins. The value's tag becomes S32
  // whatever it was before.
  if (v < r->lower) v = r->lower;
  if (v > r->upper) v = r->upper;
  r->value.Clear();
  r->value.SetTag(kGenAttS32);
  r->value.SetValue(static_cast<std::int32_t>(v));
  refresh(r);
  WM_InvalidateWindow(h);
}

long EDITEX_GetValue(short h) {
  const EDITEX_Obj* r = obj(h);
  if (r == nullptr) return 0;
  std::uint32_t low = 0;
  // The low 32 bits of the value area are read as signed, whatever the tag. This matches the
  // bounds check made without a setter.
  std::memcpy(&low, r->value.bytes + S_GenAtt::kValueOffset, sizeof low);
  return static_cast<std::int32_t>(low);
}

void EDITEX_SetExp(short h, int e) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  r->exponent = e;
  EDITEX__CalcStep(r);
  WM_InvalidateWindow(h);
}

void EDITEX_SetStep(short h, int k) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  r->step = k;
  EDITEX__CalcStep(r);
  WM_InvalidateWindow(h);
}

void EDITEX_SetMask(short h, std::uint16_t mask) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  // The mask replaces all options except PARENT_KEYS, which is always kept.
  r->options = static_cast<std::uint16_t>(mask | EDITEX_MASK_PARENT_KEYS);
  // WHOLE mode pins the marked digit to the units.
  if (mask & EDITEX_MASK_WHOLE) {
    r->exponent = 0;
    EDITEX__CalcStep(r);
  }
  WM_InvalidateWindow(h);
}

void EDITEX_SetExternCtrl(short h, int attribute, WidgetSetter setter, WidgetFormatter formatter) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  r->attribute = static_cast<std::uint16_t>(attribute);
  r->setter = setter;
  r->formatter = formatter;
  // The refresh runs with the new formatter, so the exponent and cursor follow the attribute's
  // value.
  refresh(r);
  WM_InvalidateWindow(h);
}

void EDITEX_AddKey(short h, int key) {
  EDITEX_Obj* r = obj(h);
  if (r == nullptr) return;
  const bool display = (r->options & EDITEX_MASK_DISPLAY) != 0;
  const bool closed = (r->options & EDITEX_MASK_EDIT_MODE) && !r->editing;
  if ((key >= keys::kDigit0 && key <= keys::kDigit9) || key == keys::kPoint || key == keys::kSign) {
    // Digits, point and sign are taken only in an editable field with edit mode open or absent.
    if (!display && !closed && typeChar(r, key)) WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
  } else if (key == keys::kLeft) {
    // Left is barred in WHOLE mode and at index 0.
    if (r->typed == 0 && !display && !(r->options & EDITEX_MASK_WHOLE) && r->cursor > 0) moveCursor(r, -1);
  } else if (key == keys::kRight) {
    if (r->typed == 0 && !display) {
      // Moving right from the sign position jumps to index 1 without touching the exponent or the
      // step.
      if ((r->options & EDITEX_MASK_SIGN) && r->cursor == 0)
        r->cursor = 1;
      else if (r->cursor < r->maxLen - 1 && r->cursor < static_cast<int>(std::strlen(EDITEX__Text(r))))
        moveCursor(r, +1);
    }
  } else if (key == keys::kUp || key == keys::kDown || key == keys::kKnobUp || key == keys::kKnobDown) {
    stepKey(h, r, key);
  } else if (unitKey(key) && r->typed > 0) {
    // The refresh sets previous to the new value, so previous is saved here and put back
    // afterwards. Cancel then restores the value from before the typed entry.
    const S_GenAtt previous = r->previous;
    if (_EditValue(r, unitOperation(key))) {
      WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
      if ((r = obj(h)) == nullptr) return;
      refresh(r);
      r->previous = previous;
    }
  }
  // The field is redrawn after every key, taken or not.
  WM_InvalidateWindow(h);
}

bool EDITEX__GetState(short h, EDITEX_STATE* out) {
  // A copy of the engine state; it answers false for an unknown handle or a null output.
  const EDITEX_Obj* r = obj(h);
  if (r == nullptr || out == nullptr) return false;
  *out = EDITEX_STATE{r->cursor, r->exponent, r->step,    r->typed,  r->editing, r->refused,
                      r->knob,   r->options,  r->value,   r->previous, r->stepValue};
  return true;
}
