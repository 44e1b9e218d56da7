/*
 * Holds one parsed command's code, parameter text, per-character quote marks and qualifiers, and
 * splits that text into fixed-size parameter fields on demand. extract_param and FindQueryMark
 * both read the quote bitset by character index, so the bitset has to stay aligned with paramText.
 */
#include "firmware/scpi/CASCII_CMD.h"

#include <cstring>

CASCII_CMD::CASCII_CMD(const CASCII_CMD& other) { *this = other; }

CASCII_CMD& CASCII_CMD::operator=(const CASCII_CMD& other) {
  if (this == &other) return *this;
  std::memcpy(code, other.code, sizeof code);
  const std::size_t n = ::strnlen(other.paramText, sizeof paramText - 1);
  std::memcpy(paramText, other.paramText, n);
  paramText[n] = 0;
  std::memcpy(qualifiers, other.qualifiers, sizeof qualifiers);
  quoted = other.quoted;
  // A copy leaves the split fields empty, so extract_param has to run again before params is read.
  for (auto& p : params) p[0] = 0;
  return *this;
}

// Text fields are cleared as texts (terminated at their start); they are always
// written terminated.
void CASCII_CMD::Reset() {
  std::memset(code, 0, sizeof code);
  paramText[0] = 0;
  for (auto& p : params) p[0] = 0;
  std::memset(qualifiers, 0, sizeof qualifiers);
  quoted.reset();
}

int CASCII_CMD::extract_param() {
  for (auto& p : params) p[0] = 0;
  if (paramText[0] == 0) return 0;
  int field = 0;
  int len = 0;
  for (int i = 0; i < kTextSize && paramText[i] != 0; ++i) {
    const char c = paramText[i];
    const bool text = quoted.test(static_cast<std::size_t>(i));
    // An unquoted ';' is dropped, so "1,ABC;" yields "1" and "ABC" and returns 2. The text "1,,2"
    // leaves the middle field empty.
    if (c == ';' && !text) continue;
    if (c == ',' && !text) {
      ++field;
      len = 0;
      continue;
    }
    if (field < kMaxParams && len < kParamSize - 1) {
      params[field][len++] = c;
      params[field][len] = 0;
    }
  }
  return field + 1;
}

char* CASCII_CMD::FindQueryMark() {
  for (int i = 0; i < kTextSize && paramText[i] != 0; ++i) {
    if (paramText[i] == '?' && !quoted.test(static_cast<std::size_t>(i))) return paramText + i;
  }
  return nullptr;
}

uint16_t CASCII_CMD::Id() const {
  uint16_t id = 0;
  for (int i = 0; i < 4; ++i) {
    // Only the first four code characters are read: "0123..." gives 123, and any non-digit among
    // them gives 0.
    if (code[i] < '0' || code[i] > '9') return 0;
    id = static_cast<uint16_t>(id * 10 + (code[i] - '0'));
  }
  return id;
}
