#pragma once
// Number texts of the front panel: engineering prefixes, digit grouping with ',' and
// the digit cursor (the index in the text of the digit whose weight is 10^c).
//
// Every formatter writes at most kNumTextSize bytes (text and terminator) into the
// caller's buffer and answers the cursor index, which may lie outside the text when
// that digit is not shown (callers use it only when it falls inside). The formatters
// share one working buffer: main (GUI) thread only.
#include <cstdint>

// Size of every caller's text buffer.
inline constexpr int kNumTextSize = 32;

// Bits of a format word.
inline constexpr std::uint32_t kFmtDigits = 0x0000F;    // digit count n, used per formatter
inline constexpr std::uint32_t kFmtPrefix = 0x00100;    // append the engineering prefix letter
inline constexpr std::uint32_t kFmtGroup = 0x00200;     // group digits with ',' in threes
inline constexpr std::uint32_t kFmtCursor = 0x00400;    // compute the cursor index
inline constexpr std::uint32_t kFmtMilli = 0x00800;     // milli resolution rule
inline constexpr std::uint32_t kFmtSign = 0x01000;      // always show '+' or '-'
inline constexpr std::uint32_t kFmtFixed = 0x02000;     // exactly n digits after the point
inline constexpr std::uint32_t kFmtMicro = 0x04000;     // micro resolution rule
inline constexpr std::uint32_t kFmtNano = 0x08000;      // nano resolution rule
inline constexpr std::uint32_t kFmtPico = 0x10000;      // pico resolution rule
inline constexpr std::uint32_t kFmtIntDigit = 0x20000;  // at least one integer digit; zero shown in nano

// The formatters by value type; unit may be null (no unit). c is the cursor exponent.
// Integers use c as their prefix exponent too.
int HW_ultostr(std::uint32_t value, const char* unit, std::uint32_t word, int c, char* text);
int HW_ltostr(std::int32_t value, const char* unit, std::uint32_t word, int c, char* text);
int HW_ftostr(float value, const char* unit, std::uint32_t word, int c, char* text);
int HW_dtostr(double value, const char* unit, std::uint32_t word, int c, char* text);

// Composes number text, prefix letter of exponent e and unit into text, computes the
// cursor index and groups the digits, as the word asks. intDigits is the number's
// count of integer digits (a '-' counts, an added '+' does not).
int _FormatEngValue(const char* number, int e, int intDigits, const char* unit, std::uint32_t word, int c,
                    char* text);

// The engineering exponent (a multiple of 3) of a double; -15 for 0.
int _EngExponent(double value);

// Removes the last k digits of the number at the start of text, with a separator or
// point that would be left dangling; the prefix and unit after it stay. Returns text.
char* HW_ReductionSpanOfNumber(char* text, std::uint8_t k);
