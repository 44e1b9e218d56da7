#pragma once
// The device-constant half of a constants object of the library that is bound to other
// constants (not owned): the instrument's base constants, or a generator's memory bounds.
// Every device, GCD and amplitude question is answered by the bound object, except the
// sample-clock range, which the derived class answers itself. An unbound object answers 0
// (-1 for CalcAmplSettings, with both outputs zeroed).
#include <cstdint>

#include "wavgen/core/IBaseConsts.h"

namespace KavorElectronics::WavGen {

template <class Iface, class Bound = IBaseConsts>
class CBaseConstsFwd : public virtual Iface {
 public:
  CBaseConstsFwd() = default;
  CBaseConstsFwd(const CBaseConstsFwd&) = default;
  CBaseConstsFwd& operator=(const CBaseConstsFwd&) = default;
  ~CBaseConstsFwd() override = default;

  // Binds (or rebinds).
  void Init(const Bound& bound) { pBase_ = &bound; }

  // IDevConsts
  uint8_t PtsPerAddr() const override { return Fwd(&IDevConsts::PtsPerAddr); }
  uint32_t IdlePtsPerSeg() const override { return Fwd(&IDevConsts::IdlePtsPerSeg); }
  uint32_t MinSegLen() const override { return Fwd(&IDevConsts::MinSegLen); }
  uint32_t MinSeqSteps() const override { return Fwd(&IDevConsts::MinSeqSteps); }
  uint32_t MaxSeqStepRepeats() const override { return Fwd(&IDevConsts::MaxSeqStepRepeats); }
  uint8_t NumDacBits() const override { return Fwd(&IDevConsts::NumDacBits); }
  uint16_t DacMaxAbsVal() const override { return Fwd(&IDevConsts::DacMaxAbsVal); }
  uint16_t DacMidLevel() const override { return Fwd(&IDevConsts::DacMidLevel); }
  uint16_t DacMaxAmpl() const override { return Fwd(&IDevConsts::DacMaxAmpl); }
  uint32_t MaxFastSegLen() const override { return Fwd(&IDevConsts::MaxFastSegLen); }
  uint32_t ArbMemDwlBlockLen() const override { return Fwd(&IDevConsts::ArbMemDwlBlockLen); }

  // IGcdWithPpa
  uint32_t GcdWithPPA(uint32_t x) const override { return pBase_ ? pBase_->GcdWithPPA(x) : 0; }
  uint32_t GcdWithPPA(unsigned long long x) const override { return pBase_ ? pBase_->GcdWithPPA(x) : 0; }
  uint32_t FloorToPpaMult(uint32_t x) const override { return pBase_ ? pBase_->FloorToPpaMult(x) : 0; }
  uint32_t CeilToPpaMult(uint32_t x) const override { return pBase_ ? pBase_->CeilToPpaMult(x) : 0; }

  // IAmplConsts
  uint16_t NumAmplTypes() const override { return Fwd(&IAmplConsts::NumAmplTypes); }
  float MinAmplVpp(uint16_t t) const override { return pBase_ ? pBase_->MinAmplVpp(t) : 0.0f; }
  float MaxAmplVpp(uint16_t t) const override { return pBase_ ? pBase_->MaxAmplVpp(t) : 0.0f; }
  float MinAmplOffs(uint16_t t) const override { return pBase_ ? pBase_->MinAmplOffs(t) : 0.0f; }
  float MaxAmplOffs(uint16_t t) const override { return pBase_ ? pBase_->MaxAmplOffs(t) : 0.0f; }
  float MaxAmplWin(uint16_t t) const override { return pBase_ ? pBase_->MaxAmplWin(t) : 0.0f; }
  int32_t CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                           float* offset) const override {
    if (pBase_ != nullptr) return pBase_->CalcAmplSettings(type, level1, level2, amplVpp, offset);
    if (amplVpp != nullptr) *amplVpp = 0.0f;
    if (offset != nullptr) *offset = 0.0f;
    return -1;
  }

 protected:
  template <class R, class C>
  R Fwd(R (C::*accessor)() const) const {
    return pBase_ != nullptr ? (pBase_->*accessor)() : R{};
  }

  const Bound* pBase_ = nullptr;
};

}  // namespace KavorElectronics::WavGen
