#pragma once
// One modulation object inside the modulation generator: it holds the parameters of one
// modulation type, designs them into a waveform script on request and tells which output
// settings the design needs.
//
// The objects keep a design-needed flag: set by every accepted change that alters the wave
// and by a failed design, cleared only by a successful design.
#include <cstdint>

#include "wavgen/core/IQAxis.h"
#include "wavgen/core/ModScript.h"

namespace KavorElectronics::WavGen {

class IModWaveBase {
 public:
  virtual ~IModWaveBase() = default;

  // Default parameters; the designed script is dropped.
  virtual void ResetInfo() = 0;
  // Drops the designed script; a design is needed afterwards.
  virtual void ClearTempInfo() = 0;
  // The object has no current design (the amplitude type is not consulted by the objects).
  virtual bool IsDesginNeeded(uint16_t actAmplType) const = 0;
  // Designs the wave; an error row, 0 on success.
  virtual uint16_t DesignWave(uint16_t actAmplType) = 0;
  // The object's single script.
  virtual ModScript* GetModScript() = 0;
  virtual const ModScript* GetModScript() const = 0;
  // The design uses two axis scripts.
  virtual bool IsIQModulation() const = 0;
  // The script of an axis; an object without an I/Q design answers its single script.
  virtual ModScript* GetIQModSqript(IQAxis axis) = 0;
  virtual const ModScript* GetIQModSqript(IQAxis axis) const = 0;
  // Bit 0: apply *ampl (volts peak to peak) as the channel amplitude; bit 1: apply *offs
  // (volts) as the offset. A clear bit keeps the channel's own setting.
  virtual uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const = 0;
  // True when the design needs a repetitive internal trigger; its period in seconds goes
  // through the pointer when it is not null.
  virtual bool IsRepTriggerUsed(double* period) const = 0;
};

}  // namespace KavorElectronics::WavGen
