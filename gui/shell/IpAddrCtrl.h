#pragma once
// IPADDRCTRL: an IPv4 address as four dotted octets, octet 3 (the highest byte) first;
// the LAN settings and the table widget's address cells edit with it.
#include "gui/shell/FieldEntry.h"

inline constexpr unsigned short IPADDRCTRL_MASK_ENTER_TO_EDIT = field_entry::kMaskEnterToEdit;

WM_HWIN IPADDRCTRL_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags);
WM_HWIN IPADDRCTRL_Create(int x0, int y0, int xsize, int ysize, int id, int flags);
WM_HWIN IPADDRCTRL_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                                  WM_CALLBACK callback);
void IPADDRCTRL__Callback(WM_MESSAGE* msg);

// Octet n in bits 8n to 8n + 7 (0 for handle 0).
std::uint32_t IPADDRCTRL_GetAddress(short h);
void IPADDRCTRL_SetAddress(short h, std::uint32_t address);
void IPADDRCTRL_SetMask(short h, unsigned short mask);
void IPADDRCTRL_SetFont(short h, const GUI_FONT* font);
void IPADDRCTRL_SetTextColor(short h, int slot, GUI_COLOR colour);
void IPADDRCTRL_SetBkColor(short h, int slot, GUI_COLOR colour);
const GUI_FONT* IPADDRCTRL_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* IPADDRCTRL_GetDefaultFont();
