#pragma once
// EDITCOMBCTRL: two 16-bit numbers side by side, field 1 (the upper half), a vertical
// bar, field 0 (the lower half); the screens edit a pair of segment numbers with it.
// Typed numbers run from 0 to the maximum, stepped ones from 1 to the maximum.
#include "gui/shell/FieldEntry.h"

inline constexpr unsigned short EDITCOMBCTRL_MASK_ENTER_TO_EDIT = field_entry::kMaskEnterToEdit;

WM_HWIN EDITCOMBCTRL_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags);
WM_HWIN EDITCOMBCTRL_Create(int x0, int y0, int xsize, int ysize, int id, int flags);
WM_HWIN EDITCOMBCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                    WM_CALLBACK callback);
void EDITCOMBCTRL__Callback(WM_MESSAGE* msg);

// Field 0 in bits 0-15, field 1 in bits 16-31 (0 for handle 0).
std::uint32_t EDITCOMBCTRL_GetValue(short h);
void EDITCOMBCTRL_SetValue(short h, std::uint32_t value);
// The largest number of a field (1 to 32767) and how many digits can be typed (1 to 9).
void EDITCOMBCTRL_SetMaxValue(short h, unsigned short maximum, unsigned char digits);
void EDITCOMBCTRL_SetMask(short h, unsigned short mask);
void EDITCOMBCTRL_SetFont(short h, const GUI_FONT* font);
void EDITCOMBCTRL_SetTextColor(short h, int slot, GUI_COLOR colour);
void EDITCOMBCTRL_SetBkColor(short h, int slot, GUI_COLOR colour);
const GUI_FONT* EDITCOMBCTRL_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* EDITCOMBCTRL_GetDefaultFont();
