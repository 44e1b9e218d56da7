#pragma once
// The header: the 20-pixel strip at the top of the display with the title path (the menu
// levels that led to the screen), the hourglass and error symbols, the remote-interface
// symbol and the active-channel box with the output-load mark; error notices replace the
// title area for their display time (the GUI thread waits meanwhile, through the clock
// seam).
//
// DT_Draw paints through the GUI kit in the current window (window coordinates, clipped
// to the window); every other function draws through the hardware table (GUI_GetHwCB) in
// screen coordinates, past any window. DT_Draw needs the header enabled; the symbol and
// notice functions need it enabled as well; DT_RestoreOrigTitle and the lockout pictures
// draw whatever the flag says.
#include <cstdint>

#include "gui/shell/MenuItem.h"

// Header drawing on (flag != 0) or off (GUI command 112); off at start. Nothing is
// redrawn.
void DT_SetEnable(std::uint8_t flag);
std::uint8_t DT_IsEnabled();

// The title path: up to 5 menu items, root first.
// The item at level 1 to 5; null outside or beyond the end.
const MENU* DT_GetMenuLevelInfo(int level);
int DT_GetLevel();
void DT_RemoveAll();
// The header as at program start, for a GUI started again in the same process: no title
// path, no remembered menu list, no saved title area. The drawing switch (GUI command
// 112) stays with whoever sends that command.
void DT_ResetState();
// Appends while fewer than 5 are stored; both answer the count before the call.
int DT_AddMenuLevel(const MENU* item);
int DT_DeleteLastMenuLevel();
// The path to the item with the id in the menu tree `items` (count items at the top):
// the item's ancestors from the top level down, then the item. Answers the menu list of
// the search (the list holding the item; found below the top level, the first item's
// sub-menu of each enclosing list on the way back), null with an empty path when no
// item has the id.
const MENU* DT_AddMenuLevelByID(const MENU* items, std::uint32_t count, std::uint16_t id);

// Paints the header in the current window: flags bit 0 the channel box and load mark,
// bit 1 the remote-interface area. Mode screens pass 3, setup screens 2.
void DT_Draw(int flags);

void DT_DrawErrorSymbol();
void DT_EraseErrorSymbol();
void DT_DrawHGSymbol();
void DT_EraseHGSymbol();
// Draws the title area as it was saved before the last notice (GUI command 109).
void DT_RestoreOrigTitle();
// The notice of a display class (1 data out of range, 2 setting conflict, 4 to 8 the
// pulse errors, 0 none, any other "unknown error") over the title area for ms
// milliseconds (the GUI thread waits through the kit's delay, which keeps the notice on
// the LCD); then the title area comes back and, with drawSymbol, the error symbol.
void DT_NotifyErr(int kind, std::uint32_t ms, std::uint8_t drawSymbol);
// The notice of an error row as the error table shows it (GUI command 110).
void DT_DispErrMessage(int row);
// The notice of a message code for 2 seconds: 16 and 123, and 100 to 299 by the rest
// after 100; other codes show nothing.
void DT_DrawMessage(int code);
// The symbol of the controlling remote interface (USB, GPIB, LAN with its state mark),
// over whatever was there.
void DT_RedrawRemIntfSymbol();

// The remote lockout picture (GUI command 102) and the coupled slave's notice.
void draw_rem_lockout_message();
void draw_slave_lockout_message();
