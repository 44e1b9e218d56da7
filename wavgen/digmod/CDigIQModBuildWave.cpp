// The I/Q engine's layout selection: argument checks, the symbol-length range, layouts A
// and B by their searches, then layout C over chunk lengths.
//
// Layout C as designed tries, per chunk length, every symbol length k x g of the range in
// the order of BuildInfoComp (k ascending on ties) until a build succeeds. Here the same
// candidates are reached in the same order without building the ones whose build would
// fail a silent limit: a candidate's outcome of CalcNumChunks depends on k only through
// k mod PtsPerAddr and a few thresholds, and its segments, lines and stored symbols only on
// (nDups, numChnks, remSymbols) - a handful of variants per chunk length, each worked out
// once; the symbol length enters the limits only through the memory sum, a bound on k.
#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>
#include <vector>

#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// The engine's budget pointer for the length of one BuildWave; the work it took is kept.
class WorkScope {
 public:
  WorkScope(WorkBudget*& slot, WorkBudget& budget, uint64_t& used) : slot_(slot), budget_(budget), used_(used) {
    slot_ = &budget;
  }
  ~WorkScope() {
    slot_ = nullptr;
    used_ = budget_.Used();
  }
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  WorkBudget*& slot_;
  const WorkBudget& budget_;
  uint64_t& used_;
};

}  // namespace

uint32_t CDigIQMod::BuildWave(const ModIQList& modIQList, double symbolRate, IQCompatibility mode, double cwFreq) {
  uint32_t result = RetCode::ERR_FAIL;
  WorkBudget work(workLimit_);
  const WorkScope scope(pWork_, work, lastBuildWork_);
  try {
    ResetInfo();
    if (modIQList.ListLength() == 0) return RetCode::RES_OK;
    if (pConsts_ == nullptr) throw std::runtime_error("not initialized");
    const IMCConsts& cc = *pConsts_;
    // Written so that a carrier or rate that is not a number fails.
    if (cwFreq != 0 && !(cwFreq >= cc.MinCwFreq() && cwFreq <= cc.MaxCwFreq())) return RetCode::ERR_INVALIDARG;
    if (!(symbolRate > 0 && symbolRate <= cc.MaxSclk() && cc.MaxSegLen() * symbolRate >= cc.MinSclk())) {
      return RetCode::ERR_INVALIDARG;
    }
    const uint32_t maxVals = std::max(modIQList.NumOfVals(I), modIQList.NumOfVals(Q));
    if (maxVals == 0) return RetCode::ERR_INVALIDARG;
    uint32_t minLen = 0, maxLen = 0;
    if (!SymbolLenRange(symbolRate, maxVals, pConsts_, minLen, maxLen)) return RetCode::ERR_INVALIDARG;
    result = SelectLayout(modIQList, symbolRate, mode == kIQCompatible, cwFreq, minLen, maxLen, maxVals);
    if (RetCode::IsOk(result)) TakeLevels(modIQList);
    return result;
  } catch (const WorkLimitReached& e) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s (%s).\n", "BuildWave", __LINE__,
              RetCode::ToString(result), e.what());
    ResetInfo();
    return RetCode::ERR_FAIL;
  } catch (const std::exception& e) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s (%s).\n", "BuildWave", __LINE__,
              RetCode::ToString(result), e.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s (exception).\n", "BuildWave", __LINE__,
              RetCode::ToString(result));
  }
  return RetCode::IsOk(result) ? RetCode::ERR_FAIL : result;
}

