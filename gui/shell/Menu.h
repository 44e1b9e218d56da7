#pragma once
// MENU: the soft-key menu beside the display. Four buttons label the four soft keys;
// a soft key chooses the item on its button and the menu sends its owner (the window
// given at creation) message 141 with the item's id. Menus of more than four items scroll
// with the arrow keys and the knob, optionally keeping the first item on the top button.
// Without the soft-key layout the items are a plain list. The item array is the
// screen's own and is kept, not copied.
#include "gui/shell/MenuItem.h"
#include "gui/shell/WidgetFrame.h"

// Option mask bits.
inline constexpr unsigned short MENU_MASK_ENTER = 1;     // Enter chooses the selected item (list: soft keys send 143)
inline constexpr unsigned short MENU_MASK_SOFTKEYS = 2;  // four buttons; without it a plain list
inline constexpr unsigned short MENU_MASK_IMAGES = 4;    // buttons drawn from images
inline constexpr unsigned short MENU_MASK_PINNED = 8;    // the top button keeps the first item while scrolling

WM_HWIN MENU_CreateAsChild(int x0, int y0, int xsize, int ysize, short hParent, int id, int flags);
WM_HWIN MENU_Create(int x0, int y0, int xsize, int ysize, int id, int flags);
WM_HWIN MENU_CreateIndirect(const GUI_WIDGET_CREATE_INFO_struct* info, short hParent, int x0, int y0,
                            WM_CALLBACK callback);
void MENU__Callback(WM_MESSAGE* msg);

// Binds `count` items (kept, not copied); nothing selected; the start position goes back
// to 0 when the items no longer fill four buttons from it.
void MENU_SetMenu(short h, const MENU* items, int count);
// Selects an item (limited to the last one; -1 none), scrolling it into view in pinned
// mode; a change repaints and notifies the owner (code 4).
void MENU_SetSel(short h, int item);
// The selected item, -1 when none (0 for handle 0).
int MENU_GetSel(short h);
// The item at an index of the bound items; null outside them.
const MENU* MENU_GetItem(short h, int item);
// The first item scrolled into view; setting it clears the selection and does not repaint.
void MENU_SetStartPos(short h, int start);
int MENU_GetStartPos(short h);
void MENU_SetTextAlign(short h, unsigned short align);
void MENU_SetMask(short h, unsigned short mask);
void MENU_SetFont(short h, const GUI_FONT* font);
// Slots 0-2: 0 the window (and the corners of drawn buttons; list: normal items), 1 a
// normal button (list: the selected item without focus), 2 the selected button (list:
// with focus).
void MENU_SetTextColor(short h, int slot, GUI_COLOR colour);
void MENU_SetBkColor(short h, int slot, GUI_COLOR colour);
const GUI_FONT* MENU_SetDefaultFont(const GUI_FONT* font);
const GUI_FONT* MENU_GetDefaultFont();
