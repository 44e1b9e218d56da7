#pragma once
// Output limits per amplitude type (the output amplifier mode of a channel, 0 to 3) and
// the amplitude/offset pair that puts two levels at the bottom and top of the swing.
#include <cstdint>

namespace KavorElectronics::WavGen {

class IAmplConsts {
 public:
  virtual ~IAmplConsts() = default;
  virtual uint16_t NumAmplTypes() const = 0;
  virtual float MinAmplVpp(uint16_t type) const = 0;
  virtual float MaxAmplVpp(uint16_t type) const = 0;
  virtual float MinAmplOffs(uint16_t type) const = 0;
  virtual float MaxAmplOffs(uint16_t type) const = 0;
  virtual float MaxAmplWin(uint16_t type) const = 0;
  // 0 when the pair is within the limits of the type, else -1 (values still written).
  virtual int32_t CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                                   float* offset) const = 0;
};

}  // namespace KavorElectronics::WavGen
