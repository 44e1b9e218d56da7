// The table views' LISTCTRL and boxes.
#include "gui/screens/TableView.h"

namespace screens {

WM_HWIN createTable(const ScreenCore& s, const LCHEADER& header, int x, int y, int w, int h) {
  const WM_HWIN table = LISTCTRL_CreateAsChild(&header, x, y, w, h, s.client, kTableId, kCreateShown);
  styleTable(table);
  return table;
}

void showTableBox(ScreenCore& s, MBDATA& box, const char* text, std::uint32_t flags, int id, int x, int w, int h) {
  // The id goes into the upper 16 bits of the flags word, e.g. id 5 with kBoxOk gives (5 << 16) |
  // kBoxOk. Every box sits at kTableBoxY; only x and size vary.
  box = MBDATA{text, (static_cast<std::uint32_t>(id) << 16) | flags};
  s.messageBox = MESSAGEBOX_CreateAsChild(&box, x, kTableBoxY, w, h, s.client, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(s.messageBox, 2, kOrange);
  WM_SetFocus(s.messageBox);
}

}  // namespace screens
