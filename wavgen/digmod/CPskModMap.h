/*
 * Implements the map interface directly with a fixed two-entry table, borrowing CGenericModMap's
 * static translation for all three Transform overloads. The constructors install the default pair
 * through ResetInfo or copy another map. SetPhases later replaces points, levels and index entries
 * at once.
 */
#pragma once
// Two-phase shift keying with two free phases (degrees), magnitude 1.
#include <array>
#include <cstdint>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/IDigModMap.h"

namespace KavorElectronics::WavGen::ModCore {

class CPskModMap : public IDigModMap {
 public:
  // One bit per symbol, so CalcSymbolRate returns bitsRate unchanged.
  static constexpr uint8_t modLevel_ = 1;
  static constexpr uint32_t numOfSymbols_ = 2;
  static constexpr double refAmpl_ = 1.0;

  explicit CPskModMap(::ILogger* logger = nullptr);
  CPskModMap(double phase0, double phase1, ::ILogger* logger = nullptr);
  CPskModMap(const CPskModMap& other);
  // CopyInfo is virtual, so an override in a derived class runs on assignment.
  CPskModMap& operator=(const CPskModMap& other) {
    CopyInfo(other);
    return *this;
  }
  ~CPskModMap() override = default;

  virtual void ResetInfo();
  virtual void CopyInfo(const CPskModMap& other);
  // Refuses phases that are not finite before anything changes.
  void SetPhases(double phase0, double phase1);
  void GetPhases(double& phase0, double& phase1) const;

  uint8_t ModLevel() const override { return modLevel_; }
  uint32_t NumOfSymbols() const override { return numOfSymbols_; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), dst, dstLen, unchanged);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override {
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), ids);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    CGenericModMap::StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), iIds, qIds);
  }
  // SetPhases moves a new vector into constell_, so a pointer taken before it no longer refers to
  // the current points.
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = numOfSymbols_;
    return constell_.data();
  }
  uint32_t GetConstellLen() const override { return numOfSymbols_; }
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = static_cast<uint32_t>(iqLevels_.size());
    return iqLevels_.data();
  }
  // The level count is whatever the last build produced: three after ResetInfo.
  uint32_t GetNumIQLevels() const override { return static_cast<uint32_t>(iqLevels_.size()); }
  double CalcSymbolRate(double bitsRate) const override { return bitsRate / modLevel_; }
  double GetRefAmplitude() const override { return refAmpl_; }

 private:
  // These are two default points until the constructor's ResetInfo or CopyInfo sets them.
  std::vector<ConstellPoint> constell_ = std::vector<ConstellPoint>(2);
  std::vector<double> iqLevels_;
  std::array<SymbolIdx, 2> idxMap_{};
};

}  // namespace KavorElectronics::WavGen::ModCore
