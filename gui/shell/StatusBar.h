#pragma once
// The status bar: the 53-pixel strip at the bottom of the display (rows 187 to 239) with
// three framed groups: BASE MODE (output coupling and run mode), SYNC (position, state
// and source) and the trigger group, whose title and two fields follow the run mode and
// the inter-channel coupling. The main window creates it once and tells it by refresh
// masks (message 144) which fields to read again. GUI thread only.
#include <cstdint>

#include "platform/guikit/WM.h"

// Messages of the status bar's client window besides 144 (msgs::kAttrChanged).
inline constexpr int SB_MSG_TAKE_FOCUS = 152;     // focus to the run-mode field
inline constexpr int SB_MSG_GET_LAST_MASK = 206;  // answers the last refresh mask in the data word

// Refresh mask bits of message 144.
inline constexpr unsigned SB_REFRESH_BASE = 1;      // coupling and run mode
inline constexpr unsigned SB_REFRESH_SYNC = 2;      // sync position, state and source
inline constexpr unsigned SB_REFRESH_TRIGGER = 4;   // read the trigger group's fields again
inline constexpr unsigned SB_HIDE_TRIGGER = 8;      // hide the trigger group
inline constexpr unsigned SB_REBUILD_TRIGGER = 16;  // rebuild the trigger group

// Ids of the value fields; the trigger fields are 532 + n.
inline constexpr int SB_ID_COUPLING = 528;
inline constexpr int SB_ID_RUN_MODE = 529;
inline constexpr int SB_ID_SYNC_POSITION = 530;
inline constexpr int SB_ID_SYNC_STATE = 531;
inline constexpr int SB_ID_TRIGGER_FIELD = 532;
inline constexpr int SB_ID_SYNC_SOURCE = 533;

// Zeroes the module, creates the bar (a frame window with its client and the five value
// fields), refreshes it with mask 3 and answers the client's handle. `parent` is kept
// but not used: the bar is a top-level window.
WM_HWIN SB_InitDialog(WM_HWIN parent);
void _cbStatusBar(WM_MESSAGE* msg);

// Sets a label's text from an attribute's value as the bar's fields show it. Handle 0,
// a failed read or an attribute the bar has no text for leave the label as it is.
void SB_SetFieldFromAttribute(WM_HWIN field, std::uint32_t attribute);

// The name of a trigger source (0 to 3), "ERR" for any other index.
const char* GetTriggerSource(std::uint32_t index);

// Texts of the values the bar shows, by the instrument's choice index.
extern const char* const gb_plbTrigSource[4];  // EXT BUS INT EVENT
extern const char* const gb_pzCoupleModes[4];  // DC HV LDC LHV
extern const char* const gb_plbSource[2];      // INT EXT
