#pragma once
// EDITEX: the numeric entry field. It is bound to one instrument attribute through a
// setter and a formatter, shows the formatted value with one digit marked by a cursor,
// steps the marked digit with the knob and Up/Down, moves the cursor with Left/Right,
// and takes a typed number that a unit key or Enter completes. Every accepted change is
// written at once through the setter; a refused value is not kept. The arithmetic is
// the value-edit engine (NumEdit.h).
#include <cstdint>

#include "firmware/foundation/CEXE_CMD.h"
#include "gui/shell/WidgetFrame.h"

// Option mask bits (EDITEX_SetMask always adds EDITEX_MASK_PARENT_KEYS).
inline constexpr std::uint16_t EDITEX_MASK_FIXED_CURSOR = 0x0001;  // cursor of fixed width
inline constexpr std::uint16_t EDITEX_MASK_CREATED = 0x0002;       // set at creation
inline constexpr std::uint16_t EDITEX_MASK_WHOLE = 0x0004;         // whole-value mode, no digit cursor
inline constexpr std::uint16_t EDITEX_MASK_SIGN = 0x0008;          // cursor index 0 is the sign
inline constexpr std::uint16_t EDITEX_MASK_EDIT_MODE = 0x0010;     // Enter opens and closes editing
inline constexpr std::uint16_t EDITEX_MASK_DISPLAY = 0x0020;       // display only
inline constexpr std::uint16_t EDITEX_MASK_UNIT_ENTER = 0x0040;    // a unit key completes, then acts as Enter
inline constexpr std::uint16_t EDITEX_MASK_FLOAT_ZERO = 0x0080;    // floats: decrement below the step at e -1 gives 0
inline constexpr std::uint16_t EDITEX_MASK_SMALL_UNITS = 0x0100;   // unit keys mean n, u, m and none
inline constexpr std::uint16_t EDITEX_MASK_DOUBLE_NANO = 0x0200;   // doubles: zero puts the cursor at 10^-9
inline constexpr std::uint16_t EDITEX_MASK_NEAR_ZERO = 0x0400;     // floats and doubles: the step shrinks near 0
inline constexpr std::uint16_t EDITEX_MASK_PARENT_KEYS = 0x0800;   // non-editing keys go to the parent
inline constexpr std::uint16_t EDITEX_MASK_BINARY = 0x1000;        // typed integers in base 2
inline constexpr std::uint16_t EDITEX_MASK_HEX = 0x2000;           // typed integers in base 16

// Creation. maxLen (10 for 0): at most maxLen - 1 characters can be typed; the buffer
// also holds the formatter's whole text, however long maxLen is. 0 when the window or its
// text buffer cannot be had.
WM_HWIN EDITEX_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags, int maxLen);
WM_HWIN EDITEX_Create(int x0, int y0, int xsize, int ysize, int id, int maxLen, int flags);
// From the kit's creation record; its parameter word is the maximum length.
WM_HWIN EDITEX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                              WM_CALLBACK callback);
void EDITEX__Callback(WM_MESSAGE* msg);

const GUI_FONT* EDITEX_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* EDITEX_GetDefaultFont();
void EDITEX_SetDefaultTextAlign(int align);

// Setters repaint; nothing happens for handle 0 or a window that is no EDITEX.
void EDITEX_SetBorderSize(short h, int border);
void EDITEX_SetBkColor(short h, int slot, GUI_COLOR colour);
void EDITEX_SetTextColor(short h, int slot, GUI_COLOR colour);
void EDITEX_SetFont(short h, const GUI_FONT* font);
void EDITEX_SetTextAlign(short h, int align);
// A label (STATIC) that mirrors the text after keys.
void EDITEX_SetStaticHandle(short h, short label);
// A new maximum length n with a new, empty text buffer (room for n characters and for
// the formatter's whole text); on a failed allocation nothing changes.
void EDITEX_SetMaxLen(short h, int n);
// Copies at most the maximum length of characters; the cursor goes after the text (on
// its last character when the text is the maximum length long). The value stays.
void EDITEX_SetText(short h, const char* text);
void EDITEX_GetText(short h, char* buffer, int size);
// a the upper, b the lower bound: the check when no setter is bound.
void EDITEX_SetRange(short h, long a, long b);
// A signed 32-bit value clamped to the bounds; refreshes.
void EDITEX_SetValue(short h, long v);
long EDITEX_GetValue(short h);
void EDITEX_SetExp(short h, int e);
void EDITEX_SetStep(short h, int k);
void EDITEX_SetMask(short h, std::uint16_t mask);
// Binds the field to an attribute and refreshes it (the formatter reads the value).
void EDITEX_SetExternCtrl(short h, int attribute, WidgetSetter setter, WidgetFormatter formatter);
// One key without the window callback's pre-processing.
void EDITEX_AddKey(short h, int key);

// The editing state, for the table widget and the tests.
struct EDITEX_STATE {
  int cursor;
  int exponent;
  int step;
  int typed;
  int editing;
  int refused;
  int knob;
  std::uint16_t options;
  S_GenAtt value;
  S_GenAtt previous;
  _ALL_TYPE_ stepValue;
};
// False for handle 0 or a window that is no EDITEX.
bool EDITEX__GetState(short h, EDITEX_STATE* out);
