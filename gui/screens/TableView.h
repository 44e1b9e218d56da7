#pragma once
// What the table views of the screens share: the LISTCTRL made in the screens' table
// style, and the views' message boxes (a text, its buttons and the box id, at y 53 over the
// client, the selected button orange, the focus taken).
#include <cstdint>

#include "gui/screens/ScreenCore.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/MessageBox.h"

namespace screens {

inline constexpr int kTableId = 576;
inline constexpr int kTableBoxY = 53;
inline constexpr std::uint32_t kBoxNoYes = MB_BUTTONS_NO_YES | MB_ICON_QUESTION;
inline constexpr std::uint32_t kBoxOk = MB_BUTTONS_OK | MB_ICON_ERROR;

// A shown LISTCTRL over the client (window id 576) in the 6x9 font and the table colours.
WM_HWIN createTable(const ScreenCore& s, const LCHEADER& header, int x, int y, int w, int h);
// The box described by `box` (kept by the caller while the box lives) with the text, its
// buttons and the id; it becomes the screen's box and takes the focus.
void showTableBox(ScreenCore& s, MBDATA& box, const char* text, std::uint32_t flags, int id, int x, int w, int h);

}  // namespace screens
