#pragma once
// One entry of a digital pod's parameter table: the common entry (index 0) or one line.
#include <cstdint>

struct S_DigPodDwellEntry {
  double delay = 0.0;      // seconds, -2 ns .. +2 ns
  float high = 0.5f;       // volts, -1.5 .. 2.0
  float low = 0.0f;        // volts, -2.0 .. 1.5
  std::uint8_t state = 0;  // 0 off, 1 on
  bool operator==(const S_DigPodDwellEntry&) const = default;
};
