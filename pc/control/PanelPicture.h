#pragma once
// The panel picture of the PC control, drawn by our own code at the picture's size
// (1234 x 343): labelled keys, the knob with its two zones and their directions, the four
// arrow buttons of the arrow map with their arrows, the output LEDs' channel numbers and
// the black LCD area on a dark panel. The LED places are left to the LED rows, the LCD
// area to the LCD's copy.
#include "pc/control/RgbCanvas.h"

namespace pc {

inline constexpr RgbColour kPanelColour{48, 48, 48};
inline constexpr RgbColour kKeyColour{200, 200, 200};
inline constexpr RgbColour kKeyBorderColour{120, 120, 120};
inline constexpr RgbColour kKeyLabelColour{0, 0, 0};
inline constexpr RgbColour kKnobColour{90, 90, 90};
inline constexpr RgbColour kLcdColour{0, 0, 0};
inline constexpr RgbColour kPressedColour{255, 160, 0};

RgbCanvas DrawPanelPicture();

// The label of key `index` (0 to 34) centred in its rectangle, in the kit's 6x9 font.
void DrawKeyLabel(RgbCanvas& canvas, std::size_t index);

// The direction glyph of a key without label, in the label colour: a triangle pointing
// the arrow's way in the middle of each arrow button (indexes 37 to 40), down on the
// knob's left zone (35, the knob's step forward: the next item of a list) and up on its
// right zone (36); nothing for any other index.
void DrawKeyGlyph(RgbCanvas& canvas, std::size_t index);
// Whether (x, y) lies on the glyph of key `index`.
bool OnKeyGlyph(std::size_t index, int x, int y);

// The channel numbers under the four output LEDs ("CH1" to "CH4"), in the key colour.
inline constexpr int kChannelLabelGap = 3;  // pixels between an LED and its label

}  // namespace pc
