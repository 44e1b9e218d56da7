#pragma once
// Where one marker's bits lie in a segment: the marker words of the segment's memory
// form a stream (words 24..31 of every 32-word unit), and a marker is a run of words in
// it, each word covering two points.
#include <cstdint>

struct _SHW_CONTROLS_BITS_PARAM_ {
  // Data unit (counted from the segment's first data unit, the prefix not counted) that
  // holds the first marker word. 32 bits, so a marker anywhere in a long segment lands
  // in its own unit.
  std::uint32_t startUnit = 0;
  // Index 8..15 of the first marker word inside the second channel's half of that unit
  // (word 16 + firstWord of the group).
  std::uint8_t firstWord = 0;
  // Marker words to set; 0: no marker.
  std::uint32_t wordCount = 0;
};
