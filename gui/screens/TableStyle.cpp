// The look of the screens' tables.
#include "gui/screens/TableStyle.h"

#include "gui/screens/ScreenCore.h"
#include "gui/shell/ListCtrl.h"
#include "platform/guikit/GUI.h"

namespace screens {

namespace {

constexpr GUI_COLOR kLightGrey = 0xD3D3D3;

}  // namespace

// Slots 0 to 3 each get a background colour, but only slots 2 and 3 get a text colour: black on
// orange and orange on light grey.
void styleScreenTable(WM_HWIN table) {
  LISTCTRL_SetTextColor(table, 2, kBlack);
  LISTCTRL_SetTextColor(table, 3, kOrange);
  LISTCTRL_SetBkColor(table, 0, kBlack);
  LISTCTRL_SetBkColor(table, 1, kBlack);
  LISTCTRL_SetBkColor(table, 2, kOrange);
  LISTCTRL_SetBkColor(table, 3, kLightGrey);
  LISTCTRL_SetFont(table, &GUI_Font6x9);
}

}  // namespace screens
