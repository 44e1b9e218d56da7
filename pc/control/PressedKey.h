#pragma once
// The key held by the mouse, drawn over the panel picture: its rectangle (with its label
// or glyph) or its arrow button (with its arrow) in the pressed colour, always inside the
// key's repaint rectangle.
#include "pc/control/CLayout.h"
#include "pc/control/RgbCanvas.h"

namespace pc {

// Nothing when no key is pressed.
void DrawPressedKey(RgbCanvas& canvas, const CLayout& layout);

}  // namespace pc
