#pragma once
// Drawing of the numeric entry field: border, background by state, the text by its
// alignment and the digit cursor as an inverted box.
#include "gui/shell/NumEdit.h"

namespace numentry {

// Paints field h (its record r) in the current window.
void paint(WM_HWIN h, EDITEX_Obj* r);

}  // namespace numentry
