#pragma once
// The entry-control test panel: a two-field entry and an address entry per row, in
// each state a screen shows them: not focused, focused (editing at once), focused and
// closed, open, typing, disabled, with short centred fields and as created. Only one
// window has the focus at a time, so each focused pair is painted and then removed
// without repainting what it covered; its picture stays on the screen.
#include <initializer_list>

#include "gui/shell/EditCombCtrl.h"
#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/Static.h"
#include "gui/shell/tests/test_panel.h"

namespace guikit::testing {

struct EntryRow {
  const char* caption;
  unsigned short mask;
  bool focused;
  std::initializer_list<int> keys;  // pressed on each control while it has the focus
  bool disabled;
  bool created;  // left as created
  std::uint32_t pair;
  std::uint32_t address;
};

inline void drawEntryPanel() {
  using namespace keys;
  const WM_HWIN panel = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, panelBackground);
  const EntryRow rows[] = {
      {"Not focused", 0, false, {}, false, false, 0x03EF0010, 0xC0A80001},
      {"Focused", 0, true, {kRight}, false, false, 0x03EF0010, 0xC0A80001},
      {"Closed", 1, true, {}, false, false, 0x03EF0010, 0xC0A80001},
      {"Open", 1, true, {kEnter, kRight}, false, false, 0x03EF0010, 0xC0A80001},
      {"Typing", 1, true, {kEnter, kRight, '1', '2'}, false, false, 0x03EF0010, 0xC0A80001},
      {"Disabled", 0, false, {}, true, false, 0x03EF0010, 0xC0A80001},
      {"Short fields", 0, false, {}, false, false, 0x00050007, 0x0A000001},
      {"As created", 0, false, {}, false, true, 0, 0},
  };
  GUI_Exec();
  int y = 8;
  for (const EntryRow& row : rows) {
    STATIC_CreateAsChild(row.caption, GUI_TA_LEFT | GUI_TA_VCENTER, 4, y, 84, 17, panel, 0, WM_CF_SHOW);
    const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(92, y, 76, 17, panel, 1, 0);
    const WM_HWIN address = IPADDRCTRL_CreateAsChild(180, y, 106, 17, panel, 2, 0);
    if (!row.created) {
      EDITCOMBCTRL_SetValue(pair, row.pair);
      IPADDRCTRL_SetAddress(address, row.address);
    }
    // The pair starts open, the address closed: with Enter-to-edit, Enter closes the
    // pair first so that both are in the row's state.
    EDITCOMBCTRL_SetMask(pair, row.mask);
    IPADDRCTRL_SetMask(address, row.mask);
    if (row.mask != 0) {
      WM_SetFocus(pair);
      GUI_StoreKeyMsg(kEnter, 1);
      GUI_Exec();
    }
    if (row.disabled) {
      WIDGET_Disable(pair);
      WIDGET_Disable(address);
    }
    for (const WM_HWIN h : {pair, address}) {
      if (!row.focused) continue;
      WM_SetFocus(h);
      for (const int k : row.keys) {
        GUI_StoreKeyMsg(k, 1);
        GUI_Exec();
      }
      GUI_Exec();
      WM_DeleteWindowEx(h, 0);
    }
    GUI_Exec();
    y += 28;
  }
}

}  // namespace guikit::testing
