// The system screen (UTILITY key): identity, power-on state and brightness on the System
// page; sample clock, reference clock and the feed of the channel pairs on the Clocks
// page; the remote-interface setup and the reset to factory defaults from its soft keys.
#include "gui/screens/SysDlg.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "firmware/foundation/ke_util.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WIDGET.h"

// Declared ahead so that kDesc, inside the anonymous namespace, can name the window callback
// defined at the end.
void _cbSystem(WM_MESSAGE* msg);

namespace {

using namespace screens;

enum : std::uint16_t {
  kAttPowerUp = 1286,
  kAttRasterSource = 1056,
  kAttDivider = 1057,
  kAttExtFreq = 1058,
  kAttRefSource = 1064,
  kAttRefFreq = 1065,
  kAttVersion = 1272,
  kAttFwDate = 1280,
  kAttFwSvn = 1281,
  kAttLxiVersion = 1308,
  kAttReset = 1326,
};

// Each page id is also its MENU id in m_aSysMenu and the value kept in SysState::page.
constexpr int kPageSystem = 62;
constexpr int kPageClocks = 64;
// Field count of the Clocks page; the System page builds two, and applyClockRules does nothing
// while fewer exist.
constexpr int kFields = 7;
constexpr std::size_t kFlashSize = 32;
constexpr std::int32_t kHwTextSize = 60;
constexpr int kUndefinedError = 115;
constexpr std::uint32_t kPercentFlags = 0x400;

// A list's row number is the value its setter writes, e.g. row 1 of gb_plbSource, "EXT", writes 1.
const char* const m_plbPowerState[] = {"Default", "Last Setting", nullptr};
const char* const m_plbXchState[] = {"Separate", "Common", nullptr};
const char* const gb_plbSource[] = {"INT", "EXT", nullptr};
const char* const gb_plbDivider[] = {"1", "2", "4", "8", "16", nullptr};
const char* const gb_plbExtFreq0[] = {"10.00M", nullptr};
const char* const gb_plbExtFreq1[] = {"10.00M", "20.00M", "50.00M", "100.00M", nullptr};
// Indexed by board_index: row 0 offers only 10.00M, row 1 the four frequencies.
const std::array<const char* const*, 2> gb_plbExtFreq = {gb_plbExtFreq0, gb_plbExtFreq1};

// The order matches Soft1 to Soft4 in _OnKey; MENU_SetSel position 1 is System and 2 is Clocks.
constexpr std::array<MENU_SOURCE, 4> m_aSysMenu = {{
    {"Remote\nInterface", screen_id::kRemoteIntf},
    {"System", kPageSystem},
    {"Clocks", kPageClocks},
    {"Factory\nReset", screen_id::kFactoryDefaults},
}};

// The EDITEX attributes: the System page's first, the Clocks page's second.
constexpr std::array<std::uint16_t, 2> cd_tblISysDs = {kAttBrightness, kAttExtFreq};

// kAttReset rides in the upper 16 bits as the box id that _OnBoxAnswer compares with answer->id.
const MBDATA MBFactoryReset = {"Reset all instrument\nparameters to factory\ndefaults?",
                               (static_cast<std::uint32_t>(kAttReset) << 16) | MB_ICON_QUESTION | MB_BUTTONS_NO_YES};

// fields[0..fieldCount) are the live field handles; indices below split form the left column for
// arrow-key moves.
struct SysState {
  ScreenCore core;
  std::array<WM_HWIN, kFields> fields{};
  std::array<MENU, 4> menu{};
  int menuCount = 0;
  int page = kPageSystem;
  int fieldCount = 0;
  int split = 0;
  std::array<MENU, 2> title{{{"Utility", 0, nullptr, 0}, {"System", 0, nullptr, 0}}};
  // Read once by Sys_InitDialog and drawn on every System-page paint.
  char date[sysdlg::kDateSize] = {};
};

SysState m_Sys;

const ScreenDesc kDesc = {screen_id::kSystem, _cbSystem, {80, 19, 320, 152}, nullptr, nullptr, nullptr, nullptr};

// Out-of-range indices give 0, so Clocks-only indices on the System page yield a null handle.
WM_HWIN field(int i) {
  const SysState& s = m_Sys;
  return i >= 0 && i < s.fieldCount ? s.fields[static_cast<std::size_t>(i)] : 0;
}
// Returns -1 when h is 0 or not a built field, which lets callers tell fields from the menu or a
// box.
int fieldIndex(WM_HWIN h) {
  const SysState& s = m_Sys;
  for (int i = 0; i < s.fieldCount; ++i)
    if (h != 0 && s.fields[static_cast<std::size_t>(i)] == h) return i;
  return -1;
}
std::span<WM_HWIN> fieldSpan() { return std::span(m_Sys.fields.data(), static_cast<std::size_t>(m_Sys.fieldCount)); }

// The first value byte of the attribute, or 0 when the read fails; read, when given, receives the
// whole value either way.
int firstByte(std::uint16_t id, S_GenAtt* read = nullptr) {
  S_GenAtt value;
  value.Clear();
  const int rc = HW_GetValue(id, &value);
  if (read != nullptr) *read = value;
  return rc == 0 ? value.bytes[S_GenAtt::kValueOffset] : 0;
}

// The channel selection as the panel left it (1 when it cannot be read).
std::uint16_t selectedChannel() {
  std::uint16_t channel = 1;
  readChoice(att::kChannel, channel);
  return channel;
}

// Reads 1056 on channel 1 and selects the remembered channel again, whatever the
// instrument answered to either step.
int readSourceOfFirstPair(S_GenAtt* value, std::uint16_t remembered) {
  writeWhole(att::kChannel, kGenAttU16, 1);
  value->Clear();
  const int rc = HW_GetValue(kAttRasterSource, value);
  writeWhole(att::kChannel, kGenAttU16, remembered);
  return rc;
}

void invalidateArea(int x0, int y0, int x1, int y1) {
  const GUI_RECT area{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)};
  WM_InvalidateRect(m_Sys.core.client, &area);
}

