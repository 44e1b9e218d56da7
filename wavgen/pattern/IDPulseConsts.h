/*
 * Declares the constant set the digital pulse generator reads. Each timing, percentage and level
 * parameter has a minimum, a maximum and a default, and each choice has only a default. Every
 * getter is pure virtual, so a concrete constant set must supply all of them on top of the pattern
 * constants.
 */
#pragma once
// The constants of the digital pulse generator: the pattern constants its linear pattern
// reads, and the range and default of every pulse parameter.
#include <cstdint>

#include "wavgen/pattern/IPattConsts.h"

namespace KavorElectronics::WavGen {

// Virtual inheritance keeps a single IPattConsts, and through it a single IBaseConsts, in a class
// that also derives from other constant interfaces.
class IDPulseConsts : public virtual IPattConsts {
 public:
  // Virtual through the bases, so deleting through an IDPulseConsts pointer runs the concrete
  // destructor.
  ~IDPulseConsts() override = default;
  // Times in seconds.
  virtual double MinPulsePeriod() const = 0;
  // Times are doubles, while the percentages and levels below are floats.
  virtual double MaxPulsePeriod() const = 0;
  virtual double DefPulsePeriod() const = 0;
  virtual double MinPulseWidthTm() const = 0;
  virtual double MaxPulseWidthTm() const = 0;
  virtual double DefPulseWidthTm() const = 0;
  virtual double MinPulseDelayTm() const = 0;
  virtual double MaxPulseDelayTm() const = 0;
  virtual double DefPulseDelayTm() const = 0;
  virtual double MinPulseDoublDelayTm() const = 0;
  virtual double MaxPulseDoublDelayTm() const = 0;
  virtual double DefPulseDoublDelayTm() const = 0;
  virtual double MinPulseLeadTm() const = 0;
  virtual double MaxPulseLeadTm() const = 0;
  virtual double DefPulseLeadTm() const = 0;
  virtual double MinPulseTrailTm() const = 0;
  virtual double MaxPulseTrailTm() const = 0;
  virtual double DefPulseTrailTm() const = 0;
  // Percentages of the period.
  virtual float MinPulseWidthPct() const = 0;
  virtual float MaxPulseWidthPct() const = 0;
  virtual float DefPulseWidthPct() const = 0;
  virtual float MinPulseDelayPct() const = 0;
  virtual float MaxPulseDelayPct() const = 0;
  virtual float DefPulseDelayPct() const = 0;
  virtual float MinPulseDoublDelayPct() const = 0;
  virtual float MaxPulseDoublDelayPct() const = 0;
  virtual float DefPulseDoublDelayPct() const = 0;
  virtual float MinPulseLeadPct() const = 0;
  virtual float MaxPulseLeadPct() const = 0;
  virtual float DefPulseLeadPct() const = 0;
  virtual float MinPulseTrailPct() const = 0;
  virtual float MaxPulseTrailPct() const = 0;
  virtual float DefPulseTrailPct() const = 0;
  // Levels in volts.
  virtual float MinPulseLowLevel() const = 0;
  virtual float MaxPulseLowLevel() const = 0;
  virtual float DefPulseLowLevel() const = 0;
  virtual float MinPulseHighLevel() const = 0;
  virtual float MaxPulseHighLevel() const = 0;
  virtual float DefPulseHighLevel() const = 0;
  // Amplitude and offset have their own ranges beside the low and high levels.
  virtual float MinPulseAmpl() const = 0;
  virtual float MaxPulseAmpl() const = 0;
  virtual float DefPulseAmpl() const = 0;
  virtual float MinPulseOffs() const = 0;
  virtual float MaxPulseOffs() const = 0;
  virtual float DefPulseOffs() const = 0;
  // Choices.
  virtual uint32_t DefPulseConfigType() const = 0;
  // Choices are plain integers with no range getters here.
  virtual uint32_t DefPulseLevCtlType() const = 0;
  virtual uint32_t DefPulseMode() const = 0;
  virtual uint32_t DefPulsePolarity() const = 0;
  virtual uint32_t DefPulseTranState() const = 0;
};

}  // namespace KavorElectronics::WavGen
