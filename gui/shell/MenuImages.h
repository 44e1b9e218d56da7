#pragma once
// The soft-key menu's pictures: the two button faces (76 x 36, 4 bits per pixel), the
// knob symbol shown between the second and third button of a scrolling menu (17 x 19,
// 8 bits per pixel, in three variants), the 5 x 7 scroll arrows drawn on the knob's face
// and the 7 x 9 sub-menu mark.
#include "platform/guikit/GUI.h"

namespace menu_images {

inline constexpr int kButtonWidth = 76;
inline constexpr int kButtonHeight = 36;
inline constexpr int kKnobWidth = 17;
inline constexpr int kKnobHeight = 19;
inline constexpr int kArrowWidth = 5;
inline constexpr int kArrowHeight = 7;
inline constexpr int kMarkWidth = 7;
inline constexpr int kMarkHeight = 9;

// The face of a button: orange for the selected item's button, light gray otherwise.
// The face covers 74 x 34 pixels; a shadow two pixels down and right fills the rest.
const GUI_BITMAP& button(bool selected);

// Which of the two buttons beside the knob shows the selected item: around its disc the
// knob repeats the faces of the buttons it overlaps.
enum class KnobLit { Button1, Button2, Neither };
const GUI_BITMAP& knob(KnobLit lit);

// Black chevrons on white: where the menu can still scroll to.
enum class Arrows { Down, Up, UpDown };
const GUI_BITMAP& arrows(Arrows which);

// A right-pointing triangle in `text` on `background` (the palette is set at each call);
// over a button image only the triangle is drawn.
const GUI_BITMAP& subMenuMark(GUI_COLOR background, GUI_COLOR text, bool overImage);

}  // namespace menu_images