// ---- clock rules ---------------------------------------------------------------------------

void applyClockRules(bool reenable) {
  const SysState& s = m_Sys;
  if (s.page != kPageClocks || s.fieldCount < kFields) return;
  if (reenable) {
    enableField(field(2), true);
    enableField(field(3), true);
  }
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  if (mode == 0 || mode == 4 || mode == 5) enableField(field(2), false);
  const std::uint16_t remembered = selectedChannel();
  S_GenAtt value;
  // 0 means INT and 1 EXT, and a failed read also gives 0; the value gates the divider, the
  // CH3+CH4 text and the external frequency.
  const int source = readSourceOfFirstPair(&value, remembered) == 0 ? value.bytes[S_GenAtt::kValueOffset] : 0;
  enableField(field(4), source != 0);
  enableField(field(6), false);
  // Shows " EXT" only for a common feed (couple state 1, the "Common" row) with the first pair on
  // EXT; couple state 1 with source 0 shows " INT".
  EDITEX_SetText(field(6), HW_GetWholeValue(att::kCoupleState) == 1 && source == 1 ? " EXT" : " INT");
  // Editable only on EXT with channel 1 or 2 selected; channel 3 or 4 disables it.
  enableField(field(1), source == 1 && (remembered == 1 || remembered == 2));
  enableField(field(5), board_rev >= 2 && HW_GetWholeValue(kAttRefSource) != 0);
  // When Main_SlaveMessage(0, nullptr) returns 0, all fields but the feed list are disabled,
  // overriding the rules above.
  if (Main_SlaveMessage(0, nullptr) == 0)
    for (int i = 1; i < kFields; ++i) enableField(field(i), false);
}

// ---- building ------------------------------------------------------------------------------

