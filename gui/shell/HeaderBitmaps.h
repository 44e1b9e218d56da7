#pragma once
// The header's pictures (8-bit palette indexes, drawn through the hardware table): the
// error and hourglass symbols, the remote-interface icons with the LAN state marks, the
// error notices (black on red), and the remote and coupling lockout texts (on light
// gray). The title arrow and the output-load mark are two-colour kit bitmaps whose
// palettes the header rewrites when it draws. "UNKNOWN ERROR!!!" is the boot screen's
// bmError_unknown.
#include "gui/shell/BootBitmaps.h"
#include "platform/guikit/GUI.h"

extern const GUI_BITMAP acError_symbol;  // 14 x 19, white asterisk on red
extern const GUI_BITMAP achourGLS;       // 13 x 17
extern const GUI_BITMAP gb_bmUSB;        // 30 x 18
extern const GUI_BITMAP gb_bmGPIB;       // 30 x 18
extern const GUI_BITMAP gb_bmLAN;        // 30 x 19, two networked computers
extern const GUI_BITMAP gb_bmLinkError;  // 8 x 8, red cross
extern const GUI_BITMAP gdLAN_war;       // 12 x 10, yellow warning triangle
extern const GUI_BITMAP aclxi_mark;      // 13 x 12, green check mark

extern const GUI_BITMAP bmError_1;    // 125 x 8, DATA OUT OF RANGE !!!
extern const GUI_BITMAP bmError_2;    // 114 x 8, SETTING CONFLICT !!!
extern const GUI_BITMAP bmError_p01;  // 121 x 11, Amplitude Error
extern const GUI_BITMAP bmError_p02;  // 70 x 11, Timing Error
extern const GUI_BITMAP bmError_p03;  // 127 x 11, Linear Transition Error
extern const GUI_BITMAP bmError_p04;  // 64 x 11, Delay Error
extern const GUI_BITMAP bmError_p05;  // 109 x 11, General Pulse Error

extern const GUI_BITMAP acRemLockoutTitle;   // 98 x 8, REMOTE LOCKOUT in red
extern const GUI_BITMAP acRemLockoutHint;    // 260 x 24, two lines
extern const GUI_BITMAP acCoupleLockoutMsg;  // 255 x 26, two lines

// Colour 0 black, colour 1 the header's background: a right-pointing black triangle.
extern GUI_COLOR gb_aTitleArrowColors[2];
extern const GUI_BITMAP bmTitleArrow;  // 8 x 9
// Colour 0 black, colour 1 set by the header: "50" and an Ohm sign, and a ">" sign.
extern GUI_COLOR ColorsImped_50_ohms[2];
extern const GUI_BITMAP bmImped50;       // 21 x 7
extern const GUI_BITMAP bmImpedGreater;  // 4 x 7
