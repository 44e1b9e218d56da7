#pragma once
// The entry points of the front panel's screens, by which the main window opens them.
// Each answers the new screen's window handle (0 when none opened).
//
// A mode screen fills the area under the header; `repaint` is 0 or 2 (2: the main window
// sends message 150 once it is open). A setup screen opens over the mode screen with the
// main client as its parent. Every screen follows the shell's message and key protocol
// (ShellMessages.h).
#include "platform/guikit/WM.h"

// Mode screens: function mode 0 (standard waveforms), 1 (arbitrary), 2 and 3 (sequences),
// 4 (modulation; `id` is the screen id 43), 5 (pulse, variant 0) and 6 (pattern,
// variant 1).
WM_HWIN FuncGen_InitDialog(WM_HWIN parent, int repaint);
WM_HWIN ArbGen_InitDialog(WM_HWIN parent, int repaint);
WM_HWIN SeqCnf_InitDialog(WM_HWIN parent, int repaint);
WM_HWIN ModCnf_InitDialog(WM_HWIN parent, int repaint, int id);
WM_HWIN DigitalPulseGen_InitDialog(WM_HWIN parent, int repaint, int variant);

// Setup screens: run mode, outputs, markers, store/recall, pattern editor, digital
// outputs, system and remote interface.
WM_HWIN RunModCnf_InitDialog(WM_HWIN parent);
WM_HWIN OutCnf_InitDialog(WM_HWIN parent);
WM_HWIN MrkCnf_InitDialog(WM_HWIN parent);
WM_HWIN SaveRecall_InitDialog(WM_HWIN parent);
WM_HWIN PatternGen_InitDialog(WM_HWIN parent);
WM_HWIN DigitalOutputs_InitDialog(WM_HWIN parent);
WM_HWIN Sys_InitDialog(WM_HWIN parent);
WM_HWIN RS_InitDialog(WM_HWIN parent);
