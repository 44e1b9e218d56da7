// The amplitude/phase hop engine's division of the virtual buffer: slices of constant
// amplitude and phase, cut into a regular repeated chunk with ragged ends, and the ends
// glued to their neighbours until every sub-interval is a legal segment.
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CAPHopLog.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

void CAPHop::CalcRegLen(uint32_t cwLen, const IMCConsts* cc, RegLen& regLen) {
  LibAssert(cc != nullptr, "__null != cc");
  const uint32_t g = cc->GcdWithPPA(cwLen);
  regLen.lenDiv = g == 0 ? 0 : cwLen * static_cast<uint32_t>(cc->PtsPerAddr()) / g;
  if (regLen.lenDiv == 0) {
    regLen.nMin = 1;
    regLen.nMax = 0;
    return;
  }
  regLen.nMin = (cc->MinSegLen() + regLen.lenDiv - 1) / regLen.lenDiv;
  regLen.nMax = cc->MaxSegLen() / regLen.lenDiv;
}

void CAPHop::ProcVBuffSlice(const Slice& slice, uint32_t cwLen, const RegLen& regLen, std::vector<Chunk>* pChunks,
                            std::vector<SubInterval>* pSbIntvals) const {
  LibAssert(0 < slice.length && slice.length <= std::numeric_limits<uint32_t>::max(),
            "0 < slice.length && slice.length <= numeric_limits<unsigned>::max()");
  LibAssert(slice.iAmpl < amplTbl_.size() && slice.iPhase < phaseTbl_.size(),
            "slice.iAmpl < amplTblLen_ && slice.iPhase < phaseTblLen_");
  std::vector<Chunk>& chunks = *pChunks;
  std::vector<SubInterval>& subs = *pSbIntvals;
  const uint64_t Q = pConstants_->PtsPerAddr();
  const uint64_t s = slice.start;
  const uint64_t len = slice.length;
  uint64_t nextIdx = (s + Q - 1) / Q * Q;
  const uint64_t intervalLen = s + len > nextIdx ? s + len - nextIdx : 0;

  auto index = [&chunks]() { return static_cast<uint32_t>(chunks.size()); };

  // Short slice: one chunk, left for the grouping to glue.
  if (intervalLen < 2ull * regLen.nMin * regLen.lenDiv || regLen.lenDiv == 0) {
    subs.push_back(SubInterval{index(), 1, 1, len});
    chunks.push_back(Chunk{static_cast<uint32_t>(len), slice.cwOffset, slice.iAmpl, slice.phase});
    return;
  }

  // Regular length: the least tail plus one segment, the smallest n on ties, stopping at
  // an exact fit. A longer l cannot beat a best of opt_r + opt_l once l reaches it.
  uint64_t opt_n = regLen.nMin;
  uint64_t opt_l = opt_n * regLen.lenDiv;
  uint64_t opt_r = intervalLen % opt_l;
  for (uint64_t n = static_cast<uint64_t>(regLen.nMin) + 1; n <= regLen.nMax && opt_r != 0; ++n) {
    const uint64_t l = n * regLen.lenDiv;
    if (intervalLen < 2 * l || l >= opt_r + opt_l) break;
    const uint64_t r = intervalLen % l;
    if (r + l < opt_r + opt_l) {
      opt_n = n;
      opt_l = l;
      opt_r = r;
    }
  }
  const uint64_t opt_m = intervalLen / opt_l;
  LibAssert(opt_l == opt_n * regLen.lenDiv, "opt_l == opt_n * regLen.lenDiv");
  LibAssert(static_cast<uint32_t>(static_cast<uint32_t>(opt_m) * static_cast<uint32_t>(opt_l) +
                                  static_cast<uint32_t>(opt_r)) == intervalLen,
            "opt_m * opt_l + opt_r == intervalLen");
  LibAssert(regLen.nMin <= opt_n && opt_n <= regLen.nMax, "regLen.nMin <= opt_n && opt_n <= regLen.nMax");

  // The running chunk, advanced sample-exactly along the slice.
  Chunk run{0, slice.cwOffset, slice.iAmpl, slice.phase};
  auto advance = [&run, cwLen](uint64_t m) {
    run.cwOffset = static_cast<uint32_t>((run.cwOffset + m) % cwLen);
    run.phase = NormalizeAngle(run.phase + static_cast<double>(m % cwLen) * (360.0 / cwLen));
  };

  // Head: the samples before the first aligned one join the previous segment.
  if (s < nextIdx) {
    const uint64_t head = nextIdx - s;
    const uint32_t headIdx = index();
    chunks.push_back(Chunk{static_cast<uint32_t>(head), run.cwOffset, run.iAmpl, run.phase});
    size_t k = subs.size();
    while (k > 0 && subs[k - 1].IsEmpty()) --k;
    LibAssert(k > 0, "rIt != pSbIntvals->rend()");
    SubInterval& prev = subs[k - 1];
    if (prev.nRepeats == 1) {
      prev.nChunks += 1;
      prev.srcLen += head;
      LibAssert(prev.iChunk + prev.nChunks == chunks.size(), "rIt->iChunk + rIt->nChunks == pChunks->size()");
    } else {
      LibAssert(1 == prev.nChunks && 1 < prev.nRepeats, "1 == rIt->nChunks && 1 < rIt->nRepeats");
      LibAssert(prev.iChunk + 1 == headIdx, "rIt->iChunk + 1 == headIdx");
      prev.nRepeats -= 1;
      const SubInterval joined{prev.iChunk, 2, 1, chunks[prev.iChunk].length + head};
      subs.push_back(joined);
    }
    advance(head);
  }

  // Regular run.
  {
    const SubInterval reg{index(), 1, static_cast<uint32_t>(opt_m), opt_l};
    Chunk c = run;
    c.length = static_cast<uint32_t>(opt_l);
    chunks.push_back(c);
    LibAssert(reg.TotLen() == opt_l * opt_m, "subIntval.TotLen() == opt_l * opt_m");
    subs.push_back(reg);
    advance(opt_l * opt_m);
    nextIdx += opt_l * opt_m;
    LibAssert(0 == nextIdx % Q, "0 == nextIdx % Q");
  }

  // Tail.
  if (nextIdx < s + len) {
    const uint64_t rest = s + len - nextIdx;
    subs.push_back(SubInterval{index(), 1, 1, rest});
    Chunk c = run;
    c.length = static_cast<uint32_t>(rest);
    chunks.push_back(c);
  }
}

