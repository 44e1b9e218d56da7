// Division of the constellation-slice engine's virtual buffer into slices (runs of equal
// symbols) with their carrier phases and offsets, and the marker of every symbol.
#include <cmath>
#include <limits>
#include <vector>

#include "wavgen/core/FreqHopNumeric.h"
#include "wavgen/core/LibAssert.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/digmod/CDigMod.h"
#include "wavgen/digmod/CalcCwOffset.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

using FreqHopNumeric::ToU64;

// The symbols of the virtual sequence, with the checks both division routines make.
struct VirtualSequence {
  const ConstellPoint* levels;
  const unsigned char* symbols;
  uint32_t listLen;
  uint32_t length;  // dupListLen
  double symbLen;
  uint64_t vBuffLen;

  unsigned char Symbol(uint64_t k) const { return symbols[k % listLen]; }
  double Phase(unsigned char s) const { return levels[s].Argument; }
  // trunc(k x symbLen), the sample of the boundary before symbol k.
  uint64_t Boundary(uint64_t k) const { return ToU64(static_cast<double>(k) * symbLen); }
};

// dupListLen, formed in 64 bits: a list repeated past 2^32 - 1 symbols is refused rather
// than wrapped to a short (or empty) sequence.
uint64_t DupListLen(uint32_t symbListLen, uint32_t repeats) {
  const uint64_t n = static_cast<uint64_t>(symbListLen) * repeats;
  LibAssert(n <= std::numeric_limits<uint32_t>::max(), "(uint64_t)symbListLen * repeats <= 0xFFFFFFFF");
  return n;
}

VirtualSequence CheckedSequence(const ConstellPoint* modLevels, const unsigned char* symbolsList,
                                uint32_t symbListLen, uint32_t dupListLen, uint32_t cwLen, double symbLen,
                                uint64_t vBuffLen, const IMCConsts* pcc) {
  LibAssert(pcc != nullptr, "__null != cc");
  const IMCConsts& cc = *pcc;
  LibAssert(nullptr != modLevels, "__null != modLevels");
  LibAssert(0 == symbListLen || nullptr != symbolsList, "0 == symbListLen || __null != symbolsList");
  LibAssert(cc.MinCwCycleLen() <= cwLen && cwLen <= cc.MaxCwCycleLen(),
            "cc.MinCwCycleLen() <= cwLen && cwLen <= cc.MaxCwCycleLen()");
  const uint8_t ppa = cc.PtsPerAddr();
  LibAssert(vBuffLen >= cc.MinSegLen() && ppa != 0 && 0 == vBuffLen % ppa,
            "vBuffLen >= cc.MinSegLen() && 0 == vBuffLen % cc.PtsPerAddr()");
  const double vb = static_cast<double>(vBuffLen);
  LibAssert(symbLen > 0 && std::fabs((dupListLen * symbLen - vb) / vb) < 1e-06,
            "symbLen > 0 && std::fabs((dupListLen * symbLen - vBuffLen) / vBuffLen) < 1e-06");
  return VirtualSequence{modLevels, symbolsList, symbListLen, dupListLen, symbLen, vBuffLen};
}

}  // namespace

