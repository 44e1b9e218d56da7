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
//   --png FILE         writes the panel as it stands after all the other options
//
// The options run in the order given (the picture last). Exit status 0, 1 when the
// picture could not be written, 2 for bad usage (nothing is printed then).
#include <ostream>
#include <string>
#include <vector>

namespace pc {

int RunRenderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pc
