#pragma once
// LISTBOXEX: one choice out of a fixed list of texts. Either a scrolling list (the plain
// form) or a one-line field that shows the chosen text alone: the choice field with its
// up/down arrow box, the spin field between a left and a right arrow, the bare one-line
// text, or all texts side by side as a strip. The widget can be bound to an instrument
// attribute whose value is the index of the chosen text: it reads the index through the
// getter and writes every step back at once through the setter.
//
// Messages to the parent: code 4 when the selection changes; 145 (data: the selection)
// when Enter opens the widget, 146 (data: the selection) when Enter commits it, 160
// (data: the selection) after a key stepped the selection and it was written to the
// attribute. Message 144 makes the widget read its attribute again.
#include "gui/shell/WidgetFrame.h"

// Option mask bits.
inline constexpr unsigned short LISTBOXEX_MASK_INSIDE_BORDER = 1;  // draw inside the border (set at creation)
inline constexpr unsigned short LISTBOXEX_MASK_ONE_LINE = 2;       // the chosen text alone, left-aligned
inline constexpr unsigned short LISTBOXEX_MASK_STRIP = 4;          // all texts side by side
inline constexpr unsigned short LISTBOXEX_MASK_SPIN = 8;           // the chosen text between left and right arrows
inline constexpr unsigned short LISTBOXEX_MASK_CHOICE = 16;        // up/down arrow box at the right; Up and Down swapped
inline constexpr unsigned short LISTBOXEX_MASK_ENTER_TO_OPEN = 32;  // Enter opens, Enter again commits
inline constexpr unsigned short LISTBOXEX_MASK_SEPARATORS = 64;     // separator lines in the plain list
inline constexpr unsigned short LISTBOXEX_MASK_FORWARD_KEYS = 256;  // always set: unused keys go to the parent

// Colour slots. Background: 0 normal item, 1 chosen item without focus, 2 chosen item or
// open widget with focus, 3 border and separator lines, 4 arrow box and disabled field.
// Text: 0 normal, 1 chosen without focus, 2 chosen with focus, 3 disabled.
inline constexpr int LISTBOXEX_BK_SLOTS = 5;
inline constexpr int LISTBOXEX_TEXT_SLOTS = 4;

// `items`: a null-terminated list of texts, kept (not copied) for the widget's life.
WM_HWIN LISTBOXEX_CreateAsChild(const char* const* items, int x0, int y0, int xsize, int ysize, short hParent, int id,
                                int flags);
WM_HWIN LISTBOXEX_Create(const char* const* items, int x0, int y0, int xsize, int ysize, int id, int flags);
// Without items; the state word is cleared (disabled, cannot take the focus).
WM_HWIN LISTBOXEX_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                 WM_CALLBACK callback);
void LISTBOXEX__Callback(WM_MESSAGE* msg);

// A new list; the selection index stays as it is.
void LISTBOXEX_SetItems(short h, const char* const* items);
void LISTBOXEX_SetFont(short h, const GUI_FONT* font);
// The mask with bit 8 set; a one-line form takes the widest text + 4 as its item width.
void LISTBOXEX_SetMask(short h, unsigned short mask);
// Up to three item indices followed by a separator.
void LISTBOXEX_SetSeparatorMarkers(short h, const unsigned short* items, int count);
void LISTBOXEX_SetBorderSize(short h, int size);
void LISTBOXEX_SetTextColor(short h, int slot, unsigned long colour);
void LISTBOXEX_SetBkColor(short h, int slot, unsigned long colour);

// The selection (0 for handle 0).
int LISTBOXEX_GetSel(short h);
// 1 while an Enter-to-open widget is open for changing, else 0 (also for handle 0).
int LISTBOXEX_IsOpen(short h);
// Selects an item and makes it the saved selection: a negative index selects 0, one
// beyond the last item the last item.
void LISTBOXEX_SetSel(short h, int index);
void LISTBOXEX_IncSel(short h);
void LISTBOXEX_DecSel(short h);
// Binds the widget to an attribute (0: unbound), then selects the index read from it.
void LISTBOXEX_SetExternCtrl(short h, int attrId, WidgetSetter setter, WidgetGetter getter);

const GUI_FONT* LISTBOXEX_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* LISTBOXEX_GetDefaultFont();