void setPageName(const char* name) {
  // The name is cut to title[1]'s Text size; the last header level is deleted when more than one
  // exists, then title[1] is added.
  SysState& s = m_Sys;
  std::snprintf(s.title[1].Text, sizeof s.title[1].Text, "%s", name);
  if (DT_GetLevel() > 1) DT_DeleteLastMenuLevel();
  DT_AddMenuLevel(&s.title[1]);
  invalidateArea(0, 0, 320, 20);
}

// Only the brightness number is bound to this file's setter and formatter; the external-frequency
// number keeps the binding createSetupNumber gives it.
WM_HWIN makeNumber(int x, int y, int w, int id, int maxLen, std::uint16_t attr) {
  const WM_HWIN h = createSetupNumber(m_Sys.core, x, y, w, id, maxLen, attr, 0x90, 0);
  if (attr == kAttBrightness) EDITEX_SetExternCtrl(h, attr, Util_SetVal, Util_Valtostr);
  return h;
}

WM_HWIN makeList(const char* const* texts, int x, int y, int w, int id, std::uint16_t attr, WidgetSetter set,
                 WidgetGetter get) {
  const WM_HWIN h = createSetupChoice(m_Sys.core, texts, x, y, w, id, kCreateShown, 0);
  if (attr != 0) LISTBOXEX_SetExternCtrl(h, attr, set, get);
  return h;
}

// On Clocks, split 4 puts feed, external frequency, CH1+CH2 source and reference source in the
// left column, and divider, reference frequency and CH3+CH4 text in the right.
void buildFields() {
  SysState& s = m_Sys;
  if (s.page == kPageSystem) {
    s.fieldCount = 2;
    s.split = 1;
    s.fields[0] = makeList(m_plbPowerState, 96, 156, 94, kFirstChoiceId, kAttPowerUp, HW_SetValue, HW_GetValue);
    s.fields[1] = makeNumber(251, 156, 52, kFirstNumberId, 6, cd_tblISysDs[0]);
    setPageName("System");
    return;
  }
  s.fieldCount = kFields;
  s.split = 4;
  s.fields[0] = makeList(m_plbXchState, 139, 43, 74, kFirstChoiceId, 0, nullptr, nullptr);
  s.fields[1] = makeNumber(139, 73, 105, kFirstNumberId, 17, cd_tblISysDs[1]);
  // Through Util_GetVal and Util_SetVal, reads go via channel 1 and each write re-runs the clock
  // rules.
  s.fields[2] = makeList(gb_plbSource, 152, 97, 40, kFirstChoiceId + 1, kAttRasterSource, Util_SetVal, Util_GetVal);
  s.fields[3] = makeList(gb_plbSource, 137, 160, 47, kFirstChoiceId + 2, kAttRefSource, HW_SetValue, HW_GetValue);
  // The row is the divider's exponent: a read of 8 shows row 3, and row 3 writes 8 back.
  s.fields[4] = makeList(gb_plbDivider, 246, 97, 47, kFirstChoiceId + 3, kAttDivider, Util_SetVal, Util_GetVal);
  s.fields[5] = makeList(gb_plbExtFreq[board_index != 0 ? 1 : 0], 240, 160, 70, kFirstChoiceId + 4, kAttRefFreq,
                         HW_SetValue, HW_GetValue);
  // Has no bound attribute: applyClockRules sets its text and keeps it disabled.
  s.fields[6] = EDITEX_CreateAsChild(152, 119, 40, kSetupFieldHeight, s.core.client, kFirstNumberId + 1,
                                     kCreateShown, 10);
  EDITEX_SetBkColor(s.fields[6], 2, kOrange);
  EDITEX_SetFont(s.fields[6], &GUI_Font13B_ASCII);
  EDITEX_SetTextAlign(s.fields[6], 13);
  EDITEX_SetBorderSize(s.fields[6], 1);
  EDITEX_SetMask(s.fields[6], 0x90);
  // The row comes from the couple state's first byte, and is 0 ("Separate") on a failed read.
  LISTBOXEX_SetSel(s.fields[0], firstByte(att::kCoupleState));
  setPageName("Clocks");
}

