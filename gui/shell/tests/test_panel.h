#pragma once
// The widget test panel: labels plain, ruled and boxed in each alignment, radio groups
// one under the other and side by side with both image sizes, focused with the
// highlight and with the dotted edit frame, enabled and disabled, and a scroll bar at
// three positions. Built on a window of its own and painted.
#include "gui/shell/KeyCodes.h"
#include "gui/shell/Radio.h"
#include "gui/shell/Static.h"

namespace guikit::testing {

inline void panelBackground(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  GUI_SetBkColor(0xD3D3D3);
  GUI_ClearRect(0, 0, 319, 239);
}

inline void drawTestPanel() {
  static const char* const kInterfaces[] = {"GPIB", "USB", "LAN", nullptr};
  const WM_HWIN panel = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, panelBackground);

  const char* const texts[] = {"Plain", "Ruled", "Boxed"};
  const unsigned short masks[] = {0, STATIC_MASK_RULE, STATIC_MASK_BOX};
  const int aligns[] = {GUI_TA_LEFT | GUI_TA_VCENTER, GUI_TA_RIGHT | GUI_TA_VCENTER, GUI_TA_HCENTER | GUI_TA_VCENTER};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const WM_HWIN label = STATIC_CreateAsChild(texts[row], aligns[col], 4 + 105 * col, 4 + 20 * row, 102, 17, panel,
                                                 100 + row * 3 + col, WM_CF_SHOW);
      STATIC_SetMask(label, masks[row]);
      STATIC_SetBkColor(label, 1, 0x808080);
      if (row == 2) STATIC_SetBkColor(label, 0, 0xFFFFFF);
    }

  // One under the other: large images, focused with the highlight (painted, then left on
  // the screen while the focus moves on); small images, disabled; large images open for
  // changing (the dotted frame).
  const WM_HWIN highlighted = RADIO_CreateAsChild(kInterfaces, 4, 66, 64, 64, panel, 1, WM_CF_SHOW);
  RADIO_SetMask(highlighted, RADIO_MASK_LARGE | RADIO_MASK_HIGHLIGHT);
  RADIO_SetSel(highlighted, 1);
  const WM_HWIN disabled = RADIO_CreateAsChild(kInterfaces, 72, 66, 60, 64, panel, 2, WM_CF_SHOW);
  RADIO_SetMask(disabled, RADIO_MASK_HIGHLIGHT);
  RADIO_SetSel(disabled, 2);
  WIDGET_Disable(disabled);
  const WM_HWIN editing = RADIO_CreateAsChild(kInterfaces, 136, 66, 64, 64, panel, 3, WM_CF_SHOW);
  RADIO_SetMask(editing, RADIO_MASK_LARGE | RADIO_MASK_HIGHLIGHT | RADIO_MASK_ENTER_TO_EDIT);
  WM_SetFocus(highlighted);
  GUI_Exec();
  WM_SetFocus(editing);
  WM_DeleteWindowEx(highlighted, 0);
  GUI_StoreKeyMsg(keys::kEnter, 1);
  GUI_Exec();
  GUI_StoreKeyMsg(keys::kDown, 1);
  GUI_Exec();

  // Side by side: small images enabled, large images disabled.
  const WM_HWIN small = RADIO_CreateAsChild(kInterfaces, 4, 134, 312, 18, panel, 4, WM_CF_SHOW);
  RADIO_SetMask(small, RADIO_MASK_SIDE_BY_SIDE);
  RADIO_SetSel(small, 2);
  const WM_HWIN large = RADIO_CreateAsChild(kInterfaces, 4, 156, 312, 20, panel, 5, WM_CF_SHOW);
  RADIO_SetMask(large, RADIO_MASK_SIDE_BY_SIDE | RADIO_MASK_LARGE);
  WIDGET_Disable(large);

  // A scroll bar at the start, in the middle and at the end of 10 items, 3 a page.
  for (int i = 0; i < 3; ++i) {
    const WM_HWIN list = WM_CreateWindowAsChild(208 + 36 * i, 66, 32, 64, panel, WM_CF_SHOW, panelBackground);
    const WM_HWIN bar = SCROLLBAR_CreateAttached(list, 0);
    const WM_SCROLL_STATE state{10, i == 0 ? 0 : i == 1 ? 3 : 7, 3};
    SCROLLBAR_SetState(bar, &state);
  }
  GUI_Exec();
}

}  // namespace guikit::testing
