/*
 * BuildWave checks the request and derives the allowed symbol-length range, then tries layouts on
 * one engine in a fixed order. First comes one segment per symbol value (A), then the whole list
 * in one segment (B), then chunked layouts (C) over rising chunk lengths. A is built at once when
 * its carrier lands within FreqResolution of the request, and B when it does or when A was not
 * found. Failing that, whichever of the two has the closer carrier is built first, A on a tie,
 * then the other. Every failed build calls ResetInfo before the next try, and only a success ends
 * with TakeLevels.
 */
#pragma once
// The I/Q engine's layout selection written step for step as its rules read, with the
// literal searches (LiteralIQSearches.h) and the engine's own builders: the oracle of
// CDigIQMod::BuildWave. Layout C makes, stores and sorts every candidate of a chunk length
// (equal ones in the order they are made) and builds them one after the other. Slow: use
// the small-memory fixtures, and finite rates and carriers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/tests/iq/LiteralIQSearches.h"

namespace KavorElectronics::WavGen::testing::literal {

inline uint32_t BuildWave(ModCore::CDigIQMod& e, const ModCore::ModIQList& list, double symbolRate, uint32_t mode,
                          double cwFreq) {
  using ModCore::CDigIQMod;
  using ModCore::RetCode;
  // result stays ERR_FAIL until a build succeeds, and that is the value the catch blocks report.
  uint32_t result = RetCode::ERR_FAIL;
  try {
    e.ResetInfo();
    const uint32_t n = list.ListLength();
    // An empty list builds nothing and succeeds, leaving the engine just reset.
    if (n == 0) return RetCode::RES_OK;
    const ModCore::IMCConsts* cc = e.Constants();
    // This is thrown so the catch below logs it and returns ERR_FAIL.
    if (cc == nullptr) throw std::runtime_error("not initialized");
    // A cwFreq of 0 means no carrier, and it skips the range check.
    if (cwFreq != 0 && (cwFreq < cc->MinCwFreq() || cwFreq > cc->MaxCwFreq())) return RetCode::ERR_INVALIDARG;
    if (symbolRate <= 0 || symbolRate > cc->MaxSclk() || cc->MaxSegLen() * symbolRate < cc->MinSclk()) {
      return RetCode::ERR_INVALIDARG;
    }
    const uint32_t maxVals = std::max(list.NumOfVals(I), list.NumOfVals(Q));
    if (maxVals == 0) return RetCode::ERR_INVALIDARG;
    const uint32_t PPA = cc->PtsPerAddr();
    // These symbol lengths keep the clock symbolLen*rate within MinSclk..MaxSclk. For example,
    // MinSclk/rate 100.2 gives 101; with MinSegLen below that and PPA 32, it is rounded up to 128.
    uint32_t minLen = (unsigned)std::ceil(cc->MinSclk() / symbolRate);
    uint32_t maxLen = std::min((unsigned)std::floor(cc->MaxSclk() / symbolRate), cc->MaxSegLen());
    if (minLen > cc->MinSegLen()) minLen = (minLen + PPA - 1) / PPA * PPA;
    if (minLen == 0) minLen = 1;
    // maxLen is also capped so that maxVals symbols fit in memory, then rounded down to a PPA
    // multiple. Lengths at or below MinSegLen are not rounded.
    if (maxLen > (double)cc->MaxMemCapacity() / maxVals) maxLen = (unsigned)std::floor((double)cc->MaxMemCapacity() / maxVals);
    if (maxLen > cc->MinSegLen()) maxLen = maxLen / PPA * PPA;
    if (minLen > maxLen || maxLen == 0) return RetCode::ERR_INVALIDARG;

    // Mode 1 selects the builders ending in 2 for layouts A and C; B has only one builder.
    const bool compatible = mode == 1;
    auto buildA = [&](double s, uint32_t l, uint32_t c) {
      return compatible ? e.BuildWithSymbolPerSeg2(list, s, l, c) : e.BuildWithSymbolPerSeg(list, s, l, c);
    };
    double sclkA = 0;
    uint32_t lenA = 0, cycleA = 0;
    // maxVals, the larger distinct-value count of the two axes, is the segment count of layout A.
    bool A = TrySymbolPerSeg(minLen, maxLen, maxVals, symbolRate, cwFreq, cc, sclkA, lenA, cycleA);
    double cwA = 0.0;
    if (A) {
      // cwA is the carrier the plan would play, 0 when the cycle is one sample, so with the
      // carrier off it matches a cwFreq of 0 exactly.
      cwA = cycleA > 1 ? sclkA / cycleA : 0.0;
      if (std::fabs(cwA - cwFreq) <= cc->FreqResolution()) {
        if (buildA(sclkA, lenA, cycleA)) {
          result = RetCode::RES_OK;
        } else {
          e.ResetInfo();
          A = false;
        }
      }
    }
    double sclkB = 0, cwB = 0.0;
    uint32_t segB = 0, lenB = 0, cycleB = 0, dupsB = 0;
    bool B = false;
    if (result != RetCode::RES_OK) {
      B = TryAllInOneSeg(minLen, maxLen, n, symbolRate, cwFreq, cc, sclkB, segB, lenB, cycleB, dupsB);
      if (B) {
        cwB = cycleB > 1 ? sclkB / cycleB : 0.0;
        // A failed build clears B so that the fallback below skips it.
        if (!A || std::fabs(cwB - cwFreq) <= cc->FreqResolution()) {
          if (e.BuildAllInOneSeg(list, dupsB, sclkB, segB, lenB, cycleB)) {
            result = RetCode::RES_OK;
          } else {
            e.ResetInfo();
            B = false;
          }
        }
      }
    }
    // Neither layout met the resolution, so A goes first when its carrier is at least as close as
    // B's or B is unavailable.
    if (result != RetCode::RES_OK && A && (!B || std::fabs(cwA - cwFreq) <= std::fabs(cwB - cwFreq))) {
      if (buildA(sclkA, lenA, cycleA)) {
        result = RetCode::RES_OK;
      } else {
        e.ResetInfo();
        A = false;
      }
    }
    if (result != RetCode::RES_OK && B) {
      if (e.BuildAllInOneSeg(list, dupsB, sclkB, segB, lenB, cycleB)) {
        result = RetCode::RES_OK;
      } else {
        e.ResetInfo();
      }
    }
    if (result != RetCode::RES_OK) {
      // A chunk holds at least two symbols and at most the whole list. minChunk keeps
      // chnkLen*maxLen at or above MinSegLen, and maxChunk keeps chnkLen*minLen within MaxSegLen.
      const uint32_t minChunk = std::max(2u, (unsigned)std::ceil((double)cc->MinSegLen() / maxLen));
      const uint32_t maxChunk = std::min((unsigned)std::floor((double)cc->MaxSegLen() / minLen), n);
      GcdEvaluator<uint32_t> gcd;
      for (uint32_t chnkLen = minChunk; chnkLen <= maxChunk && result != RetCode::RES_OK; ++chnkLen) {
        const uint32_t g = cc->GcdWithPPA(chnkLen);
        // Candidate symbol lengths are the multiples k*g of g, from GcdWithPPA(chnkLen), bounded
        // by the length range and by the segment bounds for chnkLen symbols.
        const uint32_t kLo = std::max((unsigned)std::ceil((double)minLen / g),
                                      (unsigned)std::ceil((double)cc->MinSegLen() / (chnkLen * g)));
        const uint32_t kHi = std::min((unsigned)std::floor((double)maxLen / g),
                                      (unsigned)std::floor((double)cc->MaxSegLen() / (chnkLen * g)));
        const uint32_t rem = n % chnkLen;
        std::vector<CDigIQMod::BuildInfo> infos;
        for (uint32_t k = kLo; k <= kHi; ++k) {
          // With no leftover symbols one copy is used; otherwise the copy count is PPA over
          // GcdWithPPA of the leftover samples, rem*k*g.
          CDigIQMod::BuildInfo b{k * g, rem == 0 ? 1 : PPA / cc->GcdWithPPA(rem * (k * g)), 0, 0, 1, 0.0};
          if (!CDigIQMod::CalcNumChunks(n, b.nDups, b.symbolLen, chnkLen, cc, b.numChnks, b.remSymbols)) continue;
          // Only carriers above 1 Hz are fitted. The fit uses a segment of gcd(chnkLen,
          // remSymbols) symbols when symbols are left over, or else a whole chunk; freqErr is in
          // Hz.
          if (cwFreq > 1.0) {
            const uint32_t segLen =
                b.remSymbols != 0 ? gcd(chnkLen, b.remSymbols) * b.symbolLen : chnkLen * b.symbolLen;
            double f = 0.0;
            if (!CalcCwFreqFactor(b.symbolLen * symbolRate, cwFreq, segLen, cc, b.cwCycleLen, f)) continue;
            b.freqErr = std::fabs(cwFreq - f * cwFreq);
          }
          infos.push_back(b);
        }
        // stable_sort keeps candidates that compare equal in order of rising k.
        std::stable_sort(infos.begin(), infos.end(), CDigIQMod::BuildInfoComp());
        // Candidates are built in sorted order, and the first success also ends the chunk scan
        // through its loop condition.
        for (const CDigIQMod::BuildInfo& b : infos) {
          const bool ok = compatible ? e.BuildWithNSymbolsPerSeg2(list, b.nDups, chnkLen, b.numChnks, b.remSymbols,
                                                                  b.symbolLen, symbolRate, b.cwCycleLen)
                                     : e.BuildWithNSymbolsPerSeg(list, b.nDups, chnkLen, b.numChnks, b.remSymbols,
                                                                 b.symbolLen, symbolRate, b.cwCycleLen);
          if (ok) {
            result = RetCode::RES_OK;
            break;
          }
          e.ResetInfo();
        }
      }
      // When no layout could be built, the result is reported as out of memory.
      if (result != RetCode::RES_OK) result = RetCode::ERR_OUTOFMEMORY;
    }
    if (result == RetCode::RES_OK) e.TakeLevels(list);
    return result;
  } catch (const std::exception& ex) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s (%s).\n", "BuildWave", 0, RetCode::ToString(result),
              ex.what());
  } catch (...) {
    ::dprintf(STDERR_FILENO, "ERR: CDigIQMod::%s() (line=%d): %s (exception).\n", "BuildWave", 0,
              RetCode::ToString(result));
  }
  // An exception after a success is reported as ERR_FAIL, never as RES_OK.
  return result == RetCode::RES_OK ? RetCode::ERR_FAIL : result;
}

}  // namespace KavorElectronics::WavGen::testing::literal