uint32_t CDigIQMod::SelectLayout(const ModIQList& modIQList, double symbolRate, bool compatible, double cwFreq,
                                 uint32_t minLen, uint32_t maxLen, uint32_t maxVals) {
  const IMCConsts& cc = *pConsts_;
  const double resolution = cc.FreqResolution();
  auto buildA = [&](double sclk, uint32_t len, uint32_t cycle) {
    return compatible ? BuildWithSymbolPerSeg2(modIQList, sclk, len, cycle)
                      : BuildWithSymbolPerSeg(modIQList, sclk, len, cycle);
  };
  // Layout A, built at once when its carrier is exact.
  double sclkA = 0;
  uint32_t lenA = 0, cycleA = 0;
  bool a = TrySymbolPerSeg(minLen, maxLen, maxVals, symbolRate, cwFreq, pConsts_, sclkA, lenA, cycleA, pWork_);
  const double cwA = a && cycleA > 1 ? sclkA / cycleA : 0.0;
  if (a && std::fabs(cwA - cwFreq) <= resolution) {
    if (buildA(sclkA, lenA, cycleA)) return RetCode::RES_OK;
    ResetInfo();
    a = false;
  }
  // Layout B, built at once when A is out or B's carrier is exact.
  double sclkB = 0;
  uint32_t segB = 0, lenB = 0, cycleB = 0, dupsB = 0;
  bool b = TryAllInOneSeg(minLen, maxLen, modIQList.ListLength(), symbolRate, cwFreq, pConsts_, sclkB, segB, lenB,
                          cycleB, dupsB, pWork_);
  const double cwB = b && cycleB > 1 ? sclkB / cycleB : 0.0;
  if (b && (!a || std::fabs(cwB - cwFreq) <= resolution)) {
    if (BuildAllInOneSeg(modIQList, dupsB, sclkB, segB, lenB, cycleB)) return RetCode::RES_OK;
    ResetInfo();
    b = false;
  }
  // The smaller carrier error of the two; A on a tie.
  if (a && (!b || std::fabs(cwA - cwFreq) <= std::fabs(cwB - cwFreq))) {
    if (buildA(sclkA, lenA, cycleA)) return RetCode::RES_OK;
    ResetInfo();
  }
  if (b) {
    if (BuildAllInOneSeg(modIQList, dupsB, sclkB, segB, lenB, cycleB)) return RetCode::RES_OK;
    ResetInfo();
  }
  return TryNSymbolsPerSeg(modIQList, symbolRate, compatible, cwFreq, minLen, maxLen) ? RetCode::RES_OK
                                                                                         : RetCode::ERR_OUTOFMEMORY;
}

bool CDigIQMod::BuildCandidate(const ModIQList& modIQList, const BuildInfo& b, uint32_t chnkLen, double symbolRate,
                               bool compatible) {
  const bool ok = compatible ? BuildWithNSymbolsPerSeg2(modIQList, b.nDups, chnkLen, b.numChnks, b.remSymbols,
                                                        b.symbolLen, symbolRate, b.cwCycleLen)
                             : BuildWithNSymbolsPerSeg(modIQList, b.nDups, chnkLen, b.numChnks, b.remSymbols,
                                                       b.symbolLen, symbolRate, b.cwCycleLen);
  if (!ok) ResetInfo();
  return ok;
}

namespace {

// The chunk sequence of one chunk length, as the builder lays it out: for every chunk, in
// list order, the segment it takes (numbered in order of first appearance), with the
// distinct segments and the lines so far. Equal chunks are found through a hash of their
// levels (checked level by level).
class ChunkSequence {
 public:
  struct Prefix {
    uint32_t segs = 0;       // distinct chunk segments
    uint32_t lines = 0;      // sequence lines
    uint32_t lastReps = 0;   // repeats of the last line
  };

  ChunkSequence(const uint32_t* idsI, const uint32_t* idsQ, uint32_t n, uint32_t chnkLen, const IMCConsts& cc,
                WorkBudget* budget)
      : idsI_(idsI), idsQ_(idsQ), n_(n), c_(chnkLen), minSteps_(cc.MinSeqSteps()),
        maxRepeats_(cc.MaxSeqStepRepeats()), budget_(budget) {}

  // The figures after the first `chunks` chunks.
  Prefix After(uint32_t chunks) {
    while (done_ < chunks) Step();
    return chunks == 0 ? Prefix{} : history_[chunks - 1];
  }

 private:
  uint32_t At(const uint32_t* ids, uint64_t p) const { return ids[p % n_]; }

