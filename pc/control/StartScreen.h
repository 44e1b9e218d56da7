#pragma once
// The LCD's start screen while the link starts: the maker's logo, name and slogan on
// black, and with the frame the white line of the progress bar, the start-up message
// and the bar's first green piece. Drawn through an ILcdCtrl (the view kernel's, so the
// fills notify; the pixels of the pictures do not).
#include "pc/control/ILcdCtrl.h"

struct GUI_BITMAP;

namespace pc {

void PaintStartScreen(ILcdCtrl& lcd, bool withFrame);

// One picture of 8-bit pixels with its top left corner at (x, y), pixel by pixel as raw
// colours: the bitmap's own palette entry of each byte, else the kit's palette colour.
// Nothing for a missing bitmap or pixel data.
void DrawLcdBitmap(ILcdCtrl& lcd, const GUI_BITMAP* bitmap, int x, int y);

}  // namespace pc
