#include "firmware/foundation/build_info.h"

#include <string>

namespace {

// __DATE__ pads a one-digit day with a space ("Dec  6 2019"): print it as "Dec 6 2019".
std::string buildDateTime() {
  std::string date = __DATE__;
  if (date.size() > 4 && date[4] == ' ') date.erase(4, 1);
  return date + " " + __TIME__;
}

}  // namespace

const char* GetFwBuildDateTimeStr() {
  static const std::string text = buildDateTime();
  return text.c_str();
}
