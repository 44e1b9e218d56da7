#pragma once
// The board's temperature sensor behind the FPGA: selected by bit 2 of register 0x1064
// (0 = selected), it loads its 16-bit word when the select falls and hands out one bit
// per read of 0x1068, most significant first, in bit 0. The word is the temperature in
// quarter degrees shifted left by 5 (degrees = (int16 word >> 5) * 0.25).
#include <cstdint>

namespace platform::fpga {

class TemperatureSensor {
 public:
  static constexpr std::uint16_t kSelectBit = 0x0004;

  void setCelsius(double celsius);
  void setRawWord(std::uint16_t word) { word_ = word; }
  std::uint16_t rawWord() const { return word_; }
  double celsius() const { return (static_cast<std::int16_t>(word_) >> 5) * 0.25; }

  // A write of register 0x1064.
  void onSelectRegister(std::uint16_t value);
  // A read of register 0x1068: the next bit in bit 0 (0 once the word is out, or while
  // the sensor is not selected).
  std::uint16_t readData();
  bool selected() const { return selected_; }

 private:
  std::uint16_t word_ = 0x0C80;  // 25.00 degrees
  std::uint16_t shift_ = 0;
  int bitsLeft_ = 0;
  bool selected_ = false;  // power-up value of 0x1064 is 4: deselected
};

}  // namespace platform::fpga
