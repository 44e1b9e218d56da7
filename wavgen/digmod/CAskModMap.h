/*
 * A two-symbol amplitude-shift keying map behind the IDigModMap interface. All three Transform
 * overloads hand the input to CGenericModMap::StandardTransform with two symbols and the idxMap_
 * table, so the map itself only holds the tables that transform reads. The constellation, the I/Q
 * level list and the reference amplitude are exposed as read-only views of the member vectors.
 * With one bit per symbol, the symbol rate equals the bit rate. Copy construction and assignment
 * both go through CopyInfo.
 */
#pragma once
// Two-level amplitude-shift keying: symbol 0 and 1 carry two amplitudes, relative to the
// larger of them (the reference amplitude); a negative amplitude is its magnitude at 180
// degrees.
#include <array>
#include <cstdint>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/IDigModMap.h"

namespace KavorElectronics::WavGen::ModCore {

class CAskModMap : public IDigModMap {
 public:
  // Bits per symbol: CalcSymbolRate divides by it, so 9600 bits/s gives 9600 symbols/s.
  static constexpr uint8_t modLevel_ = 1;
  static constexpr uint32_t numOfSymbols_ = 2;

  explicit CAskModMap(::ILogger* logger = nullptr);
  CAskModMap(double ampl0, double ampl1, ::ILogger* logger = nullptr);
  CAskModMap(const CAskModMap& other);
  // Assignment goes through the virtual CopyInfo, so a derived class's override takes part in it.
  CAskModMap& operator=(const CAskModMap& other) {
    CopyInfo(other);
    return *this;
  }
  ~CAskModMap() override = default;

  virtual void ResetInfo();
  virtual void CopyInfo(const CAskModMap& other);
  // Refuses amplitudes that are not numbers before anything changes.
  void SetAmplitudes(double ampl0, double ampl1);
  // The normalised magnitudes (without sign) of the points of symbols 0 and 1.
  void GetAmplitudes(double& ampl0, double& ampl1, double& refAmpl) const;

  uint8_t ModLevel() const override { return modLevel_; }
  uint32_t NumOfSymbols() const override { return numOfSymbols_; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    // The same idxMap_ and symbol count feed all three overloads, so their symbol ids agree.
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), dst, dstLen, unchanged);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override {
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), ids);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), iIds, qIds);
  }
  // The returned pointer looks into constell_ and stays valid only while that vector is not
  // reallocated.
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = numOfSymbols_;
    return constell_.data();
  }
  uint32_t GetConstellLen() const override { return numOfSymbols_; }
  // The count comes from iqLevels_ itself, which may hold a different number of entries than the
  // two symbols.
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = static_cast<uint32_t>(iqLevels_.size());
    return iqLevels_.data();
  }
  uint32_t GetNumIQLevels() const override { return static_cast<uint32_t>(iqLevels_.size()); }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate / modLevel_; }
  double GetRefAmplitude() const override { return refAmpl_; }

 private:
  // Sized to the two symbols from the start, so GetConstell never reports more points than exist.
  std::vector<ConstellPoint> constell_ = std::vector<ConstellPoint>(2);
  double refAmpl_ = 1.0;
  std::vector<double> iqLevels_;
  // Zero-initialised index table passed to every Transform call.
  std::array<SymbolIdx, 2> idxMap_{};
};

}  // namespace KavorElectronics::WavGen::ModCore