uint32_t CAPHop::GroupSubIntervals(std::vector<SubInterval>* pSbIntvals, const std::vector<Chunk>* pChunks,
                                   const IMCConsts* cc, ::ILogger* /*logger*/) {
  uint32_t status = RetCode::RES_OK;
  try {
    LibAssert(pSbIntvals != nullptr && pChunks != nullptr && cc != nullptr,
              "__null != pSbIntvals && __null != pChunks && __null != cc");
    std::vector<SubInterval>& v = *pSbIntvals;
    if (v.empty()) return RetCode::RES_OK;
    const uint64_t Q = cc->PtsPerAddr();
    LibAssert(Q != 0, "0 != Q");
    const uint64_t minSeg = cc->MinSegLen();
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(v.size());
    auto emptyIt = [](SubInterval& s) { s.nChunks = s.nRepeats = 0, s.srcLen = 0; };

    for (std::ptrdiff_t i = 0; i < n; ++i) {
      SubInterval& it = v[i];
      if (it.IsEmpty()) continue;
      LibAssert(0 == it.srcLen % Q || 1 == it.nRepeats, "0 == it->srcLen % Q || 1 == it->nRepeats");
      auto ok = [&it, Q, minSeg]() { return it.srcLen >= minSeg && 0 == it.srcLen % Q; };
      // A repeated chunk that gave a repetition to a group is shared by the two; once its
      // own last repetition joins `it`, the group beyond it no longer ends where `it`
      // begins and cannot be merged (one run would hold the chunk twice): a walk ends at
      // a neighbour whose chunks do not join those of `it`.
      auto joinsBefore = [&it](const SubInterval& s) {
        return s.IsEmpty() || static_cast<uint64_t>(s.iChunk) + s.nChunks == it.iChunk;
      };
      auto joinsAfter = [&it](const SubInterval& s) {
        return s.IsEmpty() || static_cast<uint64_t>(it.iChunk) + it.nChunks == s.iChunk;
      };
      if (!ok()) {
        LibAssert(1 == it.nRepeats, "1 == it->nRepeats");
        // a. backwards over unrepeated neighbours
        std::ptrdiff_t r = i - 1;
        for (; r >= 0 && v[r].nRepeats < 2 && joinsBefore(v[r]) && !ok(); --r) {
          SubInterval& rIt = v[r];
          if (rIt.IsEmpty()) continue;
          const uint64_t iBegin = rIt.iChunk;
          const uint64_t iEnd = static_cast<uint64_t>(it.iChunk) + it.nChunks;
          LibAssert(iBegin + rIt.nChunks == it.iChunk, "iBegin + rIt->nChunks == it->iChunk");
          LibAssert(iBegin <= iEnd && iEnd - iBegin == static_cast<uint64_t>(rIt.nChunks) + it.nChunks,
                    "iBegin <= iEnd && iEnd - iBegin == rIt->nChunks + it->nChunks");
          it.iChunk = rIt.iChunk;
          it.nChunks += rIt.nChunks;
          it.srcLen += rIt.srcLen;
          emptyIt(rIt);
        }
        // b. forwards over unrepeated neighbours
        std::ptrdiff_t f = i + 1;
        for (; f < n && v[f].nRepeats < 2 && joinsAfter(v[f]) && !ok(); ++f) {
          SubInterval& fIt = v[f];
          if (fIt.IsEmpty()) continue;
          const uint64_t iBegin = it.iChunk;
          const uint64_t iEnd = static_cast<uint64_t>(fIt.iChunk) + fIt.nChunks;
          LibAssert(iBegin + it.nChunks == fIt.iChunk, "iBegin + it->nChunks == fIt->iChunk");
          LibAssert(iBegin <= iEnd && static_cast<uint64_t>(it.nChunks) + fIt.nChunks == iEnd - iBegin,
                    "iBegin <= iEnd && it->nChunks + fIt->nChunks == iEnd - iBegin");
          it.nChunks += fIt.nChunks;
          it.srcLen += fIt.srcLen;
          emptyIt(fIt);
        }
        // c. the first repetition of a repeated chunk after it
        if (!ok() && f < n && !v[f].IsEmpty() && joinsAfter(v[f])) {
          SubInterval& fIt = v[f];
          LibAssert(fIt.nRepeats > 1 && 1 == fIt.nChunks, "fIt->nRepeats > 1 && 1 == fIt->nChunks");
          const uint64_t iBegin = it.iChunk;
          const uint64_t iEnd = static_cast<uint64_t>(fIt.iChunk) + fIt.nChunks;
          LibAssert(it.iChunk + it.nChunks == fIt.iChunk, "it->iChunk + it->nChunks == fIt->iChunk");
          LibAssert(iBegin <= iEnd && static_cast<uint64_t>(it.nChunks) + fIt.nChunks == iEnd - iBegin,
                    "iBegin <= iEnd && it->nChunks + fIt->nChunks == iEnd - iBegin");
          it.nChunks += 1;
          it.srcLen += fIt.srcLen;
          fIt.nRepeats -= 1;
        }
        // d. the last repetition of a repeated chunk before it
        if (!ok() && r >= 0 && !v[r].IsEmpty() && joinsBefore(v[r])) {
          SubInterval& rIt = v[r];
          LibAssert(rIt.nRepeats > 1 && 1 == rIt.nChunks, "rIt->nRepeats > 1 && 1 == rIt->nChunks");
          const uint64_t iBegin = rIt.iChunk;
          const uint64_t iEnd = static_cast<uint64_t>(it.iChunk) + it.nChunks;
          LibAssert(rIt.iChunk + rIt.nChunks == it.iChunk, "rIt->iChunk + rIt->nChunks == it->iChunk");
          LibAssert(iBegin <= iEnd && static_cast<uint64_t>(rIt.nChunks) + it.nChunks == iEnd - iBegin,
                    "iBegin <= iEnd && rIt->nChunks + it->nChunks == iEnd - iBegin");
          it.iChunk = rIt.iChunk;
          it.nChunks += 1;
          it.srcLen += rIt.srcLen;
          rIt.nRepeats -= 1;
        }
        LibAssert(ok(), "ok");
      }
      if (it.srcLen > cc->MaxSegLen()) {
        status = RetCode::ERR_OUTOFMEMORY;
        continue;
      }
      LibAssert(cc->ValidSegLen(static_cast<unsigned long long>(it.srcLen)), "cc.ValidSegLen(it->srcLen)");
    }
  } catch (const std::exception& e) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_MSG("GroupSubIntervals", RetCode::ToString(status), e.what());
  } catch (...) {
    if (RetCode::IsOk(status)) status = RetCode::ERR_FAIL;
    CAPHOP_ERR_STATUS_EXC("GroupSubIntervals", RetCode::ToString(status));
  }
  return status;
}

