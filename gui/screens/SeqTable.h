#pragma once
// The table view of the sequence screen: the selected channel's sequence table read into
// the GUI's draft, edited there step by step in a LISTCTRL and written back in one piece
// by "Apply Changes". The screen reaches it through its menu ids, keys and messages.
#include <cstdint>

#include "gui/shell/ListCtrl.h"
#include "platform/guikit/WM.h"

// The table's model (the LISTCTRL's callbacks). Each answers an error row: 0, or 115 for
// a refusal, which shows its row in the header.
int SeqCnf_TblGetVal(unsigned short id, S_GenAtt* value);
int SeqCnf_TblSetVal(unsigned short id, S_GenAtt* value);
int SeqCnf_SCPItostr(unsigned short id, S_GenAtt* value, int width, char* text);
void SeqCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count);
void SeqCnf_InsertItem(int row, int count, unsigned short mode);
void SeqCnf_DeleteItem(int index);

namespace seqcnf {

// The table-view menu of the draft's type into the screen's items; the item count.
int buildTableMenu();
// Opens the view (the draft read from the instrument); with `pushTitle` the title path
// gets its level "Table".
void openTableView(bool pushTitle);
// Closes the view (the draft keeps its unapplied edits until the next opening).
void closeTableView();
// Deletes the LISTCTRL only (the screen is being deleted).
void dropTableView();
// A menu command of the view (9000, 9056, 2052 to 2055) with the editor creation flags.
void tableCommand(std::uint16_t id, int flags);
// Enter from the view's step editor (2052) or position list (2053).
void completeTableEditor(std::uint16_t id);
// The answer to one of the view's boxes; false for another box.
bool answerTableBox(const WM_MESSAGE* msg);

}  // namespace seqcnf
