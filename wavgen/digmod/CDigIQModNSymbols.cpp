// Layout C of the I/Q engine: the list, repeated nDups times, cut into chunks of chnkLen
// symbols plus one remainder segment; equal chunks share a segment and the sequencer plays
// the chunks in list order.
#include "wavgen/core/LibAssert.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

// Orders by carrier error, then by symbolLen x nDups; two entries equal on both are equivalent, so
// any further tie-break is the caller's (TryNSymbolsPerSeg adds k ascending).
bool CDigIQMod::BuildInfoComp::operator()(const BuildInfo& a, const BuildInfo& b) const {
  if (a.freqErr < b.freqErr) return true;
  if (a.freqErr == b.freqErr) return a.symbolLen * a.nDups < b.symbolLen * b.nDups;
  return false;
}

// Splits the list repeated nDups times into whole chunks plus a remainder. Example: numSymbols 10,
// nDups 1, chnkLen 4 gives total 10 and remSymbols 2; if 2 x symbolLen is a multiple of PtsPerAddr
// but below MinSegLen, remSymbols becomes 6 and numChnks is (10 - 6) / 4 = 1.
bool CDigIQMod::CalcNumChunks(uint32_t numSymbols, uint32_t nDups, uint32_t symbolLen, uint32_t chnkLen,
                              const IMCConsts* pcc, uint32_t& numChnks, uint32_t& remSymbols) {
  const IMCConsts& cc = *pcc;
  const uint32_t ppa = cc.PtsPerAddr();
  if (!cc.ValidSegLen(chnkLen * symbolLen) || ppa == 0 || chnkLen == 0) return false;
  const uint32_t total = numSymbols * nDups;
  remSymbols = total % chnkLen;
  if (remSymbols != 0) {
    uint32_t remLen = remSymbols * symbolLen;
    // The remainder's length must be whole addresses before any chunk is joined to it; a
    // misaligned remainder fails here rather than being padded.
    if (remLen % ppa != 0) return false;
    if (remLen < cc.MinSegLen()) {
      // Too short alone: one chunk joins the remainder.
      if (total < remSymbols + chnkLen) return false;
      remSymbols += chnkLen;
      remLen = remSymbols * symbolLen;
    }
    if (!cc.ValidSegLen(remLen)) return false;
  }
  if (total < remSymbols || (total - remSymbols) % chnkLen != 0) return false;
  // Only reached once remSymbols is settled, so numChnks counts just the shared-size chunks,
  // excluding any chunk folded into the remainder.
  numChnks = (total - remSymbols) / chnkLen;
  return true;
}

bool CDigIQMod::BuildWithNSymbolsPerSeg(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen,
                                        uint32_t numChnks, uint32_t remSymbols, uint32_t symbolLen,
                                        double symbolRate, uint32_t cwCycleLen) {
  // Both builders differ only in the compatible flag; RunReported turns any exception except a
  // reached work limit into a reported false.
  return DigIQ::RunReported("BuildWithNSymbolsPerSeg", [&] {
    return FillNSymbolsPerSeg(modIQList, nDups, chnkLen, numChnks, remSymbols, symbolLen, symbolRate, cwCycleLen,
                              false);
  });
}

bool CDigIQMod::BuildWithNSymbolsPerSeg2(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen,
                                         uint32_t numChnks, uint32_t remSymbols, uint32_t symbolLen,
                                         double symbolRate, uint32_t cwCycleLen) {
  return DigIQ::RunReported("BuildWithNSymbolsPerSeg2", [&] {
    return FillNSymbolsPerSeg(modIQList, nDups, chnkLen, numChnks, remSymbols, symbolLen, symbolRate, cwCycleLen,
                              true);
  });
}

