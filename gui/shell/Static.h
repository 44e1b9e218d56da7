#pragma once
// STATIC: a text label, optionally with a rule after its text or an orange box around
// it. Its text is a copy on the kit's allocator. Labels never take the focus.
#include "gui/shell/WidgetFrame.h"

inline constexpr unsigned short STATIC_MASK_RULE = 1;
inline constexpr unsigned short STATIC_MASK_BOX = 16;
inline constexpr GUI_COLOR STATIC_BOX_COLOUR = 0x007DFC;

WM_HWIN STATIC_CreateAsChild(const char* text, int align, int x0, int y0, int xsize, int ysize, short hParent, int id,
                             int flags);
WM_HWIN STATIC_Create(const char* text, int align, int x0, int y0, int xsize, int ysize, int id, int flags);
WM_HWIN STATIC_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                              WM_CALLBACK callback);
void STATIC__Callback(WM_MESSAGE* msg);

void STATIC_SetText(short h, const char* text);
const char* STATIC_GetText(short h);
void STATIC_SetTextAlign(short h, int align);
void STATIC_SetFont(short h, const GUI_FONT* font);
void STATIC_SetTextColor(short h, int slot, GUI_COLOR colour);
void STATIC_SetBkColor(short h, int slot, GUI_COLOR colour);
void STATIC_SetMask(short h, unsigned short mask);
const GUI_FONT* STATIC_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* STATIC_GetDefaultFont();
