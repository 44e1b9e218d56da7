#pragma once
// One memory unit of a channel pair as the FPGA takes it through the data port: 32
// sample words for 16 points of both channels.
//   words 0..15   points 0..15 of the pair's first channel (user channel 2 or 4)
//   words 16..23  points 0..7 of the second channel (user channel 1 or 3)
//   words 24..31  points 8..15 of the second channel; also the unit's marker words:
//                 bit 12 marker 1, bit 13 marker 2, word 24 + k for points 2k, 2k + 1
#include <cstddef>
#include <cstdint>

struct _SWAVEWRITEBUF_ {
  static constexpr std::size_t kWords = 32;
  static constexpr std::size_t kHalf = 16;         // words of one channel
  static constexpr std::size_t kFirstMarkerWord = 24;
  static constexpr std::size_t kPoints = 16;
  std::uint16_t w[kWords];
};
static_assert(sizeof(_SWAVEWRITEBUF_) == 64, "a group is 32 words");
