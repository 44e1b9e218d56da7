// Layout A of the I/Q engine: one segment per distinct level (per distinct (I, Q) pair in
// the I/Q-compatible mode), exactly one symbol long, played by one sequence line per run of
// equal symbols.
#include <cmath>

#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

bool CDigIQMod::TrySymbolPerSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t numSegs, double symbolRate,
                                double cwFreq, const IMCConsts* pcc, double& sclk, uint32_t& symbolLen,
                                uint32_t& cwCycleLen, WorkBudget* budget) {
  const IMCConsts& cc = *pcc;
  const uint32_t ppa = cc.PtsPerAddr();
  if (ppa == 0) return false;
  if (cc.MinSegLen() > maxSymbolLen || cc.IdlePtsPerSeg() * numSegs >= cc.MaxMemCapacity()) return false;
  const uint32_t lo = std::max(cc.MinSegLen(), minSymbolLen);
  uint32_t hi = std::min(cc.MaxSegLen(), maxSymbolLen);
  // Each segment's share of memory.
  const double share = static_cast<double>(cc.MaxMemCapacity()) / static_cast<double>(numSegs) -
                       static_cast<double>(cc.IdlePtsPerSeg());
  if (static_cast<double>(hi) > share) hi = FreqHopNumeric::ToU32(std::floor(share / ppa)) * ppa;
  if (hi < lo || hi % ppa != 0 || hi > cc.MaxSegLen() || lo % ppa != 0 || lo < cc.MinSegLen() ||
      hi * symbolRate > cc.MaxSclk() || lo * symbolRate < cc.MinSclk()) {
    return false;
  }
  // Without a carrier the shortest symbol, and so the lowest clock, wins.
  symbolLen = lo;
  cwCycleLen = 1;
  sclk = lo * symbolRate;
  bool found = cwFreq >= 0;
  if (cwFreq > 0) {
    found = false;
    double best = 0.0;
    const DigIQ::CwLimits limits(cc);
    // Longest symbol first; an equal error replaces the earlier candidate, so on a tie the
    // shorter symbol wins.
    for (int64_t step = hi; step >= lo; step -= ppa) {
      SpendWork(budget, 1);
      const auto len = static_cast<uint32_t>(step);
      const double s = len * symbolRate;
      uint32_t cycle = 0;
      double ratio = 0.0;
      if (DigIQ::CwCycleChoice(s, cwFreq, len, limits, cycle, ratio, found ? &best : nullptr, budget) !=
          DigIQ::CwResult::True) {
        continue;
      }
      const double err = std::fabs(ratio - 1.0);
      if (found && err > best) continue;
      found = true;
      cwCycleLen = cycle;
      symbolLen = len;
      sclk = s;
      best = err;
      if (best * cwFreq <= cc.FreqResolution()) return true;
    }
  }
  return found;
}

bool CDigIQMod::BuildWithSymbolPerSeg(const ModIQList& modIQList, double sclk, uint32_t symbolLen,
                                      uint32_t cwCycleLen) {
  return DigIQ::RunReported("BuildWithSymbolPerSeg", [&] {
    ResetInfo();
    sclk_ = sclk;
    symbolLen_ = symbolLen;
    cwCycleLen_ = cwCycleLen;
    const bool ok = FillSymbolPerSeg(modIQList, false);
    LibAssert(!ok || ValidateResults(), "!ok || true == ValidateResults()");
    return ok;
  });
}

bool CDigIQMod::BuildWithSymbolPerSeg2(const ModIQList& modIQList, double sclk, uint32_t symbolLen,
                                       uint32_t cwCycleLen) {
  return DigIQ::RunReported("BuildWithSymbolPerSeg2", [&] {
    ResetInfo();
    sclk_ = sclk;
    symbolLen_ = symbolLen;
    cwCycleLen_ = cwCycleLen;
    const bool ok = FillSymbolPerSeg(modIQList, true);
    LibAssert(!ok || ValidateResults(), "!ok || true == ValidateResults()");
    return ok;
  });
}