// Also rebuilds the current page after a factory reset. The focus leaves any field before deletion
// so it is not left on a deleted window; the rules then run without reenable on the new widgets.
void changePage(int page) {
  SysState& s = m_Sys;
  invalidateArea(80, 21, 320, 186);
  if (fieldIndex(WM_GetFocus()) >= 0) WM_SetFocus(s.core.menu);
  deleteSetupFields(fieldSpan());
  s.fieldCount = 0;
  s.page = page;
  buildFields();
  applyClockRules(false);
  invalidateArea(80, 19, 320, 152);
  MENU_SetSel(s.core.menu, page == kPageSystem ? 1 : 2);
  WM_SetFocus(field(0));
}

// ---- focus ---------------------------------------------------------------------------------

void focusIfUsable(int i) {
  if (fieldUsable(field(i))) WM_SetFocus(field(i));
}

// Example on Clocks: Right maps 2 to 4 and 3 to 5, and Left maps 4 to 2, 5 to 3 and 6 to 4; on
// System the focus moves between 0 and 1. An unusable target leaves the focus where it is.
void moveFocus(int key, int from) {
  const SysState& s = m_Sys;
  const bool clocks = s.page == kPageClocks;
  const bool left = from < s.split;
  switch (key) {
    case keys::kRight:
      if (!left) return;
      if (!clocks) focusIfUsable(1);
      else if (from == 2 || from == 3) focusIfUsable(from + 2);
      return;
    case keys::kLeft:
      if (left) return;
      focusIfUsable(clocks ? from - 2 : 0);
      return;
    case keys::kDown:
    case keys::kUp: {
      const int step = key == keys::kDown ? 1 : -1;
      // In the left column the scan skips unusable fields and stops at the column's ends. On
      // Clocks' right column only Down from 4 to 5 and Up from 5 to 4 exist.
      if (left) {
        for (int i = from + step; i >= 0 && i < s.split; i += step)
          if (fieldUsable(field(i))) {
            WM_SetFocus(field(i));
            return;
          }
        return;
      }
      if (clocks && from == (step > 0 ? 4 : 5)) focusIfUsable(from + step);
      return;
    }
    default:
      // Knob keys step over all built fields, forward for kKnobUp.
      WM_SetFocus(field(knobTarget(fieldSpan(), from, key == keys::kKnobUp)));
  }
}

// ---- keys and messages ---------------------------------------------------------------------

void openRemoteSetup() {
  SysState& s = m_Sys;
  WM_SetFocus(s.core.parent);
  // A copy of core is kept so that sendToMain gets the handles as they were before closeScreen.
  const ScreenCore left = s.core;
  closeScreen(s.core);
  setPageName("Remote Interface");
  setLeds(0);
  sendToMain(left, msgs::kOpenScreen, screen_id::kRemoteIntf);
}

