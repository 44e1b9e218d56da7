// The record of drawn text lines.
#include <utility>

#include "platform/guikit/TextLog.h"
#include "platform/guikit/kit_state.h"

namespace guikit {
namespace {

struct Log {
  bool on = false;
  std::vector<TextLogEntry> entries;
};

// A function-local static, created on first use and shared by every call in this file.
Log& log() {
  static Log l;
  return l;
}

}  // namespace

void setTextLog(bool on) { log().on = on; }

// Hands the caller every recorded entry and leaves the record empty for the next run.
std::vector<TextLogEntry> takeTextLog() { return std::exchange(log().entries, {}); }

void logText(const char* text, int length, int x, int y) {
  if (!log().on) return;
  const auto& s = detail::state();
  // With no font selected, the font name is recorded as an empty string.
  log().entries.push_back({std::string(text, static_cast<std::size_t>(length)), x, y,
                           s.font != nullptr ? s.font->name : "", s.colour, s.bkColour});
}

}  // namespace guikit
