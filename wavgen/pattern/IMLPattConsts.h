/*
 * Declares the pure virtual limits and defaults that the multi-level and PRBS pattern code reads,
 * built on the device constants.
 */
#pragma once
// Limits and defaults of the predefined multi-level and PRBS patterns on top of the device
// constants.
#include <cstdint>

#include "wavgen/core/IBaseConsts.h"

namespace KavorElectronics::WavGen {

// IBaseConsts is a virtual base, so combining this with other constant interfaces keeps one copy
// of it.
class IMLPattConsts : public virtual IBaseConsts {
 public:
  ~IMLPattConsts() override = default;
  virtual uint32_t MaxMlpNumPts() const = 0;
  // Shares its name and signature with IPattConsts::DefSclk, so a class deriving from both
  // satisfies both with one override.
  virtual double DefSclk() const = 0;  // samples per second
  virtual uint32_t MinNumSymbols() const = 0;
  virtual uint32_t MaxNumSymbols() const = 0;
  virtual uint32_t DefNumSymbols() const = 0;
  virtual uint32_t MinPrbsListLen() const = 0;
  virtual uint32_t MaxPrbsListLen() const = 0;
  virtual uint32_t DefPrbsListLen() const = 0;
  virtual double MinBaudRate() const = 0;  // symbols per second
  virtual double MaxBaudRate() const = 0;
  virtual double DefBaudRate() const = 0;
  virtual float MinVpp() const = 0;  // V
  virtual float MaxLevel() const = 0;
  virtual float MinLevel() const = 0;
  // Level defaults come as a high and a low, not as amplitude and offset.
  virtual float DefHighLevel() const = 0;
  virtual float DefLowLevel() const = 0;
  virtual uint32_t MinPreamblePos() const = 0;
  virtual uint32_t MaxPreamblePos() const = 0;
  virtual uint32_t DefPreamblePos() const = 0;
  virtual uint32_t MinLoopsCount() const = 0;
  virtual uint32_t MaxLoopsCount() const = 0;
  virtual uint32_t DefLoopsCount() const = 0;
  virtual uint32_t MinNumLevels() const = 0;
  virtual uint32_t MaxNumLevels() const = 0;
  virtual uint32_t DefNumLevels() const = 0;
};

}  // namespace KavorElectronics::WavGen
