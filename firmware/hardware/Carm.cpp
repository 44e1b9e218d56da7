#include "firmware/hardware/Carm.h"

namespace {
std::uint16_t setChoice01(std::uint16_t& field, std::uint16_t v) {
  if (v > 1) return 2;
  if (v == field) return 0;
  field = v;
  return 1;
}
}  // namespace

void Carm::init() {
  level = 1.6f;
  slope = 0;
  armState = 0;
  source = 1;
  tempSource = 1;
}

std::uint16_t Carm::setLevel(float v) {
  if (!(v >= -5.0f && v <= 5.0f)) return 2;
  if (v == level) return 0;
  level = v;
  return 1;
}

std::uint16_t Carm::setSlope(std::uint16_t v) { return setChoice01(slope, v); }
std::uint16_t Carm::setState(std::uint16_t v) { return setChoice01(armState, v); }
std::uint16_t Carm::setTempSource(std::uint16_t v) { return setChoice01(tempSource, v); }
