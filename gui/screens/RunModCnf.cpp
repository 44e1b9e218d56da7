// The run-mode screen (RUN MODE key): how the selected channel starts its waveform,
// continuously (with an optional enable condition), on triggers or gated, and the
// parameters of that run mode. The soft keys choose the run mode (and abort an armed
// continuous channel); the work area shows all fields of the run mode at once and the
// focus moves among them with the arrow keys and the knob.
#include <array>
#include <cstdint>
#include <span>

#include "gui/screens/MenuSource.h"
#include "gui/screens/RunModLayouts.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"

// Declared ahead because kDesc, built further down, needs the callback before its definition.
void _cbRunModCnf(WM_MESSAGE* msg);

namespace {

using namespace screens;
using namespace runmode;

// RunModCnf_InitDialog sends this message once the windows exist, with the run mode in data.v, and
// _OnStart handles it.
constexpr int kStartMessage = 109;  // the screen's own: build the layout of the run mode in the data
// This id fills the upper 16 bits of the box's flags in kEitherSlopeBox, and _OnBoxAnswer compares
// answer->id with it to tell this warning from other boxes.
constexpr int kSlopeBox = 19025;
constexpr GUI_COLOR kBackground = 0xD3D3D3;
constexpr GUI_COLOR kLabelGrey = 0x808080;
// Written with 1 by the fourth soft key, and only when the channel runs continuously with the
// armed enable mode.
constexpr std::uint16_t kAttAbort = 1016;
// Checked when the function mode is 2; kAttASeqAdvance is checked when it is 3. A nonzero value
// disables the enable list in loadContinuous.
constexpr std::uint16_t kAttSeqAdvance = 1095;
constexpr std::uint16_t kAttASeqAdvance = 1111;
constexpr int kEditLength = 10;
// When the function mode equals this value, _OnDelete skips WFM_EstablishSYNCSignalParam.
constexpr int kModulationMode = 4;

const MBDATA kEitherSlopeBox = {"'Either' slope is ilegal  \nfor Gated Run Mode.Ok will \nrevert to positive slope",
                                (static_cast<std::uint32_t>(kSlopeBox) << 16) | MB_ICON_WARNING | MB_BUTTONS_OK};

// The first three values match soft keys 1 to 3 and the run modes. buildMenu keeps the entries
// that menuMask allows, and runModeKey ignores an item at or past menuCount.
constexpr std::array<MENU_SOURCE, 4> m_aRunModeMenu = {{
    {"Continuous", kContinuous},
    {"Trigger", kTriggered},
    {"Gated", kGated},
    {"Abort", 3},
}};

// The screen's single state, reset as a whole by RunModCnf_InitDialog. Its fields hold the handles
// of the current layout, in layout order, so an index also picks the matching layout entry.
struct RunModState {
  ScreenCore core;
  std::array<WM_HWIN, kMaxFields> fields{};
  int fieldCount = 0;
  // The number of fields in the left column. moveFocus remembers a left field only when its index
  // is below this number.
  int leftCount = 0;
  std::uint16_t source = 0;      // 1039 as last read
  std::uint16_t enableMode = 0;  // 1022 as last read or chosen
  // The run mode of channels 1 to 4, stored at index channel - 1.
  std::array<std::uint8_t, 4> runMode{};
  // Set by loadTriggered in the slave state. It blocks Left and Right and is passed to navigate.
  bool slaveLock = false;
  // The left field to go back to, or -1. A vertical move clears it, and Right from a left field
  // sets it.
  int rememberedLeft = -1;
  // The triggered row, 7 or 8, that navigate enters from above. An Up key sets it to 8 when it
  // starts on field 8 and to 7 otherwise.
  int firstRow = 7;
  std::array<MENU, 4> menu{};
  int menuCount = 0;
  MENU title{"Run Mode", 0, nullptr, 0};
};

// The attributes of the numeric fields of each run mode (the EDITEX of id 256 + k edits
// entry k); the triggered table is rewritten whenever its layout is built.
constexpr std::array<std::uint16_t, 2> m_tblIDcont = {kAttArmLevel, 0};
// Not const because buildLayout rewrites it before createFields reads it. The assignment replaces
// the contents in place, so the pointer kept in m_tblIDrm stays valid.
std::array<std::uint16_t, kTrigAttrs> m_tblIDtrig = triggeredAttrs(kSourceExternal, 0);
constexpr std::array<std::uint16_t, 2> m_tblIDgated = {kAttTrigLevel, 0};
// Indexed by the run mode that createFields receives, so the order continuous, triggered, gated
// must match those run-mode values.
const std::array<const std::uint16_t*, 3> m_tblIDrm = {m_tblIDcont.data(), m_tblIDtrig.data(), m_tblIDgated.data()};

RunModState m_RunMod;

// The work area {80, 21, 320, 186}. It is passed to createWindows, handleKey, answerSetupBox and
// setScreenLeds.
const ScreenDesc kDesc = {screen_id::kRunMode, _cbRunModCnf, {80, 21, 320, 186}, nullptr, nullptr, nullptr, nullptr,
                          true, true};

// A channel outside 1 to 4 counts as continuous.
int currentRunMode() {
  const RunModState& s = m_RunMod;
  const int ch = s.core.channel;
  return ch >= 1 && ch <= 4 ? s.runMode[static_cast<std::size_t>(ch - 1)] : kContinuous;
}

// Covers only the fieldCount handles made for the current layout, not the whole array.
std::span<WM_HWIN> fieldSpan() {
  RunModState& s = m_RunMod;
  return std::span(s.fields.data(), static_cast<std::size_t>(s.fieldCount));
}
WM_HWIN field(int i) { return fieldAt(fieldSpan(), i); }
int fieldIndex(WM_HWIN h) { return fieldIndexOf(fieldSpan(), h); }

// Shows the attribute's whole value as the selected row of field i.
void selectRow(int i, std::uint16_t attr) { LISTBOXEX_SetSel(field(i), static_cast<int>(HW_GetWholeValue(attr))); }

// The menu of the channel's run mode and enable mode, shown in place.
void _ReBuildMenu() {
  RunModState& s = m_RunMod;
  const int mode = currentRunMode();
  // The item count depends on both the run mode and the enable mode. When only one item is left,
  // that item is at index 0, so it is selected instead of the mode.
  s.menuCount = buildMenu(m_aRunModeMenu, menuMask(mode, s.enableMode), s.menu, nullptr);
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, s.menuCount == 1 ? 0 : mode);
  const GUI_RECT area{0, 0, 80, 186};
  WM_InvalidateRect(s.core.client, &area);
}

