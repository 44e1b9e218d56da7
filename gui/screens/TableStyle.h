#pragma once
// The look of the tables (LISTCTRL) inside the screens: black rows, the current row
// orange with black text and an orange ring, light grey border and title cells, the 6x9
// font.
#include "platform/guikit/WM.h"

namespace screens {

void styleScreenTable(WM_HWIN table);

}  // namespace screens
