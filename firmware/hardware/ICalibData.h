#pragma once
// What the hardware classes read of the factory calibration: the buffer in use (stored
// values, or the working values while the instrument is being calibrated), the status
// that selects it, the current calibration point and the values of the points.
#include <cstdint>

class ICalibData {
 public:
  static constexpr std::uint16_t kBlockBytes = 148;
  static constexpr std::uint16_t kPoints = 67;

  virtual ~ICalibData() = default;
  // 0 the stored values are in use, 1 the working values (calibration in progress).
  virtual std::uint8_t getStatus() const = 0;
  // The current calibration point minus one (0..66).
  virtual std::uint16_t getCalNb() const = 0;
  // Byte i (0..147) of the calibration block in use; 0xFF beyond the block.
  virtual std::uint8_t getBlockByte(std::uint16_t i) const = 0;
  // Value of point n + 1 for firmware channel c from the block in use: 8-bit entries as
  // 0..255, 16-bit entries as stored; -1 for a point without a value.
  virtual std::int16_t getCalibValues(std::uint16_t c, std::uint16_t n) const = 0;
  // Clock-compensation value of part p and calibration band 0..11 (0 outside).
  virtual int getClkxCompINT(std::uint16_t p, std::uint16_t band) const = 0;
};
