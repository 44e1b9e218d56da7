/*
 * Stores five limits, zero until SetArbMemProps or a copy sets them, and answers the memory
 * queries from them. Every other constant query dereferences the bound pointer without checking
 * it. Init or the binding constructor must therefore run before any of those queries, and the
 * bound object must outlive this one and all its copies. Copying by the defaulted operations or by
 * Copy shares that pointer.
 */
#pragma once
// Binds the instrument's constants to the memory share a generator's unit grants it, and
// derives the longest segment and the longest fast segment from the capacity. Every
// device constant is forwarded to the bound constants object (not owned).
#include <cstdint>

#include "wavgen/core/IArbMemBounds.h"

namespace KavorElectronics::WavGen {

class CArbMemBounds : public virtual IArbMemBounds {
 public:
  // Binds no constants; SetArbMemProps returns 2 until Init is called.
  CArbMemBounds() = default;
  CArbMemBounds(const IBaseConsts& consts, uint32_t memCapacity, uint32_t maxNumSegs, uint32_t maxSeqLines);
  CArbMemBounds(const CArbMemBounds&) = default;
  CArbMemBounds& operator=(const CArbMemBounds&) = default;
  ~CArbMemBounds() override = default;

  // Binds the constants and returns SetArbMemProps.
  int Init(const IBaseConsts& consts, uint32_t memCapacity, uint32_t maxNumSegs, uint32_t maxSeqLines);
  // 2: capacity unusable (or no constants bound), nothing stored; 0: nothing changed;
  // 1: the new values are stored.
  int SetArbMemProps(uint32_t memCapacity, uint32_t maxNumSegs, uint32_t maxSeqLines);
  // Writes the longest segment and the longest fast segment for the given capacity and reports
  // whether the capacity is usable; it changes nothing in the object.
  bool AdjustArbMemProps(uint32_t& memCapacity, uint32_t& maxNumSegs, uint32_t& maxSeqLines,
                         uint32_t& maxSegLen, uint32_t& maxFastSegLen) const;
  void GetArbMemProps(uint32_t* memCapacity, uint32_t* maxNumSegs, uint32_t* maxSeqLines) const;
  // A member-wise copy that returns at once on self-copy.
  void Copy(const CArbMemBounds& other);
  // Null until constants are bound.
  const IBaseConsts* Consts() const { return pConsts_; }

  // IArbMemBounds
  uint32_t MaxMemCapacity() const override { return maxMemCapacity_; }
  uint32_t MaxNumSegs() const override { return maxNumSegs_; }
  uint32_t MaxSeqLines() const override { return maxSeqLines_; }
  uint32_t MaxSegLen() const override { return maxSegLen_; }
  // True for a length between MinSegLen and MaxSegLen that is a multiple of PtsPerAddr; always
  // false while points per address is 0.
  bool ValidSegLen(uint32_t len) const override;
  bool ValidSegLen(unsigned long long len) const override;

  // IDevConsts: the derived fast length, everything else forwarded.
  uint32_t MaxFastSegLen() const override { return maxFastSegLen_; }
  uint8_t PtsPerAddr() const override { return pConsts_->PtsPerAddr(); }
  uint32_t IdlePtsPerSeg() const override { return pConsts_->IdlePtsPerSeg(); }
  uint32_t MinSegLen() const override { return pConsts_->MinSegLen(); }
  uint32_t MinSeqSteps() const override { return pConsts_->MinSeqSteps(); }
  uint32_t MaxSeqStepRepeats() const override { return pConsts_->MaxSeqStepRepeats(); }
  double MinSclk() const override { return pConsts_->MinSclk(); }
  double MaxSclk() const override { return pConsts_->MaxSclk(); }
  uint8_t NumDacBits() const override { return pConsts_->NumDacBits(); }
  uint16_t DacMaxAbsVal() const override { return pConsts_->DacMaxAbsVal(); }
  uint16_t DacMidLevel() const override { return pConsts_->DacMidLevel(); }
  uint16_t DacMaxAmpl() const override { return pConsts_->DacMaxAmpl(); }
  uint32_t ArbMemDwlBlockLen() const override { return pConsts_->ArbMemDwlBlockLen(); }

  // IGcdWithPpa
  uint32_t GcdWithPPA(uint32_t x) const override { return pConsts_->GcdWithPPA(x); }
  uint32_t GcdWithPPA(unsigned long long x) const override { return pConsts_->GcdWithPPA(x); }
  uint32_t FloorToPpaMult(uint32_t x) const override { return pConsts_->FloorToPpaMult(x); }
  uint32_t CeilToPpaMult(uint32_t x) const override { return pConsts_->CeilToPpaMult(x); }

  // IAmplConsts
  uint16_t NumAmplTypes() const override { return pConsts_->NumAmplTypes(); }
  float MinAmplVpp(uint16_t type) const override { return pConsts_->MinAmplVpp(type); }
  float MaxAmplVpp(uint16_t type) const override { return pConsts_->MaxAmplVpp(type); }
  float MinAmplOffs(uint16_t type) const override { return pConsts_->MinAmplOffs(type); }
  float MaxAmplOffs(uint16_t type) const override { return pConsts_->MaxAmplOffs(type); }
  float MaxAmplWin(uint16_t type) const override { return pConsts_->MaxAmplWin(type); }
  // Forwarded as is; the result and both outputs are those of the bound constants.
  int32_t CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                           float* offset) const override {
    return pConsts_->CalcAmplSettings(type, level1, level2, amplVpp, offset);
  }

 private:
  const IBaseConsts* pConsts_ = nullptr;
  uint32_t maxMemCapacity_ = 0;
  uint32_t maxSegLen_ = 0;
  uint32_t maxFastSegLen_ = 0;
  uint32_t maxNumSegs_ = 0;
  uint32_t maxSeqLines_ = 0;
};

}  // namespace KavorElectronics::WavGen
