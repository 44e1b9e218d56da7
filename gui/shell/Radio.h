#pragma once
// RADIO: mutually exclusive choices, a circle before each text and a dot in the chosen
// one. Keys move the selection (message 163), Enter commits (146); with mask bit 3 the
// group must be opened with Enter first.
#include "gui/shell/WidgetFrame.h"

inline constexpr unsigned short RADIO_MASK_SIDE_BY_SIDE = 1;
inline constexpr unsigned short RADIO_MASK_LARGE = 2;
inline constexpr unsigned short RADIO_MASK_HIGHLIGHT = 4;
inline constexpr unsigned short RADIO_MASK_ENTER_TO_EDIT = 8;

WM_HWIN RADIO_CreateAsChild(const char* const* items, int x0, int y0, int xsize, int ysize, short hParent, int id,
                            int flags);
WM_HWIN RADIO_Create(const char* const* items, int x0, int y0, int xsize, int ysize, int id, int flags);
WM_HWIN RADIO_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                             WM_CALLBACK callback);
void RADIO__Callback(WM_MESSAGE* msg);

int RADIO_GetSel(short h);
void RADIO_SetSel(short h, int index);
void RADIO_SetSpacing(short h, short spacing);
void RADIO_SetMask(short h, unsigned short mask);
const GUI_FONT* RADIO_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* RADIO_GetDefaultFont();
