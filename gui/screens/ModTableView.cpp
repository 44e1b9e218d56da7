// The table view of the modulation screen: which table a type edits, the control that
// shows it, its menu and commands, and the question and notice boxes.
#include <array>
#include <cstdio>

#include "gui/screens/MenuSource.h"
#include "gui/screens/ModTableState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "platform/guikit/GUI.h"

namespace modtbl {

using namespace screens;

namespace {

// The attribute written with an empty U8 value when a demo table is requested. _ModCnf_FetchTable
// sends it through _ModCnf_SetAttValue before it clears and re-reads the draft, so the rows it
// then reads are the instrument's demo rows.
constexpr std::uint16_t kIdLoadDemoCmd = 1122;
// What _ModCnf_FetchTable answers when the modulation type has no table or HW_getDraftTable hands
// back no rows. The draft has already been reset by then, so both cases leave it empty.
constexpr int kRowNoTable = 115;
// The fourth entry of the PSK and QAM menus, "User Data \nSymbols".
constexpr std::ptrdiff_t kUserEntryIndex = 3;
// Both preview traces (the carrier and the modulation).
constexpr int kPreviewBoth = 3;

// Columns (title, width, text size, attribute, editor flags) and control widths.
constexpr std::array<LCCOLUMN, 2> kKeyColumns = {{
    {"Line", 40, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Symbol", 50, 10, kIdSymbolBit, LCCOLUMN_FLAG_NUMERIC, nullptr},
}};
// Both frequency-hop kinds share these columns. The fixed-dwell header shows only the first two
// (count 2) and the variable-dwell header shows all three, so the dwell column must stay last.
constexpr std::array<LCCOLUMN, 3> kFhopColumns = {{
    {"Line", 35, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Frequency", 85, 16, kIdHopFrequency, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Dwell Time", 84, 16, kIdHopDwell, LCCOLUMN_FLAG_NUMERIC, nullptr},
}};
// Shared by both amplitude-hop kinds in the same way as the frequency-hop columns: count 2 hides
// the dwell column, count 3 shows it.
constexpr std::array<LCCOLUMN, 3> kAhopColumns = {{
    {"Line", 40, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Amplitude", 65, 16, kIdHopAmplitude, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Dwell Time", 84, 16, kIdAmplDwell, LCCOLUMN_FLAG_NUMERIC, nullptr},
}};
// The data-symbol cells of PSK and QAM add the binary flag to the numeric one. The symbol cells of
// the user tables are read-only, because a user row's symbol is its own index.
constexpr std::int32_t kBinaryCell = LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_BINARY;
constexpr std::int32_t kFixedCell = LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_READ_ONLY;
constexpr std::array<LCCOLUMN, 2> kPskColumns = {{
    {"Line", 40, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Symbol", 60, 10, kIdPskSymbol, kBinaryCell, nullptr},
}};
// The user PSK table edits only the one phase double of a PhaseRow. The symbol column just
// displays the row's index.
constexpr std::array<LCCOLUMN, 3> kPskUserColumns = {{
    {"", 24, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {" Symbol", 60, 10, kIdPskUserSymbol, kFixedCell, nullptr},
    {"Phase", 52, 16, kIdPhase, LCCOLUMN_FLAG_NUMERIC, nullptr},
}};
constexpr std::array<LCCOLUMN, 2> kQamColumns = {{
    {"Line", 40, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {"Symbol", 60, 10, kIdQamSymbol, kBinaryCell, nullptr},
}};
constexpr std::array<LCCOLUMN, 4> kQamUserColumns = {{
    {"", 24, 6, kIdEditLine, LCCOLUMN_FLAG_NUMERIC, nullptr},
    {" Symbol", 60, 10, kIdQamUserSymbol, kFixedCell, nullptr},
    {"I", 52, 16, kIdI, LCCOLUMN_FLAG_SIGNED, nullptr},
    {"Q", 52, 16, kIdQ, LCCOLUMN_FLAG_SIGNED, nullptr},
}};

// Rows numbered from 1, one cell current, column 1 first (column 2 for the user tables).
constexpr std::int32_t kDataFlags = 0x13;
constexpr std::int32_t kUserFlags = 0x15;

// Fills an LCHEADER from a column array. `count` may be smaller than N, so one array can serve a
// kind that shows only its leading columns. Every kind gets the same ModCnf_* model callbacks,
// which act on the draft's current row by cell id.
template <std::size_t N>
constexpr LCHEADER makeHeader(const std::array<LCCOLUMN, N>& columns, std::int32_t count, std::int32_t flags) {
  return LCHEADER{columns.data(),    count,           14,
                  12,                2,               kIdEditLine,
                  0,                 flags,           ModCnf_InsertItem,
                  ModCnf_GetItemData, ModCnf_DeleteItem, ModCnf_SetVal,
                  ModCnf_GetVal,     ModCnf_Valtostr};
}

// One header per table kind, by table type 13 to 22.
struct TableKind {
  // A template only: _ModCnf_CreateTableCtrl copies it and sets NumItems on the copy from the
  // draft's row count.
  LCHEADER header;
  // The control's width, passed to LISTCTRL_CreateAsChild and answered by tableWidth.
  int width;
};
// Indexed by table type minus DDT_ASK_TBL, so the order must follow the types 13 to 22 without
// gaps. For example, type 16 gives index 3, the variable-dwell frequency hops with all three
// columns and width 226.
constexpr std::array<TableKind, 10> kKinds = {{
    {makeHeader(kKeyColumns, 2, kDataFlags), 110},         // 13 ASK
    {makeHeader(kKeyColumns, 2, kDataFlags), 110},         // 14 FSK
    {makeHeader(kFhopColumns, 2, kDataFlags), 140},        // 15 frequency hops, fixed dwell
    {makeHeader(kFhopColumns, 3, kDataFlags), 226},        // 16 frequency hops, variable dwell
    {makeHeader(kAhopColumns, 2, kDataFlags), 125},        // 17 amplitude hops, fixed dwell
    {makeHeader(kAhopColumns, 3, kDataFlags), 211},        // 18 amplitude hops, variable dwell
    {makeHeader(kPskColumns, 2, kDataFlags), 120},         // 19 PSK data
    {makeHeader(kPskUserColumns, 3, kUserFlags), 158},     // 20 PSK user symbols
    {makeHeader(kQamColumns, 2, kDataFlags), 120},         // 21 QAM data
    {makeHeader(kQamUserColumns, 4, kUserFlags), 212},     // 22 QAM user symbols
}};

// Answers null for any type outside ASK..user QAM, including the 0 that tableTypeOf gives a type
// without a table. tableHeader and tableWidth then answer null or 0, and _ModCnf_CreateTableCtrl
// creates nothing.
const TableKind* _Kind(std::uint8_t type) {
  return type >= DDT_ASK_TBL && type <= DDT_NQAM_USR_TBL ? &kKinds[type - DDT_ASK_TBL] : nullptr;
}

// Where every kind's control sits in the screen's client window; only width and height vary by
// kind.
constexpr int kTableX = 87;
constexpr int kTableY = 26;
constexpr int kTableHeight = 96;
constexpr int kLowTableHeight = 81;  // PSK type 0: its summary panel starts higher

// The full menu of the data tables. User tables get only apply, edit and symbol size, because
// there the row count changes only through the symbol-size editor (see _ModCnf_TableAfterEdit).
constexpr std::array<MENU_SOURCE, 6> kDataTableMenu = {{
    {"Apply\nChanges", kIdApplyChanges},
    {"Edit\nLine", kIdEditLine},
    {"Insert\nLine", kIdInsertLine},
    {"Delete\nLine", kIdDeleteLine},
    {"Load DEMO\nTable", kIdLoadDemo},
    {"Delete\nTable", kIdDeleteTable},
}};
constexpr std::array<MENU_SOURCE, 3> kUserTableMenu = {{
    {"Apply\nChanges", kIdApplyChanges},
    {"Edit\nLine", kIdEditLine},
    {"Symbol\nSize", kIdSymbolSize},
}};

// Window ids of the table commands' editors (the screen's own field editors).
constexpr int kEditorId = 256;
// Window id of the choice list that Insert Line opens. Its selection is read back in
// _ModCnf_TableAfterEdit as the position of the inserted row.
constexpr int kListId = 272;

// The boxes: flags (buttons and icon), text, place.
constexpr std::uint32_t kNoYes = MB_BUTTONS_NO_YES | MB_ICON_QUESTION;
// The notice used for refusals: one OK button and the error icon.
constexpr std::uint32_t kOk = MB_BUTTONS_OK | MB_ICON_ERROR;
// Every box shares this vertical place; each caller chooses its own x, width and height.
constexpr int kBoxY = 53;
// %d takes the control's selected row (numbered from 1) and %s the full name of the modulation
// type.
constexpr const char* kDeleteLineText = "Do you really want to\ndelete line [ %d ] from\nthe %s table?";
constexpr const char* kDeleteTableText = "Do you really want\nto delete the entire\n%s table?";
// Shown for Edit Line and Delete Table on an empty or absent table, and for Delete Line with
// nothing selected.
constexpr const char* kEmptyText = "Sorry, %s table\nis empty!";

// Filled anew by each _ShowBox and passed by address to the box. Its text is the shared
// m_ModCnfText buffer, which the caller formats first.
MBDATA g_box{};

ScreenCore& _Core() { return screenState().core; }
WM_HWIN& _Table() { return screenState().table; }
std::uint8_t _ModType() { return screenState().type; }

// A type at or beyond kModTypes falls back to entry 0 rather than indexing past the name table.
const char* _TypeName() {
  const std::uint8_t type = _ModType();
  return modcnf::m_plbModTypeFull[type < modcnf::kModTypes ? type : 0];
}

// The menu of the state now (the table menu while a table is open), bound from its start.
void _BindMenu() {
  modcnf::ModCnfState& s = screenState();
  _ModCnf_BuildMenu();
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
}

// The command id goes into the high half of the flags word, above the button and icon flags.
// _ModCnf_TableBoxAnswer reads it back as answer->id to tell which command's box was answered.
void _ShowBox(std::uint32_t flags, int id, int x, int w, int h) {
  ScreenCore& s = _Core();
  g_box = MBDATA{modcnf::m_ModCnfText, (static_cast<std::uint32_t>(id) << 16) | flags};
  s.messageBox = MESSAGEBOX_CreateAsChild(&g_box, x, kBoxY, w, h, s.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.messageBox, 2, kOrange);
  WM_SetFocus(s.messageBox);
}

// Formats the empty-table notice with the current type's name, then shows it as an OK box tagged
// with the command's id.
void _ShowEmpty(int id) {
  std::snprintf(modcnf::m_ModCnfText, sizeof modcnf::m_ModCnfText, kEmptyText, _TypeName());
  _ShowBox(kOk, id, 117, 166, 58);
}

// Used after the table was opened, closed or reloaded: the menu entries changed, so they are
// rebound, focused and the whole client repainted.
void _RebuildAndFocusMenu() {
  _BindMenu();
  WM_SetFocus(_Core().menu);
  WM_InvalidateWindow(_Core().client);
}

// After a line was chosen or inserted: the table selects it and takes the focus.
void _SelectCurrentRow() {
  // `current` is the draft row the editors left current. The menu then points at entry 1 (Edit
  // Line) for data tables and at entry 0 (Apply Changes) for user tables.
  const WM_HWIN table = _Table();
  LISTCTRL_SelItem(table, static_cast<int>(tableDraft().current));
  WM_SetFocus(table);
  MENU_SetSel(_Core().menu, screenState().userTable != 0 ? 0 : 1);
}

// Writes the whole draft back with HW_updateTable (count rows, last argument 1). On a 0 answer
// only data tables refresh the shown table length, as user tables never show it (compare
// _ModCnf_FetchTable). The menu keeps entry 1 selected only if the table holds the focus.
void _Apply() {
  ScreenCore& s = _Core();
  WM_Paint(s.menu);
  const WM_HWIN table = _Table();
  if (table == 0) return;
  const modcnf::ModTableDraft& t = tableDraft();
  if (HW_updateTable(t.type, static_cast<std::uint32_t>(t.count), 1) == 0 && screenState().userTable == 0)
    _ModCnf_ShowTableLength(t.count);
  MENU_SetSel(s.menu, WM_GetFocus() == table ? 1 : -1);
}

// _ModCnf_CloseTable clears userTable, so the flag is saved and restored before the fetch. Without
// that, a user table would reload as the data table. The fetch with `true` requests the demo rows
// first, the current row is reset, and a user table recomputes its symbol size from the new row
// count.
void _LoadDemo() {
  modcnf::ModCnfState& s = screenState();
  const std::uint8_t userTable = s.userTable;
  _ModCnf_CloseTable();
  s.userTable = userTable;
  _ModCnf_FetchTable(true);
  _ModCnf_CreateTableCtrl();
  modcnf::ModTableDraft& t = tableDraft();
  if (s.table != 0) LISTCTRL_SetItemCount(s.table, t.count);
  t.current = 0;
  if (s.userTable != 0) {
    s.symbolSize = static_cast<std::uint16_t>(_ModCnf_SymbolSize(static_cast<std::uint32_t>(t.count)));
    _ModCnf_SetTypeText();
  }
  _RebuildAndFocusMenu();
}

// 9001: the chosen entry's table; the fourth entry of PSK and QAM is the user table.
void _OpenTable(bool userEntry) {
  modcnf::ModCnfState& s = screenState();
  _ModCnf_CloseTable();
  s.userTable = userEntry && (s.type == modcnf::kPsk || s.type == modcnf::kQam) ? 1 : 0;
  _ModCnf_FetchTable(false);
  _ModCnf_CreateTableCtrl();
  if (s.table != 0) LISTCTRL_SetItemCount(s.table, tableDraft().count);
  _RebuildAndFocusMenu();
}

}  // namespace

// Reads the dwell-mode and type attributes on every call, so the answer follows the settings of
// the moment. For example, frequency hops with a nonzero dwell mode give DDT_FHOP_VAR_TBL, and PSK
// in user mode whose PSK type is not the user type still gives the data table DDT_PSK_TBL.
std::uint8_t tableTypeOf(std::uint8_t modType, bool userMode) {
  switch (modType) {
    case modcnf::kFsk:
      return DDT_FSK_TBL;
    case modcnf::kAsk:
      return DDT_ASK_TBL;
    case modcnf::kFhop:
      return modcnf::readWhole(modcnf::kAttFhopDwellMode) != 0 ? DDT_FHOP_VAR_TBL : DDT_FHOP_FIXED_TBL;
    case modcnf::kAhop:
      return modcnf::readWhole(modcnf::kAttAhopDwellMode) != 0 ? DDT_AHOP_VAR_TBL : DDT_AHOP_FIXED_TBL;
    case modcnf::kPsk:
      return userMode && modcnf::readWhole(modcnf::kAttPskType) == modcnf::kPskUser ? DDT_PSK_USR_TBL : DDT_PSK_TBL;
    case modcnf::kQam:
      return userMode && modcnf::readWhole(modcnf::kAttQamType) == modcnf::kQamUser ? DDT_NQAM_USR_TBL : DDT_NQAM_TBL;
    default:
      return 0;
  }
}

const LCHEADER* tableHeader(std::uint8_t tableType) {
  const TableKind* k = _Kind(tableType);
  return k != nullptr ? &k->header : nullptr;
}

int tableWidth(std::uint8_t tableType) {
  const TableKind* k = _Kind(tableType);
  return k != nullptr ? k->width : 0;
}

// Only the PSK data table with PSK type 0 is lower (81 instead of 96). Callers pass -1 as pskType
// for non-PSK types.
int tableHeight(std::uint8_t tableType, int pskType) {
  return tableType == DDT_PSK_TBL && pskType == 0 ? kLowTableHeight : kTableHeight;
}

// The demo request goes first, then the draft is reset before the type check, so every failure
// path leaves an empty draft with type 0. t.rows is the buffer HW_getDraftTable answers, laid out
// per ModTableRows.h.
int _ModCnf_FetchTable(bool loadDemo) {
  modcnf::ModTableDraft& t = tableDraft();
  if (loadDemo) {
    S_GenAtt none{};
    none.SetTag(kGenAttU8);
    _ModCnf_SetAttValue(kIdLoadDemoCmd, &none);
  }
  t = modcnf::ModTableDraft{};
  const std::uint8_t type = tableTypeOf(_ModType(), screenState().userTable != 0);
  if (type == 0) return kRowNoTable;
  std::uint32_t rows = 0;
  t.rows = static_cast<std::uint8_t*>(HW_getDraftTable(type, &rows, nullptr, nullptr));
  if (t.rows == nullptr) return kRowNoTable;
  t.type = type;
  t.count = static_cast<std::int32_t>(rows);
  if (screenState().userTable == 0) _ModCnf_ShowTableLength(t.count);
  return 0;
}

// For PSK and QAM the symbol size is set even when the data table is shown. A user type takes it
// from the user table's length via _ModCnf_SymbolSize (8 rows give 3 bits); any other type takes
// it from pskSymbolSize or qamSymbolSize.
void _ModCnf_CreateTableCtrl() {
  modcnf::ModCnfState& s = screenState();
  const TableKind* kind = _Kind(s.draft.type);
  if (kind == nullptr) return;
  const bool psk = s.type == modcnf::kPsk;
  // -1 for every type but PSK and QAM, so neither symbol-size branch runs for them.
  const long kindOfType = psk ? modcnf::readWhole(modcnf::kAttPskType)
                              : (s.type == modcnf::kQam ? modcnf::readWhole(modcnf::kAttQamType) : -1);
  if (psk)
    s.symbolSize = static_cast<std::uint16_t>(
        kindOfType == modcnf::kPskUser ? _ModCnf_SymbolSize(static_cast<std::uint32_t>(HW_getTableLen(DDT_PSK_USR_TBL)))
                                       : pskSymbolSize(static_cast<int>(kindOfType)));
  if (s.type == modcnf::kQam)
    s.symbolSize = static_cast<std::uint16_t>(
        kindOfType == modcnf::kQamUser ? _ModCnf_SymbolSize(static_cast<std::uint32_t>(HW_getTableLen(DDT_NQAM_USR_TBL)))
                                       : qamSymbolSize(static_cast<int>(kindOfType)));
  // A copy, so that the constexpr template in kKinds keeps its count and only this control gets
  // the draft's row count.
  LCHEADER header = kind->header;
  header.NumItems = s.draft.count;
  const WM_HWIN table = LISTCTRL_CreateAsChild(&header, kTableX, kTableY, kind->width,
                                               tableHeight(s.draft.type, psk ? static_cast<int>(kindOfType) : -1),
                                               s.core.client, kTableCtrlId, kCreateShown);
  s.table = table;
  styleTable(table);
}

}  // namespace modtbl

using namespace modtbl;

// The insert-position choices, ended by a null entry.
const char* const gb_plbInsStepMode[] = {" Above", " Below", " At End", nullptr};

// Deletes the control if one exists and clears both the handle and the user-table flag. Later
// calls therefore see no table, and the next _OpenTable or _LoadDemo sets the flag again.
void _ModCnf_CloseTable() {
  modcnf::ModCnfState& s = screenState();
  if (s.table != 0) WM_DeleteWindowEx(s.table, 1);
  s.table = 0;
  s.userTable = 0;
}

void _ModCnf_DeleteTable() {
  // The client's deletion takes the control with it.
  screenState().table = 0;
  screenState().userTable = 0;
}

// User tables get the three-entry menu, data tables all six entries.
int _ModCnf_TableMenu(std::span<MENU> items) {
  if (screenState().userTable != 0) return buildMenu(kUserTableMenu, 0x7, items, nullptr);
  return buildMenu(kDataTableMenu, 0x3F, items, nullptr);
}

// Answers true for every table command it handles, whether or not it acted, and false for any
// other id so that the screen handles it. A user entry is detected by comparing the chosen item's
// address with the fourth entry of the built menu.
bool _ModCnf_TableMenuCommand(std::uint16_t id, const MENU* item, int createFlags) {
  modcnf::ModCnfState& s = screenState();
  const modcnf::ModTableDraft& t = tableDraft();
  const WM_HWIN table = s.table;
  switch (id) {
    case modcnf::kIdTable:
      _OpenTable(item != nullptr && item == s.menu.data() + kUserEntryIndex);
      return true;
    case modcnf::kIdApplyChanges:
      _Apply();
      return true;
    case modcnf::kIdEditLine:
      if (table == 0 || t.rows == nullptr || t.count == 0)
        _ShowEmpty(id);
      else
        _ModCnf_OpenFieldEditor(kEditorNumeric, kEditorId, id, nullptr, createFlags);
      return true;
    case modcnf::kIdInsertLine:
      if (table != 0) _ModCnf_OpenFieldEditor(kEditorChoice, kListId, id, nullptr, createFlags);
      return true;
    case modcnf::kIdDeleteLine:
      // A row must be selected (rows are numbered from 1), not just present; otherwise the empty
      // notice is shown.
      if (table != 0 && t.count > 0 && LISTCTRL_GetSelectedItem(table) >= 1) {
        std::snprintf(modcnf::m_ModCnfText, sizeof modcnf::m_ModCnfText, kDeleteLineText,
                      LISTCTRL_GetSelectedItem(table), _TypeName());
        _ShowBox(kNoYes, id, 102, 196, 67);
      } else {
        _ShowEmpty(id);
      }
      return true;
    case modcnf::kIdDeleteTable:
      // Checks the control's item count rather than the draft's.
      if (table != 0 && LISTCTRL_GetItemCount(table) > 0) {
        std::snprintf(modcnf::m_ModCnfText, sizeof modcnf::m_ModCnfText, kDeleteTableText, _TypeName());
        _ShowBox(kNoYes, id, 117, 166, 66);
      } else {
        _ShowEmpty(id);
      }
      return true;
    case modcnf::kIdLoadDemo:
      _LoadDemo();
      return true;
    case modcnf::kIdSymbolSize:
      if (table != 0 && s.userTable != 0) _ModCnf_OpenFieldEditor(kEditorNumeric, kEditorId, id, nullptr, createFlags);
      return true;
    default:
      return false;
  }
}

// Answers 0 when the table takes the focus on a chosen or inserted row, and 1 in every other case.
// Insert first asks the instrument for count + 1 rows (last argument 0); the control gains a row
// at the list's chosen position only on a 0 answer, while the current row is selected either way.
int _ModCnf_TableAfterEdit(std::uint16_t id) {
  modcnf::ModCnfState& s = screenState();
  modcnf::ModTableDraft& t = s.draft;
  const WM_HWIN table = s.table;
  switch (id) {
    case modcnf::kIdInsertLine:
      if (table == 0) return 1;
      if (HW_updateTable(t.type, static_cast<std::uint32_t>(t.count) + 1, 0) == 0)
        LISTCTRL_InsertItem(table, static_cast<unsigned short>(LISTBOXEX_GetSel(s.core.editor)));
      _SelectCurrentRow();
      return 0;
    case modcnf::kIdEditLine:
      if (table == 0) return 1;
      _SelectCurrentRow();
      return 0;
    case modcnf::kIdSymbolSize:
      // The editor has already changed t.count. The control is resynced only when its count
      // differs, and then selection goes back to the top with current row 1.
      s.symbolSize = static_cast<std::uint16_t>(_ModCnf_SymbolSize(static_cast<std::uint32_t>(t.count)));
      if (table != 0 && t.count != LISTCTRL_GetItemCount(table)) {
        LISTCTRL_SelItem(table, 0);
        LISTCTRL_SetItemCount(table, t.count);
        t.current = 1;
      }
      _ModCnf_SetTypeText();
      _ModCnf_LoadPreview(kPreviewBoth, -1);
      WM_InvalidateWindow(s.core.client);  // the header shows the type text
      return 1;
    case modcnf::kIdCloseTable:
      _ModCnf_CloseTable();
      _RebuildAndFocusMenu();
      return 1;
    default:
      return 1;
  }
}

// Claims only the boxes of Edit Line, Delete Line and Delete Table; any other answer is left to
// other handlers. The box is deleted whatever the answer, and only YES with a table present
// changes rows: Delete Table sets the instrument's count to 0, and Delete Line passes the draft's
// count after the control's deletion.
bool _ModCnf_TableBoxAnswer(const WM_MESSAGE* msg) {
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (answer == nullptr) return false;
  const int id = answer->id;
  if (id != modcnf::kIdEditLine && id != modcnf::kIdDeleteLine && id != modcnf::kIdDeleteTable) return false;
  modcnf::ModCnfState& s = screenState();
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  const WM_HWIN table = s.table;
  if (answer->answer == MB_ANSWER_YES && table != 0) {
    if (id == modcnf::kIdDeleteTable) {
      LISTCTRL_DeleteAllItems(table);
      HW_updateTable(s.draft.type, 0, 0);
    } else if (id == modcnf::kIdDeleteLine) {
      LISTCTRL_DeleteItem(table, -1);
      HW_updateTable(s.draft.type, static_cast<std::uint32_t>(s.draft.count), 0);
    }
  }
  if (table != 0) {
    WM_SetFocus(table);
    WM_InvalidateWindow(table);
  }
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  WM_InvalidateWindow(s.core.client);
  return true;
}

// Shows the existing control and focuses it. Only for amplitude hops is the control's item count
// refreshed from the draft.
void _ModCnf_ActivateTable() {
  modcnf::ModCnfState& s = screenState();
  if (s.table == 0) return;
  WM_ShowWindow(s.table);
  WM_SetFocus(s.table);
  if (s.type == modcnf::kAhop) LISTCTRL_SetItemCount(s.table, s.draft.count);
}
