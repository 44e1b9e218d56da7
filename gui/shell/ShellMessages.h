#pragma once
// The messages between the main window and the screens, and the ids of the screens the
// main window opens. The data word is the message's data field.
//
// Every screen answers 144 (an attribute changed), 150 (repaint your area), 151 (close:
// the screen deletes itself), 152 (take the focus and refresh), 153 (reply non-zero to ask
// for 205 instead of 152) and 205 (reactivate after remote use); the remote-interface
// screen also 208. A screen passes the mode keys on to the main client as 207, the keys
// 0, 36 and 77 as 204 and the setup keys 133 to 137 as 141 with the setup screen's id; it
// asks Main_SlaveMessage before it changes the function mode, calls DT_Draw (2 or 3)
// when it paints, and sets the whole LED mask through HwCB::set_LED_state when it opens.
#include "gui/shell/WidgetMessages.h"

namespace msgs {

inline constexpr int kOpenScreen = 141;      // -> main client: the screen id
inline constexpr int kRepaint = 150;         // -> mode screen
inline constexpr int kClose = 151;           // -> mode screen
inline constexpr int kTakeFocus = 152;       // -> mode screen
inline constexpr int kAskReactivate = 153;   // -> mode screen: reply non-zero for 205
inline constexpr int kOpenMode = 200;        // -> main client: the function mode
inline constexpr int kStatusRefresh = 201;   // -> main client: a status-bar refresh mask
inline constexpr int kClearTitle = 202;      // a screen switch that clears the title path
inline constexpr int kRedrawSync = 203;      // -> main client: the preview's SYNC marker
inline constexpr int kMainKey = 204;         // -> main client: the key 0, 36 or 77
inline constexpr int kReactivate = 205;      // -> setup or mode screen, after remote use
inline constexpr int kModeKey = 207;         // -> main client: a mode key
inline constexpr int kLanChanged = 208;      // -> remote-interface screen

}  // namespace msgs

// Screen ids (message 141 and the screen switch).
namespace screen_id {

inline constexpr int kRunMode = 2;
inline constexpr int kOutputs = 4;
inline constexpr int kMarkers = 6;
inline constexpr int kStoreRecall = 7;
inline constexpr int kPattern = 8;
inline constexpr int kDigitalOutputs = 9;
inline constexpr int kStandard = 40;
inline constexpr int kArbitrary = 41;
inline constexpr int kSequence = 42;
inline constexpr int kModulation = 43;
inline constexpr int kFactoryDefaults = 60;
inline constexpr int kSystem = 62;
inline constexpr int kRemoteIntf = 63;
inline constexpr int kPulse = 80;
inline constexpr int kPatternGen = 85;

}  // namespace screen_id
