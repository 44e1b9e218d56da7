// The marker screen (MARKERS key): the two markers of a channel pair side by side, marker 1
// on the right and marker 2 on the left, with the marker source both share. Which fields
// there are depends on the main board's revision: the first revision has no marker
// levels, the second a high level, later ones high and low levels.
//
// The instrument addresses every marker setting through the selected marker (1076), so
// the screen moves that selection to the marker of each field it reads or writes, and
// always leaves it on the marker it promised: marker 1 after opening and loading, the
// marker of the focused column after a focus move, whether the reads between succeeded
// or not.
#include "gui/screens/MrkCnf.h"

#include <array>
#include <cstdint>
#include <span>

#include "gui/screens/DigitalShared.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/WidgetFrame.h"
#include "platform/guikit/GUI.h"

void _cbMrkCnf(WM_MESSAGE* msg);

WM_HWIN* HMARK2STAT = nullptr;
int marker_field_count = 0;

namespace {

using namespace screens;
using namespace markers;

constexpr GUI_COLOR kBackground = 0xD3D3D3;
constexpr int kModulationMode = 4;
constexpr int kMenuCapacity = 4;
constexpr std::uint16_t kStepPositionWidth = 2;

const char* const gb_markSource[] = {"INT", "RMT", nullptr};
const char* const gb_markState[] = {"OFF", "ON", nullptr};

constexpr std::array<MENU_SOURCE, kMenuCapacity> m_aMarkerMenu = {{
    {"CH1+ CH2", 1},
    {"CH3+ CH4", 2},
    {"Digital\nPattern", screen_id::kPatternGen},
    {"Pattern\nData", screen_id::kPattern},
}};
constexpr std::uint16_t kMenuPairs = 0x3;
constexpr std::uint16_t kMenuDigital = 0xF;

struct MrkState {
  ScreenCore core;
  std::array<WM_HWIN, kMaxMarkerFields> fields{};
  std::uint8_t column = 1;  // 1: the focus was last in the marker-1 column, 0: marker 2
  int firstMarker2 = 5;     // M
  std::array<MENU, kMenuCapacity> menu{};
  int menuCount = 0;
  MENU title{"Markers", 0, nullptr, 0};
};

MrkState m_MrkCnf;

const ScreenDesc kDesc = {screen_id::kMarkers, _cbMrkCnf, {80, 21, 320, 186}, nullptr, nullptr, nullptr, nullptr};

std::span<WM_HWIN> fieldSpan() {
  return std::span(m_MrkCnf.fields.data(), static_cast<std::size_t>(marker_field_count));
}
WM_HWIN field(int i) { return fieldAt(fieldSpan(), i); }
const MarkerLayout& layout() { return markerLayout(board_index); }

void selectMarker(int marker) { writeWhole(kAttSelect, kGenAttU16, marker); }

// The focus column of a field: 1 marker 1, 0 marker 2, -1 the source list.
int columnOf(int i) {
  if (i <= 0) return -1;
  return i < m_MrkCnf.firstMarker2 ? 1 : 0;
}

// Creates the fields in layout order, each bound as it is made: the marker-2 fields read
// marker 2, so the selection moves to it just before the first of them.
void createFields() {
  MrkState& s = m_MrkCnf;
  const MarkerLayout& l = layout();
  int lists = 0;
  for (int i = 0; i < l.count; ++i) {
    const MarkerField& f = l.fields[static_cast<std::size_t>(i)];
    if (f.kind == FieldKind::kChoice) {
      s.fields[static_cast<std::size_t>(i)] =
          createSetupChoice(s.core, i == 0 ? gb_markSource : gb_markState, f.x, f.y, f.w, kFirstChoiceId + lists++,
                            kSetupChoiceFlags, 0);
      continue;
    }
    if (f.id == l.firstMarker2Id) selectMarker(2);
    s.fields[static_cast<std::size_t>(i)] =
        createSetupNumber(s.core, f.x, f.y, f.w, f.id, f.length, f.attr, numberMask(f.attr),
                          f.attr == kAttPosition || f.attr == kAttWidth ? kStepPositionWidth : 0);
  }
  HMARK2STAT = &s.fields[static_cast<std::size_t>(s.firstMarker2)];
}

// Re-reads every numeric field for the markers of the (new) channel pair.
void rebindFields() {
  const MarkerLayout& l = layout();
  selectMarker(1);
  for (int i = 0; i < l.count; ++i) {
    const MarkerField& f = l.fields[static_cast<std::size_t>(i)];
    if (f.kind != FieldKind::kNumber) continue;
    if (f.id == l.firstMarker2Id) selectMarker(2);
    EDITEX_SetExternCtrl(field(i), f.attr, HW_SetValue, HW_SCPItostr);
  }
  selectMarker(1);
}

// The source into field 0 and the position and width fields it allows; with the markers
// also both state lists, each read through its marker, the selection back on marker 1.
void loadStates(bool withMarkers) {
  MrkState& s = m_MrkCnf;
  const long source = HW_GetWholeValue(kAttSource);
  LISTBOXEX_SetSel(field(0), static_cast<int>(source));
  const bool editable = source != kSourceRemote;
  for (const int i : {3, 4, s.firstMarker2 + 2, s.firstMarker2 + 3}) enableField(field(i), editable);
  if (!withMarkers) return;
  selectMarker(1);
  LISTBOXEX_SetSel(field(1), static_cast<int>(HW_GetWholeValue(kAttState)));
  selectMarker(2);
  LISTBOXEX_SetSel(field(s.firstMarker2), static_cast<int>(HW_GetWholeValue(kAttState)));
  selectMarker(1);
}

// ---- focus ---------------------------------------------------------------------------------

int focusedField() { return fieldIndexOf(fieldSpan(), WM_GetFocus()); }

void focusColumn(int target, int column) {
  m_MrkCnf.column = static_cast<std::uint8_t>(column);
  WM_SetFocus(field(target));
  selectMarker(column == 1 ? 1 : 2);
}

void moveFocus(int key) {
  MrkState& s = m_MrkCnf;
  const int from = focusedField();
  if (from < 0) return;
  const int m = s.firstMarker2;
  const int count = marker_field_count;
  switch (key) {
    case keys::kLeft:
      if (from >= 1 && from < m && fieldUsable(field(m + from - 1))) focusColumn(m + from - 1, 0);
      return;
    case keys::kRight:
      if (from >= m && fieldUsable(field(from - m + 1)))
        focusColumn(from - m + 1, 1);
      else if (from == m - 1)
        focusColumn(0, 1);
      return;
    case keys::kDown: {
      if (from == 0) {
        const int target = s.column == 1 ? 1 : m;
        if (fieldUsable(field(target))) WM_SetFocus(field(target));
        return;
      }
      const int last = from < m ? m - 1 : count - 1;
      for (int i = from + 1; i <= last; ++i) {
        if (fieldUsable(field(i))) {
          WM_SetFocus(field(i));
          return;
        }
        if (board_rev != 0) return;  // later boards: the focus stays before a disabled field
      }
      return;
    }
    case keys::kUp: {
      if (from == 0) return;
      const int first = from < m ? 1 : m;
      for (int i = from - 1; i >= first; --i)
        if (fieldUsable(field(i))) {
          WM_SetFocus(field(i));
          return;
        }
      WM_SetFocus(field(0));
      return;
    }
    default: {
      const int target = knobTarget(fieldSpan(), from, key == keys::kKnobUp);
      focusColumn(target, columnOf(target) == 0 ? 0 : 1);
      return;
    }
  }
}

// ---- keys ----------------------------------------------------------------------------------

void leaveFor(int screen) {
  MrkState& s = m_MrkCnf;
  const WM_HWIN parent = s.core.parent;
  WM_SetFocus(parent);
  closeScreen(s.core);
  s.core.parent = parent;
  refreshStatusBar(s.core, kStatusSetupLeft);
  sendToMain(s.core, msgs::kOpenScreen, screen);
}

void channelPairKey(int pair) {
  MrkState& s = m_MrkCnf;
  if (pair == (active_channel - 1) / 2) {
    MENU_SetSel(s.core.menu, pair);
    return;
  }
  active_channel = pair == 0 ? 1 : 3;
  MENU_SetSel(s.core.menu, pair);
  writeWhole(att::kChannel, kGenAttU16, active_channel);
  refreshStatusBar(s.core, 3);
  rebindFields();
  s.column = 1;
  loadStates(true);
  WM_SetFocus(field(0));
  WM_InvalidateWindow(s.core.client);
}

void _OnKey(WM_MESSAGE* msg) {
  MrkState& s = m_MrkCnf;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  if (info->pressedCount < 1 && key != keys::kMod && key != keys::kPulse) return;
  switch (key) {
    case keys::kSoft1:
    case keys::kSoft2:
      channelPairKey(key - keys::kSoft1);
      return;
    case keys::kSoft3:
      if (s.menuCount >= 3) leaveFor(screen_id::kDigitalOutputs);
      return;
    case keys::kSoft4:
      if (s.menuCount >= 4) leaveFor(screen_id::kPattern);
      return;
    case keys::kMarkers:
    case keys::kPattern:
    case keys::kEnter:
    case keys::kCancel:
    case keys::kBack:
      return;
    default:
      break;
  }
  if (isFocusKey(key))
    moveFocus(key);
  else if (!handleKey(s.core, kDesc, msg))
    WM_DefaultProc(msg);
}

// ---- messages ------------------------------------------------------------------------------

void _OnSelChange(WM_HWIN source, int row) {
  MrkState& s = m_MrkCnf;
  const int i = fieldIndexOf(fieldSpan(), source);
  if (i == 0) {
    writeWhole(kAttSource, kGenAttU8, row);
    loadStates(false);
  } else if (i == 1 || i == s.firstMarker2) {
    writeWhole(kAttState, kGenAttU8, row);
  }
}

void _OnPaint() {
  GUI_SetBkColor(kBackground);
  GUI_ClearRect(80, 21, 320, 186);
  DT_Draw(2);
  GUI_SetBkColor(kBackground);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetFont(&GUI_Font13B_ASCII);
  const MarkerPaint& p = markerPaint(board_index);
  for (const MarkerFrame& f : p.frames)
    if (f.title != nullptr) GUI_DrawFrame(f.title, f.x, f.y, f.w, f.h, kBlue, kBackground);
  GUI_SetFont(&GUI_Font13B_ASCII);
  for (const MarkerLabel& t : p.labels)
    if (t.text != nullptr) drawSetupText(t.text, t.x, t.y, kBlack);
  if (m_MrkCnf.core.messageBox != 0) WM_ShowWindow(m_MrkCnf.core.messageBox);
  m_MrkCnf.core.painted = 1;
}

void _OnDelete() {
  MrkState& s = m_MrkCnf;
  deleteSetupFields(fieldSpan());
  marker_field_count = 0;
  HMARK2STAT = nullptr;
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 1);
  s.core.menu = 0;
  refreshStatusBar(s.core, kStatusOpened);
  if (HW_GetWholeValue(att::kFunctionMode) != kModulationMode) WFM_EstablishSYNCSignalParam();
}

}  // namespace

WM_HWIN MrkCnf_InitDialog(WM_HWIN parent) {
  selectMarker(1);
  MrkState& s = m_MrkCnf;
  s = MrkState{};
  s.column = 1;
  active_channel = readFirstByte(att::kChannel);
  if (active_channel < 1 || active_channel > 4) active_channel = 1;
  s.core.channel = active_channel;
  readBoardRevision();
  board_index = boardIndexOf(board_rev);
  marker_field_count = layout().count;
  s.firstMarker2 = layout().firstMarker2;
  const bool hasOption = digital::optionPresent();
  s.menuCount = buildMenu(m_aMarkerMenu, hasOption ? kMenuDigital : kMenuPairs, s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, (active_channel - 1) / 2);
  createFields();
  selectMarker(1);
  DT_RemoveAll();
  DT_AddMenuLevel(&s.title);
  loadStates(true);
  WM_SetFocus(field(0));
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbMrkCnf(WM_MESSAGE* msg) {
  MrkState& s = m_MrkCnf;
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
      answerSetupBox(s.core, kDesc, msg, field(0));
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