uint32_t CAPHop::FindVBuffDivision(double sclk, uint32_t cwLen, const HopSec* hopSecs, uint32_t nHopSecs,
                                   uint32_t nDups, double dwTimesFactor, unsigned long long vbuffLen,
                                   std::vector<Chunk>* pChunks, std::vector<MarkerPos>* pMarkers,
                                   std::vector<SubInterval>* pSbIntvals) const {
  try {
    LibAssert(nullptr != pChunks && nullptr != pMarkers && nullptr != pSbIntvals,
              "__null != pChunks && __null != pMarkers && __null != pSbIntvals");
    LibAssert(0 == nHopSecs || nullptr != hopSecs, "0 == nHopSecs || __null != hopSecs");
    pChunks->clear();
    pMarkers->clear();
    pSbIntvals->clear();
    const uint64_t total = static_cast<uint64_t>(nDups) * nHopSecs;
    if (total == 0) return RetCode::RES_OK;
    LibAssert(cwLen > 0 && vbuffLen > 0, "cwLen > 0 && vbuffLen > 0");
    RegLen regLen;
    CalcRegLen(cwLen, pConstants_, regLen);

    auto checkHop = [this](const HopSec& h) {
      LibAssert(h.iAmpl < amplTbl_.size() && h.iDwTime < dwTmTbl_.size() && h.iPhase < phaseTbl_.size(),
                "pHopSec->iAmpl < amplTblLen_ && pHopSec->iDwTime < dwTmTblLen_ && pHopSec->iPhase < phaseTblLen_");
    };
    const double vbuffD = static_cast<double>(vbuffLen);
    // End rule: the slice covers the samples up to the one before its end time, or up to
    // floor(end) when the end is not a whole sample.
    auto endRule = [&](Slice& sl) {
      const double x = (sl.tStart + sl.duration) * sclk;
      double e = std::floor(x);
      if (x - e < 1e-10 && e > 0) e -= 1;
      if (!(e <= vbuffD - 1)) e = vbuffD - 1;
      uint64_t ei = static_cast<uint64_t>(e);
      if (ei < sl.start) ei = sl.start;
      sl.length = ei - sl.start + 1;
    };

    const HopSec& h0 = hopSecs[0];
    checkHop(h0);
    Slice sl;
    sl.tStart = 0;
    sl.start = 0;
    sl.duration = dwTmTbl_[h0.iDwTime] * dwTimesFactor;
    sl.phase = phaseTbl_[h0.iPhase];
    {
      double l = std::floor(sl.duration * sclk);
      if (!(l <= vbuffD)) l = vbuffD;
      sl.length = static_cast<uint64_t>(l);
    }
    sl.cwOffset = CalcCwOffset(sl.phase, cwLen);
    sl.iAmpl = h0.iAmpl;
    sl.iPhase = h0.iPhase;
    pMarkers->push_back(MarkerPos{0, 0});
    // Start of the carrier run the current slice continues (amplitude hops keep it).
    double runPhase = sl.phase;
    uint32_t runOffset = sl.cwOffset;

    for (uint64_t i = 1; i < total && sl.start + sl.length < vbuffLen; ++i) {
      const uint32_t iHop = static_cast<uint32_t>(i % nHopSecs);
      const HopSec& hop = hopSecs[iHop];
      checkHop(hop);
      const uint64_t next = sl.start + sl.length;
      pMarkers->push_back(MarkerPos{iHop, next});
      const double dur = dwTmTbl_[hop.iDwTime] * dwTimesFactor;
      if (hop.iAmpl == sl.iAmpl && hop.iPhase == sl.iPhase) {
        sl.duration += dur;
        endRule(sl);
        continue;
      }
      ProcVBuffSlice(sl, cwLen, regLen, pChunks, pSbIntvals);
      const uint32_t oldOffset = sl.cwOffset;
      const uint64_t oldLen = sl.length;
      const uint32_t oldPhaseIdx = sl.iPhase;
      sl.tStart += sl.duration;
      sl.duration = dur;
      sl.start = next;
      endRule(sl);
      if (hop.iPhase == oldPhaseIdx) {
        // Only the amplitude changes: the carrier goes on from the sample where the last
        // slice ended, its phase counted in samples from the run's start.
        sl.cwOffset = static_cast<uint32_t>((oldOffset + oldLen) % cwLen);
        const uint32_t elapsed = static_cast<uint32_t>((static_cast<uint64_t>(sl.cwOffset) + cwLen - runOffset) % cwLen);
        sl.phase = NormalizeAngle(runPhase + elapsed * (360.0 / cwLen));
      } else {
        // A new phase is the phase against the one carrier that runs from the buffer's
        // first sample: the carrier's own phase where the slice starts plus the table's.
        // Restarting the cycle at the table phase would shift every later symbol by the
        // fraction of a cycle the slices before it left over.
        sl.phase = NormalizeAngle(phaseTbl_[hop.iPhase] + static_cast<double>(sl.start % cwLen) * (360.0 / cwLen));
        sl.cwOffset = CalcCwOffset(sl.phase, cwLen);
        runPhase = sl.phase;
        runOffset = sl.cwOffset;
      }
      sl.iAmpl = hop.iAmpl;
      sl.iPhase = hop.iPhase;
    }
    if (sl.start + sl.length < vbuffLen) sl.length = vbuffLen - sl.start;
    ProcVBuffSlice(sl, cwLen, regLen, pChunks, pSbIntvals);

    auto consistent = [&]() {
      uint64_t sum = 0;
      for (const SubInterval& s : *pSbIntvals) {
        uint64_t len = 0;
        LibAssert(static_cast<uint64_t>(s.iChunk) + s.nChunks <= pChunks->size(), "false");
        for (uint32_t c = 0; c < s.nChunks; ++c) len += (*pChunks)[s.iChunk + c].length;
        LibAssert(len == s.srcLen, "false");
        sum += s.TotLen();
      }
      LibAssert(sum == vbuffLen, "false");
    };
    consistent();
    const uint32_t status = GroupSubIntervals(pSbIntvals, pChunks, pConstants_, pLogger_);
    if (RetCode::IsOk(status)) consistent();
    return status;
  } catch (const std::exception& e) {
    CAPHOP_ERR_MSG("FindVBuffDivision", e.what());
  } catch (...) {
    CAPHOP_ERR_EXC("FindVBuffDivision");
  }
  return RetCode::ERR_FAIL;
}

}  // namespace KavorElectronics::WavGen::ModCore
