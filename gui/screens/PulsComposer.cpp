// The digital pulse screen's composer table: the draft of the fast or linear pattern
// table, its LISTCTRL and model, and the table's menu commands and boxes.
#include "gui/screens/PulsComposer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/PatternRows.h"
#include "gui/screens/PulseState.h"
#include "gui/screens/ScreenTables.h"
#include "gui/screens/TableView.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/Header.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumFormat.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"

namespace pulsegen {

using namespace screens;
using pattern_rows::FastRow;
using pattern_rows::LinearRow;

namespace {

// Returned by the row functions and also shown as a message number by DT_DispErrMessage.
constexpr int kRowRefused = 115;
constexpr int kRowCommandError = 1;

// Limits of the cells.
constexpr double kLevelLimit = 2.0;           // volts, either sign
// Both limits are inclusive, so any time from 9.99e-10 s to 1.00001 s is accepted.
constexpr double kShortestTime = 9.99e-10;    // seconds
constexpr double kLongestTime = 1.00001;      // seconds
// A new row.
constexpr float kNewFirstLevel = 0.5f;
constexpr float kNewLastLevel = 1.5f;
constexpr float kNewFastLevel = 1.5f;
constexpr double kNewTime = 2e-4;

// Choice 0 inserts above and 1 below. kAppend (2) is never offered in the list; Append Line and
// the table reset pass it directly.
const char* const gb_plbInsPulseStep[] = {" Above", " Below", nullptr};
constexpr int kInsertBelow = 1;
constexpr int kAppend = 2;

// Flags 0x01 and 0x21 both carry bit 0x01, and 0x10 is matched too, so PulsCnf_GetItemData fills
// all four columns of either table.
constexpr std::array<LCCOLUMN, 4> kFastColumns = {{
    {"Segm", 24, 6, kIdEditStep, 0x01, nullptr},
    {"Level\n(V)", 44, 10, kIdFastLevel, 0x10, nullptr},
    {"Segment\nDuration", 68, 16, kIdSegmentDuration, 0x21, nullptr},
    {"Pattern\nDuration", 68, 16, kIdPatternDuration, 0x21, nullptr},
}};
constexpr std::array<LCCOLUMN, 4> kLinearColumns = {{
    {"Segm", 28, 6, kIdEditStep, 0x01, nullptr},
    {"Initial\n Level(V)", 52, 10, kIdInitialLevel, 0x10, nullptr},
    {"Final\n Level(V)", 52, 10, kIdFinalLevel, 0x10, nullptr},
    {"Transition\nTime", 70, 16, kIdTransitionTime, 0x21, nullptr},
}};

// Rows numbered from 1, column 1 first, a current cell.
constexpr std::int32_t kTableFlags = 0x13;
// Both tables share the same callbacks. NumItems is left 0 here and set to the draft's row count
// in openComposer.
constexpr LCHEADER makeHeader(const LCCOLUMN* columns) {
  return LCHEADER{columns,          4,
                  22,               12,
                  2,                kIdEditStep,
                  0,                kTableFlags,
                  PulsCnf_InsertItem, PulsCnf_GetItemData,
                  PulsCnf_DeleteItem, PulsCnf_SetVal,
                  PulsCnf_GetVal,   PulsCnf_Valtostr};
}
// Index 0 holds the fast header and 1 the linear one, the order openComposer picks them by
// _Fast().
constexpr std::array<LCHEADER, 2> kHeaders = {makeHeader(kFastColumns.data()), makeHeader(kLinearColumns.data())};

constexpr std::array<MENU_SOURCE, 9> m_aComposerMenu = {{
    {"Apply\nChanges", kIdApply},
    {"Edit\nStep", kIdEditStep},
    {"Insert\nStep", kIdInsertStep},
    {"Append\nLine", kIdAppendLine},
    {"Delete\nLine", kIdDeleteLine},
    {"Delete\nTable", kIdDeleteTable},
    {"Transition\nType", kAttTransitionType},
    {"Resolution\nType", kAttResolutionType},
    {"Resolution", kAttResolution},
}};
// 0x1FF enables all nine entries. 0x100 is the ninth, Resolution, which is masked out when the
// resolution type is 0.
constexpr std::uint16_t kComposerAll = 0x1FF;
constexpr std::uint16_t kResolutionBit = 0x100;

constexpr int kTableX = 87;
constexpr int kTableY = 26;
constexpr int kTableW = 227;
constexpr int kFastTableH = 152;
constexpr int kLinearTableH = 139;
constexpr int kTotalId = 528;
constexpr int kTotalX = 199;
constexpr int kTotalY = 171;
constexpr int kTotalW = 100;
constexpr int kTotalCaptionX = 95;
constexpr std::uint32_t kTotalFormat = 0x8509;
constexpr std::uint32_t kTimeFormat = 0x8508;
constexpr std::uint32_t kLevelFormat = 0x1D04;
constexpr std::uint32_t kRowFormat = 0x400;
constexpr int kEditorId = 256;
constexpr int kListId = 272;
constexpr int kEditorTextLength = 20;

const char* const kDeleteLineText = "Do you really want to\ndelete line [ %d ] from\nthe pulse table?";
const char* const kDeleteTableText = "Do you really want\nto delete the entire\npulse table?";
const char* const kSizeText = "Pulse table size >= 1";

ComposerDraft& _Draft() { return m_Pulse.draft; }
bool _Fast() { return _Draft().type == kTableFast; }
bool _HasRows() { return _Draft().rows != nullptr; }
// A row is valid only when a draft was read and current lies in 1..count. Current 0 means no row
// is chosen.
bool _ValidRow() {
  const ComposerDraft& d = _Draft();
  return _HasRows() && d.current >= 1 && d.current <= d.count;
}
// Rows by their 1-based number.
FastRow _FastRow(std::uint32_t row) { return FastRow(_Draft().rows, row - 1); }
// Row 0 would point one row before the buffer, so callers pass only numbers of 1 or more.
LinearRow _LinearRow(std::uint32_t row) { return LinearRow(_Draft().rows, row - 1); }
std::size_t _RowSize() { return _Fast() ? FastRow::kSize : LinearRow::kSize; }

// A level is accepted when it lies between -2 V and 2 V inclusive.
bool _LevelAccepted(long double v) { return v == 0 || (v >= -kLevelLimit && v <= kLevelLimit); }
bool _TimeAccepted(long double v) { return v >= kShortestTime && v <= kLongestTime; }

// The fast rows' pattern durations again from `row` on, each its predecessor's plus its
// own segment duration (row 1 its own).
void _RunningSums(std::uint32_t row) {
  // Example: with segments 1e-3, 2e-3 and 3e-3, a call from row 2 starts at row 1's 1e-3 and
  // writes 3e-3 and 6e-3. A row argument of 0 is treated as 1.
  const ComposerDraft& d = _Draft();
  double sum = row > 1 ? _FastRow(row - 1).pattern() : 0.0;
  for (std::uint32_t r = std::max<std::uint32_t>(row, 1); r <= d.count; ++r) {
    FastRow f = _FastRow(r);
    sum += f.segment();
    f.setPattern(sum);
  }
}

// Computes the total in full only when the table opens. After that, d.total is kept up to date
// step by step by _SetLinear, _FillNewRow and deleteRow.
double _LinearTotal() {
  const ComposerDraft& d = _Draft();
  double total = 0.0;
  for (std::uint32_t r = 1; r <= d.count; ++r) total += _LinearRow(r).time();
  return total;
}

// s.totalText is also drawn by paintComposer. The label exists only for a linear table.
void _ShowTotal() {
  PulseState& s = m_Pulse;
  HW_dtostr(s.draft.total, "s", kTotalFormat, 0, s.totalText);
  if (s.totalLabel != 0) STATIC_SetText(s.totalLabel, s.totalText);
}

void _ShowSizeBox(int id) { showTableBox(m_Pulse.core, m_Pulse.box, kSizeText, kBoxOk, id, 117, 166, 58); }

// After a step was chosen, inserted or appended: the table shows and selects it.
void _SelectCurrentRow() {
  // Menu item 1 is Edit Step.
  PulseState& s = m_Pulse;
  if (s.table == 0) return;
  LISTCTRL_SelItem(s.table, static_cast<int>(s.draft.current));
  WM_SetFocus(s.table);
  MENU_SetSel(s.core.menu, 1);
  WM_InvalidateWindow(s.core.client);
}

// Inserts through the table, which counts the new row; a refused row is taken back.
void _InsertThroughTable(unsigned short position) {
  // LISTCTRL_InsertItem reaches insertRow through PulsCnf_InsertItem, which drops the result. The
  // unchanged count is the only sign of a refusal, and resetting the item count drops the table's
  // phantom row.
  PulseState& s = m_Pulse;
  const std::uint32_t before = s.draft.count;
  LISTCTRL_InsertItem(s.table, position);
  if (s.draft.count == before) {
    LISTCTRL_SetItemCount(s.table, static_cast<int>(before));
    DT_DispErrMessage(kRowRefused);
  }
}

void _Apply() {
  PulseState& s = m_Pulse;
  if (!_HasRows()) {
    // The table could not be read: writing the empty draft would erase the instrument's.
    DT_DispErrMessage(kRowRefused);
    return;
  }
  // Only Apply passes 1 as the last argument; the row edits pass 0.
  HW_updateTable(s.draft.type, s.draft.count, 1);
  MENU_SetSel(s.core.menu, WM_GetFocus() == s.table ? 1 : -1);
}

// The draft's own cell values of the current row (levels float, times double).
double _CellValue(std::uint16_t id) {
  // Returns 0 for no valid row or a foreign id. Float levels are widened to double.
  if (!_ValidRow()) return 0.0;
  const std::uint32_t row = _Draft().current;
  switch (id) {
    case kIdInitialLevel:
      return _LinearRow(row).initial();
    case kIdFinalLevel:
      return _LinearRow(row).final();
    case kIdTransitionTime:
      return _LinearRow(row).time();
    case kIdFastLevel:
      return _FastRow(row).level();
    case kIdSegmentDuration:
      return _FastRow(row).segment();
    case kIdPatternDuration:
      return _FastRow(row).pattern();
    default:
      return 0.0;
  }
}

// Only the open table's own columns can be written; the other table's ids are refused.
bool _OwnColumn(std::uint16_t id) {
  if (_Fast()) return id == kIdFastLevel || id == kIdSegmentDuration || id == kIdPatternDuration;
  return id == kIdInitialLevel || id == kIdFinalLevel || id == kIdTransitionTime;
}

// A bad level gives kRowCommandError, while a bad time gives kRowRefused. Example: with a total of
// 1e-3 s and a row time of 2e-4 s, setting 5e-4 s makes the total 1.3e-3 s.
int _SetLinear(std::uint16_t id, long double v) {
  ComposerDraft& d = _Draft();
  LinearRow row = _LinearRow(d.current);
  switch (id) {
    case kIdInitialLevel:
      if (!_LevelAccepted(v)) return kRowCommandError;
      // Every later row starts where its predecessor ends.
      if (d.current != 1) return kRowRefused;
      row.setInitial(static_cast<float>(v));
      return 0;
    case kIdFinalLevel:
      if (!_LevelAccepted(v)) return kRowCommandError;
      row.setFinal(static_cast<float>(v));
      // Keeps the chain intact: the next row's initial level follows this row's final level.
      if (d.current < d.count) _LinearRow(d.current + 1).setInitial(static_cast<float>(v));
      return 0;
    case kIdTransitionTime:
      if (!_TimeAccepted(v)) return kRowRefused;
      d.total += static_cast<double>(v) - row.time();
      row.setTime(static_cast<double>(v));
      _ShowTotal();
      return 0;
    default:
      return kRowRefused;
  }
}

// previous is read before any write, so the pattern-duration case measures against the old sums.
// reselect records the column (2 segment, 3 pattern) that composerCellEdited selects again.
int _SetFast(std::uint16_t id, long double v) {
  ComposerDraft& d = _Draft();
  FastRow row = _FastRow(d.current);
  const double previous = d.current > 1 ? _FastRow(d.current - 1).pattern() : 0.0;
  switch (id) {
    case kIdFastLevel:
      if (!_LevelAccepted(v)) return kRowRefused;
      row.setLevel(static_cast<float>(v));
      return 0;
    case kIdSegmentDuration:
      if (!_TimeAccepted(v)) return kRowRefused;
      row.setSegment(static_cast<double>(v));
      _RunningSums(d.current);
      d.reselect = 2;
      return 0;
    case kIdPatternDuration: {
      const double lower = d.current == 1 ? kShortestTime : previous;
      // Example: if the previous row ends at 3e-3 s, entering 5e-3 s sets this segment to 2e-3 s.
      // The accepted range is 3e-3 s to 3e-3 + 1.00001 s.
      if (v < lower || v > lower + kLongestTime) return kRowRefused;
      row.setSegment(d.current == 1 ? static_cast<double>(v) : static_cast<double>(v) - previous);
      _RunningSums(d.current);
      d.reselect = 3;
      return 0;
    }
    default:
      return kRowRefused;
  }
}

// A new row at `index` (1-based) with the defaults of its table type.
void _FillNewRow(std::uint32_t index) {
  // Runs with d.count already including the new row, so index < count means a row follows. A
  // linear row joins its neighbours, or uses 0.5 V and 1.5 V at the ends. A fast row shifts every
  // later pattern duration by 2e-4 s.
  ComposerDraft& d = _Draft();
  if (_Fast()) {
    FastRow row = _FastRow(index);
    row.setLevel(kNewFastLevel);
    row.setSegment(kNewTime);
    _RunningSums(index);
    return;
  }
  LinearRow row = _LinearRow(index);
  row.setInitial(index > 1 ? _LinearRow(index - 1).final() : kNewFirstLevel);
  row.setFinal(index < d.count ? _LinearRow(index + 1).initial() : kNewLastLevel);
  row.setTime(kNewTime);
  d.total += kNewTime;
  _ShowTotal();
}

}  // namespace

int insertRow(unsigned short position) {
  // The draft is grown to count+1 first, and a refusal returns before any row moves. Example:
  // count 3, current 1, Above gives index 2 (the clamp), rows 2-3 move to 3-4, and the new row
  // becomes 2. Below from current 2 gives index 3.
  ComposerDraft& d = _Draft();
  if (!_HasRows()) return kRowRefused;
  if (HW_updateTable(d.type, d.count + 1, 0) != 0) return kRowRefused;
  if (position == kInsertBelow) d.current += 1;
  std::uint32_t index = 0;
  if (position >= kAppend || d.count == 0) {
    index = d.count + 1;
  } else {
    // The new row takes the current row's place, never the first.
    index = std::clamp<std::uint32_t>(d.current, 2, d.count + 1);
    pattern_rows::moveRows(d.rows, _RowSize(), index - 1, index, d.count - (index - 1));
  }
  d.count += 1;
  d.current = index;
  _FillNewRow(index);
  return 0;
}

int deleteRow(int row) {
  // Only -2 is special and clears the table. Any other value deletes the current row, whatever its
  // number. The draft is shrunk to the new count last, and a refusal there returns kRowRefused.
  ComposerDraft& d = _Draft();
  if (!_HasRows()) return kRowRefused;
  if (row == -2) {
    d.count = 0;
    d.current = 0;
    d.total = 0.0;
    if (!_Fast()) _ShowTotal();
  } else if (_ValidRow()) {
    const std::uint32_t at = d.current;
    if (!_Fast()) {
      d.total -= _LinearRow(at).time();
      _ShowTotal();
    }
    // Example: count 4, at 2 moves rows 3-4 down to 2-3. The linear total was reduced before the
    // move, while the row's time could still be read.
    pattern_rows::moveRows(d.rows, _RowSize(), at, at - 1, d.count - at);
    d.count -= 1;
    if (_Fast()) {
      _RunningSums(at);
    } else if (at > 1 && at <= d.count) {
      // The row now in its place starts where the previous row ends.
      _LinearRow(at).setInitial(_LinearRow(at - 1).final());
    }
    if (d.current > d.count) d.current = d.count;
  }
  return HW_updateTable(d.type, d.count, 0) != 0 ? kRowRefused : 0;
}

void openComposer(bool transitionChange) {
  // On first entry (no table) the function is switched to pattern mode 0; otherwise the old
  // windows are closed. transitionChange keeps the type that transitionTypeEdited stored. With no
  // draft (null rows) the count is 0 and every edit is refused.
  PulseState& s = m_Pulse;
  ComposerDraft& d = s.draft;
  setTitle(s.titlePattern, "Pulse\nComposer");
  s.variant = 1;
  s.view = kViewPulse;
  if (s.table == 0) {
    writeWhole(att::kFunctionMode, kGenAttU16, 6);
    writeWhole(att::kPatternMode, kGenAttU8, 0);
  } else {
    closeComposer();
  }
  if (!transitionChange) d.transition = HW_GetWholeValue(kAttTransitionType) == 0 ? kTableFast : kTableLinear;
  d.type = d.transition;
  d.reselect = 0;
  std::uint32_t rows = 0;
  d.rows = static_cast<std::uint8_t*>(HW_getDraftTable(d.type, &rows, nullptr, nullptr));
  d.count = d.rows != nullptr ? rows : 0;
  d.current = 0;
  // The header is copied so the row count can be set without touching the shared constant.
  LCHEADER header = kHeaders[_Fast() ? 0 : 1];
  header.NumItems = static_cast<std::int32_t>(d.count);
  s.table = createTable(s.core, header, kTableX, kTableY, kTableW, _Fast() ? kFastTableH : kLinearTableH);
  deleteLabels();
  if (!_Fast()) {
    d.total = _LinearTotal();
    s.totalLabel = createValueStatic(s.core, kTotalX, kTotalY, kTotalW, kTotalId);
    _ShowTotal();
  }
  setMenu(composerMenu());
  WM_SetFocus(s.core.menu);
  WM_InvalidateWindow(s.core.client);
}

void closeComposer() {
  // A zero table handle is what every other composer function checks for "composer closed".
  PulseState& s = m_Pulse;
  if (s.totalLabel != 0) WM_DeleteWindowEx(s.totalLabel, 0);
  s.totalLabel = 0;
  if (s.table != 0) WM_DeleteWindowEx(s.table, 0);
  s.table = 0;
}

int composerMenu() {
  PulseState& s = m_Pulse;
  std::uint16_t mask = kComposerAll;
  if (HW_GetWholeValue(kAttResolutionType) == 0) mask &= static_cast<std::uint16_t>(~kResolutionBit);
  return screens::buildMenu(m_aComposerMenu, mask, std::span<MENU>(s.menu.data(), kMenuItems), nullptr);
}

void composerCommand(std::uint16_t id, int flags) {
  // Commands are ignored while no table is open. Deleting a line or the table needs at least two
  // rows; otherwise the size box is shown, as it is for Edit Step on an empty table.
  PulseState& s = m_Pulse;
  if (s.table == 0) return;
  const ComposerDraft& d = s.draft;
  switch (id) {
    case kIdApply:
      _Apply();
      return;
    case kIdEditStep: {
      if (d.count == 0) {
        _ShowSizeBox(id);
        return;
      }
      const WM_HWIN editor = createNumericEditor(s.core, 144, 69, 110, 23, kEditorId, flags, kEditorTextLength, 0, id,
                                                 0, PulsCnf_SetVal, PulsCnf_Valtostr);
      editorOpened(s.core, editor, kEditorNumeric, id);
      return;
    }
    case kIdInsertStep:
      editorOpened(s.core, createChoiceList(s.core, gb_plbInsPulseStep, 175, 61, 50, 31, kListId, flags, kInsertBelow),
                   kEditorChoice, id);
      return;
    case kIdAppendLine:
      _InsertThroughTable(kAppend);
      _SelectCurrentRow();
      return;
    case kIdDeleteLine: {
      const int selected = LISTCTRL_GetSelectedItem(s.table);
      if (selected >= 0 && d.count >= 2) {
        std::snprintf(s.text, sizeof s.text, kDeleteLineText, selected);
        showTableBox(s.core, s.box, s.text, kBoxNoYes, id, 102, 196, 67);
      } else {
        _ShowSizeBox(id);
      }
      return;
    }
    case kIdDeleteTable:
      if (d.count >= 2)
        showTableBox(s.core, s.box, kDeleteTableText, kBoxNoYes, id, 117, 166, 66);
      else
        _ShowSizeBox(id);
      return;
    default:
      return;
  }
}

void completeComposerEditor(std::uint16_t id, int selection) {
  // A negative selection inserts nothing but still reselects the current row.
  PulseState& s = m_Pulse;
  if (s.table == 0) return;
  if (id == kIdInsertStep && selection >= 0) _InsertThroughTable(static_cast<unsigned short>(selection));
  _SelectCurrentRow();
}

bool transitionTypeEdited() {
  // Returns true only when the table is open and the attribute's type differs from the draft's.
  // The composer then reopens on the other type's draft.
  PulseState& s = m_Pulse;
  const std::uint8_t type = HW_GetWholeValue(kAttTransitionType) == 0 ? kTableFast : kTableLinear;
  if (s.table == 0 || type == s.draft.type) return false;
  s.draft.transition = type;
  openComposer(true);
  return true;
}

bool answerComposerBox(const WM_MESSAGE* msg) {
  // Handles only the answers to the three composer boxes. After a table delete, one default row is
  // appended through the table, so the table is left with a single row.
  PulseState& s = m_Pulse;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (answer == nullptr || s.table == 0) return false;
  const int id = answer->id;
  if (id != kIdEditStep && id != kIdDeleteLine && id != kIdDeleteTable) return false;
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  const bool yes = answer->answer == MB_ANSWER_YES;
  if (yes && id == kIdDeleteLine) {
    LISTCTRL_DeleteItem(s.table, -1);
    HW_updateTable(s.draft.type, s.draft.count, 0);
    WM_InvalidateWindow(s.core.client);
  } else if (yes && id == kIdDeleteTable) {
    LISTCTRL_DeleteAllItems(s.table);
    _InsertThroughTable(kAppend);
    HW_updateTable(s.draft.type, s.draft.count, 0);
  } else {
    WM_SetFocus(s.table);
    WM_InvalidateWindow(s.table);
    WM_InvalidateWindow(s.core.client);
  }
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  return true;
}

void composerCellEdited() {
  // The table's item count is reset only after a fast cell changed the sums. The cell is then
  // selected again in the column kept in reselect, and reselect is cleared so it happens once per
  // edit.
  PulseState& s = m_Pulse;
  ComposerDraft& d = s.draft;
  if (s.table == 0) return;
  const int current = static_cast<int>(d.current);
  if (current != LISTCTRL_LastVisiableItem(s.table) && d.current != d.count) {
    // The next row may have changed with this one.
    LISTCTRL_InvalidateItem(s.table, -1);
    WM_InvalidateWindow(s.table);
  }
  if (!_Fast() || d.reselect == 0) return;
  const int selected = LISTCTRL_GetSelectedItem(s.table);
  const int column = d.reselect;
  d.reselect = 0;
  LISTCTRL_SetItemCount(s.table, static_cast<int>(d.count));
  LISTCTRL_SelISel(s.table, selected, column);
  if (selected == 1) d.current = 1;
}

// Only the linear table shows the pattern-duration total.
void paintComposer() {
  const PulseState& s = m_Pulse;
  if (s.table == 0 || _Fast()) return;
  drawSmallText("Pattern Duration:", kTotalCaptionX, kTotalY, kLabelGreen);
  if (!s.core.active) {
    drawSmallText(s.totalText, kTotalX, kTotalY, kWhite);
    WM_Paint(s.table);
  }
}

}  // namespace pulsegen

