// The digital outputs screen (from the marker screen's "Digital\nPattern"): the global
// settings of the two digital output pods in its control view (output state, sample
// clock, the common levels and delay with their modes), and in its table view one row
// per pod bit (levels, delay, enable) edited in the front panel's draft and written to the
// instrument in one piece by "Apply\nChanges".
#include <array>
#include <cstdint>
#include <span>

#include "gui/screens/DigitalOutputs.h"
#include "gui/screens/DigitalShared.h"
#include "gui/screens/FieldEditor.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/screens/TableView.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

// Declared ahead so that kDesc, defined before the callback's body, can name it as the screen's
// window callback.
void _cbDigitalOutputs(WM_MESSAGE* msg);

// Set to 1 or 0 by buildControlView from digital::podPresent(); gates the table view, the port
// list and which controls are enabled.
std::uint8_t exist_pod = 0;
// Row of the port list (0 port 1, 1 port 2, 2 both); read from digital::kAttActivePort when the
// control view is built and updated by _OnSelChange when the port list moves.
std::uint8_t active_port = 0;
// Last channel chosen with a channel key; only 1 and 2 reach it, as _OnKey swallows higher
// channels.
std::uint8_t act_chan = 1;

namespace {

using namespace screens;
using namespace digout;

// Entry order matters: the masks given to buildMenu pick entries from this array, so moving an
// entry changes what kControlMenu and kTableMenu show.
constexpr std::array<MENU_SOURCE, 6> m_aDigOutMenu = {{
    {"Main", kIdMain},
    {"View\nTable", kIdViewTable},
    {"Active Port", digital::kAttActivePort},
    {"Apply\nChanges", kIdApply},
    {"Edit\nBit", kIdEditBit},
    {"Reset\nTable", kAttReset},
}};
// Read as bits over m_aDigOutMenu, 0x07 is the first three entries (Main, View Table, Active Port)
// and kTableMenu 0x38 the last three (Apply, Edit Bit, Reset); neither may pick more than
// kMenuItems entries, the size of DigOutState::menu.
constexpr std::uint16_t kControlMenu = 0x07;
constexpr std::uint16_t kTableMenu = 0x38;
constexpr int kMenuItems = 3;

// Null-terminated choice texts; m_scState's rows 0 and 1 match kCommon and kSeparate, which is how
// applyEnablingRules can set the mode lists' selection from a bool.
const char* const m_fnState[] = {"OFF", "ON", nullptr};
const char* const m_scState[] = {"Common", "Separate", nullptr};
const char* const m_portNames[] = {"Port 1", "Port 2", "Both", nullptr};

constexpr GUI_RECT kArea = {0, 21, 320, 186};
constexpr int kEditorId = 256;
constexpr int kEditorLength = 20;
constexpr int kPortListId = 272;
constexpr int kPortListBorder = 2;
constexpr int kRowNotApplicable = 121;
constexpr int kModulationMode = 4;
constexpr long kStatusChannel = 3;
constexpr GUI_COLOR kTableText = 0x00FF00;

// kAttReset is packed into the upper 16 bits beside the icon and button flags; _OnBoxAnswer
// recognises this question's answer by answer->id == kAttReset.
const MBDATA kResetQuestion = {"Reset the table\nto factory defaults?",
                               (static_cast<std::uint32_t>(kAttReset) << 16) | MB_ICON_QUESTION | MB_BUTTONS_NO_YES};

// All of the screen's state in one static instance, reset by DigitalOutputs_InitDialog; table
// being nonzero is what every handler tests to tell the table view from the control view.
struct DigOutState {
  ScreenCore core;
  WM_HWIN table = 0;
  // Indexed like kControls: 0-2 are the choice lists, 3-6 the number fields.
  std::array<WM_HWIN, kControlCount> controls{};
  std::array<MENU, kMenuItems> menu{};
  int menuCount = 0;
  // Cached by readModes from the instrument; openTableView chooses the table's header and first
  // column from it, so it must be read before the table opens.
  Modes modes{};
  MENU title{"Digital Pattern", 0, nullptr, 0};
  MENU tableTitle{"Table", 0, nullptr, 0};
};

DigOutState m_DigOut;

const ScreenDesc kDesc = {screen_id::kDigitalOutputs, _cbDigitalOutputs, kArea, nullptr, nullptr, nullptr, nullptr,
                          false, true};

WM_HWIN control(int i) { return fieldAt(m_DigOut.controls, i); }

void invalidateArea() { WM_InvalidateRect(m_DigOut.core.client, &kArea); }

// Rebuilds the visible menu from a mask and scrolls it back to its first item, so a view change
// never leaves the menu scrolled past its new entries.
void bindMenu(std::uint16_t mask) {
  DigOutState& s = m_DigOut;
  s.menuCount = buildMenu(m_aDigOutMenu, mask, s.menu, nullptr);
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
}

// ---- control view ------------------------------------------------------------------------------

void createControls() {
  // texts is indexed by control position, so only the three choice controls at indices 0-2 use it.
  DigOutState& s = m_DigOut;
  const char* const* texts[] = {m_fnState, m_scState, m_scState};
  for (int i = 0; i < kControlCount; ++i) {
    const Control& c = kControls[static_cast<std::size_t>(i)];
    WM_HWIN& h = s.controls[static_cast<std::size_t>(i)];
    if (c.kind == FieldKind::kChoice) {
      h = createSetupChoice(s.core, texts[i], c.x, c.y, c.w, c.id, kSetupChoiceFlags, 0);
      // Binding the list to its attribute makes each selection write the instrument directly, so
      // _OnSelChange only has to re-apply the enabling rules.
      LISTBOXEX_SetExternCtrl(h, c.attr, HW_SetValue, HW_GetValue);
    } else {
      h = createSetupNumber(s.core, c.x, c.y, c.w, c.id, c.length, c.attr, c.mask, 0);
    }
  }
}

void deleteControls() { deleteSetupFields(m_DigOut.controls); }

void readModes() {
  // Any attribute value other than kSeparate (1) counts as common.
  m_DigOut.modes = Modes{HW_GetWholeValue(kAttLevelMode) == kSeparate, HW_GetWholeValue(kAttDelayMode) == kSeparate};
}

// The lists show the instrument's values; the modes decide which controls are enabled.
void applyEnablingRules() {
  DigOutState& s = m_DigOut;
  readModes();
  // The state list shows the instrument's raw value as its row, while the two mode lists show the
  // cached modes, so the table header and the lists always agree.
  LISTBOXEX_SetSel(control(0), static_cast<int>(HW_GetWholeValue(kAttState)));
  LISTBOXEX_SetSel(control(1), s.modes.levelSeparate ? 1 : 0);
  LISTBOXEX_SetSel(control(2), s.modes.delaySeparate ? 1 : 0);
  const auto enabled = enabledControls(s.modes, exist_pod != 0);
  for (int i = 0; i < kControlCount; ++i) enableField(control(i), enabled[static_cast<std::size_t>(i)]);
}

void buildControlView() {
  DigOutState& s = m_DigOut;
  // Read before the controls are built, so openPortList opens on the instrument's current port.
  active_port = readFirstByte(digital::kAttActivePort);
  exist_pod = digital::podPresent() ? 1 : 0;
  createControls();
  digital::enterTitle(s.title);
  applyEnablingRules();
  invalidateArea();
  bindMenu(kControlMenu);
  MENU_SetSel(s.core.menu, 0);
  // Without a pod the focus goes to index kFirstNumber (3), the sample clock field, rather than to
  // the state list.
  WM_SetFocus(control(exist_pod != 0 ? 0 : kFirstNumber));
}

void rebuildControlView() {
  // The old controls are deleted first so that createControls does not leave the previous handles
  // orphaned.
  deleteControls();
  buildControlView();
}

void moveFocus(int key) {
  // Does nothing when the focus is not on one of the controls, for example on the menu.
  const int from = fieldIndexOf(m_DigOut.controls, WM_GetFocus());
  if (from < 0) return;
  std::array<bool, kControlCount> usable{};
  for (int i = 0; i < kControlCount; ++i) usable[static_cast<std::size_t>(i)] = fieldUsable(control(i));
  // focusTarget returns from itself when no usable control lies in the key's direction, and then
  // the focus is left alone.
  const int to = focusTarget(key, from, usable);
  if (to != from) WM_SetFocus(control(to));
}

// ---- table view --------------------------------------------------------------------------------

void openTableView() {
  DigOutState& s = m_DigOut;
  // The focus is moved off the controls before they are deleted, so it is not left on a deleted
  // window.
  WM_SetFocus(s.core.parent);
  deleteControls();
  // Example: levels separate and delays common gives kHeaders[0] (delay column without a step)
  // with flags 0x13; delays alone separate gives kHeaders[1] with 0x17; neither gives kHeaders[1]
  // with 0x19.
  LCHEADER header = headerOf(s.modes);
  header.Flags = headerFlagsOf(s.modes);
  BitDraft& d = bitDraft();
  std::uint32_t rows = 0;
  d.rows = static_cast<std::uint8_t*>(HW_getDraftTable(kTableType, &rows, nullptr, nullptr));
  // A null draft yields an empty table rather than rows read through a null pointer; current 0
  // means no bit is chosen yet.
  d.count = d.rows != nullptr ? rows : 0;
  d.current = 0;
  header.NumItems = static_cast<std::int32_t>(d.count);
  s.table = LISTCTRL_CreateAsChild(&header, 87, 26, 227, 152, s.core.client, kTableId, kCreateShown);
  styleTable(s.table);
  // Paired with DT_DeleteLastMenuLevel in dropTableView; the two must stay balanced or title
  // levels accumulate.
  DT_AddMenuLevel(&s.tableTitle);
  bindMenu(kTableMenu);
  invalidateArea();
  WM_InvalidateWindow(s.core.client);
  WM_SetFocus(s.core.menu);
}

// The table window and its title level go.
void dropTableView() {
  DigOutState& s = m_DigOut;
  // The early return keeps a second call from deleting a title level that this view never added.
  if (s.table == 0) return;
  WM_DeleteWindowEx(s.table, 1);
  s.table = 0;
  DT_DeleteLastMenuLevel();
  invalidateArea();
  WM_InvalidateWindow(s.core.client);
}

void closeTableView() {
  dropTableView();
  rebuildControlView();
}

void closeOpenEditor() {
  if (m_DigOut.core.editor != 0) closeEditor(m_DigOut.core, kDesc, false);
}

// Without a pod the table and the port have nothing to show.
bool podRequired() {
  // Returns true silently when a pod exists; otherwise it shows error kRowNotApplicable and
  // refuses.
  if (exist_pod != 0) return true;
  DT_DispErrMessage(kRowNotApplicable);
  return false;
}

void openPortList() {
  DigOutState& s = m_DigOut;
  // Refuses while another editor is open. The list is not bound to an attribute: _OnSelChange
  // writes each step.
  if (s.core.editor != 0 || !podRequired()) return;
  const WM_HWIN list = createChoiceList(s.core, m_portNames, 146, 68, 76, 46, kPortListId, kCreateShown, active_port);
  LISTBOXEX_SetBorderSize(list, kPortListBorder);
  editorOpened(s.core, list, kEditorChoice, digital::kAttActivePort);
}

void applyTable() {
  DigOutState& s = m_DigOut;
  WM_Paint(s.core.menu);
  // Writes the whole draft (bitDraft().count rows) to the instrument in one call; any open editor
  // closes afterwards and the menu selection is cleared.
  HW_updateTable(kTableType, bitDraft().count, 1);
  closeOpenEditor();
  invalidateArea();
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
}

void openBitEditor() {
  DigOutState& s = m_DigOut;
  if (s.core.editor != 0) return;
  // The typed bit number goes through BitsCnf_SetVal, which sets the current row or refuses with
  // 115; Enter then reaches bitChosen through enterFromEditor.
  const WM_HWIN editor = createNumericEditor(s.core, 144, 69, 110, 23, kEditorId, kCreateShown, kEditorLength, 0,
                                             kIdEditBit, 0, BitsCnf_SetVal, BitsCnf_Valtostr);
  editorOpened(s.core, editor, kEditorNumeric, kIdEditBit);
}

void bitChosen() {
  DigOutState& s = m_DigOut;
  // Selects the row BitsCnf_SetVal chose and puts the focus on the table; menu index 1 is Edit Bit
  // in the table menu.
  LISTCTRL_SelItem(s.table, bitDraft().current);
  WM_SetFocus(s.table);
  MENU_SetSel(s.core.menu, 1);
  closeEditor(s.core, kDesc, false);
}

void menuCommand(std::uint16_t id) {
  DigOutState& s = m_DigOut;
  // In the control view only View Table and Active Port act; Main and the table commands are
  // ignored here.
  if (s.table == 0) {
    // podRequired runs only for View Table, because of the && short-circuit; with no pod it shows
    // its message and nothing else happens.
    if (id == kIdViewTable && podRequired()) {
      closeOpenEditor();
      openTableView();
    } else if (id == digital::kAttActivePort) {
      openPortList();
    }
    return;
  }
  switch (id) {
    case kIdApply:
      applyTable();
      return;
    case kIdEditBit:
      openBitEditor();
      return;
    case kAttReset:
      // At most one question box at a time: a repeated Reset is ignored while one is showing.
      if (s.core.messageBox == 0) openQuestionBox(s.core, &kResetQuestion);
      return;
    default:
      return;
  }
}

// The current view again for what the instrument holds now (the table read anew).
void reloadView() {
  DigOutState& s = m_DigOut;
  closeOpenEditor();
  // The table is dropped and reopened so that the draft is fetched again, and the header follows
  // the freshly read modes.
  if (s.table != 0) {
    dropTableView();
    readModes();
    openTableView();
  } else {
    rebuildControlView();
  }
}

// ---- keys --------------------------------------------------------------------------------------

void cancel() {
  // Back from the table goes to a rebuilt control view; back from the control view leaves for the
  // marker screen.
  DigOutState& s = m_DigOut;
  closeOpenEditor();
  if (s.table != 0) {
    closeTableView();
    return;
  }
  digital::returnToMarkers(s.core, true);
}

void channelKey(int channel) {
  DigOutState& s = m_DigOut;
  act_chan = static_cast<std::uint8_t>(channel);
  // Written before reloadView, so the reloaded view reads the new channel's values.
  writeWhole(att::kChannel, kGenAttU16, act_chan);
  refreshStatusBar(s.core, kStatusChannel);
  reloadView();
}

void enterFromEditor() {
  DigOutState& s = m_DigOut;
  // The bit editor stays in the table view; any other editor, such as the port list, closes and
  // the control view is rebuilt to show the new values.
  if (s.core.editorAttr == kIdEditBit) {
    bitChosen();
    return;
  }
  closeEditor(s.core, kDesc, false);
  rebuildControlView();
}

// Order matters: Cancel and Back act even inside an editor, Enter outside an editor goes to the
// main window, Markers and Pattern are swallowed, and only then come soft, channel, panel and
// focus keys.
void _OnKey(WM_MESSAGE* msg) {
  DigOutState& s = m_DigOut;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  const bool fromEditor = s.core.editor != 0 && msg->source == s.core.editor;
  const bool fromTable = s.table != 0 && msg->source == s.table;
  switch (key) {
    case keys::kCancel:
    case keys::kBack:
      cancel();
      return;
    case keys::kEnter:
      if (fromEditor)
        enterFromEditor();
      else
        sendToMain(s.core, msgs::kMainKey, key);
      return;
    case keys::kMarkers:
    case keys::kPattern:
      return;
    default:
      break;
  }
  if (keys::isSoftKey(key)) {
    if (fromEditor || fromTable)
      softKeyToMenu(s.core, msg);
    else if (s.table == 0 && key == keys::kSoft2)
      menuCommand(kIdViewTable);
    else if (s.table == 0 && key == keys::kSoft3)
      menuCommand(digital::kAttActivePort);
    return;
  }
  if (const int channel = channelOfKey(key); channel != 0) {
    // Channels above 2 are swallowed without acting.
    if (channel <= 2) channelKey(channel);
    return;
  }
  if (digital::leaveForPanelKey(s.core, key, true)) return;
  if (isFocusKey(key)) {
    // Focus keys move between the controls only in the control view and not while an editor has
    // them.
    if (s.table == 0 && !fromEditor) moveFocus(key);
    return;
  }
  if (!handleKey(s.core, kDesc, msg)) WM_DefaultProc(msg);
}

// ---- messages ----------------------------------------------------------------------------------

void _OnSelChange(WM_HWIN source, int row) {
  DigOutState& s = m_DigOut;
  // Only the port list is handled here: it writes the port attribute itself, as it has no bound
  // writer.
  if (s.core.editor != 0 && source == s.core.editor && s.core.editorAttr == digital::kAttActivePort) {
    writeWhole(digital::kAttActivePort, kGenAttU16, row);
    active_port = static_cast<std::uint8_t>(row);
    return;
  }
  // The lists write their attribute themselves; a mode change re-applies the rules.
  const int i = fieldIndexOf(s.controls, source);
  // Only the level-mode (1) and delay-mode (2) lists change which controls are enabled; the state
  // list (0) needs nothing more.
  if (i == 1 || i == 2) applyEnablingRules();
}

void _OnBoxAnswer(const WM_MESSAGE* msg) {
  DigOutState& s = m_DigOut;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  closeOpenEditor();
  // The box is deleted and its handle cleared before acting on the answer, so a new question can
  // be opened.
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  if (answer != nullptr && answer->id == kAttReset) {
    if (answer->answer == MB_ANSWER_YES) {
      // The table is rebuilt from the reset draft only when the write returned 0 and the table
      // view is open.
      if (writeWhole(kAttReset, kGenAttU8, 1) == 0 && s.table != 0) {
        dropTableView();
        openTableView();
      }
    } else {
      MENU_SetStartPos(s.core.menu, 0);
    }
    MENU_SetSel(s.core.menu, -1);
    WM_SetFocus(s.core.menu);
    invalidateArea();
    return;
  }
  invalidateArea();
  WM_InvalidateWindow(s.core.client);
  // Answers to any other box return the focus to the menu in the table view, or to the state list
  // in the control view.
  WM_SetFocus(s.table != 0 ? s.core.menu : control(0));
}

void _OnPaint() {
  DigOutState& s = m_DigOut;
  GUI_SetBkColor(kSetupBackground);
  // The whole area is cleared each time, so both views draw on a blank background.
  GUI_ClearRect(kArea.x0, kArea.y0, kArea.x1, kArea.y1);
  DT_Draw(2);
  GUI_SetFont(&GUI_Font13B_ASCII);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  if (s.table != 0) {
    GUI_SetColor(kTableText);
    GUI_SetBkColor(kBlack);
  } else {
    GUI_SetBkColor(kSetupBackground);
    for (const Frame& f : kFrames) drawSetupFrame(f.title, f.x, f.y, f.w, f.h);
    GUI_SetFont(&GUI_Font13B_ASCII);
    for (const Label& l : kLabels) drawSetupText(l.text, l.x, l.y, kBlack);
  }
  // The box is shown again after the clear so it stays visible above the redrawn area.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  s.core.painted = 1;
}

void _OnDelete() {
  DigOutState& s = m_DigOut;
  deleteControls();
  // Each handle is zeroed after deletion, so a later WM_DELETE does not delete it twice.
  if (s.table != 0) WM_DeleteWindowEx(s.table, 0);
  s.table = 0;
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
  refreshStatusBar(s.core, kStatusOpened);
  // The SYNC signal parameters are re-established on leaving, except when the function mode is
  // kModulationMode (4).
  if (HW_GetWholeValue(att::kFunctionMode) != kModulationMode) WFM_EstablishSYNCSignalParam();
}

}  // namespace

WM_HWIN DigitalOutputs_InitDialog(WM_HWIN parent) {
  DigOutState& s = m_DigOut;
  // Both the state and the shared bit draft are reset, so nothing from an earlier opening of the
  // screen survives.
  s = DigOutState{};
  bitDraft() = BitDraft{};
  // The windows must exist before buildControlView, which creates the controls in them and binds
  // the menu.
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, nullptr, 0);
  buildControlView();
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbDigitalOutputs(WM_MESSAGE* msg) {
  DigOutState& s = m_DigOut;
  switch (msg->id) {
    case WM_PAINT:
      _OnPaint();
      return;
    case WM_DELETE:
      _OnDelete();
      return;
    case WM_KEY:
      _OnKey(msg);
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kMenuCommand:
      // Menu commands count only when they come from this screen's own menu.
      if (msg->source == s.core.menu) menuCommand(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kListSelChange:
      _OnSelChange(msg->source, static_cast<int>(msg->data.v));
      return;
    case msgs::kReactivate:
      // Reactivation reads everything again, because other screens may have changed the instrument
      // meanwhile.
      reloadView();
      WM_InvalidateWindow(s.core.client);
      return;
    default:
      WM_DefaultProc(msg);
  }
}
