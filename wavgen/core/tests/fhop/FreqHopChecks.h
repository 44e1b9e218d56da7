#pragma once
// Invariants of a built frequency hop design, read from the engine's lists: the memory
// and sequencer bounds, the played length, the frequency of every stretch against its
// section, the phase at every seam and the marker. Returns a list of faults (empty when
// the design is sound).
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CFreqHop.h"

namespace KavorElectronics::WavGen::testing {

struct SeamLimits {
  double maxFreqTol = 0.0;   // percent
  double maxPhaseGap = 0.0;  // degrees
  bool checkLoopSeam = true;
};

inline double AngleDist(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

inline std::vector<std::string> CheckFreqHopDesign(const ModCore::CFreqHop& e, const SeamLimits& lim) {
  using Seg = ModCore::CFreqHop::SrcSegment;
  std::vector<std::string> faults;
  auto fault = [&](const std::string& s) {
    if (faults.size() < 20) faults.push_back(s);
  };
  const double sclk = e.GetSclk();
  if (!(sclk >= 80e6 && sclk <= 2.3e9)) fault("sample clock " + std::to_string(sclk));
  const auto& segs = e.SrcSegments();
  const auto& steps = e.SeqSteps();
  if (segs.empty() || steps.empty()) {
    fault("no segments or steps");
    return faults;
  }
  uint64_t mem = 0, offset = 0;
  for (size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    if (s.Length() % 16 != 0 || s.Length() < 192 || s.Length() > 15999984) {
      fault("segment length " + std::to_string(s.Length()));
    }
    if (s.Id() != i || s.Offset() != offset) fault("segment id/offset " + std::to_string(i));
    uint64_t sum = 0;
    for (const auto& c : s.Chunks()) sum += c.Length;
    if (sum != s.Length() || s.NumChunks() == 0) fault("segment stretches " + std::to_string(i));
    offset += s.Length();
    mem += s.Length() + 16;
  }
  if (mem > 16000000 || mem != e.GetTotMemUsed() || offset != e.GetSumSegsLen()) fault("memory sums");
  if (segs.size() > 1000 || steps.size() > 49152) fault("segment or line count");
  uint64_t played = 0;
  for (const auto& st : steps) {
    if (st.Repeats < 1 || st.Repeats > 16000000 || st.SegIdx >= segs.size() || st.Length != segs[st.SegIdx].Length()) {
      fault("step");
      continue;
    }
    played += static_cast<uint64_t>(st.Repeats) * st.Length;
  }
  if (played != e.GetTotDataLen()) fault("played " + std::to_string(played) + " of " + std::to_string(e.GetTotDataLen()));
  if (e.IsSequencerUsed() ? steps.size() < 3 : (steps.size() != 1 || steps[0].Repeats != 1)) fault("line count");

  // Section of every sample position from the markers.
  std::vector<uint64_t> lineStart(steps.size() + 1, 0);
  for (size_t i = 0; i < steps.size(); ++i) lineStart[i + 1] = lineStart[i] + uint64_t{steps[i].Repeats} * steps[i].Length;
  struct Start {
    uint64_t pos;
    uint32_t sect;
  };
  std::vector<Start> starts;
  for (const auto& m : e.HopMarkers()) {
    if (m.SeqLine >= steps.size()) {
      fault("marker line");
      continue;
    }
    starts.push_back({lineStart[m.SeqLine] + uint64_t{m.Repeat} * steps[m.SeqLine].Length + m.Offset, m.SectIdx});
  }
  for (size_t i = 1; i < starts.size(); ++i) {
    if (starts[i].pos < starts[i - 1].pos) fault("markers out of order");
  }
  if (starts.empty() || starts[0].pos != 0 || starts[0].sect != 0) fault("first marker");
  uint32_t seqLine = 9, rep = 9, segIdx = 9, off = 9;
  e.GetMarkerInfo(&seqLine, &rep, &segIdx, &off);
  if (seqLine >= steps.size() || lineStart[seqLine] + uint64_t{rep} * steps[seqLine].Length + off != 0) {
    fault("marker position");
  }

  // Walk the stream stretch by stretch (a repeated step once, with its own seam).
  const auto& sects = e.UDSections();
  const size_t nSects = sects.size();
  size_t iStart = 0;
  uint32_t sect = 0;
  struct Prev {
    bool set = false;
    double endPhase = 0;
    uint32_t sect = 0;
  } prev;
  const ModCore::CFreqHop::SegChunk* first = nullptr;
  uint64_t pos = 0;
  // A section starts at a fractional position up to one sample before its first sample:
  // the previous carrier, continued over that sample, differs from the new one by up to
  // 360 |1/cwLen - 1/prevCwLen| degrees besides the half step of the snap.
  double prevCwLen = 0.0;
  // A stretch that closes the loop plays at another cycle length than its section was laid
  // out with: its seam is judged at the section's own cycle length (within the tolerance).
  auto seam = [&](double endPhase, uint32_t prevSect, const ModCore::CFreqHop::SegChunk& c, bool newSect,
                  const char* what, double layoutCwLen) {
    const double gap = AngleDist(endPhase, c.Phase);
    if (newSect) {
      const double cw = layoutCwLen > 0 ? layoutCwLen : c.CwLen;
      const double slack = layoutCwLen > 0 ? 360.0 * (lim.maxFreqTol / 100.0) / cw : 0.0;
      const double tol = (cw <= 2.5 ? 90.0 : 180.0 / cw) + 360.0 * std::fabs(1.0 / cw - 1.0 / prevCwLen) + slack;
      if (gap > tol + 1e-6) {
        std::ostringstream o;
        o << what << " section seam at " << pos << " (" << prevSect << "->" << sect << ") gap " << gap << " > " << tol;
        fault(o.str());
      }
    } else if (gap > lim.maxPhaseGap + 1e-6) {
      std::ostringstream o;
      o << what << " seam at " << pos << " gap " << gap;
      fault(o.str());
    }
  };
  for (size_t li = 0; li < steps.size(); ++li) {
    const Seg& s = segs[steps[li].SegIdx];
    for (uint32_t r = 0; r < std::min<uint32_t>(steps[li].Repeats, 2); ++r) {
      for (uint32_t ci = 0; ci < s.NumChunks(); ++ci) {
        const auto& c = s.GetChunk(ci);
        bool newSect = false;
        while (iStart < starts.size() && starts[iStart].pos <= pos) {
          newSect = newSect || (starts[iStart].pos == pos && prev.set);
          sect = starts[iStart].sect;
          ++iStart;
        }
        // The frequency each stretch plays, against its section; the loop-closing cycle
        // at the end of a pass is re-timed on purpose.
        const bool lastOfPass = ci + 1 == s.NumChunks() &&
                                (li + 1 == steps.size() || nSects == 1 ||
                                 (iStart < starts.size() && starts[iStart].sect == 0 &&
                                  starts[iStart].pos == lineStart[li + 1]));
        const double layoutCw = lastOfPass && sect < nSects ? sclk / static_cast<double>(sects[sect].IFreq) : 0.0;
        if (prev.set) seam(prev.endPhase, prev.sect, c, newSect && prev.sect != sect, "inner", layoutCw);
        if (first == nullptr) first = &c;
        if (sect < nSects) {
          const double nominal = static_cast<double>(sects[sect].IFreq);
          const double actual = sclk / c.CwLen;
          if (std::fabs(actual / nominal - 1.0) * 100.0 > lim.maxFreqTol + 1e-7 && !lastOfPass) {
            std::ostringstream o;
            o << "frequency at " << pos << " section " << sect << ": " << actual << " for " << nominal;
            fault(o.str());
          }
        }
        prev = {true, NormalizeAngle(c.Phase + c.Length * 360.0 / c.CwLen), sect};
        prevCwLen = c.CwLen;
        pos += c.Length;
      }
      if (r == 0 && steps[li].Repeats > 1) {
        // The remaining plays replay the same samples.
        pos += uint64_t{steps[li].Repeats - 1} * s.Length();
        const double end = prev.endPhase;
        seam(end, prev.sect, s.GetChunk(0), false, "repeat", 0.0);
        break;
      }
    }
  }
  if (lim.checkLoopSeam && first != nullptr && prev.set) {
    const double gap = AngleDist(prev.endPhase, first->Phase);
    if (gap > lim.maxPhaseGap + 1e-6) fault("loop seam gap " + std::to_string(gap));
  }
  return faults;
}

inline std::string JoinFaults(const std::vector<std::string>& f) {
  std::string s;
  for (const auto& x : f) s += x + "\n";
  return s;
}

}  // namespace KavorElectronics::WavGen::testing
