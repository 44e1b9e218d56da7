#pragma once
// The pictures of the boot screen, drawn straight into the frame buffer by the GUI
// control object and shown by the PC control's start screen: 8-bit palette indexes
// without a palette of their own.
#include "platform/guikit/GUI.h"

// The maker's logo (102 x 41), name (180 x 14) and slogan (198 x 51).
extern const GUI_BITMAP bmMakerLogo;
extern const GUI_BITMAP bmMakerName;
extern const GUI_BITMAP bmMakerSlogan;
// "Starting up..." (114 x 15), "Receiving firmware..." (167 x 13), "Installing
// firmware..." (174 x 13), white on black.
extern const GUI_BITMAP bmsumsg;
extern const GUI_BITMAP bmMsg_1;
extern const GUI_BITMAP bmMsg_2;
// "UNKNOWN ERROR!!!" in black on red (106 x 11); the header's notices show it too.
extern const GUI_BITMAP bmError_unknown;
// The note on light gray that a large waveform segment is being stored and the power
// down will take longer (231 x 91).
extern const GUI_BITMAP bmNote1M;

// Where the logo screen shows its pictures: the logo, the name and the slogan, and the
// message picture below them.
struct BootPicturePlace {
  const GUI_BITMAP* bitmap;
  int x;
  int y;
};
inline constexpr BootPicturePlace kBootLogoPlaces[] = {
    {&bmMakerLogo, 110, 52}, {&bmMakerName, 70, 100}, {&bmMakerSlogan, 61, 117}};
inline constexpr int kBootMessageX = 30;
inline constexpr int kBootMessageY = 182;
