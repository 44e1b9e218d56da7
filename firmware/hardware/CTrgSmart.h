#pragma once
// One smart-trigger width of a part (low-pass, high-pass or hold-off): the width in
// seconds, its on/off state and its hardware number.
#include <cstdint>

class CTrgSmart {
 public:
  CTrgSmart() = default;
  virtual ~CTrgSmart() = default;
  CTrgSmart(const CTrgSmart&) = default;
  CTrgSmart& operator=(const CTrgSmart&) = default;

  void init(double width, std::uint8_t state) {
    dValue = width;
    this->state = state;
  }
  // min <= v <= max: 0 unchanged, 1 changed, 2 out of range (NaN included).
  std::uint16_t setDValue(double v, double min, double max);
  // As above, and v equal to extra is accepted too.
  std::uint16_t setDValue(double v, double min, double max, double extra);
  std::uint16_t setState(std::uint8_t s);
  double getDValue() const { return dValue; }
  std::uint8_t getState() const { return state; }

  // Half the width in ns, truncated; bit 31 set for widths below 32 ns.
  std::uint32_t computeDValue() const;

 private:
  double dValue = 0.0;
  std::uint8_t state = 0;
};