// The values of the fields; true when the layout is locked (a box or the slave lock).
bool loadContinuous() {
  RunModState& s = m_RunMod;
  readChoice(kAttEnable, s.enableMode);
  LISTBOXEX_SetSel(field(0), s.enableMode);
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  const bool stepped = (mode == 2 && HW_GetWholeValue(kAttSeqAdvance) != 0) ||
                       (mode == 3 && HW_GetWholeValue(kAttASeqAdvance) != 0);
  enableField(field(0), !stepped);
  selectRow(2, kAttEnableSource);
  selectRow(3, kAttArmSlope);
  return false;
}

bool loadGated() {
  RunModState& s = m_RunMod;
  // An 'Either' slope cannot stay in gated mode. The list and the attribute are set to 0, and the
  // warning box takes the focus. After it is answered, the gated layout is built again, now reads
  // slope 0 and returns false.
  if (HW_GetWholeValue(kAttSlope) != kSlopeEither) {
    selectRow(1, kAttSlope);
    return false;
  }
  LISTBOXEX_SetSel(field(1), 0);
  writeWhole(kAttSlope, kGenAttU16, 0);
  s.core.messageBox = MESSAGEBOX_CreateAsChild(&kEitherSlopeBox, 100, 69, 201, 60, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  WM_SetFocus(s.core.messageBox);
  return true;
}

bool loadTriggered() {
  RunModState& s = m_RunMod;
  s.slaveLock = false;
  // With no window, a 0 result means the slave state. Each field stays enabled only where
  // slaveKeeps(i) allows it, and the true result sends the focus to field 1.
  if (Main_SlaveMessage(0, nullptr) == 0) {
    for (int i = 0; i < s.fieldCount; ++i) enableField(field(i), slaveKeeps(i));
    s.slaveLock = true;
    return true;
  }
  // Field 6 is the trigger source list. A timer source makes field 0 show the timer mode instead
  // of the trigger mode.
  LISTBOXEX_SetSel(field(6), s.source);
  const bool timer = s.source == kSourceTimer;
  selectRow(0, timer ? kAttTimerMode : kAttTrigMode);
  // The same test chooses the "Input:" or "Timer:" label in _OnPaint. Without impedance, field 4
  // is usable only for the timer source.
  if (impedanceShown(s.source, board_rev)) {
    selectRow(4, kAttImpedance);
    enableField(field(4), true);
  } else {
    enableField(field(4), timer);
  }
  selectRow(2, kAttSlope);
  // Fields 7, 9 and 11 are on/off lists, each followed by the field it controls. For example, a
  // nonzero attribute for field 7 enables field 8. _OnSelChange keeps the same pairing.
  for (int state = 7; state <= 11; state += 2) {
    const std::uint16_t attr = triggeredLayout(s.source, board_rev)[static_cast<std::size_t>(state)].attr;
    const long on = HW_GetWholeValue(attr);
    LISTBOXEX_SetSel(field(state), static_cast<int>(on));
    enableField(field(state + 1), on != 0);
  }
  s.rememberedLeft = 0;
  s.firstRow = 7;
  return false;
}

// Numbers and lists are counted apart. The k-th number field gets id kFirstNumberId + k and
// attribute m_tblIDrm[mode][k]; in the gated layout, for instance, the first number edits
// kAttTrigLevel.
void createFields(const Layout& layout, int mode) {
  RunModState& s = m_RunMod;
  int numbers = 0;
  int lists = 0;
  for (int i = 0; i < layout.count; ++i) {
    const FieldSpec& f = layout[static_cast<std::size_t>(i)];
    WM_HWIN h = 0;
    if (f.kind == FieldKind::kNumber) {
      const std::uint16_t attr = m_tblIDrm[static_cast<std::size_t>(mode)][numbers];
      h = createSetupNumber(s.core, f.x, f.y, f.w, kFirstNumberId + numbers, kEditLength, attr, numberMask(attr),
                            knobStep(attr));
      ++numbers;
    } else {
      h = createSetupChoice(s.core, f.choices, f.x, f.y, f.w, kFirstChoiceId + lists, kSetupChoiceFlags, 0);
      ++lists;
    }
    s.fields[static_cast<std::size_t>(s.fieldCount++)] = h;
  }
}

// Builds the layout of run mode r; `focusSource` after a trigger-source commit.
void buildLayout(int r, bool focusSource) {
  // The run mode is recorded first because currentRunMode, read later by _ReBuildMenu, navigation
  // and painting, takes it from here.
  RunModState& s = m_RunMod;
  if (s.core.channel >= 1 && s.core.channel <= 4) s.runMode[static_cast<std::size_t>(s.core.channel - 1)] =
      static_cast<std::uint8_t>(r);
  // The old handles go before the new layout is created; fieldCount is set back to 0 so that
  // createFields appends from index 0.
  deleteSetupFields(fieldSpan());
  s.fieldCount = 0;
  bool locked = false;
  switch (r) {
    case kTriggered: {
      // The triggered fields and their attributes depend on the source and the board revision, so
      // both are rebuilt each time.
      m_tblIDtrig = triggeredAttrs(s.source, board_rev);
      createFields(triggeredLayout(s.source, board_rev), kTriggered);
      s.leftCount = kTrigLeftFields;
      locked = loadTriggered();
      break;
    }
    case kGated:
      createFields(kGatedLayout, kGated);
      s.leftCount = 1;
      locked = loadGated();
      break;
    default:
      createFields(kContinuousLayout, kContinuous);
      s.leftCount = 2;
      locked = loadContinuous();
      break;
  }
  // A box keeps the focus until it is answered.
  if (s.core.messageBox == 0) WM_SetFocus(field(locked || !fieldUsable(field(0)) ? 1 : 0));
  _ReBuildMenu();
  const GUI_RECT area{0, 21, 320, 186};
  WM_InvalidateRect(s.core.client, &area);
  MENU_SetSel(s.core.menu, r);
  // After a source commit, the focus returns to the source list of the rebuilt layout. Otherwise
  // the status bar is refreshed.
  if (focusSource)
    WM_SetFocus(field(kTrigSourceField));
  else
    refreshStatusBar(s.core, 1);
}

// ---- focus ---------------------------------------------------------------------------------

int focusedField() { return fieldIndex(WM_GetFocus()); }

// The knob steps through fields with knobTarget, even under the slave lock. Arrow keys go through
// navigate and skip unusable fields, for at most kMaxFields steps. A result of -1, or no movement,
// leaves the focus where it is.
void moveFocus(int key) {
  RunModState& s = m_RunMod;
  const int from = focusedField();
  if (from < 0) return;
  if (key == keys::kKnobUp || key == keys::kKnobDown) {
    WM_SetFocus(field(knobTarget(fieldSpan(), from,
                                 key == keys::kKnobUp)));
    return;
  }
  const bool sideways = key == keys::kLeft || key == keys::kRight;
  if (sideways && s.slaveLock) return;
  if (!sideways) s.rememberedLeft = -1;
  NavState nav{s.slaveLock, s.rememberedLeft, s.firstRow, fieldUsable(field(0))};
  const int mode = currentRunMode();
  int target = from;
  for (int guard = 0; guard < kMaxFields; ++guard) {
    const int next = navigate(mode, target, key, nav);
    if (next < 0 || next == target) {
      target = -1;
      break;
    }
    target = next;
    if (fieldUsable(field(target))) break;
  }
  // This runs even when no move follows, so an Up from field 8 that finds no target still sets
  // firstRow to 8.
  if (key == keys::kUp && mode == kTriggered) s.firstRow = from == 8 ? 8 : 7;
  if (target < 0 || !fieldUsable(field(target))) return;
  if (key == keys::kRight && from < s.leftCount) s.rememberedLeft = from;
  WM_SetFocus(field(target));
}

// ---- keys ----------------------------------------------------------------------------------

void runModeKey(int item) {
  RunModState& s = m_RunMod;
  // Before the first paint, only the menu selection is put back, and nothing is written.
  if (!s.core.painted) {
    MENU_SetSel(s.core.menu, currentRunMode());
    return;
  }
  // A 0 result means the slave notice is shown, so the run mode stays as it is.
  if (Main_SlaveMessage(s.core.client, &s.core.messageBox) == 0) return;  // the slave notice has the focus
  if (item >= s.menuCount || item == currentRunMode()) return;
  MENU_SetSel(s.core.menu, item);
  // The hardware run mode is written before the rebuild, so later reads of kAttRunMode match the
  // layout.
  writeWhole(kAttRunMode, kGenAttU8, item);
  buildLayout(item, false);
}

// The source and the run mode are read for the new channel before buildLayout, because the layout
// depends on both.
void channelKey(int channel) {
  RunModState& s = m_RunMod;
  if (channel == s.core.channel) return;
  s.core.channel = static_cast<std::uint16_t>(channel);
  writeWhole(att::kChannel, kGenAttU16, channel);
  // The trigger source is the new channel's own.
  readChoice(kAttSource, s.source);
  s.runMode[static_cast<std::size_t>(channel - 1)] = readFirstByte(kAttRunMode);
  refreshStatusBar(s.core, 1);
  buildLayout(currentRunMode(), false);
  WM_InvalidateWindow(s.core.client);
}

void _OnKey(WM_MESSAGE* msg) {
  RunModState& s = m_RunMod;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  // Key releases are ignored, except for the Mod and Pulse keys.
  if (info->pressedCount < 1 && key != keys::kMod && key != keys::kPulse) return;
  switch (key) {
    case keys::kSoft1:
    case keys::kSoft2:
    case keys::kSoft3:
      // Soft keys 1 to 3 become menu items 0 to 2.
      runModeKey(key - keys::kSoft1);
      return;
    case keys::kSoft4:
      if (currentRunMode() == kContinuous && s.enableMode == kEnableArmed) writeWhole(kAttAbort, kGenAttU8, 1);
      return;
    case keys::kRunMode:
    case keys::kCancel:
    case keys::kBack:
    case keys::kEnter:
      return;
    default:
      break;
  }
  if (isFocusKey(key))
    moveFocus(key);
  else if (const int channel = channelOfKey(key); channel != 0)
    channelKey(channel);
  else if (!handleKey(s.core, kDesc, msg)) WM_DefaultProc(msg);
}

// ---- messages ------------------------------------------------------------------------------

void _OnSelChange(WM_HWIN source, int row) {
  // Only choice fields are handled here. The layout entry at the field's index gives the attribute
  // and tag to write the row with.
  RunModState& s = m_RunMod;
  const int i = fieldIndex(source);
  if (i < 0) return;
  const int mode = currentRunMode();
  const FieldSpec f = layoutOf(mode, s.source, board_rev)[static_cast<std::size_t>(i)];
  if (f.kind != FieldKind::kChoice) return;
  if (mode == kContinuous) {
    // A new enable mode changes the menu, so it is rebuilt before the value is written.
    if (f.attr == kAttEnable) s.enableMode = static_cast<std::uint16_t>(row);
    _ReBuildMenu();
  }
  writeWhole(f.attr, f.tag, row);
  if (mode == kTriggered) {
    if (i == 7 || i == 9 || i == 11) enableField(field(i + 1), row != 0);
    const GUI_RECT area{80, 21, 320, 186};
    WM_InvalidateRect(s.core.client, &area);
  }
}

// A commit of the source field rebuilds the whole triggered layout, because the fields depend on
// the source.
void _OnCommit(WM_HWIN source) {
  RunModState& s = m_RunMod;
  const int i = fieldIndex(source);
  const int mode = currentRunMode();
  if (commitRefreshesStatus(mode, i)) refreshStatusBar(s.core, 16);
  if (mode == kTriggered && i == kTrigSourceField) {
    readChoice(kAttSource, s.source);
    buildLayout(kTriggered, true);
  }
}

void _OnBoxAnswer(const WM_MESSAGE* msg) {
  RunModState& s = m_RunMod;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (answer != nullptr && answer->id == kSlopeBox) {
    // The box is deleted and cleared before the rebuild, because buildLayout sets the focus only
    // when no box is open.
    if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
    s.core.messageBox = 0;
    buildLayout(kGated, false);
    return;
  }
  // Other answers go to the shared handler. The focus returns to field 1 in triggered mode and to
  // field 0 otherwise.
  answerSetupBox(s.core, kDesc, msg, field(currentRunMode() == kTriggered ? 1 : 0));
}

void drawLabel(const char* text, int x, int y, GUI_COLOR colour = kBlack) { drawSetupText(text, x, y, colour); }

// Each list in the paint plan ends at its first entry without text.
void _OnPaint() {
  RunModState& s = m_RunMod;
  GUI_SetBkColor(kBackground);
  GUI_ClearRect(80, 21, 320, 186);
  DT_Draw(3);
  GUI_SetBkColor(kBackground);
  // The fields' paint leaves its own alignment behind.
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetFont(&GUI_Font13B_ASCII);
  const PaintPlan& plan = paintPlanOf(currentRunMode());
  for (const GroupFrame& g : plan.frames) {
    if (g.title == nullptr) break;
    GUI_DrawFrame(g.title, g.x, g.y, g.w, g.h, kBlue, kBackground);
  }
  GUI_SetFont(&GUI_Font13B_ASCII);
  for (const PaintText& t : plan.labels) {
    if (t.text == nullptr) break;
    drawLabel(t.text, t.x, t.y);
  }
  if (currentRunMode() == kTriggered) {
    if (impedanceShown(s.source, board_rev))
      drawLabel("Input:", 88, 145);
    else
      drawLabel("Timer:", 88, 145, s.source == kSourceTimer ? kBlack : kLabelGrey);
  }
  GUI_SetFont(&GUI_Font6x9);
  for (const PaintText& t : plan.notes) {
    if (t.text == nullptr) break;
    drawLabel(t.text, t.x, t.y);
  }
  // The box is shown again after the work area has been cleared.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  // From now on, runModeKey acts on soft keys.
  s.core.painted = 1;
}

void _OnDelete() {
  RunModState& s = m_RunMod;
  deleteSetupFields(fieldSpan());
  s.fieldCount = 0;
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 1);
  s.core.menu = 0;
  refreshStatusBar(s.core, kStatusOpened);
  // The SYNC parameters are set again on leaving, unless the function mode is modulation.
  if (HW_GetWholeValue(att::kFunctionMode) != kModulationMode) WFM_EstablishSYNCSignalParam();
}

