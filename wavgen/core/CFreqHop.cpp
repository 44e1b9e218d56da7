// The frequency hop engine's lifecycle and the read side of its script.
#include "wavgen/core/CFreqHop.h"

#include <cmath>

#include "wavgen/core/LibAssert.h"
#include "wavgen/core/Limits.h"
#include "wavgen/core/RatioApprox.h"

namespace KavorElectronics::WavGen::ModCore {

CFreqHop::CFreqHop() { ResetInfo(); }

// Goes through Init, so it runs the same bound checks and ends with the same reset.
CFreqHop::CFreqHop(const IMCConsts& consts, ::ILogger* logger) { Init(consts, logger); }

CFreqHop::~CFreqHop() = default;

void CFreqHop::Init(const IMCConsts& consts, ::ILogger* logger) {
  // Both pointers must be stored before the checks below, because the carrier bounds are read
  // through pConstants_.
  pConstants_ = &consts;
  pLogger_ = logger;
  LibAssert(CwIFreqUpperBound() <= static_cast<double>(Limits::uint_type_max),
            "CwIFreqUpperBound() <= Limits::uint_type_max");
  LibAssert(CwIFreqLowerBound() <= static_cast<double>(Limits::uint_type_max),
            "CwIFreqLowerBound() <= Limits::uint_type_max");
  // Runs after binding, so sclk_ gets DefaultSclk of the new constants rather than an empty ratio.
  ResetInfo();
}

void CFreqHop::ResetInfo() {
  seqSteps_.clear();
  srcSegs_.clear();
  udSects_.clear();
  hopMrks_.clear();
  totTime_ = totCycles_ = maxTimeTol_ = extremeTFactor_ = actTFactor_ = 0.0;
  maxFreqTol_ = actFreqTol_ = maxPhaseGap_ = actPhaseGap_ = 0.0;
  rSclkLowBound_ = rSclkHighBound_ = minTFactor_ = maxTFactor_ = 0.0;
  maxCwIFreq_ = RatioT();
  minCwIFreq_ = RatioT();
  nDups_ = minNDups_ = maxNDups_ = markedSect_ = 0;
  cwShape_ = 0;
  vBuffLen_ = sumSegsLen_ = totMemUsed_ = totRepeats_ = 0;
  // The default constructor calls this while unbound. There sclk_ stays an empty RatioT, because
  // DefaultSclk would dereference pConstants_.
  sclk_ = pConstants_ != nullptr ? DefaultSclk() : RatioT();
  // The search and pass counters restart, but their limits chunkSearchLimit_ and buildPassLimit_
  // keep their current values.
  chunkSearchSteps_ = 0;
  buildPasses_ = 0;
  strategyPasses_.fill(0);
  builtBy_ = 0;
}

// Self-copy returns at once. The search counters, pass counters, builtBy_ and both limits are not
// taken over and keep this engine's values.
void CFreqHop::Copy(const CFreqHop& other) {
  if (&other == this) return;
  pConstants_ = other.pConstants_;
  udSects_ = other.udSects_;
  maxCwIFreq_ = other.maxCwIFreq_;
  minCwIFreq_ = other.minCwIFreq_;
  totTime_ = other.totTime_;
  totCycles_ = other.totCycles_;
  maxTimeTol_ = other.maxTimeTol_;
  extremeTFactor_ = other.extremeTFactor_;
  actTFactor_ = other.actTFactor_;
  sclk_ = other.sclk_;
  nDups_ = other.nDups_;
  maxFreqTol_ = other.maxFreqTol_;
  actFreqTol_ = other.actFreqTol_;
  maxPhaseGap_ = other.maxPhaseGap_;
  actPhaseGap_ = other.actPhaseGap_;
  vBuffLen_ = other.vBuffLen_;
  sumSegsLen_ = other.sumSegsLen_;
  totMemUsed_ = other.totMemUsed_;
  totRepeats_ = other.totRepeats_;
  rSclkLowBound_ = other.rSclkLowBound_;
  rSclkHighBound_ = other.rSclkHighBound_;
  minTFactor_ = other.minTFactor_;
  maxTFactor_ = other.maxTFactor_;
  minNDups_ = other.minNDups_;
  maxNDups_ = other.maxNDups_;
  seqSteps_ = other.seqSteps_;
  srcSegs_ = other.srcSegs_;
  hopMrks_ = other.hopMrks_;
  markedSect_ = other.markedSect_;
  cwShape_ = other.cwShape_;
  pLogger_ = other.pLogger_;
}

bool CFreqHop::IsEqual(const CFreqHop& other) const {
  if (&other == this) return true;
  const CFreqHop& o = other;
  const bool scalars =
      pConstants_ == o.pConstants_ && maxCwIFreq_ == o.maxCwIFreq_ && minCwIFreq_ == o.minCwIFreq_ &&
      totTime_ == o.totTime_ && totCycles_ == o.totCycles_ && maxTimeTol_ == o.maxTimeTol_ &&
      extremeTFactor_ == o.extremeTFactor_ && actTFactor_ == o.actTFactor_ && sclk_ == o.sclk_ &&
      nDups_ == o.nDups_ && maxFreqTol_ == o.maxFreqTol_ && actFreqTol_ == o.actFreqTol_ &&
      maxPhaseGap_ == o.maxPhaseGap_ && actPhaseGap_ == o.actPhaseGap_ && vBuffLen_ == o.vBuffLen_ &&
      totMemUsed_ == o.totMemUsed_ && rSclkLowBound_ == o.rSclkLowBound_ && rSclkHighBound_ == o.rSclkHighBound_ &&
      minTFactor_ == o.minTFactor_ && maxTFactor_ == o.maxTFactor_ && minNDups_ == o.minNDups_ &&
      maxNDups_ == o.maxNDups_ && totRepeats_ == o.totRepeats_ && sumSegsLen_ == o.sumSegsLen_ &&
      markedSect_ == o.markedSect_ && cwShape_ == o.cwShape_;
  // Scalars are compared first, so the section-by-section loops run only when every stored number
  // and pointer already match.
  if (!scalars) return false;
  if (hopMrks_.size() != o.hopMrks_.size() || seqSteps_.size() != o.seqSteps_.size() ||
      srcSegs_.size() != o.srcSegs_.size()) {
    return false;
  }
  if (hopMrks_.empty() && seqSteps_.empty() && srcSegs_.empty()) return true;
  // GetNumSeqLines is 0 unless the total repeat count exceeds 1. In that case the steps themselves
  // are never compared, only their counts above.
  const uint32_t nLines = GetNumSeqLines();
  for (uint32_t i = 0; i < nLines; ++i) {
    uint32_t s1 = 0, r1 = 0, s2 = 0, r2 = 0;
    uint8_t f1 = 0, f2 = 0;
    // A line that either engine cannot report counts as a difference.
    if (!GetSeqLine(i, s1, r1, f1) || !o.GetSeqLine(i, s2, r2, f2)) return false;
    if (s1 != s2 || r1 != r2 || f1 != f2) return false;
  }
  for (size_t i = 0; i < hopMrks_.size(); ++i) {
    const HopMarker& a = hopMrks_[i];
    const HopMarker& b = o.hopMrks_[i];
    if (a.SectIdx != b.SectIdx || a.SeqLine != b.SeqLine || a.Repeat != b.Repeat || a.Offset != b.Offset) {
      return false;
    }
  }
  return true;
}

// Requires a bound engine, like every bound helper below; only GetSclk checks for null.
double CFreqHop::FreqResolution() const { return pConstants_->FreqResolution(); }

double CFreqHop::TimeResolution() const { return 1.0 / FreqResolution(); }

CFreqHop::RatioT CFreqHop::DefaultSclk() const {
  // The relative default clock DefSclk / FreqResolution goes to RatioApprox with 4294967295, the
  // largest 32-bit value, as its bound. For example, DefSclk 1e9 at resolution 1 gives the ratio
  // 1e9.
  return RatioApprox<unsigned long long>(pConstants_->DefSclk() * TimeResolution(), 4294967295u);
}

// Rounded up so the integer range stays inside the Hz range. MinCwFreq 10.5 at resolution 1 gives
// 11.
double CFreqHop::CwIFreqLowerBound() const { return std::ceil(pConstants_->MinCwFreq() / FreqResolution()); }

// Rounded down for the same reason: MaxCwFreq 20.7 at resolution 1 gives 20.
double CFreqHop::CwIFreqUpperBound() const { return std::floor(pConstants_->MaxCwFreq() / FreqResolution()); }

// In the same units as sclk_, so the two bounds can be compared directly with a candidate clock.
double CFreqHop::RSclkLowerBound() const { return pConstants_->MinSclk() * TimeResolution(); }

double CFreqHop::RSclkUpperBound() const { return pConstants_->MaxSclk() * TimeResolution(); }

uint32_t CFreqHop::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (ampl != nullptr) *ampl = 0.0f;
  if (offs != nullptr) *offs = 0.0f;
  return 0;
}

double CFreqHop::GetSclk() const {
  if (pConstants_ == nullptr) return 0.0;
  // Converts the relative clock back to Hz. An rSclk of 1e9 at resolution 0.5 gives 5e8.
  return static_cast<double>(sclk_) * FreqResolution();
}

uint32_t CFreqHop::GetNumSegs() const { return static_cast<uint32_t>(srcSegs_.size()); }

// Narrowed to 32 bits for the script interface, as is the memory total below.
uint32_t CFreqHop::GetSumSegsLen() const { return static_cast<uint32_t>(sumSegsLen_); }

uint32_t CFreqHop::GetTotMemUsed() const { return static_cast<uint32_t>(totMemUsed_); }

// A single pass, or an empty design with 0 repeats, counts as not needing the sequencer.
bool CFreqHop::IsSequencerUsed() const { return totRepeats_ > 1; }

uint32_t CFreqHop::GetNumSeqLines() const {
  // Without the sequencer 0 lines are reported, even when seqSteps_ holds a step.
  return IsSequencerUsed() ? static_cast<uint32_t>(seqSteps_.size()) : 0;
}

}  // namespace KavorElectronics::WavGen::ModCore
