// From the sub-division to what the instrument plays: chunk groups, segments, sequence
// steps and hop markers, and the minimum number of sequence steps.
#include <unistd.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// a x b, or false when it does not fit the type.
template <class T>
bool MulFits(T a, T b, T& out) {
  // True when the product fits in T; on false, callers discard out.
  return !__builtin_mul_overflow(a, b, &out);
}

bool ValidLen(const IMCConsts* c, unsigned long long n) { return c->ValidSegLen(n); }

}  // namespace

// Regular sub-sections each open their own group, sized Length x Repeats. Runs of irregular
// sub-sections join into one group. For example, regular, irregular, irregular, regular gives
// three groups. A second pass grows each irregular group shorter than MinSegLen by taking from its
// neighbours, nearest first, until it is long enough or no neighbour is left.
void CFreqHop::GroupSubSections(const std::vector<SamplesChunkEx>* pSubDivision,
                                std::vector<ChunkGroup>* pChunkGroups) const {
  try {
    LibAssert(nullptr != pSubDivision && nullptr != pChunkGroups, "__null != pSubDivision && __null != pChunkGroups");
    pChunkGroups->clear();
    if (pSubDivision->empty()) return;
    std::vector<ChunkGroup>& grps = *pChunkGroups;
    auto open = [&](uint32_t i, const SamplesChunkEx& s) {
      uint64_t size = 0;
      LibAssert(MulFits<uint64_t>(s.Length, s.Repeats, size), "a sub-section's length x repeats fits 64 bits");
      return ChunkGroup(i, 1, s.IsRegular, s.Repeats, size);
    };
    ChunkGroup g;
    for (uint32_t i = 0; i < pSubDivision->size(); ++i) {
      const SamplesChunkEx& s = (*pSubDivision)[i];
      // Only regular sub-sections may repeat, so an irregular group's Size is the plain sum of its
      // lengths.
      LibAssert(s.IsRegular || 1 == s.Repeats, "subDivIt->IsRegular || 1 == subDivIt->Repeats");
      if (i == 0) {
        g = open(i, s);
      } else if (!s.IsRegular && !g.IsRegular) {
        g.NumChunks += 1;
        g.Size += s.Length;
      } else {
        grps.push_back(g);
        g = open(i, s);
      }
    }
    grps.push_back(g);

    const uint64_t minSeg = pConstants_->MinSegLen();
    const uint32_t nGrps = static_cast<uint32_t>(grps.size());
    for (uint32_t iGrp = 0; iGrp < nGrps; ++iGrp) {
      // Regular groups, emptied groups and groups already at MinSegLen are left as they are.
      if (grps[iGrp].IsRegular || grps[iGrp].IsEmpty() || grps[iGrp].Size >= minSeg) continue;
      // For the first group iPrev equals iGrp, which makes the previous side unusable from the
      // start.
      uint32_t iPrev = iGrp == 0 ? iGrp : iGrp - 1;
      uint32_t iNext = iGrp + 1;
      auto prevUsable = [&] { return iPrev < iGrp; };
      auto nextUsable = [&] { return iNext < nGrps; };
      while (grps[iGrp].Size < minSeg && (prevUsable() || nextUsable())) {
        ChunkGroup& G = grps[iGrp];
        // First choice is one repetition of an adjacent regular group. The group's start moves
        // back one sub-section id, onto that regular sub-section. The loop then ends after this
        // single borrow, and the check after the loop must find a valid length.
        if (prevUsable() && grps[iPrev].IsRegular && !grps[iPrev].IsEmpty()) {
          ChunkGroup& P = grps[iPrev];
          const uint64_t L = pSubDivision->at(P.FirstChunkId).Length;
          G.NumChunks += 1;
          G.Size += L;
          G.FirstChunkId -= 1;
          P.Repeats -= 1;
          if (P.Repeats == 0) {
            P.NumChunks = 0;
            P.Size = 0;
          } else {
            P.Size -= L;
          }
          break;
        }
        // Same as above with the following regular group; the repetition is appended, so
        // FirstChunkId stays put.
        if (nextUsable() && grps[iNext].IsRegular && !grps[iNext].IsEmpty()) {
          ChunkGroup& N = grps[iNext];
          const uint64_t L = pSubDivision->at(N.FirstChunkId).Length;
          G.NumChunks += 1;
          G.Size += L;
          N.Repeats -= 1;
          if (N.Repeats == 0) {
            N.NumChunks = 0;
            N.Size = 0;
          } else {
            N.Size -= L;
          }
          break;
        }
        // Otherwise the whole previous group is absorbed and left empty; the ids must be
        // contiguous for the merged group to stay one run.
        if (prevUsable() && !grps[iPrev].IsEmpty()) {
          ChunkGroup& P = grps[iPrev];
          LibAssert(P.LastChunkId() + 1 == G.FirstChunkId, "grps[iPrev].LastChunkId() + 1 == grps[iGrp].FirstChunkId");
          G.NumChunks += P.NumChunks;
          G.Size += P.Size;
          G.FirstChunkId = P.FirstChunkId;
          P.NumChunks = 0;
          P.Size = 0;
          P.Repeats = 0;
          if (G.Size >= minSeg) break;
        }
        if (nextUsable() && !grps[iNext].IsEmpty()) {
          ChunkGroup& N = grps[iNext];
          LibAssert(G.LastChunkId() + 1 == N.FirstChunkId, "grps[iGrp].LastChunkId() + 1 == grps[iNext].FirstChunkId");
          G.NumChunks += N.NumChunks;
          G.Size += N.Size;
          N.NumChunks = 0;
          N.Size = 0;
          N.Repeats = 0;
        }
        iPrev -= 1;  // past 0 it wraps and is no longer usable
        iNext += 1;
      }
      // Whatever growing achieved, the group must now be a valid segment length or the whole
      // grouping fails.
      LibAssert(ValidLen(pConstants_, grps[iGrp].Size), "pConstants_->ValidSegLen(grps[iGrp].Size)");
    }
  } catch (const std::exception& e) {
    // Every failure leaves as a runtime_error whose text starts with the function name.
    throw std::runtime_error(std::string("err in ") + "GroupSubSections" + ": " + e.what());
  } catch (...) {
    throw std::runtime_error(std::string("exception in ") + "GroupSubSections");
  }
}

