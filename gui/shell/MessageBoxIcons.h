#pragma once
// The message box's icons. Palette entry 0 is the background: the box draws them with
// its own background colour in that entry.
#include "platform/guikit/GUI.h"

extern const GUI_BITMAP bmMsgBoxError;     // 20 x 20, 2 bits: a red disc with a white cross
extern const GUI_BITMAP bmMsgBoxQuestion;  // 26 x 26, 4 bits: a blue disc with a white question mark
extern const GUI_BITMAP bmMsgBoxWarning;   // 26 x 26, 4 bits: a yellow triangle with an exclamation mark
