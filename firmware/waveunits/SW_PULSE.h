#pragma once
// The ramp's pulse record: four durations, each a percentage of the period.
struct SW_PULSE {
  float delay = 0.0f;  // low level before the rising edge
  float rise = 0.0f;   // the rising edge
  float high = 0.0f;   // at the high level
  float fall = 0.0f;   // the falling edge; the rest of the period is low
};
