// The modulation screen (function mode 4): eleven modulation types, each with its own
// soft-key menu, a picture of the signal or its constellation and a summary panel of the
// type's settings. This file holds the screen's life: opening, rebuilding, the
// messages of the main window and the client's callback.
#include <cstring>

#include "gui/screens/FieldEditor.h"
#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModCnfTables.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/Header.h"
#include "gui/shell/Menu.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/WidgetMessages.h"

namespace modcnf {

// The screen's single state, also used by ModCnfKeys.cpp.
ModCnfState m_ModCnf;
char m_ModCnfText[kTextSize];

namespace {

void _ModCnf_OnLeaving() { DT_DeleteLastMenuLevel(); }

}  // namespace

// Only the leaving hook is set; the three other hooks are null.
const screens::ScreenDesc kModDesc = {
    screen_id::kModulation, _cbModCnf, {80, 19, 320, 186}, nullptr, nullptr, nullptr, _ModCnf_OnLeaving,
};

}  // namespace modcnf

using namespace modcnf;

namespace {

// The type as the instrument reports it (kept when the answer is no choice).
void _ModCnf_ReadType() {
  std::uint16_t type = m_ModCnf.type;
  screens::readChoice(kAttType, type);
  // An answer of kModTypes or more is ignored and the type kept.
  if (type < kModTypes) m_ModCnf.type = static_cast<std::uint8_t>(type);
}

void _ModCnf_CreateWindow(int openFlags) {
  ModCnfState& s = m_ModCnf;
  // The MENU is created empty; _ModCnf_RebuildScreen fills it for the type.
  screens::createWindows(s.core, kModDesc, s.core.parent, openFlags, s.menu.data(), 0);
  s.core.editorKind = screens::kEditorNone;
  _ModCnf_RebuildScreen();
  std::strcpy(s.title[0].Text, "Modulated");
  screens::enterTitle(s.core, &s.title[0], &s.title[1], openFlags);
}

// 152: the screen shown again.
void _ModCnf_OnActivate() {
  ModCnfState& s = m_ModCnf;
  s.core.active = 1;
  DT_AddMenuLevel(&s.title[1]);
  WM_ShowWindow(s.core.frame);
  WM_ShowWindow(s.core.client);
  WM_ShowWindow(s.core.menu);
  screens::readChoice(att::kChannel, s.core.channel);
  const std::uint8_t before = s.type;
  _ModCnf_ReadType();
  // Same type: each existing label is shown and refreshed, except the length label of a table
  // type, and an open table is reactivated; another type rebuilds the screen.
  if (s.type == before) {
    for (int i = 0; i < kLabels; ++i) {
      const ModLabel& label = s.labels[static_cast<std::size_t>(i)];
      if (label.handle == 0) continue;
      WM_ShowWindow(label.handle);
      if (!(isTableType(s.type) && i == kLengthLabel)) _ModCnf_RefreshLabel(i);
    }
    if (s.table != 0) _ModCnf_ActivateTable();
  } else {
    _ModCnf_RebuildScreen();
    WM_InvalidateWindow(s.core.menu);
  }
  // Either way the MENU loses its selection and takes the focus.
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
}

// 205: everything read again after remote use.
void _ModCnf_OnReload() {
  ModCnfState& s = m_ModCnf;
  // An open editor closes first, refocusing only while the screen is active.
  if (s.core.editor != 0) _ModCnf_CloseFieldEditor(s.core.active);
  _ModCnf_ReadType();
  screens::readChoice(att::kChannel, s.core.channel);
  _ModCnf_RebuildScreen();
  if (s.core.messageBox != 0) {
    WM_DeleteWindowEx(s.core.messageBox, 0);
    s.core.messageBox = 0;
  }
  WM_InvalidateWindow(s.core.menu);
  MENU_SetSel(s.core.menu, -1);
  WM_SetFocus(s.core.menu);
  screens::refreshStatusBar(s.core, 1);
}

void _ModCnf_OnDelete() {
  ModCnfState& s = m_ModCnf;
  _ModCnf_DeleteLabels();
  if (s.core.menu != 0) WM_DeleteWindowEx(s.core.menu, 0);
  s.core.menu = 0;
  _ModCnf_DeleteTable();
}

}  // namespace

int _ModCnf_SetAttValue(unsigned short id, S_GenAtt* value) { return HW_SetValue(id, value); }

void _ModCnf_RebuildScreen() {
  ModCnfState& s = m_ModCnf;
  // The table closes first; labels are rebuilt from labelMask after the menu, then preview, type
  // text and table length follow.
  _ModCnf_CloseTable();
  _ModCnf_BuildMenu();
  MENU_SetMenu(s.core.menu, s.menu.data(), s.menuCount);
  MENU_SetStartPos(s.core.menu, 0);
  _ModCnf_DeleteLabels();
  _ModCnf_BuildLabels(s.labelMask);
  _ModCnf_LoadPreview(3, -1);
  _ModCnf_SetTypeText();
  _ModCnf_ShowTableLength(-1);
  if (s.core.active) WM_InvalidateWindow(s.core.client);
}

int _ModCnf_ApplyType() {
  ModCnfState& s = m_ModCnf;
  // 0xFFFF never equals a valid type, so without an answer the type is written anyway; the status
  // bar refreshes only after a write, and the result is always 1.
  std::uint16_t onInstrument = 0xFFFF;  // stays when the instrument answers no choice
  screens::readChoice(kAttType, onInstrument);
  if (onInstrument != s.type) {
    screens::writeWhole(kAttType, kGenAttU16, s.type);
    screens::refreshStatusBar(s.core, 1);
  }
  return 1;
}

WM_HWIN ModCnf_InitDialog(WM_HWIN parent, int openFlags, int) {
  ModCnfState& s = m_ModCnf;
  s = ModCnfState{};
  // Set before _ModCnf_CreateWindow, which creates the windows under s.core.parent.
  s.core.parent = parent;
  s.typeAttr = kAttType;
  _ModCnf_ReadType();
  screens::readChoice(att::kChannel, s.core.channel);
  screens::readChoice(att::kOutputCoupling, s.core.coupling);
  _ModCnf_CreateWindow(openFlags);
  screens::announceMode(kModDesc);
  screens::refreshStatusBar(s.core, screens::kStatusOpened);
  screens::setScreenLeds(kModDesc);
  return s.core.client;
}

void _cbModCnf(WM_MESSAGE* msg) {
  ModCnfState& s = m_ModCnf;
  switch (msg->id) {
    case WM_PAINT:
      _ModCnf_Paint();
      return;
    case WM_DELETE:
      _ModCnf_OnDelete();
      return;
    case WM_KEY:
      _ModCnf_OnKey(msg);
      return;
    case msgs::kMsgBoxAnswer:
      // Message-box answers go to the table first, to the shared handler only when the table does
      // not take them.
      if (!_ModCnf_TableBoxAnswer(msg)) screens::answerBox(s.core, kModDesc, msg);
      return;
    case msgs::kMenuCommand:
      if (msg->source == s.core.menu) _ModCnf_OnMenuCommand(static_cast<std::uint16_t>(msg->data.v));
      return;
    case msgs::kListSelChange:
      if (msg->source == s.core.editor && s.core.editorKind == screens::kEditorChoice)
        _ModCnf_OnListChange(static_cast<int>(msg->data.v));
      return;
    case msgs::kTakeFocus:
      _ModCnf_OnActivate();
      return;
    case msgs::kReactivate:
      _ModCnf_OnReload();
      return;
    default:
      if (!screens::handleLifeCycle(s.core, msg)) WM_DefaultProc(msg);
  }
}
