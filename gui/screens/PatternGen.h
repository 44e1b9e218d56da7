#pragma once
// The pattern editor (screen 8, from the marker screen's "Pattern\nData" key): the
// digital pattern data of the instrument as 16 logic traces, D0 at the bottom to D15 at
// the top, over a view of up to 64 points, with a cursor that steps point by point and
// shows its word as bits and in hexadecimal. The data is read in chunks of 64 points
// starting at the digital-pod read offset; the screen never writes pattern data.
//
// Here: the screen's ids and limits, and the arithmetic of its view, which the tests
// check against the same functions the screen draws with.
#include <cstdint>

#include "firmware/scpi/S_GenAtt.h"

// The setter and formatter of the screen's own ids ("View\nRange" 9092, "Go To\nPattern"
// 9093), bound to their field editors. The setter answers 0 (accepted), 1 (refused: the
// state is unchanged) or 0 for an id that is not the screen's.
int PatternGen_SetVal(unsigned short id, S_GenAtt* value);
int PatternGen_Valtostr(unsigned short id, S_GenAtt* value, int cursor, char* text);

namespace patedit {

inline constexpr std::uint16_t kAttStart = 1212;      // the digital-pod read offset
inline constexpr std::uint16_t kIdViewRange = 9092;   // points shown, from the first
inline constexpr std::uint16_t kIdGoTo = 9093;        // the cursor's point
inline constexpr std::int32_t kPointLimit = 16000000;  // points of the pattern memory
inline constexpr int kChunkType = 7;                   // the draft of the digital data

inline constexpr int kBits = 16;
inline constexpr int kViewColumns = 199;  // trace columns, x 115 to 313
inline constexpr int kTraceX = 115;
inline constexpr int kTraceY = 27;
inline constexpr int kCursorTop = 38;     // the cursor's column, 144 pixels down
inline constexpr int kCursorHeight = 144;
inline constexpr int kCursorHeadY = 36;   // its head, two rows above the column
inline constexpr int kCursorColour = 35;  // colour index
inline constexpr int kBarX = 176;         // the view bar's frame, x 176-260, y 26-32
inline constexpr int kBarRight = 260;
inline constexpr int kBarTop = 26;
inline constexpr int kBarBottom = 32;
inline constexpr int kBarFillX = 178;     // the bar itself, y 28-30
inline constexpr int kBarFillTop = 28;
inline constexpr int kBarFillBottom = 30;

// The x of a chunk index in a view of indexes first to last: the middle of the index's
// span of trace columns.
int indexX(std::int32_t index, std::int32_t first, std::int32_t last);

// The data index that view column j (0 to 198) shows.
std::int32_t viewSourceIndex(int column, std::int32_t first, std::int32_t last);

// The view bar: its width and its offset from x 178, for a chunk of `count` points (the
// division by the count is left out for a count of 0 or less).
struct ViewBar {
  int width;
  int offset;
};
ViewBar viewBar(std::int32_t first, std::int32_t last, std::int32_t count);

}  // namespace patedit
