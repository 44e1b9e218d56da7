#pragma once
// The keys and message-box answers every screen handles the same way.
//
// Keys: 0, 36 and 77 go to the main window (204), Enter too unless it ends the open
// editor; cancel and home close the open editor; soft keys from the editor choose the
// MENU item beside them; the channel keys 1 to 4 select a channel and leave for the
// screen of its function mode when that differs (coupling off); MOD and DIG ask first;
// the mode keys leave for their mode screen when the instrument is no coupled slave; the
// setup keys open their setup screen.
#include "gui/screens/ScreenCore.h"
#include "gui/shell/MessageBox.h"

// The questions asked before the modulation and the digital-pulse modes, which delete
// the segments.
extern const MBDATA MBModulationGenWarn;
extern const MBDATA MBPulseGenWarn;

namespace screens {

inline constexpr int kModulationQuestion = 19028;
inline constexpr int kPulseQuestion = 19027;
inline constexpr int kSlaveNotice = 19031;

// One key message (WM_KEY) of the client. False for a key the shared protocol leaves to
// the screen (the caller then passes it on with WM_DefaultProc).
bool handleKey(ScreenCore& s, const ScreenDesc& desc, WM_MESSAGE* msg);
// A mode key without the screen's questions: key 138 first writes 1249 with 1; then the
// slave check, and the screen leaves for the key's screen (LEDs off) unless refused.
void leaveForModeKey(ScreenCore& s, const ScreenDesc& desc, int key);
// After a channel key selected a channel of another function (coupling off): the main
// window gets the focus, the screen is hidden and inactive, the LEDs go off, and the main
// window gets the mode key and the status-bar refresh, in the screen's order.
void leaveForChannelMode(ScreenCore& s, const ScreenDesc& desc, int modeKey);
// A question box of the screen at (112, 57), 180 x 64, its selected button orange, focused.
void openQuestionBox(ScreenCore& s, const MBDATA* box);
// Passes a soft key from the open editor on to the MENU, which chooses its item (141).
void softKeyToMenu(const ScreenCore& s, WM_MESSAGE* msg);
// The answer to the MOD or DIG question: with OK the key goes on, re-sent to the screen
// with press count -1. False for another box.
bool resendAnsweredQuestion(ScreenCore& s, const ScreenDesc& desc, const MESSAGEBOX_ANSWER* answer);
// The answer (122) to one of the screen's own boxes.
void answerBox(ScreenCore& s, const ScreenDesc& desc, const WM_MESSAGE* msg);

}  // namespace screens
