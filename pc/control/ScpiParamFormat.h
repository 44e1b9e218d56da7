#pragma once
// The text of one attribute value inside an SCPI line, by its parameter descriptor (type
// code in bits 0-4, unit family in bits 5-8): numbers in the instrument's forms, choices
// as their short keyword, texts through the client library's one rule for setting values.
#include <cstdint>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"

namespace pc {

// Room for one value's text (with its unit) and for a whole line.
inline constexpr std::size_t kScpiParamTextSize = 256;
inline constexpr std::size_t kScpiLineSize = 256;

// Results of FormatScpiParam besides a length.
inline constexpr int kFormatFailed = -1;   // unknown type or no such choice
inline constexpr int kFormatRefused = -2;  // a text or character that may not go on the wire

// Formats value `index` of `values` by descriptors[index] into `text`: the value, then
// the unit's suffix. The length of the text, or kFormatFailed / kFormatRefused.
int FormatScpiParam(const _ALL_TYPE_* values, std::uint16_t cmdId, std::string& text, unsigned index,
                    const std::uint32_t* descriptors);

}  // namespace pc