// Rebuilds segments, steps and markers from scratch and zeroes the three totals. Each non-empty
// group goes to the regular or irregular builder, which appends to all outputs and adds to the
// totals. After each group the device limits are checked, and the first group that exceeds one
// returns ERR_OUTOFMEMORY. Exceptions are logged to stderr and give ERR_FAIL.
uint32_t CFreqHop::BuildSeqLines(const std::vector<SamplesChunkEx>* pVBuffChunks,
                                 const std::vector<ChunkGroup>* pChunkGroups, std::vector<SrcSegment>* pSrcSegs,
                                 std::vector<SeqStep>* pSeqSteps, std::vector<HopMarker>* pHopMrks,
                                 uint64_t& sumSegsLen, uint64_t& totMemUsed, uint64_t& totRepeats) const {
  uint32_t res = RetCode::ERR_FAIL;
  try {
    LibAssert(nullptr != pVBuffChunks, "__null != pVBuffChunks");
    LibAssert(nullptr != pChunkGroups, "__null != pChunkGroups");
    LibAssert(nullptr != pSrcSegs, "__null != pSrcSegs");
    LibAssert(nullptr != pSeqSteps, "__null != pSeqSteps");
    LibAssert(nullptr != pHopMrks, "__null != pHopMrks");
    pSeqSteps->clear();
    pSrcSegs->clear();
    pHopMrks->clear();
    totRepeats = totMemUsed = sumSegsLen = 0;
    for (const ChunkGroup& grp : *pChunkGroups) {
      if (grp.IsEmpty()) continue;
      // Groups reaching this point must already be long enough and a whole number of IdlePtsPerSeg
      // points.
      LibAssert(grp.Size >= pConstants_->MinSegLen() && 0 == grp.Size % pConstants_->IdlePtsPerSeg(),
                "grpIt->Size >= pConstants_->MinSegLen() && 0 == grpIt->Size % pConstants_->IdlePtsPerSeg()");
      if (grp.IsRegular) {
        BuildRegularSeqLine(&grp, pVBuffChunks, pSeqSteps, pSrcSegs, pHopMrks, sumSegsLen, totMemUsed, totRepeats);
      } else {
        BuildIrregularSeqLine(&grp, pVBuffChunks, pSeqSteps, pSrcSegs, pHopMrks, sumSegsLen, totMemUsed, totRepeats);
      }
      if (totMemUsed > pConstants_->MaxMemCapacity() || pSrcSegs->size() > pConstants_->MaxNumSegs() ||
          pSeqSteps->size() > pConstants_->MaxSeqLines()) {
        return RetCode::ERR_OUTOFMEMORY;
      }
    }
    res = RetCode::RES_OK;
  } catch (const std::exception& e) {
    // Keeps a failure code whatever stage the exception came from.
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (%s).\n", "BuildSeqLines", __LINE__, RetCode::ToString(res),
            e.what());
  } catch (...) {
    if (RetCode::IsOk(res)) res = RetCode::ERR_FAIL;
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s (exception).\n", "BuildSeqLines", __LINE__,
            RetCode::ToString(res));
  }
  return res;
}