void askFactoryReset() {
  SysState& s = m_Sys;
  // One box at a time: Soft4 pressed while the question is open does nothing.
  if (s.core.messageBox != 0) return;
  s.core.messageBox = MESSAGEBOX_CreateAsChild(&MBFactoryReset, 112, 57, 180, 64, s.core.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
  WM_SetFocus(s.core.messageBox);
}

void channelKey(int channel) {
  SysState& s = m_Sys;
  // Taken before the channel write so the later focus move can test it: with the external
  // frequency focused and key '2' pressed, the focus goes to the CH1+CH2 source.
  const bool onExtFreq = fieldIndex(WM_GetFocus()) == 1;
  writeWhole(att::kChannel, kGenAttU16, channel);
  s.core.channel = static_cast<std::uint16_t>(channel);
  applyClockRules(true);
  if (onExtFreq && channel == 2) WM_SetFocus(field(2));
  refreshStatusBar(s.core, 3);
  WM_InvalidateWindow(s.core.client);
}

// Utility, Cancel, Back and Enter are swallowed, and '1' to '4' select a channel; keys not handled
// here go to handleKey, then to the default procedure.
void _OnKey(WM_MESSAGE* msg) {
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  switch (key) {
    case keys::kSoft1:
      openRemoteSetup();
      return;
    case keys::kSoft2:
      changePage(kPageSystem);
      return;
    case keys::kSoft3:
      changePage(kPageClocks);
      return;
    case keys::kSoft4:
      askFactoryReset();
      return;
    case keys::kLeft:
    case keys::kRight:
    case keys::kUp:
    case keys::kDown:
    case keys::kKnobUp:
    case keys::kKnobDown:
      // The field that sent the key comes first and the focused field second; keys from neither
      // are dropped.
      if (int from = fieldIndex(msg->source); from >= 0 || (from = fieldIndex(WM_GetFocus())) >= 0)
        moveFocus(key, from);
      return;
    case keys::kUtility:
    case keys::kCancel:
    case keys::kBack:
    case keys::kEnter:
      return;
    default:
      break;
  }
  if (key >= '1' && key <= '4') {
    channelKey(key - '0');
    return;
  }
  if (!handleKey(m_Sys.core, kDesc, msg)) WM_DefaultProc(msg);
}

// The MENU's own choice (a soft key that reached the MENU): the same as the key by position.
void menuChoice(int id) {
  switch (id) {
    case screen_id::kRemoteIntf:
      openRemoteSetup();
      return;
    case kPageSystem:
    case kPageClocks:
      changePage(id);
      return;
    case screen_id::kFactoryDefaults:
      askFactoryReset();
      return;
    default:
      return;
  }
}

// Acts on Clocks only. A feed row goes to the couple state as one byte and the rules re-run with
// reenable; a new reference-source row sets the reference frequency at once, with row 0 (INT)
// disabling it.
void _OnSelChange(WM_HWIN source, int row) {
  const SysState& s = m_Sys;
  if (s.page != kPageClocks) return;
  const int i = fieldIndex(source);
  if (i == 0) {
    writeWhole(att::kCoupleState, kGenAttU8, row);
    applyClockRules(true);
  } else if (i == 3) {
    enableField(field(5), board_rev >= 2 && row != 0);
  }
}

// The box goes whatever the answer. Yes to the reset writes 0 to kAttReset and rebuilds the page
// so the fields show the new values; the focus then goes to knobTarget's forward step from the
// last field, or to the menu when that field is unusable.
void _OnBoxAnswer(const WM_MESSAGE* msg) {
  SysState& s = m_Sys;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  if (answer != nullptr && answer->id == kAttReset && answer->answer == MB_ANSWER_YES) {
    writeWhole(kAttReset, kGenAttU8, 0);
    changePage(s.page);
  }
  WM_InvalidateWindow(s.core.client);
  invalidateArea(80, 19, 320, 152);
  const int first = knobTarget(fieldSpan(), s.fieldCount - 1, true);
  WM_SetFocus(fieldUsable(field(first)) ? field(first) : s.core.menu);
  resendAnsweredQuestion(s.core, kDesc, answer);
}

// ---- paint ---------------------------------------------------------------------------------


void paintSystem() {
  char model[sysdlg::kModelSize];
  char version[sysdlg::kVersionSize];
  char serial[kFlashSize];
  char calib[kFlashSize];
  char memory[kFlashSize];
  char board[kHwTextSize] = {};
  char points[kFlashSize + 24];
  sysdlg::modelText(model, sizeof model);
  sysdlg::versionText(version, sizeof version);
  readFlashText('S', serial, sizeof serial);
  readFlashText('C', calib, sizeof calib);
  readFlashText('M', memory, sizeof memory);
  if (const FwCB* fw = GUI_GetFwCB(); fw != nullptr && fw->GetHwVersion != nullptr) {
    // A negative callback result shows "N/A"; the last byte is terminated whatever the callback
    // wrote.
    if (fw->GetHwVersion(board, kHwTextSize) < 0) board[0] = '\0';
    board[kHwTextSize - 1] = '\0';
  }
  std::snprintf(points, sizeof points, "%s Pts per channel", memory);
  const std::array<std::pair<const char*, const char*>, 7> rows = {{
      {"Model ID:", model},
      {"Serial No:", serial},
      {"M.B./FPGA:", board[0] != '\0' ? board : "N/A"},
      {"S.W. Version:", version},
      {"S.W. Date:", m_Sys.date},
      {"Calib. Date:", calib[0] != '\0' ? calib : "Not calibrated !"},
      {"Max Memory:", points},
  }};
  drawSetupFrame("System", 83, 22, 230, 106);
  drawSetupFrame("Power ON State", 83, 138, 120, 35);
  drawSetupFrame("Brightness", 210, 138, 103, 35);
  // Rows step 14 pixels from 36, so the seventh sits at 120, inside the frame that starts at 22
  // with height 106.
  int y = 36;
  for (const auto& [label, value] : rows) {
    drawSetupText(label, 86, y);
    drawSetupText(value, 172, y);
    y += 14;
  }
  drawSetupText("Level:", 214, 156);  // clear of the brightness field at 251
}

void paintClocks() {
  drawSetupFrame("Sample Clock", 88, 26, 224, 110);
  drawSetupFrame("Ref Clock", 88, 144, 224, 30);
  drawSetupFrame("EXT SCLK FREQ", 112, 59, 176, 26);
  drawSetupText("Source:", 94, 161);
  drawSetupText("Ext Freq:", 190, 161);
  drawSetupText("CH1+CH2:", 94, 97);
  drawSetupText("Divider:", 197, 97);
  drawSetupText("Feed:", 108, 43);
  // Greyed because applyClockRules keeps the CH3+CH4 field disabled.
  drawSetupText("CH3+CH4:", 94, 119, kGreyed);
}

void _OnPaint() {
  SysState& s = m_Sys;
  GUI_SetBkColor(kSetupBackground);
  GUI_ClearRect(0, 21, 320, 186);
  DT_Draw(3);
  GUI_SetBkColor(kSetupBackground);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  // Frame titles and texts alike, as on every setup screen.
  GUI_SetFont(&GUI_Font13B_ASCII);
  if (s.page == kPageSystem)
    paintSystem();
  else
    paintClocks();
  // Shown again so that the open box stays over the cleared area.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  s.core.painted = 1;
}

void _OnDelete() {
  SysState& s = m_Sys;
  deleteSetupFields(s.fields);
  // Reset so that field() and fieldIndex() see no fields once the windows are gone.
  s.fieldCount = 0;
}

long wholeOf(const S_GenAtt& value) { return static_cast<long>(numedit::number(value)); }

}  // namespace