  // The segment of the chunk that starts at list offset o.
  uint32_t SegmentOf(uint32_t o) {
    if (const auto it = byOffset_.find(o); it != byOffset_.end()) return it->second;
    uint64_t h = 1469598103934665603ull;
    for (uint32_t k = 0; k < c_; ++k) {
      h = (h ^ At(idsI_, uint64_t{o} + k)) * 1099511628211ull;
      if (idsQ_ != nullptr) h = (h ^ (At(idsQ_, uint64_t{o} + k) + 0x9E3779B9u)) * 1099511628211ull;
    }
    SpendWork(budget_, c_);
    uint32_t seg = static_cast<uint32_t>(firsts_.size());
    auto range = byHash_.equal_range(h);
    for (auto it = range.first; it != range.second; ++it) {
      const uint32_t f = firsts_[it->second];
      uint32_t k = 0;
      while (k < c_ && At(idsI_, uint64_t{f} + k) == At(idsI_, uint64_t{o} + k) &&
             (idsQ_ == nullptr || At(idsQ_, uint64_t{f} + k) == At(idsQ_, uint64_t{o} + k))) {
        ++k;
      }
      SpendWork(budget_, k + 1);
      if (k == c_) {
        seg = it->second;
        break;
      }
    }
    if (seg == firsts_.size()) {
      firsts_.push_back(o);
      byHash_.emplace(h, seg);
    }
    byOffset_.emplace(o, seg);
    return seg;
  }

  void Step() {
    SpendWork(budget_, 1);
    const uint32_t o = static_cast<uint32_t>((static_cast<uint64_t>(c_) * done_) % n_);
    const uint32_t seg = SegmentOf(o);
    if (cur_.lines != 0 && last_ == seg && cur_.lines >= minSteps_ && cur_.lastReps < maxRepeats_) {
      ++cur_.lastReps;
    } else {
      ++cur_.lines;
      cur_.lastReps = 1;
      last_ = seg;
    }
    cur_.segs = static_cast<uint32_t>(firsts_.size());
    history_.push_back(cur_);
    ++done_;
  }

  const uint32_t* idsI_;
  const uint32_t* idsQ_;  // null: one axis alone
  uint32_t n_, c_, minSteps_, maxRepeats_;
  WorkBudget* budget_;
  std::unordered_map<uint32_t, uint32_t> byOffset_;
  std::unordered_multimap<uint64_t, uint32_t> byHash_;
  std::vector<uint32_t> firsts_;  // list offset of each segment's first chunk
  std::vector<Prefix> history_;
  Prefix cur_;
  uint32_t last_ = 0;
  uint32_t done_ = 0;
};

// Candidates k0, k0 + step, ... up to kEnd of one chunk length with one outcome.
struct Variant {
  uint64_t k0 = 0;
  uint64_t kLast = 0;  // the last of the variant
  uint64_t kEnd = 0;   // the last that passes the builder's limits (0: none)
  uint32_t step = 1;
  CDigIQMod::BuildInfo info;  // symbolLen of k0; nDups, numChnks, remSymbols of all
};

}  // namespace

