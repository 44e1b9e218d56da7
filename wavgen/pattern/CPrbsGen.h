#pragma once
// A pseudo-random bit stream: a Fibonacci shift register of 7 to 31 bits with two feedback
// taps realising the ITU-T O.150 polynomials. Its start value is a 16-bit draw of the C
// library's random generator (process-wide state), masked to the register length; a
// masked draw of 0 starts from 85.
#include <cstdint>

namespace KavorElectronics::WavGen {

class CPrbsGen {
 public:
  enum prbsType_t : uint32_t { PRBS7 = 0, PRBS9 = 1, PRBS11 = 2, PRBS15 = 3, PRBS23 = 4, PRBS31 = 5 };
  static constexpr uint32_t kResetRegister = 85;

  CPrbsGen() { Reset(); }
  CPrbsGen(const CPrbsGen& other) { CopyInfo(other); }
  CPrbsGen& operator=(const CPrbsGen& other) {
    CopyInfo(other);
    return *this;
  }
  virtual ~CPrbsGen() = default;

  // PRBS7 taps, register 85, initial value and seed 0.
  void Reset();
  // Selects the register of `type` (an unknown type: the PRBS7 register, the type kept),
  // then draws a start value.
  void Init(uint32_t type);
  // Seeds the C library generator with `seed`, then draws a start value.
  void SetRandSeed(uint32_t seed);
  // Draws rand() and starts from its low 16 bits.
  void GenerateInitVal();
  // Starts from the low 16 bits of `draw` (what GenerateInitVal does with its draw).
  void LoadInitVal(uint32_t draw);
  // Register = initial value AND mask, 85 when that is 0.
  void InitBitsBuff();
  // One step of the register; the new bit.
  uint8_t GenerateNextBit();
  // The feedback bit of the current register, without a step.
  uint8_t GeneratorPolynomial() const;
  uint32_t GetPrbsType() const { return type_; }
  void CopyInfo(const CPrbsGen& other);

  uint32_t Register() const { return register_; }
  void SetRegister(uint32_t value) { register_ = value & mask_; }
  uint32_t InitialValue() const { return initVal_; }
  uint32_t Mask() const { return mask_; }
  uint32_t Seed() const { return seed_; }
  uint8_t TapA() const { return tapA_; }
  uint8_t TapB() const { return tapB_; }

 private:
  uint32_t seed_ = 0;
  uint32_t register_ = kResetRegister;
  uint32_t mask_ = 127;
  uint32_t initVal_ = 0;
  uint32_t type_ = PRBS7;
  uint8_t tapA_ = 6;
  uint8_t tapB_ = 0;
};

}  // namespace KavorElectronics::WavGen
