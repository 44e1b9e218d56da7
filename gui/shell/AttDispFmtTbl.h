#pragma once
// How each numeric attribute is shown on the front panel: its format word and unit by
// command id.
#include <cstdint>

struct ATTDISPFMT {
  std::uint16_t id;    // command id of the attribute
  std::uint32_t word;  // format word (NumFormat.h)
  char unit[8];        // unit text, at most 7 characters; empty for none
};

// The first row of the attribute, or null when it has none.
const ATTDISPFMT* AttDispFmtFind(std::uint16_t id);
