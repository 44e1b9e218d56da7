/*
 * Formats packed date words as dd-MMM-yyyy text and parses such text back by fixed character
 * positions; the signed char overloads only cast and forward to the char versions.
 */
#include "firmware/foundation/CdateFormat.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char month_ASCII[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

namespace {
constexpr uint32_t kEpochDate = 0x010107B2;  // 1 January 1970
// The longest text read by position: two day digits, separator, month, separator, year.
constexpr std::size_t kDateTextLen = 11;
}  // namespace

int CdateFormat::date2Ascii(uint32_t date, char* buf, uint32_t size) const {
  // A null buffer with size 0 makes snprintf only measure, so the return is still the length
  // needed, 11 for any date.
  if (buf == nullptr) size = 0;
  uint32_t day = date >> 24;
  uint32_t month = (date >> 16) & 0xFFu;
  uint32_t year = date & 0xFFFFu;
  // Any field out of range replaces the whole date, so month - 1 always indexes month_ASCII within
  // 0..11.
  if (day == 0 || day > 31 || month == 0 || month > 12 || year > 9999) {
    day = kEpochDate >> 24;
    month = (kEpochDate >> 16) & 0xFFu;
    year = kEpochDate & 0xFFFFu;
  }
  return std::snprintf(buf, size, "%.2lu-%s-%.4lu", static_cast<unsigned long>(day),
                       month_ASCII[month - 1], static_cast<unsigned long>(year));
}

int CdateFormat::date2Ascii(uint32_t date, signed char* buf, uint32_t size) const {
  return date2Ascii(date, reinterpret_cast<char*>(buf), size);
}

uint32_t CdateFormat::date2Dec(const char* text) const {
  // Positions past the end of the text read as NUL.
  const std::size_t len = text != nullptr ? strnlen(text, kDateTextLen) : 0;
  auto at = [&](std::size_t i) -> char { return i < len ? text[i] : '\0'; };

  char dayText[3] = {at(0), '\0', '\0'};
  std::size_t pos = 1;
  // A second digit makes a two-digit day; e.g. "5-MAR-2019" reads day 5, finds the month at index
  // 2 and the year at index 6.
  if (std::isdigit(static_cast<unsigned char>(at(1)))) {
    dayText[1] = at(1);
    pos = 2;
  }
  const uint32_t day = static_cast<uint32_t>(std::atoi(dayText));
  ++pos;  // separator

  const char monthText[4] = {at(pos), at(pos + 1), at(pos + 2), '\0'};
  // Month text that is unmatched or not upper case leaves 12 from this default.
  uint32_t month = 12;
  for (uint32_t i = 0; i < 12; ++i) {
    if (std::strcmp(monthText, month_ASCII[i]) == 0) {
      month = i + 1;
      break;
    }
  }
  pos += 4;  // month and separator

  const char yearText[5] = {at(pos), at(pos + 1), at(pos + 2), at(pos + 3), '\0'};
  const uint32_t year = static_cast<uint32_t>(std::atoi(yearText));
  // The masks keep an oversized atoi result inside its own field.
  return ((day & 0xFFu) << 24) | ((month & 0xFFu) << 16) | (year & 0xFFFFu);
}

uint32_t CdateFormat::date2Dec(const signed char* text) const {
  return date2Dec(reinterpret_cast<const char*>(text));
}
