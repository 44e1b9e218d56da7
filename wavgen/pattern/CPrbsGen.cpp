/*
 * Implements the shift-register bit stream. Init picks taps and mask from the table, and the C
 * library random generator supplies a 16-bit start value. Each GenerateNextBit shifts the XOR of
 * the two tap bits in at the bottom.
 */
#include "wavgen/pattern/CPrbsGen.h"

#include <cstdlib>
#include <iterator>

namespace KavorElectronics::WavGen {

namespace {

struct TapSet {
  uint8_t length, tapA, tapB;
};
// Per type index: the register length, then the two tap bit positions.
constexpr TapSet kRegisters[] = {{7, 6, 0}, {9, 8, 3}, {11, 10, 1}, {15, 14, 0}, {23, 22, 4}, {31, 30, 2}};

}  // namespace

void CPrbsGen::Reset() {
  type_ = PRBS7;
  tapA_ = 6;
  tapB_ = 0;
  register_ = kResetRegister;
  initVal_ = 0;
  mask_ = 127;
  seed_ = 0;
}

void CPrbsGen::Init(uint32_t type) {
  type_ = type;
  const TapSet& r = type < std::size(kRegisters) ? kRegisters[type] : kRegisters[PRBS7];
  tapA_ = r.tapA;
  tapB_ = r.tapB;
  mask_ = (1u << r.length) - 1u;
  GenerateInitVal();
}

void CPrbsGen::SetRandSeed(uint32_t seed) {
  seed_ = seed;
  std::srand(seed);
  GenerateInitVal();
}

void CPrbsGen::GenerateInitVal() { LoadInitVal(static_cast<uint32_t>(std::rand())); }

void CPrbsGen::LoadInitVal(uint32_t draw) {
  initVal_ = draw & 0xFFFFu;
  InitBitsBuff();
}

void CPrbsGen::InitBitsBuff() {
  register_ = initVal_ & mask_;
  // An all-zero register would feed back 0 forever, so 0 is replaced.
  if (register_ == 0) register_ = kResetRegister;
}

uint8_t CPrbsGen::GeneratorPolynomial() const {
  const uint32_t a = tapA_ < 32 ? register_ >> tapA_ : 0u;
  const uint32_t b = tapB_ < 32 ? register_ >> tapB_ : 0u;
  return static_cast<uint8_t>((a ^ b) & 1u);
}

uint8_t CPrbsGen::GenerateNextBit() {
  const uint8_t bit = GeneratorPolynomial();
  // Example, PRBS7 from 85: bits 6 and 0 are both 1, so the feedback is 0 and the register becomes
  // (170 | 0) & 127 = 42.
  register_ = ((register_ << 1) | bit) & mask_;
  return bit;
}

void CPrbsGen::CopyInfo(const CPrbsGen& other) {
  if (&other == this) return;
  type_ = other.type_;
  register_ = other.register_;
  mask_ = other.mask_;
  initVal_ = other.initVal_;
  seed_ = other.seed_;
  tapA_ = other.tapA_;
  tapB_ = other.tapB_;
}

}  // namespace KavorElectronics::WavGen
