#pragma once
// A symbol list mapped for the I/Q engine: per symbol one level id on the I axis and one
// on the Q axis, the map's level table, its reference level (the largest absolute value)
// and, per axis, how many distinct level ids occur.
#include <array>
#include <cstdint>
#include <vector>

#include "wavgen/core/IQAxis.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/digmod/ILevels.h"

namespace KavorElectronics::WavGen::ModCore {

class ModIQList : public ILevels {
 public:
  ModIQList() = default;
  // Init may raise (see there).
  ModIQList(const IDigModMap& map, const unsigned char* symbols, uint32_t numSymbols);
  ModIQList(const ModIQList& other) { Copy(other); }
  ModIQList& operator=(const ModIQList& other) {
    Copy(other);
    return *this;
  }
  ~ModIQList() override = default;

  // Maps the list through the map's I/Q transform. Raises std::runtime_error
  // "Assertion failed: ..." when the map gives the axes different lengths or has no levels,
  // and std::out_of_range for a level id not below the level count; the list is then left
  // as far as it got.
  void Init(const IDigModMap& map, const unsigned char* symbols, uint32_t numSymbols);
  void ResetInfo();
  void Copy(const ModIQList& other);

  uint32_t ListLength() const { return listLength_; }
  uint32_t NumOfVals(IQAxis axis) const { return numOfVals_[axis]; }
  // The level id of every symbol on the axis; null for an empty list.
  const uint32_t* LevelsIds(IQAxis axis) const {
    return pLevelsIds_[axis].empty() ? nullptr : pLevelsIds_[axis].data();
  }

  // ILevels
  const double* Levels(unsigned int* count) const override {
    if (count != nullptr) *count = numLevels_;
    return levels_.empty() ? nullptr : levels_.data();
  }
  double RefLevel() const override { return refLevel_; }

 private:
  uint32_t listLength_ = 0;
  std::array<std::vector<uint32_t>, kNumIQAxes> pLevelsIds_;
  std::array<uint32_t, kNumIQAxes> numOfVals_{};
  std::vector<double> levels_;
  uint32_t numLevels_ = 0;
  double refLevel_ = 0.0;
};

}  // namespace KavorElectronics::WavGen::ModCore
