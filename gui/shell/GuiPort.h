#pragma once
// The kit's port layer: the pluggable key source (the panel driver in arbmain, the PC
// control its own), key polling into the focus window, time and log hooks.
#include <cstdint>

#include "platform/guikit/GUI_X.h"

struct GUIALAPIList {
  int (*poll)();                   // non-zero when a key is waiting
  int (*read)(std::uint8_t* code);  // 1 and the code, -1 when no key was read
};

extern GUIALAPIList gb_cGUIAL_APIList;

// Copies both functions when `list` is not null; answers `list`.
const GUIALAPIList* GUI_SetGUIALAPIs(const GUIALAPIList* list);
// The key-poll function's answer, 0 without one.
int kbd_poll();
// The key-read function's answer, -1 without one.
int kbd_read(std::uint8_t* code);
// Brings what was drawn onto the LCD before the GUI thread waits for a call of unknown
// length (a "Please wait" text before the interfaces restart); the kit's delay
// (GUI_X_Delay) keeps the frame in view by itself.
void GUI_X_ShowFrame();
