#pragma once
// Calibration of the two digital output pods: pod 0 or 1 switches all its bits on and
// then, with mode 0, returns to its uncalibrated levels, with mode 1 takes its
// calibration levels and writes value as the delay of bit 1..14.
#include <cstdint>

class IDigitalPodCalib {
 public:
  virtual ~IDigitalPodCalib() = default;
  virtual void setCalValue(std::uint16_t value, std::uint8_t bit, std::uint8_t mode, std::uint16_t pod) = 0;
};
