#pragma once
// The composer table of the digital pulse screen: the instrument's fast (type 4) or linear
// (type 5) pattern table read into the GUI's draft, edited there row by row in a LISTCTRL
// and written back in one piece by "Apply Changes". The screen reaches it through its menu
// ids, keys and messages.
#include <cstdint>

#include "gui/shell/ListCtrl.h"
#include "platform/guikit/WM.h"

// The table's model (the LISTCTRL's callbacks). The setter answers 0, or the error row of
// a refused value: 1 a level outside -2..2 V where the level is checked as a command's,
// 115 any other refusal.
int PulsCnf_GetVal(unsigned short id, S_GenAtt* value);
int PulsCnf_SetVal(unsigned short id, S_GenAtt* value);
int PulsCnf_Valtostr(unsigned short id, S_GenAtt* value, int cursor, char* text);
void PulsCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count);
void PulsCnf_InsertItem(int row, int count, unsigned short position);
void PulsCnf_DeleteItem(int row);

namespace pulsegen {

// Screen-local ids of the composer table.
enum : std::uint16_t {
  kIdInsertStep = 9050,
  kIdEditStep = 9051,
  kIdDeleteLine = 9052,
  kIdDeleteTable = 9053,
  kIdApply = 9054,
  kIdAppendLine = 9057,
  kIdInitialLevel = 9084,
  kIdFinalLevel = 9085,
  kIdTransitionTime = 9087,
  kIdFastLevel = 9088,
  kIdSegmentDuration = 9089,
  kIdPatternDuration = 9090,
  kAttTransitionType = 1259,
  kAttResolution = 1267,
  kAttResolutionType = 1268,
};

// Opens the table of the transition type: read again from 1259, or (after a change of the
// transition type) the type already stored. The pattern function is written unless a
// table is open already, which is replaced.
void openComposer(bool transitionChange);
// Deletes the table window and the linear table's total label (the draft keeps any
// unapplied edits until the next opening).
void closeComposer();
// The composer menu into the screen's items; the item count.
int composerMenu();
// A menu command of the table (9050 to 9057) with the editor creation flags.
void composerCommand(std::uint16_t id, int flags);
// Enter from the table's step editor (9051) or position list (9050, its selection).
void completeComposerEditor(std::uint16_t id, int selection);
// The after-edit action of the transition type: the other table when it changed (true,
// the menu rebuilt).
bool transitionTypeEdited();
// The answer to one of the table's boxes; false for another box.
bool answerComposerBox(const WM_MESSAGE* msg);
// A cell edit ended in the table (146).
void composerCellEdited();
// What the paint draws beside the table: the linear table's total caption (and, while
// the screen is inactive, its value).
void paintComposer();

// The model's row operations with their result rows (0, or 115 refused).
int insertRow(unsigned short position);
int deleteRow(int row);

}  // namespace pulsegen
