/*
 * Escapes text character by character for three page contexts. Element text and attributes share
 * one table of five character references. JavaScript strings keep printable ASCII except six
 * special characters and write every other byte as a backslash, an x and two lower-case hex
 * digits.
 */
#include "services/webresponder/WebText.h"

#include <cstdio>

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string escapeAttr(std::string_view text) { return escapeHtml(text); }

std::string escapeJsString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = u >= 0x20 && u < 0x7F && c != '\\' && c != '\'' && c != '"' && c != '<' && c != '>' &&
                       c != '&';
    if (plain) {
      out += c;
    } else {
      // Four characters plus the terminator: an unsigned char never needs more than two hex
      // digits, so '<' becomes \x3c and 0xE9 becomes \xe9.
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", u);
      out += esc;
    }
  }
  return out;
}
