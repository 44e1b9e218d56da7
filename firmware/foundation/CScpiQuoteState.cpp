/*
 * Finds block headers and command starts in SCPI text, each scan keeping its own quote state from
 * the first character.
 */
#include "firmware/foundation/CScpiQuoteState.h"

namespace {
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
}  // namespace

std::size_t FindBlockHeader(std::string_view text) {
  CScpiQuoteState quotes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // outsideAfter runs first on every character so the quote state stays in step; in a'#1'#2 this
    // answers 5.
    if (quotes.outsideAfter(text[i]) && text[i] == '#' && i + 1 < text.size() &&
        IsDigit(text[i + 1])) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::size_t FindCommandStart(std::string_view text, std::size_t pos) {
  CScpiQuoteState quotes;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && i < pos; ++i) {
    if (quotes.outsideAfter(text[i]) && text[i] == ';') start = i + 1;
  }
  return start;
}
