#pragma once
// The design side of a waveform generator, as a generator unit of the instrument drives
// it: bound to the device constants and a share of the arbitrary memory, asked to design
// its wave, then asked for the scripts to write and for the output settings, counts and
// trigger the design needs.
//
// Calling order: construct, Init once; SetArbMemBounds whenever the unit's memory share
// changes; Reset, ClearTempInfo and CopyCommonInfo as the unit's operations of the same
// names run; for a build IsDesignNeeded and, when true, DesignWave (a non-zero row aborts
// the build), IsIQModulatWav, then GetSegsWriter(0xFF), or GetSegsWriter(0) and
// GetSegsWriter(1) for an I/Q design; afterwards GetWavScript(0xFF) for the sample clock
// and sequencer use, and the Should... and Is... queries.
#include <cstdint>

#include "wavgen/core/IBaseConsts.h"
#include "wavgen/core/IWavScript.h"
#include "wavgen/core/WriteSegs.h"

class ILogger;  // firmware/foundation/Log.h

namespace KavorElectronics::WavGen {

class IWavGen {
 public:
  // Axis argument of GetSegsWriter and GetWavScript for the single script of a design.
  static constexpr uint8_t kSingleScript = 0xFF;

  virtual ~IWavGen() = default;

  // Binds the generator to the constants and its memory limits (points, segments,
  // sequence lines); genId is the unit's generator id.
  virtual void Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMem, uint32_t maxSegs,
                    uint32_t maxSeqLines, ::ILogger* logger) = 0;
  // Every setting to its default.
  virtual void Reset() = 0;
  // Drops every designed script, so that the next build designs again.
  virtual void ClearTempInfo() = 0;
  // Copies the settings of a generator of the same class; null, itself and other classes
  // are ignored.
  virtual void CopyCommonInfo(const IWavGen* other) = 0;
  // New memory limits: 0 unchanged, 1 changed (the scripts are dropped), 2 rejected.
  virtual uint16_t SetArbMemBounds(uint32_t maxMem, uint32_t maxSegs, uint32_t maxSeqLines) = 0;
  virtual void GetArbMemBounds(uint32_t& maxMem, uint32_t& maxSegs, uint32_t& maxSeqLines) const = 0;
  // DesignWave must run before the scripts may be written.
  virtual bool IsDesignNeeded(uint16_t actAmplType, uint8_t runFlag) const = 0;
  // Designs the wave: an error row, 0 on success.
  virtual uint16_t DesignWave(uint16_t actAmplType, uint8_t runFlag) = 0;
  // The design is two scripts, I for one channel of the pair and Q for the other.
  virtual bool IsIQModulatWav() const = 0;
  virtual bool IsTrigRunModeRelevant() const = 0;
  virtual bool IsMarkerDefined() const = 0;
  // The script to write: kSingleScript, or 0 (I) and 1 (Q) of an I/Q design; null when
  // there is no design. Valid until the next design, clear or reset.
  virtual WriteSegs* GetSegsWriter(uint8_t chan) = 0;
  // The same script, read-only.
  virtual const IWavScript* GetWavScript(uint8_t chan) const = 0;
  // Bit 0: apply *ampl (volts peak to peak) as the amplitude; bit 1: apply *offs (volts)
  // as the offset; a clear bit keeps the channel's own setting.
  virtual uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const = 0;
  // True when the design needs that count (written through the pointer).
  virtual bool ShouldSetOnceCount(uint32_t* count) const = 0;
  virtual bool ShouldSetBurstCount(uint32_t* count) const = 0;
  // True when the design needs a repetitive internal trigger of that period (seconds).
  virtual bool IsRepTriggerUsed(double* period) const = 0;
};

}  // namespace KavorElectronics::WavGen
