/*
 * Builds and copies the I/Q form of a symbol list. Init first clears all state with ResetInfo, so
 * data of an earlier list never mixes with the new one. It then runs the map's two-axis transform,
 * copies the map's level table, and takes the largest absolute level as the reference level.
 * Finally it counts the distinct level ids on each axis. Copy duplicates every member field by
 * field.
 */
#include "wavgen/digmod/ModIQList.h"

#include <cmath>

#include "wavgen/core/LibAssert.h"

namespace KavorElectronics::WavGen::ModCore {

ModIQList::ModIQList(const IDigModMap& map, const unsigned char* symbols, uint32_t numSymbols) {
  Init(map, symbols, numSymbols);
}

void ModIQList::ResetInfo() {
  levels_.clear();
  levels_.shrink_to_fit();
  numLevels_ = 0;
  listLength_ = 0;
  refLevel_ = 0.0;
  for (auto& ids : pLevelsIds_) ids.clear();
  numOfVals_ = {};
}

void ModIQList::Init(const IDigModMap& map, const unsigned char* symbols, uint32_t numSymbols) {
  ResetInfo();
  map.Transform(symbols, numSymbols, &pLevelsIds_[I], &pLevelsIds_[Q]);
  LibAssert(pLevelsIds_[I].size() == pLevelsIds_[Q].size(),
            "pLevelsIds_[IAxis]->size() == pLevelsIds_[QAxis]->size()");
  listLength_ = static_cast<uint32_t>(pLevelsIds_[I].size());
  numLevels_ = map.GetNumIQLevels();
  LibAssert(numLevels_ > 0, "numLevels_ > 0");
  const double* levels = map.GetIQLevels(nullptr);
  levels_.assign(levels, levels + numLevels_);
  refLevel_ = 0.0;
  // The reference is the largest magnitude; levels {-3, -1, 1, 3} give 3.0, and starting at 0.0
  // keeps it non-negative.
  for (double v : levels_) refLevel_ = std::fmax(refLevel_, std::fabs(v));
  for (uint32_t axis = 0; axis < kNumIQAxes; ++axis) {
    std::vector<char> used(numLevels_, 0);
    // There is one flag per level, and counting the set flags gives the number of distinct ids.
    // For example, ids {0, 2, 2} over 4 levels give 2.
    for (uint32_t id : pLevelsIds_[axis]) used.at(id) = 1;  // std::out_of_range for a stray id
    uint32_t n = 0;
    for (char u : used) n += u != 0;
    numOfVals_[axis] = n;
  }
}

void ModIQList::Copy(const ModIQList& other) {
  if (&other == this) return;
  listLength_ = other.listLength_;
  pLevelsIds_ = other.pLevelsIds_;
  numOfVals_ = other.numOfVals_;
  levels_ = other.levels_;
  numLevels_ = other.numLevels_;
  refLevel_ = other.refLevel_;
}

}  // namespace KavorElectronics::WavGen::ModCore
