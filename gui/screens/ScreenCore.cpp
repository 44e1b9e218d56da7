// Opening, painting and the life cycle that every screen shares.
#include "gui/screens/ScreenCore.h"

#include "gui/screens/FieldEditor.h"
#include "gui/shell/AttBridge.h"
#include "gui/screens/ScreenTables.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/Menu.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WavePreview.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WIDGET.h"

namespace screens {

namespace {

// The frame and client size of every screen; paintBegin clears the work area out to these same
// bounds.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 186;
// The bit a screen whose table mask is -2 adds to the LEDs already lit, instead of replacing the
// whole state.
constexpr int kRemoteSetupLed = 128;

}  // namespace

// Looks the screen up by id. An unknown id gets an empty title, function mode -1 (so it counts as
// a setup screen) and LED mask -1 (so setScreenLeds leaves the LEDs alone).
const ScreenRow& rowOf(const ScreenDesc& desc) {
  static constexpr ScreenRow kNone{0, "", -1, -1};
  const ScreenRow* row = screenRow(desc.screenId);
  return row != nullptr ? *row : kNone;
}

// The screen table gives every setup screen function mode -1; mode screens carry their mode from 0
// to 6.
bool isSetupScreen(const ScreenDesc& desc) { return rowOf(desc).functionMode < 0; }

void createWindows(ScreenCore& s, const ScreenDesc& desc, WM_HWIN parent, int openFlags, const MENU* items,
                   int count) {
  s.parent = parent;
  // The frame's title comes from the screen table. The client is made the frame's child, so hiding
  // the frame hides the client with it.
  s.frame = FRAMEWIN_Create(rowOf(desc).frameTitle, nullptr, openFlags, 0, 0, kFrameWidth, kFrameHeight);
  s.client = WM_CreateWindowAsChild(0, 0, 0, 0, s.frame, openFlags, desc.callback);
  createMenu(s, desc, items, count);
}

void createMenu(ScreenCore& s, const ScreenDesc& desc, const MENU* items, int count) {
  s.menu = MENU_CreateAsChild(0, 19, 80, 168, s.client, kMenuId, kCreateShown);
  MENU_SetMenu(s.menu, items, count);
  // Only screens that do not ask for the widget's own mask get mask 14.
  if (!desc.defaultMenuMask) MENU_SetMask(s.menu, kMenuMask);
  MENU_SetTextAlign(s.menu, GUI_TA_HCENTER | GUI_TA_VCENTER);
  MENU_SetTextColor(s.menu, 1, kBlack);
  MENU_SetTextColor(s.menu, 2, kWhite);
  MENU_SetBkColor(s.menu, 0, kBlue);
  MENU_SetBkColor(s.menu, 2, kOrange);
}

void enterTitle(ScreenCore& s, const MENU* first, const MENU* second, int openFlags) {
  DT_RemoveAll();
  // The first level is added even when the screen opens hidden. The second level, the focus and
  // the active flag need WM_CF_SHOW, so a hidden screen stays inactive.
  DT_AddMenuLevel(first);
  if ((openFlags & WM_CF_SHOW) != 0) {
    if (second != nullptr) DT_AddMenuLevel(second);
    s.active = 1;
    WM_SetFocus(s.menu);
  } else {
    s.active = 0;
  }
}

void announceMode(const ScreenDesc& desc) {
  writeWhole(att::kFunctionMode, kGenAttU16, rowOf(desc).functionMode);
}

void sendToMain(const ScreenCore& s, int id, long data) {
  // Sent synchronously with the client as source, so the main window has handled it when this
  // returns.
  WM_MESSAGE msg{id, s.parent, s.client, {0}};
  msg.data.v = data;
  WM__SendMessage(s.parent, &msg);
}

void refreshStatusBar(const ScreenCore& s, long flags) { sendToMain(s, msgs::kStatusRefresh, flags); }

void setLeds(int mask) {
  // Without a hardware table or its LED setter the call does nothing.
  if (const HwCB* hw = GUI_GetHwCB(); hw != nullptr && hw->set_LED_state != nullptr) hw->set_LED_state(mask);
}

void setScreenLeds(const ScreenDesc& desc) {
  const int mask = rowOf(desc).ledMask;
  if (mask == -1) return;
  // Remote setup keeps the LEDs already lit and adds bit 128; for example, a current state of 5
  // becomes 133.
  if (mask == -2) {
    const HwCB* hw = GUI_GetHwCB();
    const int current = hw != nullptr && hw->get_LED_state != nullptr ? hw->get_LED_state() : 0;
    setLeds(current | kRemoteSetupLed);
    return;
  }
  setLeds(mask);
}

void refocusMenu(const ScreenCore& s, const ScreenDesc& desc) {
  // -1 leaves no item selected.
  MENU_SetSel(s.menu, -1);
  WM_SetFocus(s.menu);
  WM_InvalidateRect(s.client, &desc.editorArea);
}

void paintInactive(ScreenCore& s) {
  if (s.active) return;
  // Only an inactive screen gets here. The frame is shown just long enough for WM_Paint to draw
  // the client, and hiding the frame alone hides the client again.
  WM_ShowWindow(s.frame);
  WM_ShowWindow(s.client);
  WM_Paint(s.client);
  WM_HideWindow(s.frame);
  // The parent is selected again so that drawing which follows goes to the main window, not to the
  // hidden client.
  WM_SelectWindow(s.parent);
}

void closeScreen(ScreenCore& s) {
  // The handles are copied and the record cleared before the deletes, so the record never names a
  // deleted window; parent is kept.
  const WM_HWIN client = s.client;
  const WM_HWIN frame = s.frame;
  s.client = s.frame = s.menu = s.editor = s.messageBox = 0;
  s.editorKind = kEditorNone;
  s.editorAttr = 0;
  s.active = 0;
  WM_DeleteWindowEx(client, 1);
  WM_DeleteWindowEx(frame, 1);
}

void answerActive(const ScreenCore& s, WM_MESSAGE* msg) {
  if (msg != nullptr) msg->data.v = s.active;
}

bool handleLifeCycle(ScreenCore& s, WM_MESSAGE* msg) {
  // True means the message was one of the three life-cycle ids and needs nothing more.
  switch (msg->id) {
    case msgs::kRepaint:
      paintInactive(s);
      return true;
    case msgs::kClose:
      closeScreen(s);
      return true;
    case msgs::kAskReactivate:
      answerActive(s, msg);
      return true;
    default:
      return false;
  }
}

void reloadBegin(ScreenCore& s, const ScreenDesc& desc) {
  // Without the item's refresh: the screen re-reads everything next.
  if (s.editor != 0) closeEditor(s, desc, s.active != 0);
}

void reloadEnd(ScreenCore& s) {
  // Recomputed on every reload, whether or not a box is open.
  WFM_EstablishSYNCSignalParam();
  if (s.messageBox == 0) return;
  MENU_SetSel(s.menu, -1);
  WM_SetFocus(s.menu);
  WM_DeleteWindowEx(s.messageBox, 0);
  s.messageBox = 0;
}

void reloadSetupScreen(ScreenCore& s) {
  // The mode is read before anything closes. modeKeyOfMode turns it into the key the main window
  // opens, falling back to the standard key for a mode outside 0 to 6.
  const long mode = HW_GetWholeValue(att::kFunctionMode);
  WM_SetFocus(s.parent);
  WM_HideWindow(s.frame);
  setLeds(0);
  refreshStatusBar(s, kStatusOtherMode);
  // This copy is taken before closeScreen zeroes the client, so the mode key still goes out with
  // this screen's client as source.
  const ScreenCore left = s;
  closeScreen(s);
  sendToMain(left, msgs::kModeKey, modeKeyOfMode(static_cast<int>(mode)).value_or(keys::kStd));
}

void styleTable(WM_HWIN table) {
  // The same light grey as the work area in paintBegin; here it is the disabled cell's background.
  constexpr GUI_COLOR kLightGrey = 0xD3D3D3;
  LISTCTRL_SetTextColor(table, 2, kBlack);
  LISTCTRL_SetTextColor(table, 3, kOrange);
  LISTCTRL_SetBkColor(table, 0, kBlack);
  LISTCTRL_SetBkColor(table, 1, kBlack);
  LISTCTRL_SetBkColor(table, 2, kOrange);
  LISTCTRL_SetBkColor(table, 3, kLightGrey);
  LISTCTRL_SetFont(table, &GUI_Font6x9);
}

void paintBegin(const ScreenCore& s, bool preview) {
  // The work area's own light grey: the background colour is global, and the last
  // drawing (a box, a table) may have left another one set.
  GUI_SetBkColor(0xD3D3D3);
  // Clears from the right edge of the 80-pixel-wide MENU and from y 21 down to the frame's bottom
  // right.
  GUI_ClearRect(80, 21, 320, 186);
  // The title path is drawn only while the screen owns the focus.
  if (s.active) DT_Draw(3);
  if (preview) WFM_Draw();
}

void paintEnd(ScreenCore& s) {
  if (s.editor != 0) WM_ShowWindow(s.editor);
  if (s.messageBox != 0) WM_ShowWindow(s.messageBox);
  // From now on a menu choice is acted on instead of only clearing the selection.
  s.painted = 1;
}

}  // namespace screens
