#pragma once
// Arithmetic on the memory granularity (the points per address).
#include <cstdint>

namespace KavorElectronics::WavGen {

class IGcdWithPpa {
 public:
  virtual ~IGcdWithPpa() = default;
  // gcd(x, points per address).
  virtual uint32_t GcdWithPPA(uint32_t x) const = 0;
  virtual uint32_t GcdWithPPA(unsigned long long x) const = 0;
  // The largest multiple of the points per address not above x.
  virtual uint32_t FloorToPpaMult(uint32_t x) const = 0;
  // The smallest multiple of the points per address not below x, saturated at the
  // largest multiple that 32 bits hold.
  virtual uint32_t CeilToPpaMult(uint32_t x) const = 0;
};

}  // namespace KavorElectronics::WavGen
