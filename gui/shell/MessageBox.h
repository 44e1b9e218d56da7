#pragma once
// MESSAGEBOX: a short question inside a screen: a box with cut corners, an optional
// icon, a message of one or more lines and up to two buttons along its bottom edge. It
// takes the focus when it is made; Left/Right and the knob move between the buttons,
// Enter sends the parent message 122 with a pointer to the answer record, every other
// key is swallowed. The parent deletes the box (often while it handles 122: the kit
// keeps the box's memory, and so the answer record, until that dispatch returns).
#include <cstddef>
#include <cstdint>

#include "gui/shell/WidgetFrame.h"

// A screen's constant description of a box.
struct MBDATA {
  const char* pText;    // "\n" starts a new line
  std::uint32_t Flags;  // bits 0-3 button set, 4-7 icon, 12-15 first selected button, 16-31 answer id
};

// Button sets (buttons are numbered from the right); any other value: no buttons.
inline constexpr std::uint32_t MB_BUTTONS_OK = 0;         // "OK"
inline constexpr std::uint32_t MB_BUTTONS_CANCEL_OK = 1;  // "Cancel" (0), "OK" (1)
inline constexpr std::uint32_t MB_BUTTONS_NO_YES = 4;     // "No" (0), "Yes" (1)
// Icons; any other value: none.
inline constexpr std::uint32_t MB_ICON_ERROR = 0x10;
inline constexpr std::uint32_t MB_ICON_QUESTION = 0x20;
inline constexpr std::uint32_t MB_ICON_WARNING = 0x30;

// Answers.
inline constexpr std::int32_t MB_ANSWER_NONE = 0;  // a box without buttons
inline constexpr std::int32_t MB_ANSWER_OK = 1;
inline constexpr std::int32_t MB_ANSWER_CANCEL = 2;
inline constexpr std::int32_t MB_ANSWER_YES = 6;
inline constexpr std::int32_t MB_ANSWER_NO = 7;

inline constexpr int MESSAGEBOX_ID = 608;

// What message 122 points to.
struct MESSAGEBOX_ANSWER {
  std::uint16_t id;     // bits 16-31 of the description's flags
  std::int32_t answer;  // MB_ANSWER_...
};
static_assert(offsetof(MESSAGEBOX_ANSWER, answer) == 4 && sizeof(MESSAGEBOX_ANSWER) == 8,
              "the answer record: a 16-bit id, then the 32-bit answer at byte 4");

// Colour slots: background 0 box body, icon background and normal buttons; 1 outlines;
// 2 the selected button. Text 0 the selected button's text; 1 the message and the other
// buttons' texts.
WM_HWIN MESSAGEBOX_CreateAsChild(const MBDATA* data, int x0, int y0, int xsize, int ysize, short hParent,
                                 int flags);
WM_HWIN MESSAGEBOX_Create(const MBDATA* data, int x0, int y0, int xsize, int ysize, int flags);
WM_HWIN MESSAGEBOX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                  WM_CALLBACK callback);
void MESSAGEBOX__Callback(WM_MESSAGE* msg);

void MESSAGEBOX_SetFont(short h, const GUI_FONT* font);
void MESSAGEBOX_SetBkColor(short h, int slot, GUI_COLOR colour);
void MESSAGEBOX_SetTextColor(short h, int slot, GUI_COLOR colour);
const GUI_FONT* MESSAGEBOX_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* MESSAGEBOX_GetDefaultFont();