// ---- value reader, setter and formatter of the bound widgets -------------------------------

namespace sysdlg {

// 100% maps to level 0 and 0% to level 255; 50% gives 255 − int(127.5 + 0.5) = 127.
int levelOfPercent(long percent) {
  return 255 - static_cast<int>(static_cast<double>(percent) / 100.0 * 255.0 + 0.5);
}

// The rounded inverse: level 127 gives int(128 × 100 / 255 + 0.5) = 50, so 50% round-trips;
// negative levels give 0.
long percentOfLevel(int level) {
  if (level < 0) return 0;
  return static_cast<long>(static_cast<double>(255 - level) * 100.0 / 255.0 + 0.5);
}

// A negative read is taken as its 16-bit unsigned value, e.g. −32768 becomes 32768, index 15;
// otherwise the result is log2 truncated: 8 gives 3, 6 gives 2 and 0 gives 0.
int dividerIndex(long divider) {
  if (divider < 0) divider += 65536;
  if (divider <= 0) return 0;
  return static_cast<int>(std::log2(static_cast<double>(divider)));
}

void modelText(char* text, std::size_t size) {
  char flash[kModelSize];
  readFlashText('I', flash, sizeof flash);
  std::snprintf(text, size, "%s", flash);
  S_GenAtt lxi;
  lxi.Clear();
  char suffix[24] = {};
  if (HW_GetValue(kAttLxiVersion, &lxi) == 0) {
    // A U16 value of 14 appends " (LXI-1.4)" and a float 1.5 appends " (LXI-1.50)"; other values
    // add nothing.
    if (lxi.Tag() == kGenAttU16 && lxi.Value<std::uint16_t>() == 12)
      std::snprintf(suffix, sizeof suffix, " (LXI-1.2)");
    else if (lxi.Tag() == kGenAttU16 && lxi.Value<std::uint16_t>() == 14)
      std::snprintf(suffix, sizeof suffix, " (LXI-1.4)");
    else if (lxi.Tag() == kGenAttFloat && lxi.Value<float>() != 0.0F)
      std::snprintf(suffix, sizeof suffix, " (LXI-%0.2f)", static_cast<double>(lxi.Value<float>()));
  }
  // The suffix is appended only when text and suffix fit together; otherwise the model text stands
  // alone.
  if (std::strlen(text) + std::strlen(suffix) < size) std::strncat(text, suffix, size - std::strlen(text) - 1);
}

void versionText(char* text, std::size_t size) {
  text[0] = '\0';
  S_GenAtt v;
  v.Clear();
  if (HW_GetValue(kAttVersion, &v) == 0) {
    // The major part is in the upper 16 bits and the minor in the lower, printed with two digits:
    // 0x00020005 gives "2.05".
    if (v.Tag() == kGenAttU32)
      std::snprintf(text, size, "%u.%02u", v.Value<std::uint32_t>() >> 16, v.Value<std::uint32_t>() & 0xFFFFu);
    else if (v.Tag() == kGenAttFloat)
      std::snprintf(text, size, "%.2f", static_cast<double>(v.Value<float>()));
  }
  // Used when the read fails or the tag is neither U32 nor float.
  if (text[0] == '\0') std::snprintf(text, size, "2.25");
  S_GenAtt svn;
  svn.Clear();
  // Only a nonzero U64 value adds a revision, with its low 32 bits passed first.
  if (HW_GetValue(kAttFwSvn, &svn) != 0 || svn.Tag() != kGenAttU64 || svn.Value<std::uint64_t>() == 0) return;
  const std::uint64_t words = svn.Value<std::uint64_t>();
  char revision[32] = {};
  ke_svnCodeToStr(static_cast<std::uint32_t>(words), static_cast<std::uint32_t>(words >> 32), revision,
                  sizeof revision);
  const std::size_t n = std::strlen(revision);
  // An empty, over-long or "N/A" revision is dropped, as is one that would not fit with its " / ".
  if (n < 1 || n > 31 || std::strcmp(revision, "N/A") == 0) return;
  if (std::strlen(text) + 3 + n < size) {
    std::strncat(text, " / ", size - std::strlen(text) - 1);
    std::strncat(text, revision, size - std::strlen(text) - 1);
  }
}

void dateText(char* text, std::size_t size) {
  text[0] = '\0';
  S_GenAtt t;
  t.Clear();
  if (HW_GetValue(kAttFwDate, &t) != 0) return;
  ke_strftime(static_cast<time_t>(wholeOf(t)), "%d %b %Y, %H:%M", text, static_cast<std::uint32_t>(size));
}

}  // namespace sysdlg

