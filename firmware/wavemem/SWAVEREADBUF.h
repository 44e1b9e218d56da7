#pragma once
// One memory unit of a channel pair as the plain read-back forms take it from the data
// port: 32 words, one port read each. The FPGA answers every memory word on the second
// of two reads, so such a unit holds the words of half a memory unit, each after the
// value of the read before it.
#include <cstddef>
#include <cstdint>

struct _SWAVEREADBUF_ {
  static constexpr std::size_t kWords = 32;
  std::uint16_t w[kWords];
};
static_assert(sizeof(_SWAVEREADBUF_) == 64, "a read unit is 32 words");
