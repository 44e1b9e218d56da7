#pragma once
// What the two screens of the digital pattern outputs share (the digital outputs screen
// and the pattern editor, both opened from the marker screen): the option and pod
// checks, the title path, the way back to the marker screen and out by a panel key, the
// refusal of a table cell and the cell texts of their tables. GUI thread only.
#include <cstdint>

#include "gui/screens/ScreenCore.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/MenuItem.h"
#include "gui/shell/WidgetFrame.h"

namespace digital {

// Attributes of the digital outputs.
inline constexpr std::uint16_t kAttOptionPresent = 1278;  // the digital option is installed
inline constexpr std::uint16_t kAttActivePort = 1197;     // 0 port 1, 1 port 2, 2 both
inline constexpr std::uint16_t kAttPortPresent = 1198;    // an output pod is connected

// The result of a refused table value.
inline constexpr int kRowRefused = 115;
// The notice of a value out of range: display class 1 for 2 seconds, no error symbol.
inline constexpr int kOutOfRangeClass = 1;
inline constexpr std::uint32_t kNoticeMs = 2000;

// The display flags of a table's whole numbers (the cursor index computed).
inline constexpr std::uint32_t kIntegerFlags = 0x400;

// The first level of the digital screens' title path.
inline constexpr const char* kTitle = "Digital Pattern";

// The instrument has the digital option (1278 answers a non-zero first byte).
bool optionPresent();
// An output pod is connected (1198 answers a non-zero first byte).
bool podPresent();

// The title path cleared, then `first` (whose text is kTitle) alone.
void enterTitle(MENU& first);

// Shows the out-of-range notice and answers kRowRefused, for a setter that refuses.
int refuseValue();

// Cancel or home on the screen itself: the parent focused, the client and the frame
// deleted; with `statusFirst` the main window gets 201 with 16 first; then 141 with the
// marker screen's id.
void returnToMarkers(screens::ScreenCore& s, bool statusFirst);

// A mode key (128-132) or a setup key (133, 134, 135, 137) of a digital screen: the
// screen closes (the mode keys after the slave check when `slaveCheck`; no question
// before the modulation and pulse modes), the LEDs go off, 201 with 16 and then 207 with
// the key or 141 with the setup screen go to the main window. False for any other key
// (the screen decides; 136 and 138 among them).
bool leaveForPanelKey(screens::ScreenCore& s, int key, bool slaveCheck);

// A whole number as a table cell or editor shows it (kIntegerFlags); the cursor index.
int integerText(std::int32_t value, int c, char* text);

// The cell texts of a table row, each cell `TextSize` bytes: a choice column (flags
// exactly LCCOLUMN_FLAG_CHOICE) the text its value selects from the column's choices
// ("" beyond them), a number column (0x01 or 0x10) the formatter's text; other cells empty.
// `value` answers the value of a column's id (type tag and value).
void rowTexts(const LCCOLUMN* columns, int count, char* texts, WidgetGetter value, WidgetFormatter format);

}  // namespace digital
