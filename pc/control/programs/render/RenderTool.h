#pragma once
// The command line of orlenta-render, the PC control's panel model without a link:
//
//   orlenta-render OPTION...
//
//   --hit X,Y          prints "CODE INDEX" of the hit test at the point; the key hit is
//                      then the one held
//   --press X,Y        hit-tests the point and keeps the key held for the picture
//   --pc-key SPEC      prints the panel code of a PC keystroke: modifiers joined by '+'
//                      (ctrl, shift, alt, caps, numlock) and a key name (A-Z, 0-9, F1-F10,
//                      Enter, Esc, Home, LWin, RWin, Up, Down, Left, Right, Num0-Num9,
//                      NumDecimal, NumAdd, NumSubtract, Period, Minus, Plus) or vk:0xNN
//   --dump-arrow-map   prints the 91 rows of the arrow map, one digit per pixel
//   --start-screen     draws the LCD's start screen with the progress frame;
//   --start-screen-plain  without it
//   --reset-progress   empties the start screen's progress bar
//   --progress-steps N steps it N times; prints "progress T of N" (T steps answered true)
//   --boot-bar-pos V[,INDEX], --store-bar-pos V[,INDEX]
//                      sets the boot or store bar to V in colour INDEX (default 30)
//   --boot-bar-border INDEX  draws the boot bar's frame
//   --lcd-fill X,Y,W,H,INDEX, --lcd-pixel X,Y,INDEX, --lcd-wfm X,MODE,INDEX,V0,V1,...
//                      draw on the LCD through the view kernel
//   --mode-leds MASK   the GUI's mode-LED mask (through the hardware table)
//   --channel-leds MASK  the output LEDs (bit 0 channel 1)
//   --notifications    prints "notifications N": the LCD's change notifications so far
//   --lcd-png FILE     writes the LCD alone (320 x 240)
//   --png FILE         writes the panel: the picture, the LCD, the pressed key, the LEDs
//
//   --help             prints the usage and the options (exit status 0)
//
// The options run in the order given (the pictures last). Exit status 0, 1 when a
// picture could not be written, 2 for bad usage (nothing is printed on standard output
// then; the reason and the usage go to standard error).
#include <ostream>
#include <string>
#include <vector>

namespace pc {

int RunRenderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pc
