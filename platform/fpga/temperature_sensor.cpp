#include "platform/fpga/temperature_sensor.h"

#include <algorithm>
#include <cmath>

namespace platform::fpga {

void TemperatureSensor::setCelsius(double celsius) {
  // The word holds 11 significant bits of quarter degrees (16 bits shifted left by 5):
  // -256 .. +255.75 degrees. Values beyond are held at the limits (NaN reads as 0).
  const double quarters = std::isnan(celsius) ? 0.0 : std::clamp(std::round(celsius * 4.0), -1024.0, 1023.0);
  word_ = static_cast<std::uint16_t>(static_cast<std::int16_t>(quarters) * 32);
}

void TemperatureSensor::onSelectRegister(std::uint16_t value) {
  const bool nowSelected = (value & kSelectBit) == 0;
  if (nowSelected && !selected_) {
    shift_ = word_;
    bitsLeft_ = 16;
  }
  selected_ = nowSelected;
}

std::uint16_t TemperatureSensor::readData() {
  if (!selected_ || bitsLeft_ == 0) return 0;
  const std::uint16_t bit = (shift_ >> 15) & 1u;
  shift_ = static_cast<std::uint16_t>(shift_ << 1);
  --bitsLeft_;
  return bit;
}

}  // namespace platform::fpga
