#pragma once
// Group frames (a rounded rectangle with a title set into its top edge), a plain
// rounded border and filled dialog panels with cut corners, drawn with the kit's
// primitives in the selected window's coordinates.
#include "platform/guikit/GUI.h"

// Nothing and 0 for a null title. Otherwise sets the colours, draws the rounded frame
// at (x0, y0 + font height / 2) with a gap for the title and writes the title at
// (x0 + 7, y0); answers 1.
int GUI_DrawFrame(const char* title, int x0, int y0, int xsize, int ysize, GUI_COLOR frameColour,
                  GUI_COLOR bkColour);
// As GUI_DrawFrame with flags for the rounded frame (bit 0: a frame without a gap has
// only its corner pieces at the top and bottom); a null title draws the frame at
// (x0, y0) without a gap.
int GUI_DrawFrameEx(const char* title, int x0, int y0, int xsize, int ysize, GUI_COLOR frameColour,
                    GUI_COLOR bkColour, int flags);
void GUI_DrawBorder3D(int x0, int y0, int xsize, int ysize, GUI_COLOR colour);
void GUI_DrawDialogBorder4px(int x0, int y0, int xsize, int ysize, GUI_COLOR borderColour, GUI_COLOR fillColour);
void GUI_DrawDialogBorder(int x0, int y0, int xsize, int ysize, GUI_COLOR borderColour, GUI_COLOR fillColour);