using pulsegen::m_Pulse;

// Answers only the step id, with the current row as U32. For any other id the value is left
// cleared and 0 is returned.
int PulsCnf_GetVal(unsigned short id, S_GenAtt* value) {
  if (value == nullptr) return 0;
  value->Clear();
  if (id != pulsegen::kIdEditStep) return 0;
  value->SetTag(kGenAttU32);
  value->SetValue(m_Pulse.draft.current);
  return 0;
}

// A step outside 1..count is refused. Cell ids need a valid current row and a column of the open
// table's type.
int PulsCnf_SetVal(unsigned short id, S_GenAtt* value) {
  using namespace pulsegen;
  ComposerDraft& d = m_Pulse.draft;
  if (value == nullptr || !_HasRows()) return kRowRefused;
  const long double v = numedit::number(*value);
  if (id == kIdEditStep) {
    if (v < 1 || v > d.count) return kRowRefused;
    d.current = static_cast<std::uint32_t>(v);
    return 0;
  }
  if (!_ValidRow() || !_OwnColumn(id)) return kRowRefused;
  return _Fast() ? _SetFast(id, v) : _SetLinear(id, v);
}

// Cell values always come from the draft's current row. When value is given, it is also filled
// with the typed number.
int PulsCnf_Valtostr(unsigned short id, S_GenAtt* value, int cursor, char* text) {
  using namespace pulsegen;
  if (text == nullptr) return 0;
  switch (id) {
    case kIdEditStep:
      if (value != nullptr) PulsCnf_GetVal(id, value);
      return HW_ltostr(static_cast<std::int32_t>(m_Pulse.draft.current), nullptr, kRowFormat, cursor, text);
    case kIdInitialLevel:
    case kIdFinalLevel:
    case kIdFastLevel: {
      const auto level = static_cast<float>(_CellValue(id));
      if (value != nullptr) {
        value->Clear();
        value->SetTag(kGenAttFloat);
        value->SetValue(level);
      }
      return HW_ftostr(level, nullptr, kLevelFormat, cursor, text);
    }
    case kIdTransitionTime:
    case kIdSegmentDuration:
    case kIdPatternDuration: {
      const double time = _CellValue(id);
      if (value != nullptr) {
        value->Clear();
        value->SetTag(kGenAttDouble);
        value->SetValue(time);
      }
      return HW_dtostr(time, "", kTimeFormat, cursor, text);
    }
    default:
      text[0] = '\0';
      return 0;
  }
}

// texts holds consecutive cells of each column's TextSize (at least 1). Each cell is zero-filled
// and truncated to size-1 characters, and skipped columns still advance the pointer.
void PulsCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count) {
  if (columns == nullptr || texts == nullptr) return;
  char* cell = texts;
  for (int c = 0; c < count; ++c) {
    const LCCOLUMN& col = columns[c];
    const auto size = static_cast<std::size_t>(std::max(col.TextSize, 1));
    if ((col.Flags & (0x01 | 0x08 | 0x10)) != 0) {
      char text[kNumTextSize] = {};
      PulsCnf_Valtostr(static_cast<unsigned short>(col.AttrId), nullptr, 0, text);
      std::memset(cell, 0, size);
      std::strncpy(cell, text, size - 1);
    }
    cell += size;
  }
}

// The two int arguments are ignored. A refusal shows only as an unchanged row count.
void PulsCnf_InsertItem(int, int, unsigned short position) { pulsegen::insertRow(position); }

void PulsCnf_DeleteItem(int row) { pulsegen::deleteRow(row); }
