// The amplitude/phase hop engine: construction, binding, reset, copy, comparison, the
// orderings of its records and the plain accessors.
#include "wavgen/core/CAPHop.h"

#include <bit>
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

namespace {

// Compares bit patterns rather than values, so two NaNs with the same bits count as equal while
// 0.0 and -0.0 do not.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Unequal sizes fail at once; otherwise each element is compared by its bits, so equal contents in
// the same order are needed.
bool SameTable(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameBits(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

// ---- records ----

int CAPHop::Chunk::Compare(const Chunk* a, const Chunk* b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  // Shorter length gives +1. For example, lengths 8 and 12 give +1; phase and amplitude index only
  // decide when the lengths match.
  if (a->length != b->length) return a->length < b->length ? 1 : -1;
  if (a->phase != b->phase) return a->phase < b->phase ? 1 : -1;
  if (a->iAmpl != b->iAmpl) return a->iAmpl < b->iAmpl ? 1 : -1;
  return 0;
}

// The pointer is taken once from the chunk list, so that list must not grow or be reallocated
// while this comparator is in use.
CAPHop::SubIntervalComp::SubIntervalComp(const std::vector<Chunk>& chunks) : pChunks_(chunks.data()) {}

int CAPHop::SubIntervalComp::CompareBySrcSeg(const SubInterval* a, const SubInterval* b) const {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  const bool aEmpty = a->IsEmpty();
  const bool bEmpty = b->IsEmpty();
  // Only when both runs hold samples are their chunks compared. The earlier null checks and the
  // empty cases below give the empty ones their place last under operator().
  if (!aEmpty && !bEmpty) {
    // Walks the common prefix of the two runs, which both index into the same chunk list through
    // iChunk.
    const uint32_t n = a->nChunks < b->nChunks ? a->nChunks : b->nChunks;
    for (uint32_t i = 0; i < n; ++i) {
      const int c = Chunk::Compare(pChunks_ + a->iChunk + i, pChunks_ + b->iChunk + i);
      if (c != 0) return c;
    }
    // With an equal prefix, the run with fewer chunks gets +1. For example, runs of 2 and 3
    // matching chunks give +1 for the 2-chunk run.
    if (a->nChunks == b->nChunks) return 0;
    return a->nChunks < b->nChunks ? 1 : -1;
  }
  // Both empty gives 0, only a empty gives -1, and only b empty gives +1.
  if (aEmpty) return bEmpty ? 0 : -1;
  return 1;
}

// ---- lifecycle ----

CAPHop::CAPHop() { ResetInfo(); }

// Only binds the constants and logger; the other fields keep their in-class defaults rather than
// going through ResetInfo.
CAPHop::CAPHop(const IMCConsts& cc, ::ILogger* logger) { Init(cc, logger); }

void CAPHop::Init(const IMCConsts& cc, ::ILogger* logger) {
  pConstants_ = &cc;
  pLogger_ = logger;
}

// Clears the design back to its defaults but keeps the bound constants, the logger and the scratch
// sub-interval list.
void CAPHop::ResetInfo() {
  hopSecs_.clear();
  numHopSects_ = 0;
  amplTbl_.clear();
  outAmpl_ = 1.0;
  phaseTbl_.clear();
  dwTmTbl_.clear();
  cwFreq_ = 0.0;
  freqTol_ = 0.0;
  requiredTime_ = 0.0;
  dwTmTol_ = 0.0;
  sclk_ = 0.0;
  cwLen_ = 0;
  dwTimesFactor_ = 1.0;
  nDups_ = 1;
  vbuffLen_ = 0;
  sumSegsLen_ = 0;
  totMemUsed_ = 0;
  useSequencer_ = false;
  chunks_.clear();
  srcSegs_.clear();
  seqSteps_.clear();
  markers_.clear();
  markedHopIdx_ = 0;
  cwShape_ = 0;
}

// Copies the bindings as well as the design; the scratch sub-intervals stay with this engine.
void CAPHop::CopyInfo(const CAPHop& other) {
  if (&other == this) return;
  pConstants_ = other.pConstants_;
  pLogger_ = other.pLogger_;
  hopSecs_ = other.hopSecs_;
  numHopSects_ = other.numHopSects_;
  amplTbl_ = other.amplTbl_;
  outAmpl_ = other.outAmpl_;
  phaseTbl_ = other.phaseTbl_;
  dwTmTbl_ = other.dwTmTbl_;
  cwFreq_ = other.cwFreq_;
  freqTol_ = other.freqTol_;
  requiredTime_ = other.requiredTime_;
  dwTmTol_ = other.dwTmTol_;
  sclk_ = other.sclk_;
  cwLen_ = other.cwLen_;
  dwTimesFactor_ = other.dwTimesFactor_;
  nDups_ = other.nDups_;
  vbuffLen_ = other.vbuffLen_;
  sumSegsLen_ = other.sumSegsLen_;
  totMemUsed_ = other.totMemUsed_;
  useSequencer_ = other.useSequencer_;
  chunks_ = other.chunks_;
  srcSegs_ = other.srcSegs_;
  seqSteps_ = other.seqSteps_;
  markers_ = other.markers_;
  markedHopIdx_ = other.markedHopIdx_;
  cwShape_ = other.cwShape_;
}

bool CAPHop::IsEqual(const CAPHop& other) const {
  if (&other == this) return true;
  // Scalars and list sizes are checked first, so the element loops below can index both sides with
  // the same i. The logger takes no part in equality.
  if (pConstants_ != other.pConstants_ || cwShape_ != other.cwShape_ || markedHopIdx_ != other.markedHopIdx_ ||
      outAmpl_ != other.outAmpl_ || cwFreq_ != other.cwFreq_ || cwLen_ != other.cwLen_ || sclk_ != other.sclk_ ||
      dwTimesFactor_ != other.dwTimesFactor_ || nDups_ != other.nDups_ || vbuffLen_ != other.vbuffLen_ ||
      sumSegsLen_ != other.sumSegsLen_ || freqTol_ != other.freqTol_ || dwTmTol_ != other.dwTmTol_ ||
      requiredTime_ != other.requiredTime_ || totMemUsed_ != other.totMemUsed_ ||
      useSequencer_ != other.useSequencer_ || numHopSects_ != other.numHopSects_ ||
      amplTbl_.size() != other.amplTbl_.size() || phaseTbl_.size() != other.phaseTbl_.size() ||
      dwTmTbl_.size() != other.dwTmTbl_.size() || srcSegs_.size() != other.srcSegs_.size() ||
      seqSteps_.size() != other.seqSteps_.size() || markers_.size() != other.markers_.size() ||
      chunks_.size() != other.chunks_.size() || hopSecs_.size() != other.hopSecs_.size()) {
    return false;
  }
  for (size_t i = 0; i < hopSecs_.size(); ++i) {
    const HopSec& a = hopSecs_[i];
    const HopSec& b = other.hopSecs_[i];
    if (a.iAmpl != b.iAmpl || a.iPhase != b.iPhase || a.iDwTime != b.iDwTime) return false;
  }
  // Table doubles are compared by bits, while the scalar doubles above use !=.
  if (!SameTable(amplTbl_, other.amplTbl_) || !SameTable(phaseTbl_, other.phaseTbl_) ||
      !SameTable(dwTmTbl_, other.dwTmTbl_)) {
    return false;
  }
  for (size_t i = 0; i < srcSegs_.size(); ++i) {
    const SrcSeg& a = srcSegs_[i];
    const SrcSeg& b = other.srcSegs_[i];
    if (a.iChunk != b.iChunk || a.nChunks != b.nChunks || a.length != b.length || a.offset != b.offset) return false;
  }
  for (size_t i = 0; i < seqSteps_.size(); ++i) {
    if (seqSteps_[i].iSeg != other.seqSteps_[i].iSeg || seqSteps_[i].nRepeats != other.seqSteps_[i].nRepeats) {
      return false;
    }
  }
  for (size_t i = 0; i < markers_.size(); ++i) {
    if (markers_[i].iHop != other.markers_[i].iHop || markers_[i].pos != other.markers_[i].pos) return false;
  }
  for (size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& a = chunks_[i];
    const Chunk& b = other.chunks_[i];
    // Unlike Chunk::Compare, equality here also includes cwOffset, and the phase is compared by
    // its bits.
    if (a.length != b.length || a.cwOffset != b.cwOffset || a.iAmpl != b.iAmpl || !SameBits(a.phase, b.phase)) {
      return false;
    }
  }
  return true;
}

// Returns 1 on every call; a null output pointer is simply skipped.
uint32_t CAPHop::ShouldSetOutputSettings(float* ampl, float* offs) const {
  if (ampl != nullptr) *ampl = static_cast<float>(outAmpl_);
  if (offs != nullptr) *offs = 0.0f;
  return 1;
}

}  // namespace KavorElectronics::WavGen::ModCore
