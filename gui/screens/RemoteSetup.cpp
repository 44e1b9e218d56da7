// The remote-interface setup screen: its pages are the interface types (GPIB, USB, LAN)
// and the interface selection; it returns to the system screen.
#include "gui/screens/RemoteSetup.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "firmware/foundation/ke_util.h"
#include "gui/screens/MenuSource.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/SetupFields.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/GuiPort.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Menu.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/Radio.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/Static.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/GUI_X.h"
#include "platform/guikit/WIDGET.h"

// Declared ahead because kDesc below names the callback before its definition at the end of the
// file.
void _cbRemoteSetup(WM_MESSAGE* msg);

namespace {

using namespace screens;

enum : std::uint16_t {
  kAttBoot = 1291,
  kAttLanReset = 1303,
  kAttGpibAddress = 1306,
};

constexpr std::uint16_t kTypeGpib = 16;
constexpr std::uint16_t kTypeUsb = 8;
constexpr std::uint16_t kTypeLan = 2;
constexpr std::uint16_t kPageSelect = 9000;
constexpr std::uint16_t kItemLci = 64;
constexpr int kGroup = 4;
constexpr std::size_t kTextSize = 200;
constexpr std::size_t kFlashSize = 32;
constexpr GUI_COLOR kNoteColour = 0x262626;
constexpr int kModeLeds = 0x1F;
constexpr int kAddressId = 352;

// Index i here matches the radio label m_plCtrlFrom[i]. The menu item one past it is that
// interface's page, because item 0 is the selection page. indexOfType and the MENU_SetSel calls
// rely on this order.
constexpr std::array<std::uint16_t, 3> m_plCtrlFromIDs = {kTypeGpib, kTypeUsb, kTypeLan};
const char* const m_plCtrlFrom[] = {"GPIB", "USB", "LAN", nullptr};
// Selection 0 is "No" and 1 is "Yes"; fillAddresses treats any nonzero selection as DHCP enabled.
const char* const m_plbDHCP[] = {" No", "Yes", nullptr};
const char* const m_pzIPAddr[] = {"IP Address:", "Subnet Mask:", "Default Gateway:"};
// Parallel to kAddressFlash and m_pzIPAddr: IP address, subnet mask and gateway, in that order.
constexpr std::array<std::uint16_t, 3> kAddressAttrs = {2120, 2121, 2122};
constexpr std::array<char, 3> kAddressFlash = {'A', 'N', 'G'};

constexpr std::array<MENU_SOURCE, 5> m_aRsMenu = {{
    {"Select\nInterface", kPageSelect},
    {"GPIB", kTypeGpib},
    {"USB", kTypeUsb},
    {"LAN", kTypeLan},
    {"LCI", kItemLci},
}};

// _OnBoxAnswer recognises this box's answer by the id kAttLanReset packed into the upper 16 bits.
const MBDATA MBLanReset = {"Reset LAN\nparameters to factory\ndefaults?",
                           (static_cast<std::uint32_t>(kAttLanReset) << 16) | MB_ICON_QUESTION | MB_BUTTONS_NO_YES};

// fields[0] is the page's main control: the radio group, the GPIB address edit or the DHCP choice.
// fields[1..3] are the LAN address controls. labels[0] is the selection page's status text, and
// labels[0..2] are the LAN captions. A handle of 0 means the control was not created.
struct RsState {
  ScreenCore core;
  std::array<WM_HWIN, kGroup> fields{};
  std::array<WM_HWIN, kGroup> labels{};
  std::array<MENU, 5> menu{};
  int menuCount = 0;
  // Holds either kPageSelect or an interface type code. The menu ids equal these values, so
  // menuChoice can store the chosen id directly.
  std::uint16_t page = kPageSelect;
};

RsState m_Rs;
// Kept across openings, as the screen's text buffers are.
char m_text[kTextSize];
// 17 characters of "xx:xx:xx:xx:xx:xx" plus the terminator.
char m_mac[18];

const ScreenDesc kDesc = {screen_id::kRemoteIntf, _cbRemoteSetup, {80, 21, 320, 186}, nullptr, nullptr, nullptr,
                          nullptr};

const FwCB* fw() { return GUI_GetFwCB(); }

// Falls back to GPIB when the firmware offers no way to ask.
std::uint16_t controllingType() {
  const FwCB* t = fw();
  return t != nullptr && t->GetRemoteIntfType != nullptr ? t->GetRemoteIntfType() : kTypeGpib;
}

// A type code outside the three interfaces maps to index 0, the GPIB entry.
int indexOfType(std::uint16_t type) {
  for (std::size_t i = 0; i < m_plCtrlFromIDs.size(); ++i)
    if (m_plCtrlFromIDs[i] == type) return static_cast<int>(i);
  return 0;
}

// A flash address text, empty when unreadable or 32 characters or longer.
std::string flashAddress(char letter) {
  char text[kFlashSize + 1] = {};
  readFlashText(letter, text, sizeof text);
  // A text of 32 characters or more is dropped rather than used. Callers treat the empty result as
  // no address.
  return std::strlen(text) >= kFlashSize ? std::string() : std::string(text);
}

bool dhcpFlagSet() {
  char text[kFlashSize];
  const FwCB* t = fw();
  // A missing reader or a failed read counts as DHCP enabled.
  if (t == nullptr || t->ReadFlashParam == nullptr || t->ReadFlashParam('B', text, sizeof text) < 0) return true;
  // Forces termination in case the read filled all 32 bytes.
  text[sizeof text - 1] = '\0';
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only "0" or "off", in any letter case, turns DHCP off. For example, "Off" becomes "OFF" and
  // gives false, while "1" gives true.
  return upper != "0" && upper != "OFF";
}

void invalidateWork() {
  // Only the work area beside the menu is redrawn. The rectangle matches kDesc and the area
  // _OnPaint clears.
  const GUI_RECT area{80, 21, 320, 186};
  WM_InvalidateRect(m_Rs.core.client, &area);
}

int fieldIndex(WM_HWIN h) {
  for (int i = 0; i < kGroup; ++i)
    if (h != 0 && m_Rs.fields[static_cast<std::size_t>(i)] == h) return i;
  return -1;
}

void deleteWidgets() {
  deleteSetupFields(m_Rs.fields);
  deleteSetupFields(m_Rs.labels);
}

// ---- LAN page ------------------------------------------------------------------------------

void fillAddresses() {
  RsState& s = m_Rs;
  // Does nothing unless the LAN page's controls exist.
  if (s.page != kTypeLan || s.fields[0] == 0) return;
  const bool dhcp = LISTBOXEX_GetSel(s.fields[0]) != 0;
  for (std::size_t i = 0; i < 3; ++i) {
    std::uint32_t word = 0;
    // With DHCP on, the addresses in use are read from attributes 2120..2122 and shown greyed out.
    if (dhcp) {
      word = static_cast<std::uint32_t>(HW_GetWholeValue(kAddressAttrs[i]));
    } else {
      const std::string text = flashAddress(kAddressFlash[i]);
      // With DHCP off, the stored flash addresses are shown and can be edited. An empty or
      // unparsable text shows as 0.0.0.0.
      if (text.empty() || ke_inet_aton(text.c_str(), &word) != 1) word = 0;
    }
    // The word passes through ke_inet_swap on its way to the control; editDone swaps it back
    // before writing the attribute.
    IPADDRCTRL_SetAddress(s.fields[i + 1], ke_inet_swap(word));
    enableField(s.fields[i + 1], !dhcp);
    enableField(s.labels[i], !dhcp);
  }
}

// ---- status of the selection page ----------------------------------------------------------

void showRadioStatus() {
  RsState& s = m_Rs;
  // Runs only on the selection page, once its status label exists.
  if (s.page != kPageSelect || s.labels[0] == 0) return;
  char state[kTextSize];
  // Radio index 2 is LAN. Only the LAN choice shows a status, and lanStateText leaves it empty
  // unless LAN is the controlling interface.
  const bool lan = RADIO_GetSel(s.fields[0]) == 2;
  if (lan) remote_setup::lanStateText(state, sizeof state);
  // A single space clears the label for the other choices or an empty status.
  STATIC_SetText(s.labels[0], lan && state[0] != '\0' ? state : " ");
}

// ---- building ------------------------------------------------------------------------------

void buildPage() {
  RsState& s = m_Rs;
  switch (s.page) {
    case kPageSelect: {
      // The radio starts on the interface now in control, not on the last choice the user
      // highlighted.
      s.fields[0] = RADIO_CreateAsChild(m_plCtrlFrom, 96, 40, 206, 20, s.core.client, 336, kCreateShown);
      RADIO_SetMask(s.fields[0], 3);
      RADIO_SetSpacing(s.fields[0], 18);
      RADIO_SetSel(s.fields[0], indexOfType(controllingType()));
      // The status label shares object id 528 with the first LAN caption; the two never exist at
      // the same time.
      s.labels[0] = STATIC_CreateAsChild(" ", GUI_TA_LEFT, 98, 101, 212, 66, s.core.client, 528, kCreateShown);
      WM_SetFocus(s.fields[0]);
      return;
    }
    case kTypeGpib: {
      // The edit is bound to attribute 1306 through HW_SetValue and HW_SCPItostr, so it writes the
      // address itself. editDone only saves the settings afterwards.
      s.fields[0] = EDITEX_CreateAsChild(152, 40, 30, kSetupFieldHeight, s.core.client, kFirstNumberId,
                                         kCreateShown, 4);
      EDITEX_SetBkColor(s.fields[0], 2, kOrange);
      EDITEX_SetFont(s.fields[0], &GUI_Font13B_ASCII);
      EDITEX_SetTextAlign(s.fields[0], 13);
      EDITEX_SetBorderSize(s.fields[0], 1);
      EDITEX_SetExternCtrl(s.fields[0], kAttGpibAddress, HW_SetValue, HW_SCPItostr);
      EDITEX_SetMask(s.fields[0], 0x10);
      WM_SetFocus(s.fields[0]);
      return;
    }
    // The USB page creates no controls, so keys and editDone ignore it. Only m_text is composed
    // here, and _OnPaint draws it.
    case kTypeUsb: {
      char model[kFlashSize];
      readFlashText('I', model, sizeof model);
      std::snprintf(m_text, sizeof m_text, "%s %s USB", "KAVOR", model);
      return;
    }
    case kTypeLan: {
      S_GenAtt boot;
      boot.Clear();
      // The DHCP choice starts at the boot attribute's value byte; a failed read starts it at
      // "No".
      const int dhcp = HW_GetValue(kAttBoot, &boot) == 0 ? boot.bytes[S_GenAtt::kValueOffset] : 0;
      s.fields[0] = createSetupChoice(s.core, m_plbDHCP, 199, 70, 45, kFirstChoiceId, kSetupChoiceFlags, dhcp);
      for (int i = 0; i < 3; ++i) {
        // Rows sit at y = 91, 109 and 127, level with their captions. Object ids 352..354 let
        // editDone map each control back to its attribute.
        const WM_HWIN a = IPADDRCTRL_CreateAsChild(199, 91 + 18 * i, 105, kSetupFieldHeight, s.core.client,
                                                   kAddressId + i, kCreateShown);
        IPADDRCTRL_SetTextColor(a, 2, kWhite);
        IPADDRCTRL_SetBkColor(a, 2, kOrange);
        IPADDRCTRL_SetBkColor(a, 4, kBlack);
        IPADDRCTRL_SetMask(a, 1);
        s.fields[static_cast<std::size_t>(i + 1)] = a;
        s.labels[static_cast<std::size_t>(i)] =
            STATIC_CreateAsChild(m_pzIPAddr[i], GUI_TA_LEFT, 96, 91 + 18 * i, 100, 15, s.core.client, 528 + i,
                                 kSetupChoiceFlags);
      }
      char e[kFlashSize];
      readFlashText('E', e, sizeof e);
      remote_setup::macText(e, m_mac);
      // m_text now holds the host name, replacing the USB text; each page refills it when built.
      readFlashText('H', m_text, sizeof m_text);
      // Runs after the controls exist, because it reads the DHCP choice in fields[0].
      fillAddresses();
      WM_SetFocus(s.fields[0]);
      return;
    }
    default:
      return;
  }
}

void rebuild() {
  RsState& s = m_Rs;
  // Focus moves to the menu before the widgets are deleted, so it never rests on a deleted window.
  WM_SetFocus(s.core.menu);
  deleteWidgets();
  buildPage();
  invalidateWork();
  // The menu highlight returns to the controlling interface's item, whichever page is shown.
  MENU_SetSel(s.core.menu, indexOfType(controllingType()) + 1);
}

void menuChoice(std::uint16_t id) {
  RsState& s = m_Rs;
  if (id == kItemLci) {
    // A second LCI press while the reset question is open does nothing.
    if (s.core.messageBox == 0) {
      s.core.messageBox = MESSAGEBOX_CreateAsChild(&MBLanReset, 112, 57, 180, 64, s.core.client, WM_CF_SHOW);
      MESSAGEBOX_SetBkColor(s.core.messageBox, 2, kOrange);
      WM_SetFocus(s.core.messageBox);
    }
  } else if (id != s.page) {
    s.page = id;
    WM_SetFocus(s.core.menu);
    deleteWidgets();
    buildPage();
    invalidateWork();
    // The LAN status is shown right away if the rebuilt radio starts on LAN.
    if (s.page == kPageSelect && RADIO_GetSel(s.fields[0]) == 2) {
      char state[kTextSize];
      remote_setup::lanStateText(state, sizeof state);
      if (state[0] != '\0') STATIC_SetText(s.labels[0], state);
    }
  }
  WM_InvalidateWindow(s.core.menu);
}

// ---- interface selection -------------------------------------------------------------------

void selectInterface(int index) {
  RsState& s = m_Rs;
  // An index outside the three choices falls back to GPIB.
  const std::uint16_t type =
      index >= 0 && index < static_cast<int>(m_plCtrlFromIDs.size()) ? m_plCtrlFromIDs[index] : kTypeGpib;
  remote_setup::initText(type, m_text, sizeof m_text);
  STATIC_SetText(s.labels[0], m_text);
  WM_Paint(s.labels[0]);
  GUI_X_ShowFrame();  // the text stands while the interfaces restart
  const FwCB* t = fw();
  // 107 stands in as a failing result when the firmware has no setter, so the label shows
  // "Error.".
  int result = t != nullptr && t->SetRemoteIntfType != nullptr ? t->SetRemoteIntfType(type) : 107;
  if (t != nullptr && t->SaveRemoteIntfSettings != nullptr) t->SaveRemoteIntfSettings();
  GUI_DrawRemIntfSymbol();
  char state[kTextSize] = {};
  // For LAN, a nonzero code from lanStateText turns an otherwise successful switch into "Error.".
  if (type == kTypeLan && remote_setup::lanStateText(state, sizeof state) != 0 && result == 0) result = 1;
  STATIC_SetText(s.labels[0], result == 0 ? "Done." : "Error.");
  // The status text replaces "Done."/"Error." after one painted frame and a delay of 1.
  if (type == kTypeLan && state[0] != '\0') {
    WM_Paint(s.labels[0]);
    GUI_X_Delay(1);
    STATIC_SetText(s.labels[0], state);
  }
}

void editDone(WM_HWIN source, const WM_MESSAGE* msg) {
  RsState& s = m_Rs;
  const int i = fieldIndex(source);
  // Done messages from windows that are not among this page's fields are ignored.
  if (i < 0) return;
  if (s.page == kPageSelect) {
    // The radio reports the chosen index in data.v.
    selectInterface(static_cast<int>(msg->data.v));
  } else if (s.page == kTypeGpib) {
    if (const FwCB* t = fw(); t != nullptr && t->SaveRemoteIntfSettings != nullptr) t->SaveRemoteIntfSettings();
  } else if (s.page == kTypeLan) {
    if (i == 0) {
      writeWhole(kAttBoot, kGenAttU8, LISTBOXEX_GetSel(source));
    } else if (const auto* address = static_cast<const std::uint32_t*>(msg->data.p); address != nullptr) {
      // Subtracting kAddressId maps the control's object id to its attribute. For example, id 353
      // selects 2121, the subnet mask.
      writeWhole(kAddressAttrs[static_cast<std::size_t>(WIDGET_GetObjID(source) - kAddressId)], kGenAttU32,
                 static_cast<long>(ke_inet_swap(*address)));
    }
  }
}

void refreshAfterChange() {
  RsState& s = m_Rs;
  WM_InvalidateWindow(s.core.menu);
  // On reactivation or a LAN change, the DHCP choice and addresses are read again, because they
  // may have changed elsewhere.
  if (s.page == kTypeLan && s.fields[0] != 0) {
    S_GenAtt boot;
    boot.Clear();
    if (HW_GetValue(kAttBoot, &boot) == 0) LISTBOXEX_SetSel(s.fields[0], boot.bytes[S_GenAtt::kValueOffset]);
    fillAddresses();
  }
  showRadioStatus();
  for (WM_HWIN w : s.fields)
    if (w != 0) WM_Paint(w);
  for (WM_HWIN w : s.labels)
    if (w != 0) WM_Paint(w);
  WM_InvalidateWindow(s.core.client);
}

// ---- keys ----------------------------------------------------------------------------------

void keepModeLeds() {
  const HwCB* hw = GUI_GetHwCB();
  // Leaving keeps only the low five LED bits (mask 0x1F); with no hardware callback, all of them
  // are cleared.
  setLeds((hw != nullptr && hw->get_LED_state != nullptr ? hw->get_LED_state() : 0) & kModeLeds);
}

void leaveFor(int message, long data) {
  RsState& s = m_Rs;
  WM_SetFocus(s.core.parent);
  keepModeLeds();
  // sendToMain is given the core as it was before closeScreen.
  const ScreenCore left = s.core;
  closeScreen(s.core);
  sendToMain(left, message, data);
}

void _OnKey(WM_MESSAGE* msg) {
  RsState& s = m_Rs;
  const auto* info = static_cast<const WM_KEY_INFO*>(msg->data.p);
  if (info == nullptr) return;
  const int key = info->key;
  switch (key) {
    case keys::kUp:
    case keys::kKnobDown:
    case keys::kDown:
    case keys::kKnobUp: {
      const int from = fieldIndex(WM_GetFocus());
      // Up, down and the knob move focus only among the LAN page's fields.
      if (s.page != kTypeLan || from < 0) return;
      // Down and knob-up step forward, so the knob's directions run opposite to the arrow keys.
      const bool forward = key == keys::kDown || key == keys::kKnobUp;
      WM_SetFocus(s.fields[static_cast<std::size_t>(knobTarget(s.fields, from, forward))]);
      return;
    }
    case keys::kCancel:
    case keys::kBack:
      // The first Cancel or Back returns focus to the menu with nothing selected; pressed again
      // with the menu focused, it leaves for the system screen.
      if (WM_GetFocus() != s.core.menu) {
        MENU_SetSel(s.core.menu, -1);
        WM_SetFocus(s.core.menu);
        return;
      }
      leaveFor(msgs::kOpenScreen, screen_id::kSystem);
      return;
    case keys::kSync:
    case keys::kManualTrigger:
    case keys::kUnitMega:
    case keys::kEnter:
      // These keys do nothing on this screen.
      return;
    default:
      break;
  }
  if (keys::isSoftKey(key)) {
    softKeyToMenu(s.core, msg);
    return;
  }
  if (const std::optional<int> screen = setupScreenOfKey(key)) {
    leaveFor(msgs::kOpenScreen, *screen);
    return;
  }
  if (keys::isModeKey(key)) {
    // MOD and DIG ask first (the shared question); the re-sent key and the others switch.
    if ((key == keys::kMod || key == keys::kPulse) && info->pressedCount >= 0) {
      handleKey(s.core, kDesc, msg);
      return;
    }
    leaveFor(msgs::kModeKey, key);
    return;
  }
  // The digit keys 1 to 4 are swallowed.
  if (key >= '1' && key <= '4') return;
  WM_DefaultProc(msg);
}

void _OnBoxAnswer(const WM_MESSAGE* msg) {
  RsState& s = m_Rs;
  const auto* answer = static_cast<const MESSAGEBOX_ANSWER*>(msg->data.p);
  // The box is removed before the answer is handled, and a null answer only closes it.
  if (s.core.messageBox != 0) WM_DeleteWindowEx(s.core.messageBox, 1);
  s.core.messageBox = 0;
  if (answer == nullptr) return;
  // Yes to the reset question writes 0 to the reset attribute.
  if (answer->id == kAttLanReset && answer->answer == MB_ANSWER_YES) writeWhole(kAttLanReset, kGenAttU8, 0);
  // After the reset or one of the mode questions, the page is rebuilt so its controls show the
  // settings as they now stand.
  if (answer->id == kAttLanReset || answer->id == kModulationQuestion || answer->id == kPulseQuestion) rebuild();
  resendAnsweredQuestion(s.core, kDesc, answer);
}

// ---- paint ---------------------------------------------------------------------------------

void note(const char* t, int y0, int y1) {
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetColor(kNoteColour);
  // Notes are drawn in a small grey font, in a box from x 87 to 367 between the given rows.
  const GUI_RECT r{87, static_cast<std::int16_t>(y0), 367, static_cast<std::int16_t>(y1)};
  GUI_DispStringInRect(t, &r, GUI_TA_LEFT | GUI_TA_TOP);
}

void _OnPaint() {
  RsState& s = m_Rs;
  GUI_SetBkColor(kSetupBackground);
  GUI_ClearRect(80, 21, 320, 186);
  DT_Draw(2);
  GUI_SetBkColor(kSetupBackground);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetFont(&GUI_Font13B_ASCII);
  switch (s.page) {
    case kPageSelect:
      drawSetupFrame("Control from Interface", 88, 23, 223, 35);
      GUI_DrawFrameEx(nullptr, 88, 97, 223, 72, kBlue, kSetupBackground, 0);
      note("NOTE: Press Enter to select the active\ninterface.", 73, 113);
      break;
    case kTypeGpib:
      drawSetupText("Address:", 96, 40);
      drawSetupFrame("General Properties", 88, 23, 223, 33);
      note("NOTE: New setting of GPIB address will \ntake effect only after executing:\n"
           "Select Interface->GPIB->Enter",
           71, 111);
      break;
    case kTypeUsb: {
      char model[kFlashSize];
      // The model text is read from flash again on every paint of the USB page.
      readFlashText('I', model, sizeof model);
      drawSetupText("USB ID:", 96, 38);
      drawSetupText(m_text, 141, 38);
      drawSetupText("Waveform Generator", 141, 52);
      drawSetupFrame("General Information", 88, 23, 223, 42);
      char usb[kTextSize];
      std::snprintf(usb, sizeof usb,
                    "This is USB interface identification\nstring.\n\nNOTE: Just connect your %s %s\nto your PC "
                    "using a standard USB cable\nand the interface will self configure.",
                    "KAVOR", model);
      note(usb, 80, 140);
      break;
    }
    case kTypeLan:
      drawSetupText("Physical Address:", 96, 38);
      drawSetupText(m_mac, 199, 38);
      drawSetupText("Host Name:", 96, 52);
      drawSetupText(m_text, 199, 52);
      drawSetupText("DHCP Enabled:", 96, 70);
      drawSetupFrame("TCP/IP Network Properties", 88, 23, 223, 120);
      note("Note: Modifications will take effect\nonly after executing:\nSelect Interface->LAN->Enter", 155, 195);
      break;
    default:
      break;
  }
  // An open box is shown again after the work area is cleared, so the repaint does not hide it.
  if (s.core.messageBox != 0) WM_ShowWindow(s.core.messageBox);
  s.core.painted = 1;
}

void _OnDelete() {
  RsState& s = m_Rs;
  deleteWidgets();
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 1);
  s.core.menu = 0;
}

}  // namespace

