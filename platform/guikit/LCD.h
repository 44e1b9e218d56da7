#pragma once
// Colours of the kit: 0xBBGGRR (red in the low byte) and the display's fixed 256-entry
// palette of 8-bit indexes.
#include <cstdint>

using GUI_COLOR = std::uint32_t;

// The palette entry of an index: the 6 x 6 x 6 colour cube in 0-107 and 148-255, a
// gray ramp in 120-135, black in 108-119 and 136-147.
GUI_COLOR LCD_Index2Color_8666(unsigned index);
// The nearest palette entry by squared RGB distance; a tie goes to the lower index.
unsigned LCD_Color2Index_8666(GUI_COLOR colour);
// Writes the 256 lookup-table entries of the display from the palette.
void LCD_InitLUT();

// The colour indexes the driver draws with now (the kit's colour and background).
unsigned LCD_GetColorIndex();
unsigned LCD_GetBkColorIndex();
