// Life cycle of the I/Q engine: binding, reset, copy and comparison of the plan.
#include "wavgen/digmod/CDigIQMod.h"

#include <algorithm>
#include <cstring>

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Lets readers treat a missing per-axis list as empty; the function-local static gives one empty
// vector per element type, so the returned reference never dangles.
template <class T>
const std::vector<T>& ListOrEmpty(const std::unique_ptr<std::vector<T>>& p) {
  static const std::vector<T> kEmpty;
  return p ? *p : kEmpty;
}

// A missing list counts as size 0, so IsEqual treats missing and empty lists as the same.
template <class T>
size_t SizeOf(const std::unique_ptr<std::vector<T>>& p) {
  return p ? p->size() : 0;
}

}  // namespace

// The views are bound before the reset; pConsts_ stays null and no lists exist until Init, and
// ResetInfo skips lists that do not exist.
CDigIQMod::CDigIQMod() {
  BindScripts();
  CDigIQMod::ResetInfo();
}

CDigIQMod::CDigIQMod(const IMCConsts& consts, ::ILogger* logger) {
  BindScripts();
  CDigIQMod::Init(consts, logger);
}

CDigIQMod::~CDigIQMod() = default;

// CopyInfo never touches scripts_, so each view stays bound to the engine that constructed it.
void CDigIQMod::BindScripts() {
  scripts_[I].Init(this, I);
  scripts_[Q].Init(this, Q);
}

// Creates only the lists that are missing, so lists that already exist keep their contents.
void CDigIQMod::CreateLists() {
  for (uint32_t a = 0; a < kNumIQAxes; ++a) {
    if (!srcSymbols_[a]) srcSymbols_[a] = std::make_unique<std::vector<uint32_t>>();
    if (!srcSegments_[a]) srcSegments_[a] = std::make_unique<std::vector<SrcSeg>>();
    if (!seqSteps_[a]) seqSteps_[a] = std::make_unique<std::vector<SeqStep>>();
  }
}

void CDigIQMod::Init(const IMCConsts& consts, ::ILogger* logger) {
  pConsts_ = &consts;
  pLogger_ = logger;
  CreateLists();
  ResetInfo();
}

// Lists are emptied, not freed; pConsts_, pLogger_ and markerSymbol_ survive. The carrier defaults
// are sine on both axes, with Q at 90 degrees.
void CDigIQMod::ResetInfo() {
  sclk_ = 0.0;
  symbolLen_ = 0;
  cwCycleLen_ = 0;
  numDuplicates_ = 0;
  listLength_ = 0;
  for (uint32_t a = 0; a < kNumIQAxes; ++a) {
    if (srcSymbols_[a]) srcSymbols_[a]->clear();
    if (srcSegments_[a]) srcSegments_[a]->clear();
    if (seqSteps_[a]) seqSteps_[a]->clear();
  }
  levels_ = {};
  numLevels_ = 0;
  cwShape_ = {WaveShape::Sine, WaveShape::Sine};
  cwPhase_ = {0.0, 90.0};
  refLevel_ = 0.0;
}

// CreateLists must run before the dereferences below; a list the source lacks is copied as empty.
// markerSymbol_, scripts_ and the work figures are not copied.
void CDigIQMod::CopyInfo(const CDigIQMod& other) {
  if (&other == this) return;
  pConsts_ = other.pConsts_;
  levels_ = other.levels_;  // keeps the storage when the counts agree
  numLevels_ = other.numLevels_;
  CreateLists();
  for (uint32_t a = 0; a < kNumIQAxes; ++a) {
    *srcSymbols_[a] = ListOrEmpty(other.srcSymbols_[a]);
    *srcSegments_[a] = ListOrEmpty(other.srcSegments_[a]);
    *seqSteps_[a] = ListOrEmpty(other.seqSteps_[a]);
    cwShape_[a] = other.cwShape_[a];
    cwPhase_[a] = other.cwPhase_[a];
  }
  refLevel_ = other.refLevel_;
  listLength_ = other.listLength_;
  sclk_ = other.sclk_;
  symbolLen_ = other.symbolLen_;
  cwCycleLen_ = other.cwCycleLen_;
  numDuplicates_ = other.numDuplicates_;
  pLogger_ = other.pLogger_;
}

