#pragma once
// A table of level values (relative amplitudes, negative allowed) with the level that maps
// to the full DAC amplitude.
namespace KavorElectronics::WavGen::ModCore {

class ILevels {
 public:
  virtual ~ILevels() = default;
  // The table; its entry count is stored through count when that is not null.
  virtual const double* Levels(unsigned int* count) const = 0;
  virtual double RefLevel() const = 0;
};

}  // namespace KavorElectronics::WavGen::ModCore
