#pragma once
// Two-level keying: a two-valued symbol list switches between the level of bit 0 (the
// start level) and the level of bit 1 (the shift level). What a level is (amplitude,
// frequency, phase) is the subclass's.
#include <array>
#include <cstdint>

#include "wavgen/modulation/CShiftKeyMod.h"

namespace KavorElectronics::WavGen {

enum BitLevel : uint32_t {
  BIT_0 = 0,  // start level
  BIT_1 = 1,  // shift level
};

class CArbBsk : public CShiftKeyMod {
 public:
  CArbBsk() = default;
  ~CArbBsk() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override { CShiftKeyMod::Init(consts, logger); }
  // The shift-keying reset, then both levels at their defaults (0 without constants).
  void ResetInfo() override;

  ModScript* GetModScript() override = 0;
  const ModScript* GetModScript() const override = 0;
  // Any non-zero key is bit 1.
  virtual unsigned char NormalizeSymbolKey(unsigned char key) const { return key != 0 ? 1 : 0; }
  virtual double NormalizeSymbolLevel(double level) const { return level; }
  virtual uint16_t ValidateSymbolLevel(double level) const = 0;
  virtual double DefSymbolLevel(BitLevel bit) const = 0;
  virtual uint16_t ValidateCwFreq(double freq) const = 0;

  double GetSymbolLevel(BitLevel bit) const { return symbolLevels[bit & 1]; }
  // Almost equal to the stored level: 0; ValidateSymbolLevel's row: 2; else stored, the
  // built wave dropped, 1.
  uint16_t SetSymbolLevel(BitLevel bit, double level);
  // Also both levels; 1 when anything changed.
  uint16_t CopyArbBskInfo(const CArbBsk& other);

 protected:
  std::array<double, 2> symbolLevels{0.0, 0.0};
};

}  // namespace KavorElectronics::WavGen
