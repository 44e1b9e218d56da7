#pragma once
// The record of a numeric entry field (EDITEX) and the value-edit engine that computes
// its new values: knob and arrow steps at the digit under the cursor, and the completion
// of a typed number with a unit key. The engine works on a copy of the value, checks it
// against the value's type and the field's options and hands it to the setter; only a
// value the setter accepts becomes the field's value, formatted by the formatter, which
// also answers where the cursor goes. GUI thread only.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/WidgetFrame.h"

// The record in the field window's extra bytes, after the kit's widget header.
struct EDITEX_Obj {
  WIDGET widget;
  std::int16_t label;    // STATIC mirroring the text; 0 none
  GUI_HMEM text;         // EDITEX__TextBytes(maxLen) bytes on the kit's allocator
  std::int16_t maxLen;   // maximum length: maxLen - 1 characters typed, maxLen kept by EDITEX_SetText
  std::int32_t lower;    // bounds of the check without a setter
  std::int32_t upper;
  int cursor;            // index in the text of the marked character
  std::uint16_t options;
  std::uint8_t editing;      // edit mode open (EDITEX_MASK_EDIT_MODE)
  std::uint8_t cursorWidth;  // fixed cursor width (EDITEX_MASK_FIXED_CURSOR)
  int exponent;              // decimal exponent of the marked digit (bit number of bit fields)
  int step;                  // step k of the units digit, and the granularity
  int typed;                 // characters typed since the last completion
  std::uint8_t refused;      // a typed entry was refused: no repeated error display
  std::uint8_t knob;         // 0 none, 1 after key 22, 2 after key 23
  S_GenAtt value;
  S_GenAtt previous;         // restored by Cancel
  _ALL_TYPE_ stepValue;      // what one step adds, in the value's type
  std::uint16_t attribute;
  WidgetSetter setter;
  WidgetFormatter formatter;
  std::int16_t border;
  std::uint8_t align;
  GUI_COLOR bk[4];
  GUI_COLOR textColour[4];
  const GUI_FONT* font;
};

// The engine's operations.
inline constexpr int kEditIncrement = 1;
inline constexpr int kEditDecrement = 2;
inline constexpr int kEditCompleteMega = 4;   // 'M'
inline constexpr int kEditCompleteKilo = 8;   // 'k'
inline constexpr int kEditCompleteNone = 16;  // 'X'
inline constexpr int kEditCompleteMilli = 32;  // 'm'

// The field's text (never null for a live record).
char* EDITEX__Text(EDITEX_Obj* r);
// Bytes of a field's text: the maximum length and its terminator, and never fewer than a
// formatter writes (kNumTextSize), so that every field holds its formatted value whole,
// unit included, whatever its maximum length.
constexpr int EDITEX__TextBytes(int maxLen) { return std::max(maxLen + 1, kNumTextSize); }
// Writes a text, cut to the room of the field's buffer, into the field's text.
void EDITEX__StoreText(EDITEX_Obj* r, const char* text);
// Calls the formatter for `value` with cursor exponent c through a scratch buffer of the
// formatters' bound and stores the text; answers the formatter's cursor index (0 and
// nothing stored without a formatter).
int EDITEX__Format(EDITEX_Obj* r, S_GenAtt* value, int c);

// The step value from the exponent, the step and the options, in the value's type.
void EDITEX__CalcStep(EDITEX_Obj* r);
// 1 when a new value was accepted and shown, else 0.
int _EditValue(EDITEX_Obj* r, int operation);
// One knob or arrow step (kEditIncrement or kEditDecrement) of the candidate by its
// type; false when the step is refused. The rules may change the exponent, the step
// value and the cursor, refused or not.
bool EDITEX__StepValue(EDITEX_Obj* r, int operation, S_GenAtt* candidate);
// The setter's result for the candidate; without a setter 1 when its low 32 bits, as a
// signed integer, lie outside the bounds. 0 accepted.
int EDITEX__CheckValue(EDITEX_Obj* r, S_GenAtt* candidate);

// The whole text as an integer (base 10, 2 with EDITEX_MASK_BINARY, else 16 with
// EDITEX_MASK_HEX), trailing white space allowed; 1 on success.
int EDITEX__ParseLong(const char* text, std::uint16_t options, std::int32_t* out);
int EDITEX__ParseULong(const char* text, std::uint16_t options, std::uint32_t* out);
int EDITEX__ParseLongLong(const char* text, std::uint16_t options, std::int64_t* out);
int EDITEX__ParseULongLong(const char* text, std::uint16_t options, std::uint64_t* out);

namespace numedit {

// The value of any numeric tag as a long double (exact for every 64-bit integer); 0 for
// the others.
long double number(const S_GenAtt& v);

// x truncated toward zero into the integer type T, held within T's range.
template <class T>
T saturate(long double x) {
  constexpr long double lo = static_cast<long double>(std::numeric_limits<T>::lowest());
  constexpr long double hi = static_cast<long double>(std::numeric_limits<T>::max());
  if (!(x > lo)) return std::numeric_limits<T>::lowest();
  if (!(x < hi)) return std::numeric_limits<T>::max();
  return static_cast<T>(x);
}

}  // namespace numedit
