#pragma once
// The quoting rule of SCPI text, shared by the instrument's receivers and by the client
// library that talks to them: strings are quoted with '"' or '\'', a doubled quote
// inside a string toggles twice and so stays inside, and an IEEE-488.2 block starts at
// the first '#' followed by a decimal digit outside any string.
#include <cstddef>
#include <string_view>

// Quote state of a scan over SCPI text: strings are quoted with '"' or '\'' (a doubled
// quote inside a string toggles twice and so stays inside).
class CScpiQuoteState {
 public:
  // Advances over one character; true when the character is outside any string (a
  // quote character itself counts as inside).
  bool outsideAfter(char ch) {
    if (m_quote != 0) {
      if (ch == m_quote) m_quote = 0;
      return false;
    }
    if (ch == '"' || ch == '\'') {
      m_quote = ch;
      return false;
    }
    return true;
  }
  bool inside() const { return m_quote != 0; }
  void reset() { m_quote = 0; }

 private:
  char m_quote = 0;
};

// Position of the first '#' followed by a decimal digit outside quoted strings;
// std::string_view::npos when the text has none.
std::size_t FindBlockHeader(std::string_view text);

// Start of the command that holds position `pos`: just after the last ';' outside
// quoted strings before pos, or 0.
std::size_t FindCommandStart(std::string_view text, std::size_t pos);
