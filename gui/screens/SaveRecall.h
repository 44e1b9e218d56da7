#pragma once
// The store/recall screen (STORE/RECALL key): stores the setting, the waveforms or both
// into one of nine memory cells on the internal storage or a USB drive, recalls a cell,
// lists what the nine cells of a source hold and clears a cell. The instrument does the
// storing and recalling inside one attribute write; the screen selects target, cell and
// content, starts the operation and shows its result in a message box.
#include "gui/shell/ListCtrl.h"

// The choice lists of the screen: the storage, what a store takes, what a cell holds
// ("Empty" when the cell holds no archive or its source is unavailable, "N/A" when the
// instrument did not answer).
extern const char* const gb_plbTarget[];
extern const char* const gb_plbStoreTarget[];
extern const char* const gb_plbImageType[];

// The texts of one row of the cell list: the list has put the row's cell number into the
// recall cell (1320) before it asks; each column's text goes at the running position.
// The recall cell is written back with the value read first, whatever failed between.
void SaveRecall_GetItemData(const LCCOLUMN* columns, char* texts, int columnCount);
// The insert callback of the cell list: writes the store cell with the row and the
// position flag in bit 30. The screen never inserts rows.
void SaveRecall_InsertItem(int row, int count, unsigned short flag);
