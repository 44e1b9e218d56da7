#pragma once
// The limits and defaults of every modulation type.
#include <cstdint>

#include "wavgen/modulation/IBaseModWavConsts.h"
#include "wavgen/modulation/ModWavConstsTable.h"

namespace KavorElectronics::WavGen {

class IModWavConsts : public virtual ModCore::IBaseModWavConsts {
 public:
  ~IModWavConsts() override = default;

#define KE_MODWAV_DECLARE(type, name, value) virtual type name() const = 0;
  KE_MODWAV_ANALOG_CONSTS(KE_MODWAV_DECLARE)
  // Hop table values as stored; each returns its argument.
  virtual double NormalizeHopDwTm(double dwellTime) const = 0;
  virtual double NormalizeHopFreq(double freq) const = 0;
  virtual double NormalizeHopAmpl(double ampl) const = 0;
  KE_MODWAV_KEYED_CONSTS(KE_MODWAV_DECLARE)
#undef KE_MODWAV_DECLARE
};

}  // namespace KavorElectronics::WavGen
