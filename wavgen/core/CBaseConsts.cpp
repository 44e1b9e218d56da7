/*
 * Holds device constants set in one step by SetBaseConsts and derives from them the DAC code
 * limits, a points-per-address mask and a gcd table. The five per-type amplitude tables are copied
 * into owned vectors, so the caller's arrays need not outlive the call. CopyBaseConsts takes
 * another constants object's values through its interface. CalcAmplSettings turns two output
 * levels into an amplitude and an offset inside one type's limits and output window.
 */
#include "wavgen/core/CBaseConsts.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace KavorElectronics::WavGen {
namespace {

// A non-zero count needs all five tables; with count 0, null pointers are accepted.
void RequireTables(uint16_t count, const float* a, const float* b, const float* c, const float* d,
                   const float* e) {
  if (count != 0 && (a == nullptr || b == nullptr || c == nullptr || d == nullptr || e == nullptr)) {
    throw std::invalid_argument(
        "amplitude limits: a table is missing for a non-zero number of amplitude types");
  }
}

}  // namespace

CBaseConsts::CBaseConsts() = default;

CBaseConsts::CBaseConsts(double minSclk, double maxSclk, uint8_t numDacBits, uint8_t ptsPerAddr,
                         uint32_t idlePtsPerSeg, uint32_t minSegLen, uint32_t minSeqSteps,
                         uint32_t maxSeqStepRepeats, uint16_t numAmplTypes, const float* minAmplVpp,
                         const float* maxAmplVpp, const float* minAmplOffs, const float* maxAmplOffs,
                         const float* maxAmplWin) {
  SetBaseConsts(minSclk, maxSclk, numDacBits, ptsPerAddr, idlePtsPerSeg, minSegLen, minSeqSteps,
                maxSeqStepRepeats, numAmplTypes, minAmplVpp, maxAmplVpp, minAmplOffs, maxAmplOffs,
                maxAmplWin);
}

void CBaseConsts::SetBaseConsts(double minSclk, double maxSclk, uint8_t numDacBits, uint8_t ptsPerAddr,
                                uint32_t idlePtsPerSeg, uint32_t minSegLen, uint32_t minSeqSteps,
                                uint32_t maxSeqStepRepeats, uint16_t numAmplTypes, const float* minAmplVpp,
                                const float* maxAmplVpp, const float* minAmplOffs, const float* maxAmplOffs,
                                const float* maxAmplWin) {
  // The tables are checked before any member changes, so a throw leaves the object as it was.
  RequireTables(numAmplTypes, minAmplVpp, maxAmplVpp, minAmplOffs, maxAmplOffs, maxAmplWin);
  minSclk_ = minSclk;
  maxSclk_ = maxSclk;
  numDacBits_ = numDacBits;
  // (1 << bits) reduced to 16 bits, minus 1, reduced to 16 bits: 4095 for 12 bits, 65535 for 16.
  const uint32_t full = numDacBits < 32 ? (1u << numDacBits) : 0u;
  dacMaxAbsVal_ = static_cast<uint16_t>(static_cast<uint16_t>(full) - 1u);
  // For a maximum of 4095 the mid level is 2047, and the maximum amplitude is also 2047 because
  // 4094 is not above 4095.
  dacMidLevel_ = static_cast<uint16_t>(dacMaxAbsVal_ >> 1);
  // The smaller of the two distances from the mid level to the ends of the code range.
  dacMaxAmpl_ = dacMidLevel_;
  if (2u * dacMidLevel_ > dacMaxAbsVal_) dacMaxAmpl_ = static_cast<uint16_t>(dacMaxAbsVal_ - dacMidLevel_);
  ptsPerAddr_ = ptsPerAddr;
  idlePtsPerSeg_ = idlePtsPerSeg;
  minSegLen_ = minSegLen;
  minSeqSteps_ = minSeqSteps;
  maxSeqStepRepeats_ = maxSeqStepRepeats;
  InitGcdTables(ptsPerAddr);
  InitAmplConsts(numAmplTypes, minAmplVpp, maxAmplVpp, minAmplOffs, maxAmplOffs, maxAmplWin);
}

// All tables are read into locals before SetBaseConsts runs. That call sets the count to 0 and
// clears the tables, and the locals are moved in after it.
void CBaseConsts::CopyBaseConsts(const IBaseConsts& src) {
  if (&src == static_cast<const IBaseConsts*>(this)) return;
  const uint16_t count = src.NumAmplTypes();
  std::vector<float> tables[5];
  for (auto& t : tables) t.resize(count);
  for (uint16_t i = 0; i < count; ++i) {
    tables[0][i] = src.MinAmplVpp(i);
    tables[1][i] = src.MaxAmplVpp(i);
    tables[2][i] = src.MinAmplOffs(i);
    tables[3][i] = src.MaxAmplOffs(i);
    tables[4][i] = src.MaxAmplWin(i);
  }
  SetBaseConsts(src.MinSclk(), src.MaxSclk(), src.NumDacBits(), src.PtsPerAddr(), src.IdlePtsPerSeg(),
                src.MinSegLen(), src.MinSeqSteps(), src.MaxSeqStepRepeats(), 0, nullptr, nullptr, nullptr,
                nullptr, nullptr);
  numAmplTypes_ = count;
  minAmplVpp_ = std::move(tables[0]);
  maxAmplVpp_ = std::move(tables[1]);
  minAmplOffs_ = std::move(tables[2]);
  maxAmplOffs_ = std::move(tables[3]);
  maxAmplWin_ = std::move(tables[4]);
}