bool CDigIQMod::FillNSymbolsPerSeg(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen, uint32_t numChnks,
                                   uint32_t remSymbols, uint32_t symbolLen, double symbolRate, uint32_t cwCycleLen,
                                   bool compatible) {
  // Starts from an empty plan. A false return below leaves partial segments and steps behind,
  // which BuildCandidate clears with ResetInfo.
  ResetInfo();
  LibAssert(pConsts_ != nullptr && srcSymbols_[I] != nullptr, "__null != pConsts_");
  const IMCConsts& cc = *pConsts_;
  const uint32_t n = modIQList.ListLength();
  LibAssert(cc.ValidSegLen(chnkLen * symbolLen), "cc.ValidSegLen(chnkLen * symbolLen)");
  LibAssert(remSymbols == 0 || cc.ValidSegLen(remSymbols * symbolLen), "cc.ValidSegLen(remSymbols * symbolLen)");
  // The split must cover the repeated list exactly, as CalcNumChunks makes it.
  LibAssert(n * nDups == numChnks * chnkLen + remSymbols,
            "modIQList.ListLength() * nDups == numChnks * chnkLen + remSymbols");
  // The sample clock is the samples per symbol times the symbol rate.
  sclk_ = symbolLen * symbolRate;
  symbolLen_ = symbolLen;
  cwCycleLen_ = cwCycleLen;
  numDuplicates_ = nDups;

  const uint32_t minSteps = cc.MinSeqSteps();
  const uint32_t maxRepeats = cc.MaxSeqStepRepeats();
  const uint32_t* idsQ = modIQList.LevelsIds(Q);
  for (const IQAxis axis : {I, Q}) {
    if (compatible && axis == Q) break;
    const uint32_t* ids = modIQList.LevelsIds(axis);
    std::vector<uint32_t>& symbols = *srcSymbols_[axis];
    std::vector<uint32_t>& symbolsQ = *srcSymbols_[Q];
    std::vector<SrcSeg>& segs = *srcSegments_[axis];
    std::vector<SeqStep>& steps = *seqSteps_[axis];
    // The levels at position p of the repeated list.
    auto level = [&](const uint32_t* v, uint64_t p) { return v[p % n]; };
    // Chunk c starts at list position chnkLen x c, taken modulo the list length so the nDups
    // repetitions wrap around.
    for (uint32_t c = 0; c < numChnks; ++c) {
      const uint64_t base = static_cast<uint64_t>(chnkLen) * c;
      // The first segment holding the chunk's levels (both axes' in the I/Q-compatible mode).
      uint32_t s = 0;
      // Linear search in segment order; the first match wins, so segments keep the order of first
      // appearance that TryNSymbolsPerSeg's ChunkSequence predicts. Every segment searched here is
      // a chunk of chnkLen symbols, since the remainder is only appended after the loop.
      for (; s < segs.size(); ++s) {
        const uint32_t first = segs[s].firstSymbol;
        SpendWork(pWork_, 1);
        uint32_t k = 0;
        while (k < chnkLen && symbols[first + k] == level(ids, base + k) &&
               (!compatible || symbolsQ[first + k] == level(idsQ, base + k))) {
          ++k;
        }
        SpendWork(pWork_, k);
        if (k == chnkLen) break;
      }
      if (s == segs.size()) {
        // A new segment is appended at the end of the symbol store and takes the next number.
        segs.emplace_back(static_cast<uint32_t>(symbols.size()), chnkLen);
        for (uint32_t k = 0; k < chnkLen; ++k) {
          symbols.push_back(level(ids, base + k));
          if (compatible) symbolsQ.push_back(level(idsQ, base + k));
        }
        SpendWork(pWork_, chnkLen);
      }
      // Equal chunks stay separate lines until the sequence has MinSeqSteps lines; a run
      // longer than MaxSeqStepRepeats goes on in a new line.
      if (!steps.empty() && steps.back().segment == s && steps.size() >= minSteps &&
          steps.back().repeats < maxRepeats) {
        ++steps.back().repeats;
      } else {
        steps.emplace_back(s, 1);
      }
    }
    if (remSymbols != 0) {
      // The remainder: never shared, always the last line.
      const uint32_t r = static_cast<uint32_t>(segs.size());
      const uint64_t base = static_cast<uint64_t>(chnkLen) * numChnks;
      segs.emplace_back(static_cast<uint32_t>(symbols.size()), remSymbols);
      for (uint32_t k = 0; k < remSymbols; ++k) {
        symbols.push_back(level(ids, base + k));
        if (compatible) symbolsQ.push_back(level(idsQ, base + k));
      }
      steps.emplace_back(r, 1);
    }
    // Silent limits, in this order; the memory sum in 64 bits.
    const uint64_t memory = static_cast<uint64_t>(cc.IdlePtsPerSeg()) * segs.size() +
                            static_cast<uint64_t>(symbols.size()) * symbolLen;
    // The sequencer is in use when there are several lines or one line that repeats; only then
    // does MinSeqSteps apply.
    const bool sequencer = steps.size() >= 2 || (steps.size() == 1 && steps[0].repeats >= 2);
    // Any of these limits fails the build quietly with false, with no report, and leaves the
    // caller to try the next candidate.
    if (segs.size() > cc.MaxNumSegs() || memory > cc.MaxMemCapacity() || steps.size() > cc.MaxSeqLines() ||
        (steps.size() < minSteps && sequencer)) {
      return false;
    }
  }
  if (compatible) {
    *srcSegments_[Q] = *srcSegments_[I];
    *seqSteps_[Q] = *seqSteps_[I];
  }
  // Validation runs after Q has received its copy, so both axes are checked.
  LibAssert(ValidateResults(), "true == ValidateResults()");
  return true;
}

}  // namespace KavorElectronics::WavGen::ModCore