// The scalars are checked first, then list sizes, then levels, with element-wise list comparison
// last, so most mismatches end early. Because the level check is byte-wise, 0.0 and -0.0 differ.
bool CDigIQMod::IsEqual(const CDigIQMod& other) const {
  if (&other == this) return true;
  if (sclk_ != other.sclk_ || symbolLen_ != other.symbolLen_ || cwCycleLen_ != other.cwCycleLen_ ||
      numDuplicates_ != other.numDuplicates_ || refLevel_ != other.refLevel_ || numLevels_ != other.numLevels_ ||
      listLength_ != other.listLength_) {
    return false;
  }
  for (uint32_t a = 0; a < kNumIQAxes; ++a) {
    if (SizeOf(srcSymbols_[a]) != SizeOf(other.srcSymbols_[a]) ||
        SizeOf(srcSegments_[a]) != SizeOf(other.srcSegments_[a]) ||
        SizeOf(seqSteps_[a]) != SizeOf(other.seqSteps_[a]) || cwShape_[a] != other.cwShape_[a] ||
        cwPhase_[a] != other.cwPhase_[a]) {
      return false;
    }
  }
  // The level tables byte for byte.
  if (levels_.size() != other.levels_.size() ||
      (!levels_.empty() && std::memcmp(levels_.data(), other.levels_.data(), levels_.size() * sizeof(double)) != 0)) {
    return false;
  }
  for (uint32_t a = 0; a < kNumIQAxes; ++a) {
    if (ListOrEmpty(srcSymbols_[a]) != ListOrEmpty(other.srcSymbols_[a]) ||
        ListOrEmpty(srcSegments_[a]) != ListOrEmpty(other.srcSegments_[a]) ||
        ListOrEmpty(seqSteps_[a]) != ListOrEmpty(other.seqSteps_[a])) {
      return false;
    }
  }
  return true;
}

// The count comes from numLevels_, and the pointer is null for an empty table.
const double* CDigIQMod::Levels(unsigned int* count) const {
  if (count != nullptr) *count = numLevels_;
  return levels_.empty() ? nullptr : levels_.data();
}

// Relies on levels_.size() matching numLevels_: going from 4 levels to 4 reuses the storage, while
// going from 4 to 8 allocates 8 zeroed entries before the copy.
void CDigIQMod::TakeLevels(const ModIQList& modIQList) {
  unsigned int n = 0;
  const double* levels = modIQList.Levels(&n);
  if (n != numLevels_) levels_ = std::vector<double>(n);
  if (n != 0) std::copy(levels, levels + n, levels_.begin());
  numLevels_ = n;
  refLevel_ = modIQList.RefLevel();
  listLength_ = modIQList.ListLength();
}

// Mask 0 tells the caller there is nothing to set.
uint32_t CDigIQMod::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (ampl != nullptr) *ampl = 0.0f;
  if (offs != nullptr) *offs = 0.0f;
  return 0;
}

// The axis indexes the per-axis arrays directly, so it must be below kNumIQAxes.
const std::vector<uint32_t>& CDigIQMod::SrcSymbols(IQAxis axis) const { return ListOrEmpty(srcSymbols_[axis]); }
const std::vector<CDigIQMod::SrcSeg>& CDigIQMod::SrcSegments(IQAxis axis) const {
  return ListOrEmpty(srcSegments_[axis]);
}
const std::vector<CDigIQMod::SeqStep>& CDigIQMod::SeqSteps(IQAxis axis) const { return ListOrEmpty(seqSteps_[axis]); }

}  // namespace KavorElectronics::WavGen::ModCore