// Gives one segment per distinct regular chunk. An existing one-chunk segment is reused only when
// its length, actual frequency, cycle length and phase are all equal. The group's repeats are
// split into steps of at most MaxSeqStepRepeats each. For example, 10 repeats with a maximum of 4
// give steps of 4, 4 and 2 on the same segment, and totRepeats grows by 10.
void CFreqHop::BuildRegularSeqLine(const ChunkGroup* pChnkGrp, const std::vector<SamplesChunkEx>* pVBuffChunks,
                                   std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                                   std::vector<HopMarker>* pHopMrks, uint64_t& sumSegsLen, uint64_t& totMemUsed,
                                   uint64_t& totRepeats) const {
  LibAssert(pChnkGrp->IsRegular, "pChnkGrp->IsRegular");
  const uint64_t idle = pConstants_->IdlePtsPerSeg();
  const uint64_t maxRep = pConstants_->MaxSeqStepRepeats();
  const SamplesChunkEx subInterval = pVBuffChunks->at(pChnkGrp->FirstChunkId);
  uint64_t repeats = pChnkGrp->Repeats;
  const uint64_t chunkLen = subInterval.Length;
  LibAssert(0 == repeats || ValidLen(pConstants_, chunkLen), "0 == repeats || pConstants_->ValidSegLen(chunkLen)");
  // A group that lost all its repetitions to a neighbour adds nothing.
  if (repeats == 0) return;
  LibAssert(subInterval.IsRegular, "subInterval.IsRegular");
  LibAssert(1 == pChnkGrp->NumChunks, "1 == pChnkGrp->NumChunks");

  const double res = FreqResolution();
  // The frequency is rounded the same way as the stored SegChunk values, so the reuse comparison
  // can use exact equality.
  const double actFreq = subInterval.ActFreq(res);
  uint32_t segIdx = static_cast<uint32_t>(pSrcSegs->size());
  bool reused = false;
  // Segment ids equal their index in pSrcSegs; the assertion inside keeps that rule.
  for (uint32_t i = 0; i < pSrcSegs->size(); ++i) {
    const SrcSegment& s = (*pSrcSegs)[i];
    if (s.Length() != chunkLen || s.NumChunks() != 1) continue;
    const SegChunk& c = s.GetChunk(0);
    if (c.Length == chunkLen && c.ActFreq == actFreq && c.CwLen == subInterval.CwLen && c.Phase == subInterval.Phase) {
      segIdx = s.Id();
      LibAssert(segIdx == i, "segIdx == i");
      reused = true;
      break;
    }
  }
  if (!reused) {
    LibAssert(ValidLen(pConstants_, chunkLen), "pConstants_->ValidSegLen(chunkLen)");
    // A new segment starts at the current sumSegsLen. Each new segment costs its length plus the
    // idle points in memory; a reused one costs nothing.
    SrcSegment seg(segIdx, static_cast<uint32_t>(chunkLen), static_cast<uint32_t>(sumSegsLen));
    seg.AddChunk(SegChunk(static_cast<uint32_t>(chunkLen), actFreq, subInterval.CwLen, subInterval.Phase));
    pSrcSegs->push_back(std::move(seg));
    sumSegsLen += chunkLen;
    totMemUsed += chunkLen + idle;
  }
  // A marker is added only when the section changes from the last marker. It points at this
  // group's first step, repetition 0, offset 0.
  if (pHopMrks->empty() || pHopMrks->back().SectIdx != subInterval.SectIdx) {
    pHopMrks->push_back(HopMarker(subInterval.SectIdx, static_cast<uint32_t>(pSeqSteps->size()), 0, 0));
  }
  while (repeats > maxRep) {
    pSeqSteps->push_back(SeqStep(segIdx, static_cast<uint32_t>(maxRep), static_cast<uint32_t>(chunkLen), 0));
    totRepeats += maxRep;
    repeats -= maxRep;
  }
  if (repeats != 0) {
    pSeqSteps->push_back(SeqStep(segIdx, static_cast<uint32_t>(repeats), static_cast<uint32_t>(chunkLen), 0));
    totRepeats += repeats;
  }
}