// The source is read on channel 1 and returned as one U8 byte with the read's code. The divider
// becomes its list row as U16, with value untouched on failure. Other attributes return 0 and
// leave value untouched.
int Util_GetVal(unsigned short attr, S_GenAtt* value) {
  if (value == nullptr) return 0;
  if (attr == kAttRasterSource) {
    S_GenAtt read;
    const int rc = readSourceOfFirstPair(&read, selectedChannel());
    value->Clear();
    value->SetTag(kGenAttU8);
    value->SetValue(read.bytes[S_GenAtt::kValueOffset]);
    return rc;
  }
  if (attr == kAttDivider) {
    S_GenAtt read;
    read.Clear();
    const int rc = HW_GetValue(kAttDivider, &read);
    if (rc != 0) return rc;
    value->Clear();
    value->SetTag(kGenAttU16);
    value->SetValue(static_cast<std::uint16_t>(sysdlg::dividerIndex(wholeOf(read))));
    return 0;
  }
  return 0;
}

int Util_SetVal(unsigned short attr, S_GenAtt* value) {
  if (value == nullptr) return 0;
  const long v = wholeOf(*value);
  // Row v writes 1 << v for v from 0 to 15, e.g. row 4 writes 16; any other row writes 1.
  if (attr == kAttDivider) return writeWhole(kAttDivider, kGenAttU16, v >= 0 && v < 16 ? 1L << v : 1);
  if (attr == kAttRasterSource) {
    const int rc = writeWhole(kAttRasterSource, kGenAttU8, v);
    // The rules re-run and the client redraws so that the changed enables show.
    applyClockRules(false);
    invalidateArea(80, 19, 320, 152);
    return rc;
  }
  // Not stored: the level goes straight to the panel and Util_Valtostr reads it back. Out-of-range
  // values return kUndefinedError without touching the panel.
  if (attr == kAttBrightness) {
    if (v < 0 || v > 100) return kUndefinedError;
    if (const HwCB* hw = GUI_GetHwCB(); hw != nullptr && hw->adjust_LCD_brightness != nullptr)
      hw->adjust_LCD_brightness(sysdlg::levelOfPercent(v));
    return 0;
  }
  return 0;
}

