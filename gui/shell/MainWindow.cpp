#include "gui/shell/MainWindow.h"

#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/StatusBar.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/WIDGET.h"

namespace {

enum : std::uint16_t {
  kAttInstrumentSelect = 1002,
  kAttCoupleState = 1006,
  kAttXInstrumentMode = 1007,
  kAttOutputState = 1045,
  kAttSyncState = 1053,
  kAttFunctionMode = 1060,
  kAttReset = 1326,
  kAttManualTrigger = 2023,
};

// The main client covers the display; the area under the header ends above two lines
// over the status bar.
constexpr int kWorkAreaBottom = 186;
constexpr GUI_COLOR kLineColour = 0xCE6500;
constexpr GUI_COLOR kEmptyAreaColour = 0xFFFFFF;
constexpr GUI_COLOR kBoxBackground = 0x7DFC;
constexpr int kBoxSelectedSlot = 2;

const MBDATA kFactoryDefaults = {"Sets all instrument\nparameters to factory\ndefaults?", 0x052E0024};
const MBDATA kSlaveNotice = {
    "This instrument is configured\nas SLAVE.Modification of\nBasic Modes is not possible!", 0x4A570010};

MainWindowState _state;

// The mode LED of a function mode (bits 0 to 4 of the LED mask); 0 for a mode without
// one.
constexpr int _ModeLed(long mode) {
  if (mode >= 0 && mode <= 2) return 1 << mode;
  if (mode == 3 || mode == 4) return 1 << (mode - 1);
  if (mode == 5 || mode == 6) return 1 << 4;
  return 0;
}
constexpr int kModeLedMask = 0x1F;

// The function mode a mode key chooses (any other key: STD).
constexpr long _ModeOfKey(int key) {
  switch (key) {
    case keys::kArb: return 1;
    case keys::kSeq: return 2;
    case keys::kMod: return 4;
    case keys::kPulse: return 5;
    case keys::kPattern: return 6;
    default: return 0;
  }
}

void _RefreshStatusBar(long mask) { _SendData(_state.statusBar, msgs::kAttrChanged, mask); }

void _ShowModeLeds() {
  const HwCB* hw = GUI_GetHwCB();
  if (hw == nullptr || hw->get_LED_state == nullptr || hw->set_LED_state == nullptr) return;
  const int led = _ModeLed(_ReadFunctionMode());
  const int current = hw->get_LED_state();
  if (led == 0 || current < 0) return;
  hw->set_LED_state((current & ~kModeLedMask) | led);
}

// Message 144 to the main client: what the changed attribute means for the mode LEDs,
// the mode screen and the status bar.
void _OnAttributeChanged(long attribute) {
  switch (attribute) {
    case kAttFunctionMode:
      _ShowModeLeds();
      return;
    case 1002:
    case 1028:
    case 1064:
      _SendData(_state.modeScreen, msgs::kAttrChanged, attribute);
      _RefreshStatusBar(SB_REFRESH_TRIGGER);
      return;
    case 1018:
    case 1019:
    case 1027:
    case 1036:
    case 1038:
    case 1039:
      _RefreshStatusBar(SB_REBUILD_TRIGGER);
      return;
    case 1022:
    case 1024:
    case 1025:
    case 1047:
    case 1119:
    case 2000:
      _RefreshStatusBar(SB_REFRESH_BASE);
      return;
    case 1051:
    case 1052:
      _RefreshStatusBar(SB_REFRESH_SYNC);
      return;
    case kAttReset:
      _RefreshStatusBar(SB_REFRESH_BASE | SB_REFRESH_SYNC);
      return;
    default:
      return;
  }
}

// The work area when no screen fills it, the header and the two lines above the status
// bar.
void _Paint() {
  const GUI_COLOR colour = GUI_GetColor();
  if (_state.setupScreen == 0) {
    if (_state.modeScreen != 0) {
      _SendData(_state.modeScreen, msgs::kRepaint);
    } else {
      // In the kit's start colour, not in whatever the last painter left.
      GUI_SetColor(kEmptyAreaColour);
      GUI_FillRect(0, 0, 320, kWorkAreaBottom);
      GUI_SetColor(colour);
    }
  }
  DT_Draw(3);
  WM_SelectWindow(_state.client);
  GUI_SetColor(kLineColour);
  GUI_DrawHLine(kWorkAreaBottom, 0, 320);
  GUI_DrawHLine(kWorkAreaBottom + 1, 0, 320);
  GUI_SetColor(colour);
}

// A key no screen consumed (on press only).
void _OnKey(const WM_KEY_INFO& key) {
  if (key.pressedCount <= 0) return;
  switch (key.key) {
    case keys::kSync:
    case keys::kUnitMega:
      _OnMainKey(key.key);
      return;
    case keys::kEnter:
      if (_state.modeScreen == 0) return;
      if (_state.remoteSetupOpen != 0) _SendData(_state.setupScreen, msgs::kReactivate);
      _SendData(_state.modeScreen, msgs::kTakeFocus);
      return;
    case '1':
    case '2':
    case '3':
    case '4': {
      S_GenAtt channel;
      channel.Clear();
      channel.SetTag(kGenAttU16);
      channel.SetValue(static_cast<std::uint16_t>(key.key - '0'));
      HW_SetValue(kAttInstrumentSelect, &channel);
      _SendData(_state.modeScreen, msgs::kAttrChanged, kAttInstrumentSelect);
      WM_InvalidateWindow(_state.client);
      return;
    }
    default:
      return;  // Cancel and Back among them: consumed, nothing to do
  }
}

// The answer of the factory-defaults question: the box goes, Yes resets the instrument,
// and the focus goes back to the screen under it.
void _OnFactoryAnswer(const MESSAGEBOX_ANSWER& answer) {
  WM_DeleteWindow(_state.factoryBox);
  _state.factoryBox = 0;
  if (answer.answer == MB_ANSWER_YES) {
    S_GenAtt reset;
    reset.Clear();
    reset.SetTag(kGenAttU8);
    HW_SetValue(kAttReset, &reset);
  }
  if (_state.modeScreen != 0) {
    _SendData(_state.modeScreen, msgs::kTakeFocus);
  } else {
    WM_SetFocus(_state.client);
  }
}

void _OpenMainWindow() {
  _state.frame = FRAMEWIN_Create("Main window", nullptr, WM_CF_SHOW, 0, 0, 320, 240);
  _state.client = WM_CreateWindowAsChild(0, 0, 0, 0, _state.frame, WM_CF_SHOW, _cbMainWindow, 2);
}

// Toggles an on/off attribute (0 becomes 1, anything else 0); a failed read sets nothing.
void _Toggle(std::uint16_t id) {
  S_GenAtt value;
  value.Clear();
  if (HW_GetValue(id, &value) != 0) return;
  value.SetValue(static_cast<std::uint8_t>(value.Value<std::uint8_t>() == 0 ? 1 : 0));
  HW_SetValue(id, &value);
}

}  // namespace

