#pragma once
// Reply fields of an attribute read back into tagged values: the generic reading by the
// parameter's type code and the special forms of a few identity and version answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/scpi/S_GenAtt.h"

namespace pc {

// The part of the caller's text buffer behind the reply where text results are placed.
struct TextArea {
  char* next = nullptr;  // null: no free area
  std::size_t left = 0;
};

// The reply cut at every comma; blanks stay in the fields, an empty piece after a final
// comma is no field.
std::vector<std::string> SplitResponse(const std::string& reply);

// One field by type code into result: 0, 115 (no choice matches, a number or text that
// does not read, no room for a text), 117 for an unknown type code.
std::uint16_t ParseScpiValue(std::uint32_t type, TextArea& area, S_GenAtt& result, const std::string& field,
                             std::uint16_t cmdId);

// The special forms: 0 with the value, 18 when field `index` of an id that has one is not
// field 0 or not of the form, 121 for any other id.
std::uint16_t ParseSpecialValue(unsigned index, S_GenAtt& result, const std::string& field, std::uint16_t cmdId);

}  // namespace pc
