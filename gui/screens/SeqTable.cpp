// The sequence screen's table view: the draft of the selected channel's sequence table
// (normal, type 2, or advanced, type 3), its LISTCTRL and model, and the view's commands.
#include "gui/screens/SeqTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/SeqCnfState.h"
#include "gui/screens/TableView.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/Header.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumFormat.h"
#include "platform/guikit/GUI.h"

namespace seqcnf {

using namespace screens;

namespace {

constexpr int kRowRefused = 115;
constexpr int kRowAssertion = 117;
constexpr int kRowIllegal = 123;
constexpr std::uint8_t kTypeSeq = 2;
constexpr std::uint8_t kTypeAdvSeq = 3;

// Limits of a step, by table type (normal, advanced).
struct StepLimits {
  std::uint32_t number;
  std::uint32_t repeat;
};
constexpr std::array<StepLimits, 2> kLimits = {{{32000, 16000000}, {1000, 1000000}}};

// The jump column's choice texts: the cell shows the row's flag value (0 or 1) used as an index
// into this list.
const char* const m_plbBitStates[] = {"0", "1", nullptr};
// The order of these texts matches _Insert's modes: Above is 0, Below is 1, At End is 2.
// completeTableEditor passes the selected row of this list as the mode.
const char* const gb_plbInsStepMode[] = {" Above", " Below", " At End", nullptr};

constexpr std::array<LCCOLUMN, 4> kSeqColumns = {{
    {"Step", 37, 6, kIdSelStep, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Segment\nNumber", 56, 10, kIdSegNum, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Repeat\nCount", 64, 10, kIdRepeat, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Jump\nFlag", 46, 10, kIdJumpBit, LCCOLUMN_FLAG_CHOICE, m_plbBitStates},
}};
constexpr std::array<LCCOLUMN, 4> kAdvSeqColumns = {{
    {"Step", 37, 6, kIdSelStep, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Sequence\nNumber", 56, 10, kIdSegNum, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Repeat\nCount", 64, 10, kIdRepeat, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Jump\nFlag", 46, 10, kIdJumpBit, LCCOLUMN_FLAG_CHOICE, m_plbBitStates},
}};

// Rows numbered from 1, the Step column not selectable, left and right move the column.
constexpr std::int32_t kTableFlags = 0x13;
constexpr LCHEADER makeHeader(const LCCOLUMN* columns) {
  return LCHEADER{columns,           4,
                  22,                12,
                  2,                 kIdSelStep,
                  0,                 kTableFlags,
                  SeqCnf_InsertItem, SeqCnf_GetItemData,
                  SeqCnf_DeleteItem, SeqCnf_TblSetVal,
                  SeqCnf_TblGetVal,  SeqCnf_SCPItostr};
}
// Index 0 is used for normal tables and index 1 for advanced ones, the same rule _Limits follows.
// The two headers differ only in their column texts.
constexpr std::array<LCHEADER, 2> kHeaders = {makeHeader(kSeqColumns.data()), makeHeader(kAdvSeqColumns.data())};

constexpr std::array<MENU_SOURCE, 6> m_aSeqTableMenu = {{
    {"Apply\nChanges", kIdApply},
    {"Edit\nStep", kIdGoToStep},
    {"Insert\nStep", kIdInsertStep},
    {"Delete\nStep", kIdDeleteStep},
    {"Delete\nTable", kIdDeleteTable},
    {"Load DEMO\nTable", kIdLoadTable},
}};
// The two masks differ only in bit 5. buildTableMenu picks 0x1F when the screen's seqType is
// nonzero.
constexpr std::uint16_t kNormalTableMask = 0x3F;
constexpr std::uint16_t kAdvancedTableMask = 0x1F;

constexpr int kEditorId = 256;
constexpr int kEditorTextLength = 20;
constexpr int kListId = 272;
constexpr GUI_RECT kWorkArea = {80, 19, 320, 152};
constexpr int kMinimumSteps = 3;

// The boxes: text, flags (answer buttons and icon), id, place.
constexpr std::uint32_t kNoYes = kBoxNoYes;
constexpr std::uint32_t kOk = kBoxOk;
const char* const kDeleteStepText = "Do you really want to\ndelete step [ %d ] from\nthe sequence table?";
const char* const kDeleteTableText = "Do you really want\nto delete the entire\nsequence table?";
const char* const kLengthText = "Table length error \n(minimum 3 lines)";
const char* const kEmptyText = "Sorry, sequence table\nis empty!";

// Every helper below reads and writes this one shared draft in m_SeqCnf. That is how the menu
// commands and the LISTCTRL callbacks see the same rows, count and current step.
SeqDraft& _Draft() { return m_SeqCnf.draft; }

bool _HasDraft() {
  const SeqDraft& d = _Draft();
  // A draft needs both a row array and a type of 2 or 3. _Reload sets the type to 0 when no rows
  // come back, so every later call refuses with the assertion message.
  return d.rows != nullptr && (d.type == kTypeSeq || d.type == kTypeAdvSeq);
}

bool _ValidRow() {
  const SeqDraft& d = _Draft();
  // current is 1-based. 0 means no step is chosen, which is the state of an empty table and the
  // state after _Reload.
  return d.current >= 1 && d.current <= d.count;
}

// Precondition: _ValidRow(). Step n is rows[n - 1].
DWL_SEQ_TBL_INF& _CurrentRow() { return _Draft().rows[_Draft().current - 1]; }

// Example: for an advanced draft (type 3), segment numbers may run from 1 to 1000 and repeat
// counts from 1 to 1000000.
const StepLimits& _Limits() { return kLimits[_Draft().type == kTypeAdvSeq ? 1 : 0]; }

// Shows the illegal-value message and answers the refusal code to the LISTCTRL.
int _Refuse() {
  DT_DispErrMessage(kRowIllegal);
  return kRowRefused;
}

int _NoDraft() {
  DT_DispErrMessage(kRowAssertion);
  return kRowRefused;
}

// True when the draft can take one more step; otherwise the refusal is shown.
bool _DraftTakesAStep() {
  const SeqDraft& d = _Draft();
  if (!_HasDraft()) {
    _NoDraft();
    return false;
  }
  // Only asks whether count + 1 steps would be accepted; the draft itself is left unchanged.
  return HW_updateTable(d.type, d.count + 1, 0) == 0;
}

// A step inserted at the current row (mode 0), after it (1) or at the end (2).
int _Insert(unsigned short mode) {
  SeqDraft& d = _Draft();
  if (!_HasDraft()) return _NoDraft();
  // The instrument must accept the longer table before anything moves, because the shift below
  // writes rows[count].
  if (HW_updateTable(d.type, d.count + 1, 0) != 0) return kRowRefused;
  const std::uint32_t old = d.count;
  d.count = old + 1;
  if (mode == 1) d.current += 1;
  if (mode == 2) d.current = old + 1;
  if (d.current == 0) d.current = 1;
  if (d.current > d.count) d.current = d.count;
  // copy_backward is needed because source and destination overlap and move right. Example: with
  // count 5, current 3 and mode 1, current becomes 4, rows[3..5) move to rows[4..6), and rows[3]
  // becomes the new step 4.
  std::copy_backward(d.rows + d.current - 1, d.rows + old, d.rows + d.count);
  // The new step gets the values 1, 1 and 0, the same defaults SeqCnf_GetItemData shows when there
  // is no valid row.
  _CurrentRow() = DWL_SEQ_TBL_INF::make(1, 1, 0);
  return 0;
}

// The first step of an empty table.
int _AppendFirst() {
  SeqDraft& d = _Draft();
  if (!_HasDraft()) return _NoDraft();
  // Checks the type's maximum length from DraftTblMaxLen before anything else, so a full draft
  // gets the illegal-value message rather than the instrument's answer.
  if (d.count >= DraftTblMaxLen[d.type]) return _Refuse();
  if (_Insert(2) != 0) return kRowRefused;
  // Reports the new length (1) to the instrument again after the append.
  return HW_updateTable(d.type, d.count, 0) != 0 ? kRowRefused : 0;
}

void _ShowBox(const char* text, std::uint32_t flags, int id, int x, int w, int h) {
  SeqCnfState& s = m_SeqCnf;
  showTableBox(s.core, s.box, text, flags, id, x, w, h);
}

void _ShowEmpty(int id) { _ShowBox(kEmptyText, kOk, id, 117, 166, 58); }

// The draft read again and the table loaded from its first row.
void _Reload() {
  SeqCnfState& s = m_SeqCnf;
  SeqDraft& d = s.draft;
  if (s.table == 0 || !_HasDraft()) return;
  std::uint32_t rows = 0;
  d.rows = static_cast<DWL_SEQ_TBL_INF*>(HW_getDraftTable(d.type, &rows, nullptr, nullptr));
  d.count = d.rows != nullptr ? rows : 0;
  if (d.rows == nullptr) d.type = 0;
  // Leaves no step chosen; the list's own selection then sets current through SeqCnf_TblSetVal.
  d.current = 0;
  // Setting the count to 0 before the real count makes the LISTCTRL rebuild every row, even when
  // the number of rows is unchanged.
  LISTCTRL_SetItemCount(s.table, 0);
  LISTCTRL_SetItemCount(s.table, static_cast<int>(d.count));
}

// After a step was chosen or inserted: the table shows and selects it.
void _SelectCurrentRow() {
  SeqCnfState& s = m_SeqCnf;
  LISTCTRL_SelItem(s.table, static_cast<int>(s.draft.current));
  WM_SetFocus(s.table);
  MENU_SetSel(s.core.menu, 1);
  WM_InvalidateWindow(s.core.client);
}

void _MenuBack() {
  SeqCnfState& s = m_SeqCnf;
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  WM_InvalidateWindow(s.core.client);
}

void _Apply() {
  SeqCnfState& s = m_SeqCnf;
  // The menu is painted before the instrument call so it is up to date while the write runs.
  WM_Paint(s.core.menu);
  if (s.table == 0) return;
  const SeqDraft& d = s.draft;
  // The last argument is 1 here. Every other call to HW_updateTable in this file passes 0.
  if (HW_updateTable(d.type, d.count, 1) != 0) {
    // The bridge has shown the instrument's refusal.
    if (d.count < kMinimumSteps) _ShowBox(kLengthText, kOk, kIdApply, 117, 166, 56);
    return;
  }
  // Restores the menu selection that matches where the focus is: 1 while the table has it, -1
  // otherwise.
  MENU_SetSel(s.core.menu, WM_GetFocus() == s.table ? 1 : -1);
}

}  // namespace

int buildTableMenu() {
  SeqCnfState& s = m_SeqCnf;
  const std::uint16_t mask = s.seqType != 0 ? kAdvancedTableMask : kNormalTableMask;
  return screens::buildMenu(m_aSeqTableMenu, mask, s.menu, nullptr);
}

void openTableView(bool pushTitle) {
  SeqCnfState& s = m_SeqCnf;
  SeqDraft& d = s.draft;
  // The draft is reset on every opening. In any function mode other than normal or advanced it
  // stays empty with type 0, and the view shows the normal header with no rows.
  d = SeqDraft{};
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  if (mode == kModeNormal || mode == kModeAdvanced) {
    const auto type = static_cast<std::uint8_t>(mode == kModeAdvanced ? kTypeAdvSeq : kTypeSeq);
    std::uint32_t rows = 0;
    d.rows = static_cast<DWL_SEQ_TBL_INF*>(HW_getDraftTable(type, &rows, nullptr, nullptr));
    if (d.rows != nullptr) {
      d.type = type;
      d.count = rows;
    }
  }
  d.current = d.count > 0 ? 1 : 0;
  // The header is copied so NumItems can be set without touching the constant headers.
  LCHEADER header = kHeaders[d.type == kTypeAdvSeq ? 1 : 0];
  header.NumItems = static_cast<std::int32_t>(d.count);
  s.table = createTable(s.core, header, 87, 26, 227, 119);
  rebuildMenu();
  WM_SetFocus(s.core.menu);
  // closeTableView removes this title level again with DT_DeleteLastMenuLevel.
  if (pushTitle) pushSecondLevel("Table");
  WM_InvalidateWindow(s.core.client);
}

void dropTableView() {
  SeqCnfState& s = m_SeqCnf;
  // Passes 0 and skips the menu and title steps, because the screen itself is going away.
  if (s.table != 0) WM_DeleteWindowEx(s.table, 0);
  s.table = 0;
}

void closeTableView() {
  SeqCnfState& s = m_SeqCnf;
  // Returning early when no table exists keeps the title level from being removed twice.
  if (s.table == 0) return;
  WM_DeleteWindowEx(s.table, 1);
  s.table = 0;
  rebuildMenu();
  WM_SetFocus(s.core.menu);
  DT_DeleteLastMenuLevel();
  WM_InvalidateWindow(s.core.client);
}

void tableCommand(std::uint16_t id, int flags) {
  SeqCnfState& s = m_SeqCnf;
  switch (id) {
    case kIdApply:
      _Apply();
      return;
    case kIdGoToStep: {
      if (s.table == 0) return;
      if (s.draft.count == 0) {
        _ShowEmpty(id);
        return;
      }
      // The editor writes through SeqCnf_TblSetVal under kIdGoToStep, which moves current. Enter
      // then reaches completeTableEditor.
      const WM_HWIN editor = createNumericEditor(s.core, 160, 69, 80, 23, kEditorId, flags, kEditorTextLength, 0, id,
                                                 0, SeqCnf_TblSetVal, SeqCnf_SCPItostr);
      editorOpened(s.core, editor, kEditorNumeric, id);
      return;
    }
    case kIdInsertStep:
      if (s.table == 0) return;
      if (s.draft.count == 0) {
        // An empty table takes its first step directly, without the position list. The count is
        // then set to 0 and back so the list shows the new row.
        _AppendFirst();
        LISTCTRL_SetItemCount(s.table, 0);
        LISTCTRL_SetItemCount(s.table, static_cast<int>(s.draft.count));
        _MenuBack();
        return;
      }
      // The list opens with row 1 (" Below") selected.
      editorOpened(s.core, createChoiceList(s.core, gb_plbInsStepMode, 175, 61, 50, 45, kListId, flags, 1),
                   kEditorChoice, id);
      return;
    case kIdDeleteStep:
      if (s.table == 0) return;
      if (_ValidRow()) {
        // The step number is formatted into s.text so the box shows which step would be deleted.
        std::snprintf(s.text, sizeof s.text, kDeleteStepText, static_cast<int>(s.draft.current));
        _ShowBox(s.text, kNoYes, id, 102, 196, 67);
      } else {
        _ShowEmpty(id);
      }
      return;
    case kIdDeleteTable:
      if (s.table == 0) return;
      // This checks the list's own item count, not the draft's.
      if (LISTCTRL_GetItemCount(s.table) > 0)
        _ShowBox(kDeleteTableText, kNoYes, id, 117, 166, 66);
      else
        _ShowEmpty(id);
      return;
    case kIdLoadTable:
      _Reload();
      _MenuBack();
      return;
    default:
      return;
  }
}

void completeTableEditor(std::uint16_t id) {
  SeqCnfState& s = m_SeqCnf;
  if (s.table == 0) return;
  // The table counts every row it inserts, whatever the draft answered: it inserts only
  // a step the draft has room for (a full draft shows its refusal).
  if (id == kIdInsertStep && _DraftTakesAStep())
    LISTCTRL_InsertItem(s.table, static_cast<unsigned short>(LISTBOXEX_GetSel(s.core.editor)));
  _SelectCurrentRow();
}

bool answerTableBox(const WM_MESSAGE* msg) {
  SeqCnfState& s = m_SeqCnf;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (answer == nullptr) return false;
  const int id = answer->id;
  // Boxes from other commands are left to the caller by returning false.
  if (id != kIdApply && (id < kIdGoToStep || id > kIdDeleteTable)) return false;
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  // A deletion happens only on Yes. Every other answer just repaints the table, or repaints the
  // work area when the table is gone.
  if (answer->answer == MB_ANSWER_YES && id == kIdDeleteStep && s.table != 0)
    LISTCTRL_DeleteItem(s.table, -1);
  else if (answer->answer == MB_ANSWER_YES && id == kIdDeleteTable && s.table != 0)
    LISTCTRL_DeleteAllItems(s.table);
  else if (s.table != 0)
    WM_InvalidateWindow(s.table);
  else
    WM_InvalidateRect(s.core.client, &kWorkArea);
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  return true;
}

}  // namespace seqcnf

using seqcnf::m_SeqCnf;

int SeqCnf_TblGetVal(unsigned short id, S_GenAtt* value) {
  using namespace seqcnf;
  if (value == nullptr) return 0;
  // The value is cleared first, so a caller gets an empty value when there is no draft or no valid
  // row.
  value->Clear();
  if (!_HasDraft()) return 0;
  const SeqDraft& d = _Draft();
  switch (id) {
    // The step ids answer current even for an empty table, where it is 0.
    case kIdGoToStep:
    case kIdSelStep:
      value->SetTag(kGenAttU16);
      value->SetValue(static_cast<std::uint16_t>(d.current));
      return 0;
    default:
      break;
  }
  if (!_ValidRow()) return 0;
  const DWL_SEQ_TBL_INF& row = _CurrentRow();
  switch (id) {
    case kIdSegNum:
      value->SetTag(kGenAttU16);
      value->SetValue(row.segment());
      break;
    case kIdRepeat:
      value->SetTag(kGenAttU32);
      value->SetValue(row.repeatCount());
      break;
    case kIdJumpBit:
      value->SetTag(kGenAttU8);
      value->SetValue(static_cast<std::uint8_t>(row.jumpFlag() ? 1 : 0));
      break;
    default:
      break;
  }
  return 0;
}

int SeqCnf_TblSetVal(unsigned short id, S_GenAtt* value) {
  using namespace seqcnf;
  if (!_HasDraft()) return _NoDraft();
  SeqDraft& d = _Draft();
  if (value == nullptr) return _Refuse();
  const long double v = numedit::number(*value);
  // The comparison is done in long double, so an out-of-range or negative input is refused before
  // any cast.
  const auto within = [v](std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; };
  switch (id) {
    case kIdGoToStep:
    case kIdSelStep:
      // Example: with 5 steps, 6 is refused and 3 makes step 3 current.
      if (within(1, d.count)) {
        d.current = static_cast<std::uint32_t>(v);
        return 0;
      }
      // The list selecting row 1 of an empty table.
      if (id == kIdSelStep && v == 1 && d.count == 0 && d.current == 0) return kRowRefused;
      return _Refuse();
    case kIdSegNum:
      // Example: in a normal draft, 32000 is the highest segment number; it fits the 16-bit cast
      // below.
      if (!_ValidRow() || !within(1, _Limits().number)) return _Refuse();
      _CurrentRow().setSegment(static_cast<std::uint16_t>(v));
      return 0;
    case kIdRepeat:
      if (!_ValidRow() || !within(1, _Limits().repeat)) return _Refuse();
      _CurrentRow().setRepeatCount(static_cast<std::uint32_t>(v));
      return 0;
    case kIdJumpBit: {
      if (!_ValidRow() || !within(0, 1)) return _Refuse();
      DWL_SEQ_TBL_INF& row = _CurrentRow();
      // Only the flag bit is changed; the other bits of the jump byte stay as they were. 1 sets
      // the bit and 0 clears it.
      const auto rest = static_cast<std::uint8_t>(row.jump() & ~DWL_SEQ_TBL_INF::kJumpFlag);
      row.setJump(static_cast<std::uint8_t>(rest | (v >= 1 ? DWL_SEQ_TBL_INF::kJumpFlag : 0)));
      return 0;
    }
    default:
      return _Refuse();
  }
}

int SeqCnf_SCPItostr(unsigned short id, S_GenAtt* value, int width, char* text) {
  S_GenAtt local{};
  // A local value is used when the caller passes none, so HW_AttValToStr always gets a filled
  // value.
  S_GenAtt* v = value != nullptr ? value : &local;
  SeqCnf_TblGetVal(id, v);
  return HW_AttValToStr(id, v, width, text);
}

void SeqCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count) {
  using namespace seqcnf;
  if (columns == nullptr || texts == nullptr) return;
  const bool valid = _HasDraft() && _ValidRow();
  // texts holds the cells back to back, each TextSize bytes (at least 1). Example: with sizes 6
  // and 10, the second cell starts at byte 6 and holds at most 9 characters.
  char* cell = texts;
  for (int c = 0; c < count; ++c) {
    const LCCOLUMN& col = columns[c];
    const auto size = static_cast<std::size_t>(std::max(col.TextSize, 1));
    const auto attr = static_cast<unsigned short>(col.AttrId);
    char text[kNumTextSize] = {};
    S_GenAtt v{};
    SeqCnf_TblGetVal(attr, &v);
    // Without a valid row, the segment, repeat and jump cells show 1, 1 and 0, the values a newly
    // inserted step gets.
    if (!valid) {
      if (attr == kIdSegNum) {
        v.SetTag(kGenAttU16);
        v.SetValue(static_cast<std::uint16_t>(1));
      } else if (attr == kIdRepeat) {
        v.SetTag(kGenAttU32);
        v.SetValue(static_cast<std::uint32_t>(1));
      } else if (attr == kIdJumpBit) {
        v.SetTag(kGenAttU8);
        v.SetValue(static_cast<std::uint8_t>(0));
      }
    }
    const bool known = attr == kIdSelStep || attr == kIdGoToStep || attr == kIdSegNum || attr == kIdRepeat ||
                       attr == kIdJumpBit;
    if (!known) {
      std::strcpy(text, "--");
    } else if ((col.Flags & LCCOLUMN_FLAG_CHOICE) != 0 && col.ppChoices != nullptr) {
      // The index is read at the width the value's tag names.
      std::uint32_t index = 0;
      if (v.Tag() == kGenAttU8)
        index = v.Value<std::uint8_t>();
      else if (v.Tag() == kGenAttU16)
        index = v.Value<std::uint16_t>();
      else
        index = v.Value<std::uint32_t>();
      std::uint32_t n = 0;
      while (col.ppChoices[n] != nullptr) ++n;
      // An index past the end of the choice list shows "--".
      std::strncpy(text, index < n ? col.ppChoices[index] : "--", sizeof text - 1);
    } else {
      HW_AttValToStr(attr, &v, 0, text);
    }
    // Zeroing the cell and copying at most size - 1 characters keeps every cell terminated.
    std::memset(cell, 0, size);
    std::strncpy(cell, text, size - 1);
    cell += size;
  }
}

// The row and count arguments are ignored; the new step is placed relative to current.
void SeqCnf_InsertItem(int, int, unsigned short mode) { seqcnf::_Insert(mode); }

void SeqCnf_DeleteItem(int index) {
  using namespace seqcnf;
  if (!_HasDraft()) {
    _NoDraft();
    return;
  }
  SeqDraft& d = _Draft();
  // Index -2, or a table of at most one step, empties the draft. Any other index removes the
  // current step, not the step at that index.
  if (index == -2 || d.count <= 1) {
    d.count = 0;
    d.current = 0;
  } else if (_ValidRow()) {
    // Example: with count 4 and current 2, rows[2..4) move to rows[1..3) and count becomes 3.
    // current stays 2 and now names the former step 3.
    std::copy(d.rows + d.current, d.rows + d.count, d.rows + d.current - 1);
    d.count -= 1;
  }
  HW_updateTable(d.type, d.count, 0);
}