MainWindowState& _MainState() { return _state; }

long _SendData(WM_HWIN h, int id, long data) {
  if (h == 0) return 0;
  WM_MESSAGE msg{id, h, 0, {0}};
  msg.data.v = data;
  WM__SendMessage(h, &msg);
  return msg.data.v;
}

long _ReadFunctionMode() { return HW_GetWholeValue(kAttFunctionMode); }

void _OnMainKey(int key) {
  switch (key) {
    case keys::kUnitMega:
      _Toggle(kAttOutputState);
      break;
    case keys::kSync:
      _Toggle(kAttSyncState);
      break;
    case keys::kManualTrigger:
      if (Main_SlaveMessage(0, nullptr) != 0) {
        // The request's value carries nothing; 1 is sent.
        S_GenAtt trigger;
        trigger.Clear();
        trigger.SetTag(kGenAttU8);
        trigger.SetValue(std::uint8_t{1});
        HW_SetValue(kAttManualTrigger, &trigger);
      }
      break;
    default:
      return;
  }
  // The status bar shows what the key changed (the sync state among it).
  _RefreshStatusBar(SB_REFRESH_BASE | SB_REFRESH_SYNC);
}

WM_HWIN _CreateFactoryDefaultsBox(WM_HWIN parent) {
  const WM_HWIN box = MESSAGEBOX_CreateAsChild(&kFactoryDefaults, 112, 57, 180, 64, parent, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(box, kBoxSelectedSlot, kBoxBackground);
  return box;
}

void _cbMainWindow(WM_MESSAGE* msg) {
  switch (msg->id) {
    case WM_PAINT:
      _Paint();
      return;
    case WM_KEY:
      if (msg->data.p != nullptr) _OnKey(*static_cast<const WM_KEY_INFO*>(msg->data.p));
      return;
    case msgs::kOpenScreen:
      _SwitchScreen(static_cast<int>(msg->data.v), msg->id);
      return;
    case msgs::kOpenMode:
      msg->data.v = _SwitchScreen(_ModeToScreenId(msg->data.v), msg->id);
      return;
    case msgs::kStatusRefresh:
      _RefreshStatusBar(msg->data.v);
      return;
    case msgs::kRedrawSync:
      WFM_EstablishSYNCSignalParam();
      if (_state.modeScreen != 0) {
        WM_SelectWindow(_state.modeScreen);
        WFM_DrawSYNC();
      }
      WM_SelectWindow(_state.statusBar);
      return;
    case msgs::kMainKey:
      _OnMainKey(static_cast<int>(msg->data.v & 0xFF));
      return;
    case msgs::kModeKey:
      _SwitchScreen(_ModeToScreenId(_ModeOfKey(static_cast<int>(msg->data.v & 0xFF))), msg->id);
      _SendData(_state.modeScreen, msgs::kTakeFocus);
      _state.setupScreen = 0;
      return;
    case msgs::kAttrChanged:
      _OnAttributeChanged(msg->data.v);
      return;
    case msgs::kMsgBoxAnswer:
      if (msg->source != 0 && msg->source == _state.factoryBox && msg->data.p != nullptr) {
        _OnFactoryAnswer(*static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p));
        return;
      }
      WM_DefaultProc(msg);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

int Main_InitDialog(const FwCB* fwcb, const HwCB* hwcb, GuiCmdHandler* callbackSlot) {
  // A GUI started again in the same process (the PC control's link restarts) starts
  // from nothing of the run before: the main window's state, the header's title path,
  // the draft table, and (through the tables' setter) the LAN copy.
  _state = MainWindowState{};
  DT_ResetState();
  HW_ResetDraftTable();
  GUI_SetCallbackTables(fwcb, hwcb);
  if (callbackSlot != nullptr) *callbackSlot = &_OnGuiCmdMsg;
  GUI_UpdateLanCache();
  _OpenMainWindow();
  const long mode = _ReadFunctionMode();
  _state.statusBar = SB_InitDialog(_state.client);
  return static_cast<int>(_SendData(_state.client, msgs::kOpenMode, mode));
}

int Main_SlaveMessage(WM_HWIN parent, WM_HWIN* boxOut) {
  if (HW_GetWholeValue(kAttXInstrumentMode) != 1) return 1;
  if (HW_GetWholeValue(kAttInstrumentSelect) == 2 && HW_GetWholeValue(kAttCoupleState) == 0) return 1;
  if (parent != 0) {
    const WM_HWIN box = MESSAGEBOX_CreateAsChild(&kSlaveNotice, 92, 54, 216, 70, parent, WM_CF_SHOW);
    MESSAGEBOX_SetBkColor(box, kBoxSelectedSlot, kBoxBackground);
    if (boxOut != nullptr) *boxOut = box;
    WM_SetFocus(box);
  }
  return 0;
}

namespace {
// The remote-setup screen shows the LAN state: it hears of every change (the mask of the
// changed fields).
void _TellRemoteSetup(std::uint32_t changed) {
  if (changed != 0 && _state.remoteSetupOpen != 0) _SendData(_state.setupScreen, msgs::kLanChanged, changed);
}
}  // namespace

void GUI_RedrawLxiStatus() {
  const std::uint32_t changed = GUI_UpdateLanCache();
  if (changed == 0) return;
  DT_RedrawRemIntfSymbol();
  _TellRemoteSetup(changed);
}

void GUI_RefreshLanState() {
  const std::uint32_t changed = GUI_UpdateLanCache();
  DT_RedrawRemIntfSymbol();
  _TellRemoteSetup(changed);
}