// With count 0 every table is emptied and the pointers are not read; otherwise count entries are
// copied from each table.
void CBaseConsts::InitAmplConsts(uint16_t count, const float* minAmplVpp, const float* maxAmplVpp,
                                 const float* minAmplOffs, const float* maxAmplOffs,
                                 const float* maxAmplWin) {
  RequireTables(count, minAmplVpp, maxAmplVpp, minAmplOffs, maxAmplOffs, maxAmplWin);
  numAmplTypes_ = count;
  const auto fill = [count](std::vector<float>& table, const float* src) {
    if (count == 0) {
      table.clear();
    } else {
      table.assign(src, src + count);
    }
  };
  fill(minAmplVpp_, minAmplVpp);
  fill(maxAmplVpp_, maxAmplVpp);
  fill(minAmplOffs_, minAmplOffs);
  fill(maxAmplOffs_, maxAmplOffs);
  fill(maxAmplWin_, maxAmplWin);
}

// Only 2, 4, 8, 16 and 32 get a mask and a gcd table. Entry 0 holds p itself, since gcd(0, p) is
// p. Example p = 8: mask 7 and entries 8,1,2,1,4,1,2,1.
void CBaseConsts::InitGcdTables(uint8_t ptsPerAddr) {
  gcdTbl_.fill(0);
  const uint32_t p = ptsPerAddr;
  if (p == 2 || p == 4 || p == 8 || p == 16 || p == 32) {
    ppaMask_ = p - 1;
    gcdTbl_[0] = p;
    for (uint32_t i = 1; i < p; ++i) gcdTbl_[i] = std::gcd(i, p);
  } else {
    // Behave as for one point per address; PtsPerAddr still answers p.
    ppaMask_ = 0;
    gcdTbl_[0] = 1;
  }
}

// Adds step - 1 and hands the sum to FloorToPpaMult: with 16 points per address, 100 becomes 115
// before that rounding. A sum beyond 32 bits is replaced by the largest 32-bit value.
uint32_t CBaseConsts::CeilToPpaMult(uint32_t x) const {
  // Zero points per address rounds as one.
  const uint64_t step = ptsPerAddr_ != 0 ? ptsPerAddr_ : 1u;
  const uint64_t sum = static_cast<uint64_t>(x) + step - 1u;
  if (sum > 0xFFFFFFFFu) return FloorToPpaMult(0xFFFFFFFFu);
  return FloorToPpaMult(static_cast<uint32_t>(sum));
}

// Levels may come in either order and are limited to ±MaxAmplWin. The offset is their midpoint
// held to the type's offset range; the amplitude is twice the larger distance from it to either
// level, held to the amplitude range. Example with window 5: levels 4 and 1 give offset 2.5 and
// amplitude 3. An unknown type returns -1 with both outputs 0.
int32_t CBaseConsts::CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                                      float* offset) const {
  if (amplVpp != nullptr) *amplVpp = 0.0f;
  if (offset != nullptr) *offset = 0.0f;
  if (type >= NumAmplTypes()) return -1;
  const float minA = MinAmplVpp(type);
  const float maxA = MaxAmplVpp(type);
  const float minO = MinAmplOffs(type);
  const float maxO = MaxAmplOffs(type);
  const float w = MaxAmplWin(type);

  float lo = level1 <= level2 ? level1 : level2;
  float hi = level1 <= level2 ? level2 : level1;
  if (lo > w) lo = w;
  if (lo < -w) lo = -w;
  if (hi > w) hi = w;
  if (hi < -w) hi = -w;

  float offs = (lo + hi) / 2.0f;
  if (offs < minO) offs = minO;
  if (offs > maxO) offs = maxO;

  const float up = std::fabs(hi - offs);
  const float down = std::fabs(offs - lo);
  float ampl = 2.0f * (up >= down ? up : down);
  if (ampl < minA) ampl = minA;
  if (ampl > maxA) ampl = maxA;

  // When the top of the swing is above the window, the amplitude is lowered toward its minimum
  // first, then the offset toward its minimum. Example: window 5, offset range -5..5, minimum
  // amplitude 4, levels 4 and 5: offset 4.5 and amplitude 4 put the top at 6.5; the amplitude has
  // no room, so the offset drops by 1.5 to 3.
  if (offs + ampl / 2.0f > w) {
    // Too high: give up amplitude first, then offset.
    float e = offs + ampl / 2.0f - w;
    const float r = ampl > minA ? ampl - minA : 0.0f;
    if (r >= e) {
      ampl -= e;
      e = 0.0f;
    } else if (r > 0.0f) {
      ampl -= r;
      e -= r;
    }
    if (e > 0.0f) {
      const float ro = offs > minO ? offs - minO : 0.0f;
      if (ro >= e) {
        offs -= e;
      } else if (ro > 0.0f) {
        offs -= ro;
      }
    }
  }
  if (offs + ampl / 2.0f < -w) {
    float e = -w - (offs + ampl / 2.0f);
    const float r = ampl < maxA ? maxA - ampl : 0.0f;
    if (r >= e) {
      ampl += e;
      e = 0.0f;
    } else if (r > 0.0f) {
      ampl += r;
      e -= r;
    }
    if (e > 0.0f) {
      const float ro = offs < maxO ? maxO - offs : 0.0f;
      if (ro >= e) {
        offs += e;
      } else if (ro > 0.0f) {
        offs += ro;
      }
    }
  }
  // The outputs are written even when the result is -1.
  if (amplVpp != nullptr) *amplVpp = ampl;
  if (offset != nullptr) *offset = offs;

  const bool amplOk = minA <= ampl && ampl <= maxA;
  const bool offsOk = minO <= offs && offs <= maxO;
  // Both ends of the swing must stay inside the output window.
  const bool windowOk = std::fabs(offs + ampl / 2.0f) <= w && offs - ampl / 2.0f >= -w;
  return amplOk && offsOk && windowOk ? 0 : -1;
}

}  // namespace KavorElectronics::WavGen