namespace remote_setup {

int lanStateText(char* text, std::size_t size) {
  text[0] = '\0';
  // When LAN does not control, it returns 0 with an empty text.
  if (controllingType() != kTypeLan) return 0;
  int result = 0;
  std::string out;
  if (GUI_GetActLxiStatusIndicator() == 1 || GUI_GetActLxiLanError() != 0) {
    int code = GUI_GetActLxiLanError();
    // The error code is the result. Any code other than 1 to 5 becomes 6, "Communication test
    // failed.".
    switch (code) {
      case 1: out = "Failed to acquire a valid IP address"; break;
      case 2: out = "Rejected duplicate IP address."; break;
      case 3: out = "Detected duplicate IP address"; break;
      case 4: out = "DHCP renewal error."; break;
      case 5: out = "LAN cable disconnected."; break;
      default:
        out = "Communication test failed.";
        code = 6;
        break;
    }
    // The hint is added for every error except a disconnected cable, and only when at least 50
    // bytes are left.
    if (code != 5 && out.size() + 50 < size) out += "\n\nPress LAN button and modify\nthe LAN parameters.";
    result = code;
  } else {
    // An IP type of 4 or more prints an empty type name.
    static constexpr std::array<const char*, 4> kTypes = {"DHCP", "Auto", "Manual", "GDB"};
    const std::uint8_t t = GUI_GetActLxiIpType();
    char ip[16], mask[16], gw[16];
    ke_inet_ntoa(GUI_GetActLxiIpAddr(), ip, sizeof ip);
    ke_inet_ntoa(GUI_GetActLxiSubnet(), mask, sizeof mask);
    ke_inet_ntoa(GUI_GetActLxiGateway(), gw, sizeof gw);
    char buf[kTextSize];
    std::snprintf(buf, sizeof buf,
                  "Connected (%s IP)\n  * IP  Address     %s\n  * Subnet Mask  %s\n  * Def Gateway  %s\n",
                  t < kTypes.size() ? kTypes[t] : "", ip, mask, gw);
    out = buf;
  }
  // A text that does not fit leaves the caller's buffer empty, as set at the start.
  if (out.size() < size) std::memcpy(text, out.c_str(), out.size() + 1);
  return result;
}

void macText(const char* flash, char* text) {
  // The flash text must be exactly 13 characters; anything else shows an all-zero address.
  if (flash == nullptr || std::strlen(flash) != 13) {
    std::snprintf(text, 18, "00:00:00:00:00:00");
    return;
  }
  // Pairs are taken at offsets 0, 2, 4, 7, 9 and 11, skipping offset 6. For example,
  // "001122-334455" becomes "00:11:22:33:44:55".
  std::snprintf(text, 18, "%.2s:%.2s:%.2s:%.2s:%.2s:%.2s", flash, flash + 2, flash + 4, flash + 7, flash + 9,
                flash + 11);
}

void initText(std::uint16_t type, char* text, std::size_t size) {
  // An unknown type gives an empty name in "Initializing the  interface.".
  const char* name = type == kTypeGpib ? "GPIB" : type == kTypeUsb ? "USB" : type == kTypeLan ? "LAN" : "";
  std::string out = "Initializing the " + std::string(name) + " interface.\n";
  char line[kTextSize];
  if (type == kTypeLan) {
    if (dhcpFlagSet()) {
      out += "  * DHCP Enabled: Yes\n";
    } else {
      std::snprintf(line, sizeof line, "  * IP  Address     %s\n  * Subnet Mask  %s\n  * Def Gateway  %s\n",
                    flashAddress('A').c_str(), flashAddress('N').c_str(), flashAddress('G').c_str());
      out += line;
    }
  } else if (type == kTypeGpib) {
    const FwCB* t = fw();
    std::snprintf(line, sizeof line, "  * Primary Address: %d\n",
                  t != nullptr && t->GetGpibPrimAddress != nullptr ? t->GetGpibPrimAddress() : 0);
    out += line;
  }
  out += "Please wait...";
  // The text is cut to fit size and always terminated.
  std::snprintf(text, size, "%s", out.c_str());
}

}  // namespace remote_setup

