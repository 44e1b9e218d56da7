#pragma once
// The system screen (UTILITY key): the instrument's identity, the power-on state and the
// LCD brightness on its "System" page, the sample- and reference-clock sources on its
// "Clocks" page. Its value reader, setter and formatter serve its bound widgets; the
// text makers are here so that the tests can check them on their own.
#include <cstddef>
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"

// GUI-local attribute: the LCD brightness in percent (0 to 100).
inline constexpr std::uint16_t kAttBrightness = 4008;

// The system screen sets the screens' `board_index` (gui/screens/ScreenTables.h) to the row
// of the reference frequencies the main board offers (0: only 10 MHz, 1: four) when it opens.

int Util_GetVal(unsigned short attr, S_GenAtt* value);
int Util_SetVal(unsigned short attr, S_GenAtt* value);
int Util_Valtostr(unsigned short attr, S_GenAtt* value, int size, char* text);

namespace sysdlg {

inline constexpr std::size_t kModelSize = 60;
inline constexpr std::size_t kVersionSize = 24;
inline constexpr std::size_t kDateSize = 30;

// "Model ID:": flash 'I' with the LXI version of 1308 when it fits.
void modelText(char* text, std::size_t size);
// "S.W. Version:": 1272 with the firmware revision of 1281 when it fits.
void versionText(char* text, std::size_t size);
// "S.W. Date:": 1280 as "%d %b %Y, %H:%M".
void dateText(char* text, std::size_t size);

// The brightness level of the panel (0 brightest, 255 darkest) for a percentage and back.
int levelOfPercent(long percent);
long percentOfLevel(int level);
// The list index of a divider read from 1057 (1, 2, 4, 8, 16 -> 0 to 4).
int dividerIndex(long divider);

}  // namespace sysdlg
