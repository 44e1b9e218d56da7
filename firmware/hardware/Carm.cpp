/*
 * Sets the arm input's power-up values and holds its range-checked setters; each of those passes
 * the value and its bounds to storeInRange and returns its result.
 */
#include "firmware/hardware/Carm.h"

#include "firmware/hardware/SettingResult.h"

void Carm::init() {
  level = 1.6f;
  slope = 0;
  armState = 0;
  source = 1;
  tempSource = 1;
}

std::uint16_t Carm::setLevel(float v) {
  return storeInRange(level, v, -5.0f, 5.0f);
}

std::uint16_t Carm::setSlope(std::uint16_t v) { return storeInRange<std::uint16_t>(slope, v, 0, 1); }
std::uint16_t Carm::setState(std::uint16_t v) { return storeInRange<std::uint16_t>(armState, v, 0, 1); }
std::uint16_t Carm::setTempSource(std::uint16_t v) { return storeInRange<std::uint16_t>(tempSource, v, 0, 1); }
