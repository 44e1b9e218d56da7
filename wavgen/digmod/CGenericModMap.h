#pragma once
// The symbol map built at run time from a list of constellation points (user-defined QAM
// constellations, and the base of the N-PSK map), and the table-driven translation that
// every map uses.
//
// Tables hold a power of two of entries, 1 to 256; a symbol byte is masked to the table
// and an index beyond a one-entry table reads entry 0.
#include <cstdint>
#include <vector>

#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/digmod/SymbolIdx.h"

namespace KavorElectronics::WavGen::ModCore {

class CGenericModMap : public IDigModMap {
 public:
  static constexpr uint32_t kMaxSymbols = 256;

  explicit CGenericModMap(::ILogger* logger = nullptr);
  CGenericModMap(const ConstellPoint* constellation, uint32_t constellLen, ::ILogger* logger = nullptr);
  CGenericModMap(const CGenericModMap& other);
  CGenericModMap& operator=(const CGenericModMap& other) {
    CopyInfo(other);
    return *this;
  }
  ~CGenericModMap() override = default;

  // The one-point map: its symbol at I = 1.0, Q = 0.0.
  virtual void ResetInfo();
  // Builds the map from points; no points resets it. Refuses a null list with a count,
  // more than 256 points and points that are not finite, before changing anything.
  virtual void Init(const ConstellPoint* constellation, uint32_t constellLen);
  void CopyInfo(const CGenericModMap& other);

  uint8_t ModLevel() const override { return modLevel_; }
  uint32_t NumOfSymbols() const override { return numOfSymbols_; }
  void Transform(const unsigned char* src, uint32_t srcLen, unsigned char* dst, uint32_t& dstLen,
                 bool& unchanged) const override {
    StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), dst, dstLen, unchanged);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* ids) const override {
    StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), ids);
  }
  void Transform(const unsigned char* src, uint32_t srcLen, std::vector<uint32_t>* iIds,
                 std::vector<uint32_t>* qIds) const override {
    StandardTransform(src, srcLen, numOfSymbols_, idxMap_.data(), iIds, qIds);
  }
  const ConstellPoint* GetConstell(uint32_t* constellLen) const override {
    if (constellLen != nullptr) *constellLen = numOfSymbols_;
    return constell_.data();
  }
  uint32_t GetConstellLen() const override { return numOfSymbols_; }
  const double* GetIQLevels(uint32_t* numLevels) const override {
    if (numLevels != nullptr) *numLevels = static_cast<uint32_t>(iqLevels_.size());
    return iqLevels_.data();
  }
  uint32_t GetNumIQLevels() const override { return static_cast<uint32_t>(iqLevels_.size()); }
  // bitsRate over the bits a table index carries (at least 1); ModLevel() stays 0.
  double CalcSymbolRate(double bitsRate) const override;
  double GetRefAmplitude() const override { return refAmpl_; }

  // Symbol bytes to point ids as bytes (dst may be null: size query).
  static void StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                const SymbolIdx* mapTable, unsigned char* dst, uint32_t& dstLen,
                                bool& unchanged);
  // Symbol bytes to point ids.
  static void StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                const SymbolIdx* mapTable, std::vector<uint32_t>* pConstellIds);
  // Symbol bytes to I-level and Q-level ids.
  static void StandardTransform(const unsigned char* src, uint32_t srcLen, uint32_t numOfSymbols,
                                const SymbolIdx* mapTable, std::vector<uint32_t>* pILevelsIds,
                                std::vector<uint32_t>* pQLevelsIds);

 protected:
  uint8_t modLevel_ = 0;
  uint32_t numOfSymbols_ = 0;
  std::vector<ConstellPoint> constell_;
  double refAmpl_ = 1.0;
  std::vector<double> iqLevels_;
  std::vector<SymbolIdx> idxMap_;
};

}  // namespace KavorElectronics::WavGen::ModCore
