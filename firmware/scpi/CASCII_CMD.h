#pragma once
// One parsed command in text form: the command id with the code character of its
// keyword-tree row, and its parameters as text (choice words already replaced by their
// values, qualifiers by the placeholder "1", a '?' where the command was queried).
//
// Characters of the parameter text that were written inside double quotes are marked:
// a marked ',', ';' or '?' is text, never a separator or a query mark.
#include <bitset>
#include <cstdint>

class CASCII_CMD {
 public:
  static constexpr int kCodeSize = 10;
  static constexpr int kTextSize = 100;   // parameter text, 99 characters at most
  static constexpr int kMaxParams = 8;
  static constexpr int kParamSize = 25;   // one parameter, 24 characters at most

  CASCII_CMD() { Reset(); }
  // Copies take the code, the parameter text and the qualifiers; the split
  // parameters are rebuilt from the text by extract_param.
  CASCII_CMD(const CASCII_CMD& other);
  CASCII_CMD& operator=(const CASCII_CMD& other);
  ~CASCII_CMD() = default;

  void Reset();
  // Cuts the parameter text at every ',' into params (each ';' dropped); quoted ','
  // and ';' stay in their field. Returns the number of fields (commas + 1), 0 for an
  // empty text. Fields beyond kMaxParams are counted but not stored; a field is cut to
  // kParamSize - 1 characters.
  int extract_param();
  // The first query mark of the parameter text that is not quoted text, or null.
  char* FindQueryMark();

  // The command id (first four characters of the code), 0 when they are not digits.
  uint16_t Id() const;
  // The code character (low 4 bits the parameter count, 0x40 a query form).
  char CodeChar() const { return code[4]; }

  char code[kCodeSize] = {};
  char paramText[kTextSize];
  char params[kMaxParams][kParamSize];
  uint8_t qualifiers[kMaxParams] = {};
  std::bitset<kTextSize> quoted;  // characters of paramText written inside quotes
};
