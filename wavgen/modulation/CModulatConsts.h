#pragma once
// The single source of the modulation limits and defaults, and the view of the device and
// memory constants that the modulation objects and engines use. It holds nothing but its
// binding to the generator's memory bounds (not owned): the modulation constants are
// fixed, the device and memory constants are forwarded, so they always follow the bound
// object's current limits. The sample-clock range is its own (80 MHz to 2.3 GHz).
//
// An unbound object answers 0 (false for ValidSegLen, -1 for CalcAmplSettings) for every
// forwarded constant.
#include <cstdint>

#include "wavgen/core/CBaseConstsFwd.h"
#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/modulation/IModulatConsts.h"

namespace KavorElectronics::WavGen {

class CModulatConsts : public CBaseConstsFwd<IModulatConsts, IArbMemBounds> {
 public:
  static constexpr double kMinSclk = 8e7;
  static constexpr double kMaxSclk = 2.3e9;

  CModulatConsts() = default;
  explicit CModulatConsts(const IArbMemBounds& bounds) { Init(bounds); }
  CModulatConsts(const CModulatConsts&) = default;
  CModulatConsts& operator=(const CModulatConsts&) = default;
  ~CModulatConsts() override = default;

  void Copy(const CModulatConsts& other) {
    if (&other != this) pBase_ = other.pBase_;
  }
  const IArbMemBounds* Bounds() const { return pBase_; }

  // IBaseModWavConsts
  double FreqResolution() const override { return 1.0; }
  double MaxCwFreq() const override { return 1e9; }
  double MinCwFreq() const override { return 1e4; }
  double DefCwFreq() const override { return 1e6; }
  uint32_t MinCwCycleLen() const override { return 2; }
  double DefSclk() const override { return 1e9; }
  float MinVpp() const override { return 0.1f; }

  // IModWavConsts
#define KE_MODWAV_DEFINE(type, name, value) \
  type name() const override { return value; }
  KE_MODWAV_ANALOG_CONSTS(KE_MODWAV_DEFINE)
  double NormalizeHopDwTm(double dwellTime) const override { return dwellTime; }
  double NormalizeHopFreq(double freq) const override { return freq; }
  double NormalizeHopAmpl(double ampl) const override { return ampl; }
  KE_MODWAV_KEYED_CONSTS(KE_MODWAV_DEFINE)
#undef KE_MODWAV_DEFINE

  // IDevConsts: the sample-clock range is the modulations' own; every other device, GCD
  // and amplitude question goes to the bounds (CBaseConstsFwd).
  double MinSclk() const override { return kMinSclk; }
  double MaxSclk() const override { return kMaxSclk; }

  // IArbMemBounds
  uint32_t MaxMemCapacity() const override { return Fwd(&IArbMemBounds::MaxMemCapacity); }
  uint32_t MaxNumSegs() const override { return Fwd(&IArbMemBounds::MaxNumSegs); }
  uint32_t MaxSeqLines() const override { return Fwd(&IArbMemBounds::MaxSeqLines); }
  uint32_t MaxSegLen() const override { return Fwd(&IArbMemBounds::MaxSegLen); }
  bool ValidSegLen(uint32_t len) const override { return pBase_ != nullptr && pBase_->ValidSegLen(len); }
  bool ValidSegLen(unsigned long long len) const override {
    return pBase_ != nullptr && pBase_->ValidSegLen(len);
  }

  // IMCConsts
  uint32_t MaxCwCycleLen() const override { return MaxSegLen(); }
};

}  // namespace KavorElectronics::WavGen