// Both outputs come from the panel's current level, not from value; with no callback the level is
// 0, shown as 100%.
int Util_Valtostr(unsigned short attr, S_GenAtt* value, int size, char* text) {
  if (attr != kAttBrightness) return 0;
  const HwCB* hw = GUI_GetHwCB();
  const int level = hw != nullptr && hw->get_LCD_brightness != nullptr ? hw->get_LCD_brightness() : 0;
  const long percent = sysdlg::percentOfLevel(level);
  if (text != nullptr) HW_ltostr(static_cast<std::int32_t>(percent), "%", kPercentFlags, size, text);
  if (value != nullptr) {
    value->Clear();
    value->SetTag(kGenAttS32);
    value->SetValue(static_cast<std::int32_t>(percent));
  }
  return 0;
}

WM_HWIN Sys_InitDialog(WM_HWIN parent) {
  SysState& s = m_Sys;
  s = SysState{};
  readBoardRevision();
  // Revision 2 or later picks row 1 of gb_plbExtFreq, the same threshold applyClockRules uses for
  // the reference frequency.
  board_index = board_rev > 1 ? 1 : 0;
  s.menuCount = buildMenu(m_aSysMenu, 0x0F, s.menu, nullptr);
  // The windows come before buildFields because the fields are created as children of the client.
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, 1);
  sysdlg::dateText(s.date, sizeof s.date);
  s.core.channel = selectedChannel();
  s.page = kPageSystem;
  buildFields();
  // The header is rebuilt after buildFields: cleared, then Utility, then the page name.
  DT_RemoveAll();
  DT_AddMenuLevel(&s.title[0]);
  setPageName("System");
  WM_SetFocus(field(0));
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbSystem(WM_MESSAGE* msg) {
  SysState& s = m_Sys;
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
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) menuChoice(static_cast<int>(msg->data.v));
      return;
    case msgs::kListSelChange:
      _OnSelChange(msg->source, static_cast<int>(msg->data.v));
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kReactivate:
      reloadSetupScreen(s.core);
      return;
    default:
      WM_DefaultProc(msg);
  }
}