bool CDigMod::FindVBuffSlices(const ConstellPoint* modLevels, const unsigned char* symbolsList, uint32_t symbListLen,
                              uint32_t repeats, uint32_t cwLen, double symbLen, uint64_t vBuffLen,
                              const IMCConsts* cc, std::vector<VBSlice>* pSlices, std::vector<MarkerPos>* pMarkers) {
  LibAssert(pSlices != nullptr && pMarkers != nullptr, "__null != pSlices && __null != pMarkers");
  std::vector<VBSlice>& slices = *pSlices;
  std::vector<MarkerPos>& markers = *pMarkers;
  slices.clear();
  markers.clear();
  const uint64_t dupListLen = DupListLen(symbListLen, repeats);
  if (dupListLen == 0) return true;
  const VirtualSequence seq = CheckedSequence(modLevels, symbolsList, symbListLen, static_cast<uint32_t>(dupListLen),
                                              cwLen, symbLen, vBuffLen, cc);

  // Closes the open slice, whose first symbol has index k - count, at `last`; true when
  // it reaches the end of the buffer.
  auto close = [&](VBSlice& sl, uint64_t k, uint64_t last) {
    sl.last = last;
    const uint64_t f = k - sl.count;
    markers.push_back(MarkerPos{static_cast<uint32_t>(f), sl.first});
    for (uint64_t j = 1; j < sl.count; ++j) {
      const uint64_t pos = seq.Boundary(f + j) + 1;
      if (pos > last) break;
      markers.push_back(MarkerPos{static_cast<uint32_t>(f + j), pos});
    }
    slices.push_back(sl);
    return last == vBuffLen - 1;
  };

  VBSlice open;
  open.symbol = seq.Symbol(0);
  open.count = 1;
  open.phase = seq.Phase(open.symbol);
  open.first = 0;
  open.cwOffset = CalcCwOffset(open.phase, cwLen);
  for (uint64_t k = 1; k < dupListLen; ++k) {
    const unsigned char s = seq.Symbol(k);
    if (s == open.symbol) {
      ++open.count;
      continue;
    }
    const double x = static_cast<double>(k) * symbLen;
    const uint64_t last = std::min(ToU64(x), vBuffLen - 1);
    if (close(open, k, last)) return true;
    const VBSlice prev = open;
    open.symbol = s;
    open.count = 1;
    open.first = last + 1;
    if (seq.Phase(s) == seq.Phase(prev.symbol)) {
      // The same phase: the carrier runs on.
      open.phase = NormalizeAngle(prev.phase + prev.count * symbLen * 360.0 / cwLen);
      open.cwOffset = static_cast<uint32_t>((prev.cwOffset + open.first - prev.first) % cwLen);
    } else {
      open.phase = seq.Phase(s);
      open.cwOffset = CalcCwOffset(
          NormalizeAngle(open.phase + (static_cast<double>(open.first) - x) * 360.0 / cwLen), cwLen);
    }
  }
  close(open, dupListLen, vBuffLen - 1);
  return true;
}

uint64_t CDigMod::FindVBuffDivision(const ConstellPoint* modLevels, const unsigned char* symbolsList,
                                    uint32_t symbListLen, uint32_t repeats, uint32_t cwLen, double symbLen,
                                    uint64_t vBuffLen, const IMCConsts* cc, std::vector<Chunk>* pChunks,
                                    std::vector<BaseInterval>* pBaseIntervals, std::vector<MarkerPos>* pMarkers) {
  LibAssert(pChunks != nullptr && pBaseIntervals != nullptr && pMarkers != nullptr,
            "__null != pChunks && __null != pBaseIntervals && __null != pMarkers");
  std::vector<MarkerPos>& markers = *pMarkers;
  pChunks->clear();
  pBaseIntervals->clear();
  markers.clear();
  const uint64_t dupListLen = DupListLen(symbListLen, repeats);
  if (dupListLen == 0) return 0;
  const VirtualSequence seq = CheckedSequence(modLevels, symbolsList, symbListLen, static_cast<uint32_t>(dupListLen),
                                              cwLen, symbLen, vBuffLen, cc);

  SymbSeq run{seq.Symbol(0), 1, seq.Phase(seq.Symbol(0))};
  uint64_t runFirst = 0;
  uint64_t prevMarker = 0;
  bool marking = true;
  markers.push_back(MarkerPos{0, 0});
  for (uint64_t i = 1; i < dupListLen; ++i) {
    const unsigned char s = seq.Symbol(i);
    if (s == run.symbol) {
      ++run.count;
      if (!marking) continue;
      const uint64_t pos = std::max(seq.Boundary(i), prevMarker) + 1;
      if (pos >= vBuffLen) {
        marking = false;
        continue;
      }
      markers.push_back(MarkerPos{static_cast<uint32_t>(i), pos});
      prevMarker = pos;
      continue;
    }
    // The run ends at its end boundary (never before its first sample), the next starts
    // one sample later; a run that reaches the end of the buffer ends the division.
    const uint64_t last = std::min(std::max(seq.Boundary(i), runFirst), vBuffLen - 1);
    if (last == vBuffLen - 1) break;
    const SymbSeq prev = run;
    run.symbol = s;
    run.count = 1;
    run.phase = seq.Phase(s) == seq.Phase(prev.symbol)
                    ? NormalizeAngle(prev.phase + prev.count * symbLen * 360.0 / cwLen)
                    : seq.Phase(s);
    runFirst = last + 1;
    markers.push_back(MarkerPos{static_cast<uint32_t>(i), runFirst});
    prevMarker = runFirst;
    marking = true;
  }
  // The per-run units of the layout stage (whole carrier-and-address units from the first
  // address-aligned sample) would go into the chunk and base-interval lists here.
  return 0;
}

}  // namespace KavorElectronics::WavGen::ModCore
