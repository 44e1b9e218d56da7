#pragma once
// Re-programming of the generator banks from the settings cache, as the calibration
// needs it after it changed a sample clock: bank 0 or 1 one part (0 with the digital
// bank), 3 both parts coupled.
#include <cstdint>

class CImageInstr;

class IDeviceProgrammer {
 public:
  virtual ~IDeviceProgrammer() = default;
  virtual void setDevice(CImageInstr* image, std::uint16_t bank) = 0;
};