WM_HWIN RS_InitDialog(WM_HWIN parent) {
  RsState& s = m_Rs;
  // Each opening starts from a fresh state; only m_text and m_mac keep their contents.
  s = RsState{};
  // The screen opens on the controlling interface's page. A type that is none of the three builds
  // no page.
  s.page = controllingType();
  s.menuCount = buildMenu(m_aRsMenu, 0x1F, s.menu, nullptr);
  createWindows(s.core, kDesc, parent, WM_CF_SHOW, s.menu.data(), s.menuCount);
  MENU_SetSel(s.core.menu, indexOfType(s.page) + 1);
  WM_SetFocus(s.core.menu);
  // Built after createWindows, because the page's controls are children of the client window.
  buildPage();
  setScreenLeds(kDesc);
  return s.core.client;
}

void _cbRemoteSetup(WM_MESSAGE* msg) {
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
      // Menu commands from any window other than this screen's menu are ignored.
      if (msg->source == m_Rs.core.menu) menuChoice(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kEditDone:
      editDone(msg->source, msg);
      return;
    case msgs::kListSelChange:
      // Changing the DHCP choice writes the boot attribute at once and switches the address fields
      // between shown and editable.
      if (m_Rs.page == kTypeLan && fieldIndex(msg->source) == 0) {
        writeWhole(kAttBoot, kGenAttU8, msg->data.v);
        fillAddresses();
      }
      return;
    case msgs::kRadioMoved:
      showRadioStatus();
      return;
    case msgs::kMsgBoxAnswer:
      _OnBoxAnswer(msg);
      return;
    case msgs::kReactivate:
    case msgs::kLanChanged:
      refreshAfterChange();
      return;
    default:
      WM_DefaultProc(msg);
  }
}
