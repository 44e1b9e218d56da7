#pragma once
// Converts between a packed date word and its text "dd-MMM-yyyy".
// Packed word: bits 24..31 day, bits 16..23 month (1..12), bits 0..15 year.
#include <cstdint>

// Month names as stored: "JAN" .. "DEC".
extern const char month_ASCII[12][4];

// Packs day, month and year into a date word.
constexpr uint32_t PackDate(uint32_t day, uint32_t month, uint32_t year) {
  return (day << 24) | (month << 16) | (year & 0xFFFFu);
}

class CdateFormat {
 public:
  virtual ~CdateFormat() = default;

  // Prints the date as "%.2lu-%s-%.4lu" (e.g. 05-MAR-2019); an invalid day (0 or
  // > 31), month (0 or > 12) or year (> 9999) prints 01-JAN-1970. Returns the count
  // of snprintf.
  int date2Ascii(uint32_t date, signed char* buf, uint32_t size) const;
  int date2Ascii(uint32_t date, char* buf, uint32_t size) const;

  // Parses "d-MMM-yyyy" or "dd-MMM-yyyy" by position (upper-case month; no match
  // gives 12). Not validated further; a short text reads its missing positions as NUL.
  uint32_t date2Dec(const signed char* text) const;
  uint32_t date2Dec(const char* text) const;
};