// A group that plays once becomes one or more single-play steps. If an existing segment has the
// same length and the same chunks in order, one step reuses it. Otherwise the group is cut into
// new segments of at most MaxSegLen, with a possibly shorter first one. Afterwards each section
// change inside the group gets a marker at its step and offset.
void CFreqHop::BuildIrregularSeqLine(const ChunkGroup* pChnkGrp, const std::vector<SamplesChunkEx>* pVBuffChunks,
                                     std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                                     std::vector<HopMarker>* pHopMrks, uint64_t& sumSegsLen, uint64_t& totMemUsed,
                                     uint64_t& totRepeats) const {
  try {
    if (pChnkGrp->IsEmpty()) return;
    LibAssert(1 == pChnkGrp->Repeats, "1 == pChnkGrp->Repeats");
    const uint64_t idle = pConstants_->IdlePtsPerSeg();
    const uint32_t first = pChnkGrp->FirstChunkId;
    const uint32_t numChnks = pChnkGrp->NumChunks;
    uint64_t grpSz = pChnkGrp->Size;
    uint32_t newSteps = 0;
    LibAssert(grpSz >= pConstants_->MinSegLen() && 0 == grpSz % pConstants_->IdlePtsPerSeg(),
              "grpSz >= pConstants_->MinSegLen() && 0 == grpSz % pConstants_->IdlePtsPerSeg()");
    const double res = FreqResolution();

    uint32_t segIdx = static_cast<uint32_t>(pSrcSegs->size());
    bool found = false;
    for (uint32_t j = 0; j < pSrcSegs->size() && !found; ++j) {
      const SrcSegment& s = (*pSrcSegs)[j];
      if (s.Length() != grpSz || s.NumChunks() != numChnks) continue;
      bool differs = false;
      for (uint32_t i = 0; i < numChnks && !differs; ++i) {
        const SamplesChunkEx& subInterval = pVBuffChunks->at(first + i);
        LibAssert(0 == i || i + 1 == numChnks || 1 == subInterval.Repeats,
                  "0 == i || i + 1 == numChnks || 1 == subInterval.Repeats");
        const SegChunk& c = s.GetChunk(i);
        // Chunk by chunk, any difference in cycle length, phase, length or rounded frequency rules
        // the candidate out.
        differs = c.CwLen != subInterval.CwLen || c.Phase != subInterval.Phase || c.Length != subInterval.Length ||
                  c.ActFreq != subInterval.ActFreq(res);
      }
      if (!differs) {
        LibAssert(ValidLen(pConstants_, grpSz), "pConstants_->ValidSegLen(grpSz)");
        segIdx = s.Id();
        LibAssert(j == segIdx, "j == segIdx");
        found = true;
      }
    }

    if (found) {
      pSeqSteps->push_back(SeqStep(segIdx, 1, static_cast<uint32_t>(grpSz), 0));
      totRepeats += 1;
      newSteps = 1;
    } else {
      const uint64_t maxSegLen = pConstants_->MaxSegLen();
      const uint64_t minSegLen = pConstants_->MinSegLen();
      uint64_t residual = 0;
      // For example, grpSz 2500, maxSegLen 1000 and minSegLen 384 give a residual of 500 and
      // segments 500, 1000, 1000. With grpSz 2100 the residual 100 is raised to 384, and the
      // segments become 384, 1000 and 716.
      if (grpSz > maxSegLen) {
        residual = grpSz % maxSegLen;
        if (residual != 0 && residual < minSegLen) residual = minSegLen;
        LibAssert(residual < grpSz, "residual < grpSz");
        // The long segments after the short one: all of maxSegLen (remainder 0), or the last
        // one longer by what the raised residual took.
        const uint64_t rest = (grpSz - residual) % maxSegLen;
        LibAssert(rest == 0 || ValidLen(pConstants_, rest),
                  "pConstants_->ValidSegLen((grpSz - residual) % maxSegLen)");
      }
      // Without a residual the first segment is the whole group or MaxSegLen, whichever is
      // shorter.
      uint64_t nextSegLen = residual != 0 ? residual : std::min(grpSz, maxSegLen);
      uint32_t iChnk = 0;
      uint64_t offsetInChnk = 0;
      while (nextSegLen != 0) {
        LibAssert(ValidLen(pConstants_, nextSegLen), "pConstants_->ValidSegLen(nextSegLen)");
        // The segment starts empty at sumSegsLen and grows piece by piece until it reaches
        // nextSegLen.
        SrcSegment S(segIdx, 0, static_cast<uint32_t>(sumSegsLen));
        bool complete = false;
        while (S.Length() < nextSegLen && iChnk < numChnks) {
          const SamplesChunkEx& subInterval = pVBuffChunks->at(first + iChnk);
          // Zero-length sub-sections contribute nothing and are stepped over.
          if (subInterval.Length == 0) {
            ++iChnk;
            offsetInChnk = 0;
            continue;
          }
          LibAssert(subInterval.Length >= offsetInChnk, "subInterval.Length >= offsetInChnk");
          uint64_t chunkLen = subInterval.Length - offsetInChnk;
          // A sub-section longer than the segment's remaining need is cut. Its rest opens the next
          // segment, with offsetInChnk recording where.
          if (S.Length() + chunkLen > nextSegLen) chunkLen = nextSegLen - S.Length();
          LibAssert(0 < chunkLen && chunkLen <= grpSz, "0 < chunkLen && chunkLen <= grpSz");
          // A piece starting inside a sub-section begins offsetInChnk / CwLen cycles later. For
          // example, Phase 30 with CwLen 8 and offset 4 gives 30 + 180 = 210 degrees.
          const double phase =
              NormalizeAngle(subInterval.Phase + static_cast<double>(offsetInChnk) / subInterval.CwLen * 360.0);
          S.AddChunk(SegChunk(static_cast<uint32_t>(chunkLen), subInterval.ActFreq(res), subInterval.CwLen, phase));
          S.SetLength(static_cast<uint32_t>(S.Length() + chunkLen));
          offsetInChnk += chunkLen;
          grpSz -= chunkLen;
          if (offsetInChnk == subInterval.Length) {
            ++iChnk;
            offsetInChnk = 0;
          }
          // The next length comes from what is left of the group, so the segments after the first
          // are MaxSegLen each except a shorter last one.
          if (S.Length() == nextSegLen) {
            nextSegLen = std::min(grpSz, maxSegLen);
            const uint32_t len = S.Length();
            pSrcSegs->push_back(std::move(S));
            sumSegsLen += len;
            totMemUsed += len + idle;
            pSeqSteps->push_back(SeqStep(segIdx, 1, len, 0));
            totRepeats += 1;
            newSteps += 1;
            segIdx += 1;
            complete = true;
            break;
          }
        }
        // The sub-sections ran out before the segment was complete.
        if (!complete) break;
      }
      // Every point and every sub-section of the group must have been placed.
      LibAssert(0 == grpSz && iChnk == numChnks, "0 == grpSz && iChnk == numChnks");
    }

    // Markers are added only when this call created steps. Each section start inside the group is
    // found by walking the steps' lengths. Because the test is strictly greater, an offset exactly
    // at a step's end stays on that step. With steps 500 and 1000, offset 500 gives step 0 at
    // offset 500, and offset 700 gives step 1 at offset 200.
    if (newSteps != 0) {
      uint64_t stepIdx = pSeqSteps->size() - newSteps;
      uint64_t offsetInGrp = 0, sumStepsLen = 0;
      for (uint32_t i = 0; i < numChnks; ++i) {
        const SamplesChunkEx& subInterval = pVBuffChunks->at(first + i);
        if (pHopMrks->empty() || pHopMrks->back().SectIdx != subInterval.SectIdx) {
          while (stepIdx < pSeqSteps->size() && offsetInGrp > sumStepsLen + (*pSeqSteps)[stepIdx].Length) {
            sumStepsLen += (*pSeqSteps)[stepIdx].Length;
            stepIdx += 1;
          }
          const SeqStep& seqStep = pSeqSteps->at(stepIdx);
          LibAssert(sumStepsLen + seqStep.Length >= offsetInGrp, "sumStepsLen + seqStep.Length >= offsetInGrp");
          LibAssert(offsetInGrp - sumStepsLen <= std::numeric_limits<uint32_t>::max(),
                    "offsetInGrp - sumStepsLen <= std::numeric_limits<size_t>::max()");
          pHopMrks->push_back(HopMarker(subInterval.SectIdx, static_cast<uint32_t>(stepIdx), 0,
                                        static_cast<uint32_t>(offsetInGrp - sumStepsLen)));
        }
        offsetInGrp += subInterval.Length;
      }
    }
  } catch (const std::exception& e) {
    // Logged to stderr, then rethrown under this function's name.
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): %s.\n", "BuildIrregularSeqLine", __LINE__, e.what());
    throw std::runtime_error(std::string("err in ") + "BuildIrregularSeqLine");
  } catch (...) {
    dprintf(2, "ERR: CFreqHop::%s() (line=%d): exception.\n", "BuildIrregularSeqLine", __LINE__);
    throw std::runtime_error(std::string("err in ") + "BuildIrregularSeqLine");
  }
}

