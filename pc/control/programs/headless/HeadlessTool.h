#pragma once
// The command line of orlenta-headless, the PC control run without a window system: its
// main thread is the control's window thread.
//
//   orlenta-headless [--ip HOST] [--port PORT] [--timeout MS] ACTION...
//
//   --ip HOST          the IPAddress property (empty by default)
//   --port PORT        the PortNumber property ("5025" by default)
//   --timeout MS       how long a query waits for the instrument's reply (4000 by default)
//   -v, --verbose      every trace line of the control on standard error (not only errors
//                      and warnings), and "key CODE accepted" or "key CODE refused" for every
//                      key handed to the link
//
// These three are set before the control's window is created; then the window is
// created (which starts the link when both properties are set) and the actions run in
// the order given:
//
//   --wait-on MS       waits until the link is on, which it is once the GUI has painted
//                      its screens and takes keys (exit status 3 when not within MS)
//   --wait-ms MS       handles the window's notifications for MS milliseconds
//   --settle MS        waits until every key posted so far has reached the GUI and a GUI
//                      step has ended after it, and then until no LCD notification came
//                      for MS milliseconds (at most 30 s in all; never fails)
//   --key K            posts a panel key: a code of two or more digits, or a name (FUNC,
//                      ARB, SEQ, MOD, DIG, RUNMODE, STORE, UTILITY, MARKERS, OUTPUTS,
//                      PATTERN, ENTER, CANCEL, BACK, TOP, LEFT, UP, RIGHT, DOWN, KNOB-,
//                      KNOB+, SOFT1-SOFT4, SIGN, DOT, 0-9, M, K, X, MS, SYNC, TRIG)
//   --set-ip HOST, --set-port PORT  set a property (it takes effect at the next start)
//   --load-parameter   reloads the parameters: stops the link, starts it when both
//                      properties are set
//   --png FILE         writes the panel as the control paints it
//   --lcd-png FILE     writes the LCD alone (320 x 240)
//   --down X,Y         the left mouse button goes down at a panel point (a key is queued
//                      when pressed and drawn pressed until the button comes up); without
//                      an --up it stands for a release outside the control
//   --up X,Y           the button comes up inside the control: the key of the last
//                      --down is released (the power key starts or stops the link)
//   --click X,Y        --down and --up at the same point
//   --hwheel DELTA     the horizontal wheel: one knob step per 120 (negative: left)
//   --pc-key SPEC      a PC keystroke, written as for orlenta-render --pc-key (modifiers
//                      ctrl, shift, alt, caps, numlock joined by '+' with a key name or
//                      vk:0xNN); prints "ignored" when it has no panel key
//   --cursor           prints "cursor hand" (a key held) or "cursor arrow"
//
// Every change of the run state prints "state NAME" as the window thread handles it (the
// stop of a link that is off, through which every start and binding passes, is no
// change); a key the link refuses prints "beep". --help prints the usage and options. At the end the control's window is closed (the
// link stopped, the threads ended). Exit status 0, 1 when a picture could not be
// written, 2 for bad usage, 3 for a failed wait.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The panel code of a key name or number, nullopt for none.
std::optional<int> ParseHeadlessKey(std::string_view text);

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pc
