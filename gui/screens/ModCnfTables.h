#pragma once
// Where the modulation screen meets its symbol and hop tables (FSK, ASK, frequency and
// amplitude hops, PSK and QAM data and the user symbol tables). The screen calls these
// and nothing else of the tables; they keep the open table in the screen's state
// (`table`, `draft`, `symbolSize`, `userTable` of ModCnfState).
//
// The table view (ModTableView.cpp, with its model and legends) implements them: a table
// entry opens the type's table in an editor over the preview, and the calls below act on
// it while it is open; with no table open they have nothing to do. GUI thread only.
#include <cstdint>
#include <span>

#include "firmware/scpi/S_GenAtt.h"
#include "gui/shell/MenuItem.h"
#include "platform/guikit/WM.h"

// The rows of the insert-position list of the table editor (9050).
extern const char* const gb_plbInsStepMode[];

// A menu command of the tables (9001 and 9050 to 9056): `item` is the MENU entry chosen
// (9001 opens the type's data table, or the user symbol table for "User Data \nSymbols"),
// `createFlags` the flags of an editor the command opens. True when the command was the
// tables' (it then did all there is to do).
bool _ModCnf_TableMenuCommand(std::uint16_t id, const MENU* item, int createFlags);
// The menu while a table is open: its entries into `items`; the entry count.
int _ModCnf_TableMenu(std::span<MENU> items);
// Closes an open table without a trace (a rebuild of the screen, a channel key).
void _ModCnf_CloseTable();
// The after-edit action of the table ids 9050, 9051, 9055 and 9002 (the cancel key's
// close): 0 or 1 as `_ModCnf_AfterEdit` answers.
int _ModCnf_TableAfterEdit(std::uint16_t id);
// The screen shown again (152) with a table open: the table shown and focused.
void _ModCnf_ActivateTable();
// The screen deleted: the open table's window goes with it.
void _ModCnf_DeleteTable();
// The legend of the open table in the work area's paint.
void _ModCnf_DrawTableLegend();
// The answer (122) to a box of the tables; false when the box was not theirs.
bool _ModCnf_TableBoxAnswer(const WM_MESSAGE* msg);
// The setter and formatter of the table editors (9051 the line, 9055 the symbol size).
int _ModCnf_TableSetVal(unsigned short id, S_GenAtt* value);
int ModCnf_Valtostr(unsigned short id, S_GenAtt* value, int size, char* text);
