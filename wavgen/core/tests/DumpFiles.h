#pragma once
// What the dump programs of the Python checks share: numbers and lists in JSON with all
// 17 digits, sample files of 16-bit little-endian words, the fields of the hop engines'
// designs that check_fhop.py and check_aphop.py read, and the per-segment stretches of a
// design from which the numpy comparison of the writer benchmarks computes the codes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/CScriptPlayer.h"

namespace KavorElectronics::WavGen::testing {

inline std::string Num(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

inline std::string List(const std::vector<double>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + Num(v[i]);
  return s + "]";
}

// The samples as 16-bit little-endian words.
inline bool WriteU16(const std::vector<uint16_t>& samples, const std::string& path) {
  std::ofstream bin(path, std::ios::binary);
  for (uint16_t v : samples) {
    const unsigned char le[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    bin.write(reinterpret_cast<const char*>(le), 2);
  }
  return static_cast<bool>(bin);
}

// check_fhop.py's fields of a frequency-hop design (the sections as given, the engine's
// integer frequencies, the tolerances, the script's figures and the played length).
inline std::string FreqHopCheckJson(const std::string& name, const ModCore::CFreqHop& hop,
                                    const std::vector<double>& freqs, const std::vector<double>& times,
                                    double timeTol, double freqTol, double phaseGap, uint64_t samples) {
  std::vector<double> iFreqs;
  for (const auto& sect : hop.UDSections()) iFreqs.push_back(static_cast<double>(sect.IFreq));
  return "{\"name\": \"" + name + "\", \"freqs\": " + List(freqs) + ", \"times\": " + List(times) +
         ", \"ifreqs\": " + List(iFreqs) + ", \"time_tol\": " + Num(timeTol) + ", \"freq_tol\": " + Num(freqTol) +
         ", \"phase_gap\": " + Num(phaseGap) + ", \"sclk\": " + Num(hop.GetSclk()) +
         ", \"n_dups\": " + std::to_string(hop.GetNumDuplicates()) +
         ", \"data_len\": " + std::to_string(hop.GetTotDataLen()) + ", \"samples\": " + std::to_string(samples) +
         "}\n";
}

// check_aphop.py's figures of an amplitude/phase-hop script (after the design's own
// fields): clock, cycle, stretch factor, copies of the list laid out before the script
// was padded to the fewest lines (a copy begun counts), lengths and DAC scale.
inline std::string APHopCheckFields(const ModCore::CAPHop& hop, uint64_t playedLength, const ModCore::IMCConsts& consts) {
  const size_t secs = hop.HopSections().size();
  const size_t laidOut = secs != 0 ? (hop.Markers().size() + secs - 1) / secs : 0;
  return "\"sclk\": " + Num(hop.GetSclk()) + ", \"cwLen\": " + std::to_string(hop.CwLen()) +
         ", \"factor\": " + Num(hop.DwTimesFactor()) + ", \"nDups\": " + std::to_string(hop.GetNumDuplicates()) +
         ", \"laidOutCopies\": " + std::to_string(laidOut) + ", \"length\": " + std::to_string(playedLength) +
         ", \"dataLen\": " + std::to_string(hop.GetTotDataLen()) +
         ", \"mid\": " + std::to_string(consts.DacMidLevel()) + ", \"maxAmpl\": " + std::to_string(consts.DacMaxAmpl());
}

// Every segment of a script once, one after the other; empty when it did not play.
inline std::vector<uint16_t> PlayedSegments(WriteSegs& script) {
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(script);
  std::vector<uint16_t> codes;
  if (!p.ok()) return codes;
  for (const auto& seg : p.segments) codes.insert(codes.end(), seg.begin(), seg.end());
  return codes;
}

// The stretches of each segment (hop_codes.py): amplitude/phase hop "aphop" rows
// [length, relative amplitude, phase] on a cycle of cwLen points; frequency hop "fhop"
// rows [length, cycle length, phase].
inline std::string APHopSegmentsJson(const std::string& name, const ModCore::CAPHop& hop, const ModCore::IMCConsts& consts) {
  std::string js = "{\"name\": \"" + name + "\", \"kind\": \"aphop\", \"cwLen\": " + std::to_string(hop.CwLen()) +
                   ", \"mid\": " + std::to_string(consts.DacMidLevel()) +
                   ", \"maxAmpl\": " + std::to_string(consts.DacMaxAmpl()) + ", \"segments\": [";
  for (size_t s = 0; s < hop.SrcSegs().size(); ++s) {
    const auto& seg = hop.SrcSegs()[s];
    js += std::string(s ? ", " : "") + "[";
    for (uint32_t c = 0; c < seg.nChunks; ++c) {
      const auto& ch = hop.Chunks()[seg.iChunk + c];
      js += std::string(c ? ", " : "") + "[" + std::to_string(ch.length) + ", " + Num(hop.AmplTable()[ch.iAmpl]) +
            ", " + Num(ch.phase) + "]";
    }
    js += "]";
  }
  return js + "]}\n";
}

inline std::string FreqHopSegmentsJson(const std::string& name, const ModCore::CFreqHop& hop,
                                       const ModCore::IMCConsts& consts) {
  std::string js = "{\"name\": \"" + name + "\", \"kind\": \"fhop\", \"mid\": " + std::to_string(consts.DacMidLevel()) +
                   ", \"maxAmpl\": " + std::to_string(consts.DacMaxAmpl()) + ", \"segments\": [";
  const auto& segs = hop.SrcSegments();
  for (size_t s = 0; s < segs.size(); ++s) {
    js += std::string(s ? ", " : "") + "[";
    const auto& chunks = segs[s].Chunks();
    for (size_t c = 0; c < chunks.size(); ++c) {
      js += std::string(c ? ", " : "") + "[" + std::to_string(chunks[c].Length) + ", " + Num(chunks[c].CwLen) +
            ", " + Num(chunks[c].Phase) + "]";
    }
    js += "]";
  }
  return js + "]}\n";
}

}  // namespace KavorElectronics::WavGen::testing