bool CDigIQMod::FillSymbolPerSeg(const ModIQList& modIQList, bool compatible) {
  LibAssert(pConsts_ != nullptr && srcSymbols_[I] != nullptr, "__null != pConsts_");
  const IMCConsts& cc = *pConsts_;
  uint32_t d = 1;
  numDuplicates_ = d;
  const uint32_t n = modIQList.ListLength();
  // A short list is played d times in a row, so that it yields MinSeqSteps lines; a list
  // of one symbol is never repeated.
  if (n >= 2 && cc.MinSeqSteps() > n) {
    d = static_cast<uint32_t>(std::ceil(static_cast<double>(cc.MinSeqSteps()) / static_cast<double>(n)));
    numDuplicates_ = d;
  }
  const uint64_t total = static_cast<uint64_t>(n) * d;
  const uint32_t minSteps = cc.MinSeqSteps();
  const uint32_t maxRepeats = cc.MaxSeqStepRepeats();
  bool ok = true;
  for (const IQAxis axis : {I, Q}) {
    if (compatible && axis == Q) break;
    const uint32_t* ids = modIQList.LevelsIds(axis);
    const uint32_t* idsQ = modIQList.LevelsIds(Q);
    std::vector<uint32_t>& symbols = *srcSymbols_[axis];
    std::vector<uint32_t>& symbolsQ = *srcSymbols_[Q];
    std::vector<SrcSeg>& segs = *srcSegments_[axis];
    std::vector<SeqStep>& steps = *seqSteps_[axis];
    for (uint64_t i = 0; i < total; ++i) {
      const uint32_t v = ids[i % n];
      uint32_t idx = 0;
      if (compatible) {
        // The first position holding this (I, Q) pair; the two arrays grow together.
        const uint32_t vq = idsQ[i % n];
        size_t p = 0;
        while (p < symbols.size() && !(symbols[p] == v && p < symbolsQ.size() && symbolsQ[p] == vq)) ++p;
        if (p == symbols.size()) {
          LibAssert(symbolsQ.size() == p, "srcSymbols_[QAxis]->end() == QSymbolIt");
          symbols.push_back(v);
          symbolsQ.push_back(vq);
          segs.emplace_back(static_cast<uint32_t>(p), 1);
        }
        idx = static_cast<uint32_t>(p);
      } else {
        size_t p = 0;
        while (p < symbols.size() && symbols[p] != v) ++p;
        if (p == symbols.size()) {
          symbols.push_back(v);
          segs.emplace_back(static_cast<uint32_t>(p), 1);
        }
        idx = static_cast<uint32_t>(p);
      }
      // A run of equal symbols is one line; past MaxSeqStepRepeats it goes on in a new one.
      if (!steps.empty() && steps.back().segment == idx && steps.back().repeats < maxRepeats) {
        ++steps.back().repeats;
      } else {
        steps.emplace_back(idx, 1);
      }
    }
    // Too few lines for a sequence: split lines of several repeats into single plays.
    auto sequencerUsed = [&steps]() { return steps.size() >= 2 || (steps.size() == 1 && steps[0].repeats >= 2); };
    uint32_t m = static_cast<uint32_t>(steps.size());
    if (m != 0 && m < minSteps && sequencerUsed()) {
      for (uint32_t j = 0; j < m && m < minSteps; ++j) {
        const uint32_t r = steps[j].repeats;
        if (r <= 1) continue;
        uint32_t k = r - 1;
        if (m + k > minSteps) k = minSteps - m;
        steps[j].repeats -= k;
        const SeqStep single(steps[j].segment, 1);
        steps.insert(steps.begin() + j, k, single);
        j += k;
        m += k;
      }
    }
    // Silent limits; the other axis is still laid out.
    const uint64_t memory = (static_cast<uint64_t>(symbolLen_) + cc.IdlePtsPerSeg()) * segs.size();
    if (memory > cc.MaxMemCapacity()) ok = false;
    if (steps.size() > cc.MaxSeqLines()) ok = false;
    if (m != 0 && m < minSteps && sequencerUsed()) ok = false;
  }
  if (compatible && ok) {
    *srcSegments_[Q] = *srcSegments_[I];
    *seqSteps_[Q] = *seqSteps_[I];
  }
  return ok;
}

}  // namespace KavorElectronics::WavGen::ModCore
