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

#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/modulation/IModulatConsts.h"

namespace KavorElectronics::WavGen {

class CModulatConsts : public virtual IModulatConsts {
 public:
  static constexpr double kMinSclk = 8e7;
  static constexpr double kMaxSclk = 2.3e9;

  CModulatConsts() = default;
  explicit CModulatConsts(const IArbMemBounds& bounds) : pBounds_(&bounds) {}
  CModulatConsts(const CModulatConsts&) = default;
  CModulatConsts& operator=(const CModulatConsts&) = default;
  ~CModulatConsts() override = default;

  void Init(const IArbMemBounds& bounds) { pBounds_ = &bounds; }
  void Copy(const CModulatConsts& other) {
    if (&other != this) pBounds_ = other.pBounds_;
  }
  const IArbMemBounds* Bounds() const { return pBounds_; }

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

  // IDevConsts
  uint8_t PtsPerAddr() const override { return Fwd(&IArbMemBounds::PtsPerAddr); }
  uint32_t IdlePtsPerSeg() const override { return Fwd(&IArbMemBounds::IdlePtsPerSeg); }
  uint32_t MinSegLen() const override { return Fwd(&IArbMemBounds::MinSegLen); }
  uint32_t MinSeqSteps() const override { return Fwd(&IArbMemBounds::MinSeqSteps); }
  uint32_t MaxSeqStepRepeats() const override { return Fwd(&IArbMemBounds::MaxSeqStepRepeats); }
  double MinSclk() const override { return kMinSclk; }
  double MaxSclk() const override { return kMaxSclk; }
  uint8_t NumDacBits() const override { return Fwd(&IArbMemBounds::NumDacBits); }
  uint16_t DacMaxAbsVal() const override { return Fwd(&IArbMemBounds::DacMaxAbsVal); }
  uint16_t DacMidLevel() const override { return Fwd(&IArbMemBounds::DacMidLevel); }
  uint16_t DacMaxAmpl() const override { return Fwd(&IArbMemBounds::DacMaxAmpl); }
  uint32_t MaxFastSegLen() const override { return Fwd(&IArbMemBounds::MaxFastSegLen); }
  uint32_t ArbMemDwlBlockLen() const override { return Fwd(&IArbMemBounds::ArbMemDwlBlockLen); }

  // IGcdWithPpa
  uint32_t GcdWithPPA(uint32_t x) const override { return pBounds_ ? pBounds_->GcdWithPPA(x) : 0; }
  uint32_t GcdWithPPA(unsigned long long x) const override { return pBounds_ ? pBounds_->GcdWithPPA(x) : 0; }
  uint32_t FloorToPpaMult(uint32_t x) const override { return pBounds_ ? pBounds_->FloorToPpaMult(x) : 0; }
  uint32_t CeilToPpaMult(uint32_t x) const override { return pBounds_ ? pBounds_->CeilToPpaMult(x) : 0; }

  // IAmplConsts
  uint16_t NumAmplTypes() const override { return Fwd(&IArbMemBounds::NumAmplTypes); }
  float MinAmplVpp(uint16_t t) const override { return pBounds_ ? pBounds_->MinAmplVpp(t) : 0.0f; }
  float MaxAmplVpp(uint16_t t) const override { return pBounds_ ? pBounds_->MaxAmplVpp(t) : 0.0f; }
  float MinAmplOffs(uint16_t t) const override { return pBounds_ ? pBounds_->MinAmplOffs(t) : 0.0f; }
  float MaxAmplOffs(uint16_t t) const override { return pBounds_ ? pBounds_->MaxAmplOffs(t) : 0.0f; }
  float MaxAmplWin(uint16_t t) const override { return pBounds_ ? pBounds_->MaxAmplWin(t) : 0.0f; }
  int32_t CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                           float* offset) const override;

  // IArbMemBounds
  uint32_t MaxMemCapacity() const override { return Fwd(&IArbMemBounds::MaxMemCapacity); }
  uint32_t MaxNumSegs() const override { return Fwd(&IArbMemBounds::MaxNumSegs); }
  uint32_t MaxSeqLines() const override { return Fwd(&IArbMemBounds::MaxSeqLines); }
  uint32_t MaxSegLen() const override { return Fwd(&IArbMemBounds::MaxSegLen); }
  bool ValidSegLen(uint32_t len) const override { return pBounds_ != nullptr && pBounds_->ValidSegLen(len); }
  bool ValidSegLen(unsigned long long len) const override {
    return pBounds_ != nullptr && pBounds_->ValidSegLen(len);
  }

  // IMCConsts
  uint32_t MaxCwCycleLen() const override { return MaxSegLen(); }

 private:
  template <class R, class C>
  R Fwd(R (C::*accessor)() const) const {
    return pBounds_ != nullptr ? (pBounds_->*accessor)() : R{};
  }

  const IArbMemBounds* pBounds_ = nullptr;
};

}  // namespace KavorElectronics::WavGen
