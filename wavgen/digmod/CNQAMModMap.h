#pragma once
// Square N-QAM maps (N = 16, 64, 256), built completely by the constructor and immutable
// afterwards. The levels fall evenly from +1/sqrt(2) to -1/sqrt(2), so the corners have
// magnitude 1, the reference amplitude.
//
// The coding is the instrument's and not a Gray code: the most significant bit pair of a
// symbol selects the quadrant (upper right, upper left, lower left, lower right), each
// following pair the 2x2 sub-block inside it in the same order, and the least
// significant pair steps through one 2x2 block as (I, Q) offsets (0,0), (1,0), (1,1),
// (0,1); symbols 1 and 2 differ in two bits.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/IDigModMap.h"

namespace KavorElectronics::WavGen::ModCore {

template <uint32_t N>
requires(N == 16 || N == 64 || N == 256) class CNQAMModMap : public IDigModMap {
 public:
  static constexpr uint8_t modLevel_ = N == 16 ? 4 : (N == 64 ? 6 : 8);
  static constexpr uint32_t sqrtN_ = N == 16 ? 4 : (N == 64 ? 8 : 16);
  struct MatPos {
    uint32_t first, second;
  };
  static constexpr std::array<MatPos, 4> BaseMatPos_ = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};

  explicit CNQAMModMap(::ILogger* logger = nullptr) : IDigModMap(logger), iqLevels_(sqrtN_) {
    const double d = static_cast<double>(sqrtN_) - 1.0;
    for (uint32_t i = 0; i < sqrtN_; ++i) {
      iqLevels_[i] = ((d - 2.0 * i) * 0.7071067811865476) / d;
    }
    for (uint32_t s = 0; s < N; ++s) {
      uint32_t first = 0, second = 0;
      MatrixPos(static_cast<unsigned char>(s), first, second);
      idxMap_[s] = SymbolIdx(s, second, first);
      const double iv = iqLevels_[second];
      const double qv = iqLevels_[first];
      constell_[s] =
          ConstellPoint(std::sqrt(iv * iv + qv * qv), std::atan2(qv, iv) * 180.0 / 3.141592653589793);
    }
  }

  // Bit k of first is bit 2k + 1 of the symbol; bit k of second is bit 2k XOR bit 2k + 1.
  static void MatrixPos(unsigned char symbol, uint32_t& first, uint32_t& second) {
    first = 0;
    second = 0;
    uint32_t s = symbol;
    for (uint32_t d = 1; d <= modLevel_; d *= 2) {
      const MatPos& p = BaseMatPos_[s & 3];
      first += d * p.first;
      second += d * p.second;
      s >>= 2;
    }
  }

  uint8_t ModLevel() const override { return modLevel_; }
  uint32_t NumOfSymbols() const override { return N; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    CGenericModMap::StandardTransform(src, srcLen, N, idxMap_.data(), dst, dstLen, unchanged);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override {
    CGenericModMap::StandardTransform(src, srcLen, N, idxMap_.data(), ids);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    CGenericModMap::StandardTransform(src, srcLen, N, idxMap_.data(), iIds, qIds);
  }
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = N;
    return constell_.data();
  }
  uint32_t GetConstellLen() const override { return N; }
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = sqrtN_;
    return iqLevels_.data();
  }
  uint32_t GetNumIQLevels() const override { return sqrtN_; }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate / modLevel_; }
  double GetRefAmplitude() const override { return 1.0; }

 private:
  std::array<ConstellPoint, N> constell_{};
  std::vector<double> iqLevels_;
  std::array<SymbolIdx, N> idxMap_{};
};

}  // namespace KavorElectronics::WavGen::ModCore
