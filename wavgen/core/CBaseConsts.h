/*
 * Answers the device, GCD and amplitude questions of IBaseConsts from stored fields and tables.
 * The device getters return fields set by the constructor or SetBaseConsts, while MaxFastSegLen
 * and ArbMemDwlBlockLen return class constants. The GCD and rounding queries use only gcdTbl_ and
 * ppaMask_. Amplitude limits come from five per-type vectors through TableEntry, so an unknown
 * type reads as 0.0f. A default-constructed object answers 1 to every GCD query and leaves values
 * unchanged when rounding, until the tables are set.
 */
#pragma once
// The instrument's generation constants as plain stored values. One object is filled at
// start-up and read by every generator through its memory bounds.
#include <array>
#include <cstdint>
#include <vector>

#include "wavgen/core/IBaseConsts.h"

namespace KavorElectronics::WavGen {

class CBaseConsts : public virtual IBaseConsts {
 public:
  // Fixed for every object: no constructor or setter changes this or kArbMemDwlBlockLen.
  static constexpr uint32_t kMaxFastSegLen = 102400;
  static constexpr uint32_t kArbMemDwlBlockLen = 1024;

  CBaseConsts();
  // A non-zero amplitude-type count with a null table throws std::invalid_argument.
  CBaseConsts(double minSclk, double maxSclk, uint8_t numDacBits, uint8_t ptsPerAddr, uint32_t idlePtsPerSeg,
              uint32_t minSegLen, uint32_t minSeqSteps, uint32_t maxSeqStepRepeats, uint16_t numAmplTypes,
              const float* minAmplVpp, const float* maxAmplVpp, const float* minAmplOffs,
              const float* maxAmplOffs, const float* maxAmplWin);
  CBaseConsts(const CBaseConsts&) = default;
  CBaseConsts& operator=(const CBaseConsts&) = default;
  ~CBaseConsts() override = default;

  // Replaces every value and the tables; a refused call changes nothing.
  void SetBaseConsts(double minSclk, double maxSclk, uint8_t numDacBits, uint8_t ptsPerAddr,
                     uint32_t idlePtsPerSeg, uint32_t minSegLen, uint32_t minSeqSteps,
                     uint32_t maxSeqStepRepeats, uint16_t numAmplTypes, const float* minAmplVpp,
                     const float* maxAmplVpp, const float* minAmplOffs, const float* maxAmplOffs,
                     const float* maxAmplWin);
  // Takes over the values of any constants object; the DAC codes are derived again from
  // the bit count.
  void CopyBaseConsts(const IBaseConsts& src);
  void InitAmplConsts(uint16_t count, const float* minAmplVpp, const float* maxAmplVpp,
                      const float* minAmplOffs, const float* maxAmplOffs, const float* maxAmplWin);
  void InitGcdTables(uint8_t ptsPerAddr);

  // IDevConsts
  uint8_t PtsPerAddr() const override { return ptsPerAddr_; }
  uint32_t IdlePtsPerSeg() const override { return idlePtsPerSeg_; }
  uint32_t MinSegLen() const override { return minSegLen_; }
  uint32_t MinSeqSteps() const override { return minSeqSteps_; }
  uint32_t MaxSeqStepRepeats() const override { return maxSeqStepRepeats_; }
  double MinSclk() const override { return minSclk_; }
  double MaxSclk() const override { return maxSclk_; }
  uint8_t NumDacBits() const override { return numDacBits_; }
  uint16_t DacMaxAbsVal() const override { return dacMaxAbsVal_; }
  uint16_t DacMidLevel() const override { return dacMidLevel_; }
  uint16_t DacMaxAmpl() const override { return dacMaxAmpl_; }
  uint32_t MaxFastSegLen() const override { return kMaxFastSegLen; }
  uint32_t ArbMemDwlBlockLen() const override { return kArbMemDwlBlockLen; }

  // IGcdWithPpa
  uint32_t GcdWithPPA(uint32_t x) const override { return gcdTbl_[x & ppaMask_]; }
  // The value is cut to 32 bits before masking, and ppaMask_ is 32-bit, so the result equals
  // masking the full 64-bit value.
  uint32_t GcdWithPPA(unsigned long long x) const override {
    return gcdTbl_[static_cast<uint32_t>(x) & ppaMask_];
  }
  // Clears the bits of ppaMask_. With a mask of 3, x = 10 gives 8, a multiple of 4. With mask 0, x
  // comes back unchanged.
  uint32_t FloorToPpaMult(uint32_t x) const override { return x & ~ppaMask_; }
  uint32_t CeilToPpaMult(uint32_t x) const override;

  // IAmplConsts
  uint16_t NumAmplTypes() const override { return numAmplTypes_; }
  float MinAmplVpp(uint16_t type) const override { return TableEntry(minAmplVpp_, type); }
  float MaxAmplVpp(uint16_t type) const override { return TableEntry(maxAmplVpp_, type); }
  float MinAmplOffs(uint16_t type) const override { return TableEntry(minAmplOffs_, type); }
  float MaxAmplOffs(uint16_t type) const override { return TableEntry(maxAmplOffs_, type); }
  float MaxAmplWin(uint16_t type) const override { return TableEntry(maxAmplWin_, type); }
  int32_t CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                           float* offset) const override;

 private:
  // The bound is read through the virtual NumAmplTypes.
  float TableEntry(const std::vector<float>& table, uint16_t type) const {
    // Both bounds are checked, so a type past the count or past the stored table yields 0.0f
    // instead of an out-of-range read. With 2 types, type 2 returns 0.0f.
    return type < NumAmplTypes() && type < table.size() ? table[type] : 0.0f;
  }

  double minSclk_ = 0.0;
  double maxSclk_ = 0.0;
  uint8_t numDacBits_ = 0;
  uint16_t dacMaxAbsVal_ = 0;
  uint16_t dacMidLevel_ = 0;
  uint16_t dacMaxAmpl_ = 0;
  uint8_t ptsPerAddr_ = 1;
  uint32_t idlePtsPerSeg_ = 0;
  uint32_t minSegLen_ = 0;
  uint32_t minSeqSteps_ = 0;
  uint32_t maxSeqStepRepeats_ = 0;
  uint16_t numAmplTypes_ = 0;
  std::vector<float> minAmplVpp_, maxAmplVpp_, minAmplOffs_, maxAmplOffs_, maxAmplWin_;
  // Only element 0 is 1 and the other 31 are 0. Together with ppaMask_ = 0 this gives the default
  // answer of 1.
  std::array<uint32_t, 32> gcdTbl_{1};
  // Selects the low bits that GcdWithPPA indexes by and FloorToPpaMult clears. 0 selects none.
  uint32_t ppaMask_ = 0;
};

}  // namespace KavorElectronics::WavGen
