#pragma once
// The kit's record of the text it drew, for tests that read the screen as text.
#include <string>
#include <vector>

#include "platform/guikit/LCD.h"

namespace guikit {

struct TextLogEntry {
  std::string text;  // one line
  int x = 0;         // screen position of its first cell
  int y = 0;
  std::string font;  // the font's name, e.g. "GUI_Font13B_ASCII"
  GUI_COLOR colour = 0;
  GUI_COLOR bkColour = 0;
};

// Switches recording on or off (off at start); switching clears nothing.
void setTextLog(bool on);
// The entries since the last call, oldest first; the log is empty afterwards.
std::vector<TextLogEntry> takeTextLog();
// Records one line (the kit's text output calls it).
void logText(const char* text, int length, int x, int y);

}  // namespace guikit