// Returns 1 when nothing is needed: no steps, one step played once, or already MinSeqSteps or
// more. Three ways are tried in order: merge the whole sequence into one segment, split repeated
// steps into single plays, or repeat the whole list. The result is the list's repetition factor (1
// for the first two), or 0 when none of them works.
uint32_t CFreqHop::FixTooFewNumSeqSteps(std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                                        std::vector<HopMarker>* pHopMrks, uint32_t& nDups, uint64_t& totMemUsed,
                                        uint64_t& sumSegsLen, uint64_t& vBuffLen, uint64_t& totRepeats) const {
  LibAssert(nullptr != pSeqSteps, "__null != pSeqSteps");
  const uint32_t minSteps = pConstants_->MinSeqSteps();
  const size_t nSteps = pSeqSteps->size();
  if (nSteps == 0 || (nSteps == 1 && totRepeats <= 1) || nSteps >= minSteps) return 1;
  std::vector<SeqStep>& steps = *pSeqSteps;
  std::vector<SrcSegment>& segs = *pSrcSegs;
  std::vector<HopMarker>& marks = *pHopMrks;

  // Merge: the whole sequence becomes one segment.
  if (vBuffLen <= pConstants_->MaxSegLen()) {
    // Each step's segment chunks are appended Repeats times; starts holds the merged position of
    // each step's first repetition. Any step with a nonzero Attrib, or a total that differs from
    // vBuffLen, abandons the merge.
    bool forbidden = false;
    uint64_t total = 0;
    std::vector<uint64_t> starts;
    SrcSegment merged(0, 0, 0);
    for (const SeqStep& st : steps) {
      if (st.Attrib != 0) {
        forbidden = true;
        break;
      }
      starts.push_back(total);
      const SrcSegment& seg = segs.at(st.SegIdx);
      for (uint32_t r = 0; r < st.Repeats && total <= vBuffLen; ++r) {
        for (const SegChunk& c : seg.Chunks()) merged.AddChunk(c);
        total += seg.Length();
      }
    }
    if (!forbidden && total == vBuffLen) {
      merged.SetLength(static_cast<uint32_t>(total));
      for (HopMarker& m : marks) {
        // Each marker becomes an absolute offset in the merged segment. For example, a start of
        // 1000, Repeat 2, step Length 300 and Offset 50 give 1650.
        const uint64_t pos = starts.at(m.SeqLine) + static_cast<uint64_t>(m.Repeat) * steps.at(m.SeqLine).Length +
                             m.Offset;
        m.Offset = static_cast<uint32_t>(pos);
        m.Repeat = 0;
        m.SeqLine = 0;
      }
      segs.clear();
      segs.push_back(std::move(merged));
      steps.assign(1, SeqStep(0, 1, static_cast<uint32_t>(total), 0));
      totRepeats = 1;
      sumSegsLen = total;
      // Only one segment remains, so memory is its length plus one set of idle points; nDups and
      // vBuffLen stay unchanged.
      totMemUsed = total + pConstants_->IdlePtsPerSeg();
      return 1;
    }
  }

  // Split repeated steps into single plays.
  if (totRepeats >= minSteps) {
    // Each pass finds the first step still repeated and splits off up to the shortfall as
    // single-play copies inserted before it. For example, MinSeqSteps 3 and one step of 4 repeats
    // give k = 2 and steps 1, 1, 2. Total repeats do not change; markers after the step shift by
    // k, and a marker on the step itself lands on the first copy.
    uint64_t n = nSteps;
    for (size_t pass = 0; pass < nSteps && n < minSteps; ++pass) {
      size_t idx = 0;
      while (idx < steps.size() && steps[idx].Repeats <= 1) ++idx;
      if (idx == steps.size()) break;
      const uint64_t k = std::min<uint64_t>(steps[idx].Repeats - 1, minSteps - n);
      SeqStep single = steps[idx];
      single.Repeats = 1;
      steps[idx].Repeats -= static_cast<uint32_t>(k);
      steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(idx), k, single);
      n += k;
      for (HopMarker& m : marks) {
        if (m.SeqLine > idx) m.SeqLine += static_cast<uint32_t>(k);
      }
    }
    return n >= minSteps ? 1 : 0;
  }

  // Repeat the whole list.
  const uint32_t f = static_cast<uint32_t>(std::ceil(static_cast<double>(minSteps) / static_cast<double>(nSteps)));
  // The factor is MinSeqSteps / nSteps rounded up; for example, 8 / 3 gives 3, for 9 steps. Too
  // many lines fails before anything changes.
  if (nSteps * f < minSteps || nSteps * f > pConstants_->MaxSeqLines()) return 0;
  uint32_t dups = 0;
  uint64_t len = 0, reps = 0;
  // nDups, vBuffLen and totRepeats scale by the factor, and an overflow fails before any output is
  // touched.
  if (!MulFits<uint32_t>(nDups, f, dups) || !MulFits<uint64_t>(vBuffLen, f, len) ||
      !MulFits<uint64_t>(totRepeats, f, reps)) {
    return 0;
  }
  const std::vector<SeqStep> stepsOnce = steps;
  const std::vector<HopMarker> marksOnce = marks;
  // The copies reuse the same segments, so segment memory is unchanged.
  for (uint32_t k = 1; k < f; ++k) steps.insert(steps.end(), stepsOnce.begin(), stepsOnce.end());
  totRepeats = reps;
  nDups = dups;
  vBuffLen = len;
  for (uint32_t k = 1; k < f; ++k) {
    // Each copy's markers point into that copy, offset by k x nSteps lines.
    for (HopMarker m : marksOnce) {
      m.SeqLine += static_cast<uint32_t>(k * nSteps);
      marks.push_back(m);
    }
  }
  return f;
}

}  // namespace KavorElectronics::WavGen::ModCore
