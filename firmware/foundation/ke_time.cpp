// Time texts and the build time stamp.
#include <cstring>
#include <ctime>

#include "firmware/foundation/ke_util.h"

uint32_t ke_strftime(time_t seconds, const char* format, char* buf, uint32_t size) {
  if (buf == nullptr) size = 0;
  if (size == 0) return 0;
  buf[0] = '\0';
  if (format == nullptr) return 0;
  struct tm tm {};
  // The time is broken down as UTC, not local time.
  if (::gmtime_r(&seconds, &tm) == nullptr) return 0;
  const std::size_t n = std::strftime(buf, size, format, &tm);
  // strftime returns 0 both when the text did not fit and when the formatted text is empty. Either
  // way buf is left empty.
  if (n == 0) buf[0] = '\0';
  return static_cast<uint32_t>(n);
}

char* ke_strptime(const char* text, const char* format, struct tm* tm) {
  return ::strptime(text, format, tm);
}

int ke_getCompileTimeFrom(const char* dateText, const char* timeText, time_t* out) {
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  struct tm tm {};
  int result = -1;
  char month[5] = {};
  int day = 0, year = 0, hours = 0, minutes = 0, secs = 0;
  // %4s reads up to four characters, so the length check that follows can reject a month word that
  // is too long.
  if (dateText != nullptr && timeText != nullptr &&
      std::sscanf(dateText, "%4s %d %d", month, &day, &year) == 3 &&
      std::sscanf(timeText, "%d:%d:%d", &hours, &minutes, &secs) == 3 && std::strlen(month) == 3) {
    // Only a whole month name counts (a match at a multiple of 3).
    for (int i = 0; i < 12; ++i) {
      if (std::strncmp(kMonths + 3 * i, month, 3) == 0) {
        tm.tm_year = year - 1900;
        tm.tm_mon = i;
        tm.tm_mday = day;
        tm.tm_hour = hours;
        tm.tm_min = minutes;
        tm.tm_sec = secs;
        result = 0;
        break;
      }
    }
  }
  // tm_isdst -1 lets mktime work out daylight saving in the local zone. *out is written even on
  // failure, from the fields left at zero.
  tm.tm_isdst = -1;
  if (out != nullptr) *out = std::mktime(&tm);
  return result;
}

// __DATE__ pads a single-digit day with a blank, e.g. "Mar  5 2024", which sscanf's %d accepts.
int ke_getCompileTime(time_t* out) { return ke_getCompileTimeFrom(__DATE__, __TIME__, out); }