bool CDigIQMod::TryNSymbolsPerSeg(const ModIQList& modIQList, double symbolRate, bool compatible, double cwFreq,
                                  uint32_t minLen, uint32_t maxLen) {
  const IMCConsts& cc = *pConsts_;
  const uint32_t n = modIQList.ListLength();
  const uint32_t ppa = cc.PtsPerAddr();
  if (ppa == 0) return false;
  const uint64_t minSeg = cc.MinSegLen(), maxSeg = cc.MaxSegLen();
  const uint64_t minChunk = std::max<uint64_t>(2, (minSeg + maxLen - 1) / maxLen);
  const uint64_t maxChunk = std::min<uint64_t>(maxSeg / minLen, n);
  const bool carrier = cwFreq > 1.0;
  const DigIQ::CwLimits limits(cc);
  GcdEvaluator<uint32_t> gcd;
  for (uint64_t chunk = minChunk; chunk <= maxChunk; ++chunk) {
    SpendWork(pWork_, 1);
    const auto c = static_cast<uint32_t>(chunk);
    const uint64_t g = cc.GcdWithPPA(c);
    if (g == 0) continue;
    const uint64_t kLo = std::max((minLen + g - 1) / g, (minSeg + c * g - 1) / (c * g));
    const uint64_t kHi = std::min(maxLen / g, maxSeg / (c * g));
    if (kLo > kHi) continue;
    const uint32_t rem = n % c;

    // The variants: per residue of k modulo the points per address, the ranges of k between
    // the thresholds where the remainder's length crosses MinSegLen or MaxSegLen.
    std::vector<Variant> variants;
    for (uint32_t r = 0; r < ppa; ++r) {
      const uint64_t first = kLo + (r + ppa - kLo % ppa) % ppa;
      if (first > kHi) continue;
      const uint32_t nDupsR =
          rem == 0 ? 1 : ppa / cc.GcdWithPPA(static_cast<uint32_t>(rem * static_cast<uint32_t>(first * g)));
      const uint32_t remS = (n * nDupsR) % c;
      std::vector<uint64_t> cuts{kLo, kHi + 1};
      for (const uint64_t len : {static_cast<uint64_t>(remS), static_cast<uint64_t>(remS) + c}) {
        if (len == 0) continue;
        cuts.push_back((minSeg + len * g - 1) / (len * g));
        cuts.push_back(maxSeg / (len * g) + 1);
      }
      std::sort(cuts.begin(), cuts.end());
      for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const uint64_t a = std::max(cuts[i], kLo), b = std::min(cuts[i + 1], kHi + 1);
        if (a >= b) continue;
        const uint64_t k0 = a + (r + ppa - a % ppa) % ppa;
        if (k0 >= b) continue;
        SpendWork(pWork_, 1);
        BuildInfo info{static_cast<uint32_t>(k0 * g), 0, 0, 0, 1, 0.0};
        info.nDups = rem == 0 ? 1 : ppa / cc.GcdWithPPA(rem * info.symbolLen);
        if (!CalcNumChunks(n, info.nDups, info.symbolLen, c, pConsts_, info.numChnks, info.remSymbols)) continue;
        const uint64_t last = k0 + (b - 1 - k0) / ppa * ppa;
        variants.push_back({k0, last, last, ppa, info});
      }
    }
    if (variants.empty()) continue;

    // Each layout of the chunk length once: silent limits, and the memory bound on k.
    const uint32_t* idsI = modIQList.LevelsIds(I);
    const uint32_t* idsQ = modIQList.LevelsIds(Q);
    std::vector<ChunkSequence> sequences;
    if (compatible) {
      sequences.emplace_back(idsI, idsQ, n, c, cc, pWork_);
    } else {
      sequences.emplace_back(idsI, nullptr, n, c, cc, pWork_);
      sequences.emplace_back(idsQ, nullptr, n, c, cc, pWork_);
    }
    for (Variant& v : variants) {
      const BuildInfo& info = v.info;
      uint64_t kMem = v.kEnd;
      for (ChunkSequence& seq : sequences) {
        const ChunkSequence::Prefix p = seq.After(info.numChnks);
        const uint64_t segs = p.segs + (info.remSymbols != 0);
        const uint64_t lines = p.lines + (info.remSymbols != 0);
        const uint64_t stored = static_cast<uint64_t>(p.segs) * c + info.remSymbols;
        const bool sequencer = lines >= 2 || (lines == 1 && p.lastReps >= 2 && info.remSymbols == 0);
        const uint64_t idle = static_cast<uint64_t>(cc.IdlePtsPerSeg()) * segs;
        if (segs > cc.MaxNumSegs() || lines > cc.MaxSeqLines() || (lines < cc.MinSeqSteps() && sequencer) ||
            idle > cc.MaxMemCapacity() || stored == 0) {
          kMem = 0;
          break;
        }
        kMem = std::min(kMem, (cc.MaxMemCapacity() - idle) / (stored * g));
      }
      v.kEnd = kMem < v.k0 ? 0 : v.k0 + (std::min(kMem, v.kEnd) - v.k0) / ppa * ppa;  // 0: none passes
    }

    // A candidate: its variant, k and the BuildInfo the design would make of it.
    auto make = [&](const Variant& v, uint64_t k) {
      BuildInfo b = v.info;
      b.symbolLen = static_cast<uint32_t>(k * g);
      return b;
    };
    auto product = [](const BuildInfo& b) { return b.symbolLen * b.nDups; };
    // Candidates of this chunk length in the design's order: (freqErr, symbolLen x nDups, k).
    struct Pick {
      BuildInfo info;
      uint64_t k;
    };
    auto before = [&](const Pick& x, const Pick& y) {
      if (x.info.freqErr != y.info.freqErr) return x.info.freqErr < y.info.freqErr;
      if (product(x.info) != product(y.info)) return product(x.info) < product(y.info);
      return x.k < y.k;
    };
    // The carrier of a candidate: false when it is dropped. best: the window (null: exact).
    auto withCarrier = [&](BuildInfo& b, const double* bestRel) {
      const uint32_t segLen = b.remSymbols != 0 ? gcd(c, b.remSymbols) * b.symbolLen : c * b.symbolLen;
      double f = 0.0;
      const DigIQ::CwResult r =
          DigIQ::CwCycleChoice(b.symbolLen * symbolRate, cwFreq, segLen, limits, b.cwCycleLen, f, bestRel, pWork_);
      if (r != DigIQ::CwResult::True) return false;
      b.freqErr = std::fabs(cwFreq - f * cwFreq);
      return true;
    };
    // Every kept candidate of the chunk length meets the carrier's checks before any build
    // (a segment length that is not a multiple of 4 raises there): with points per address
    // not a multiple of 4 they are run on all of them, in k order.
    if (carrier && ppa % 4 != 0) {
      std::vector<Pick> all;
      for (const Variant& v : variants) {
        for (uint64_t k = v.k0; k <= v.kLast; k += v.step) all.push_back({make(v, k), k});
      }
      std::sort(all.begin(), all.end(), [](const Pick& x, const Pick& y) { return x.k < y.k; });
      for (Pick& p : all) {
        SpendWork(pWork_, 1);
        withCarrier(p.info, nullptr);
      }
    }

    std::vector<size_t> next(variants.size());
    for (size_t i = 0; i < variants.size(); ++i) next[i] = 0;
    std::vector<Pick> tried;
    bool exhausted = false;
    while (!exhausted) {
      Pick best{};
      bool found = false;
      if (!carrier) {
        // Without a carrier every error is 0: the smallest product, k ascending.
        size_t bestV = 0;
        for (size_t i = 0; i < variants.size(); ++i) {
          const Variant& v = variants[i];
          const uint64_t k = v.k0 + next[i] * v.step;
          if (v.kEnd == 0 || k > v.kEnd) continue;
          const Pick p{make(v, k), k};
          if (!found || before(p, best)) {
            best = p;
            bestV = i;
            found = true;
          }
        }
        if (found) ++next[bestV];
      } else {
        // With a carrier: the smallest error among those not yet tried, looked for in the
        // window of the best so far.
        double bestRel = 0.0;
        for (const Variant& v : variants) {
          for (uint64_t k = v.k0; k <= v.kEnd && v.kEnd != 0; k += v.step) {
            SpendWork(pWork_, 1);
            Pick p{make(v, k), k};
            if (std::any_of(tried.begin(), tried.end(), [&](const Pick& t) { return t.k == k; })) continue;
            if (!withCarrier(p.info, found ? &bestRel : nullptr)) continue;
            if (!found || before(p, best)) {
              best = p;
              found = true;
              bestRel = best.info.freqErr / cwFreq;
            }
          }
        }
        if (found) tried.push_back(best);
      }
      if (!found) {
        exhausted = true;
        continue;
      }
      if (BuildCandidate(modIQList, best.info, c, symbolRate, compatible)) return true;
    }
  }
  return false;
}

}  // namespace KavorElectronics::WavGen::ModCore
