#pragma once
// The list box's arrow images, 1 bit per pixel, drawn in two colours given at drawing
// time: the up/down pair of the choice field (9 x 11) and the left and right arrows of
// the spin field (9 x 9).
#include "platform/guikit/GUI.h"

namespace listbox {

enum class Arrow { UpDown, Left, Right };

inline constexpr int kArrowWidth = 9;
inline constexpr int kUpDownHeight = 11;
inline constexpr int kSideArrowHeight = 9;

// Draws the image with its top left corner at (x, y): the arrow in `colour`, the rest in
// `background`.
void drawArrow(Arrow arrow, int x, int y, GUI_COLOR colour, GUI_COLOR background);

}  // namespace listbox