void _OnStart(int mode) {
  RunModState& s = m_RunMod;
  // The fields come first, then the header's menu levels are replaced by this screen's title.
  buildLayout(mode, false);
  DT_RemoveAll();
  DT_AddMenuLevel(&s.title);
}

}  // namespace

WM_HWIN RunModCnf_InitDialog(WM_HWIN parent) {
  RunModState& s = m_RunMod;
  // All state returns to its defaults, including enableMode 0 for the first menu.
  s = RunModState{};
  // Read before any layout, because the triggered layouts depend on board_rev.
  readBoardRevision();
  s.core.channel = static_cast<std::uint16_t>(readFirstByte(att::kChannel));
  readChoice(kAttSource, s.source);
  const int mode = readFirstByte(kAttRunMode);
  // Stored before buildMenu, because currentRunMode reads this array.
  if (s.core.channel >= 1 && s.core.channel <= 4)
    s.runMode[static_cast<std::size_t>(s.core.channel - 1)] = static_cast<std::uint8_t>(mode);
  s.menuCount = buildMenu(m_aRunModeMenu, menuMask(currentRunMode(), s.enableMode), s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, currentRunMode());
  // Sent only after createWindows, so the fields are built on an existing client window.
  WM_MESSAGE start{kStartMessage, s.core.client, s.core.client, {0}};
  start.data.v = currentRunMode();
  WM__SendMessage(s.core.client, &start);
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbRunModCnf(WM_MESSAGE* msg) {
  RunModState& s = m_RunMod;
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
    case kStartMessage:
      _OnStart(static_cast<int>(msg->data.v));
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kEditDone:
      _OnCommit(msg->source);
      return;
    case msgs::kListSelChange:
      _OnSelChange(msg->source, static_cast<int>(msg->data.v));
      return;
    case msgs::kReactivate:
      reloadSetupScreen(s.core);
      return;
    default:
      WM_DefaultProc(msg);
  }
}
