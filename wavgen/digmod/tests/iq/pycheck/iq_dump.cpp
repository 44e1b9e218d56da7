// Builds I/Q designs of one layout at a time (symbol per segment, all in one segment) for
// the independent check (check_iq.py), plays the I and Q scripts with the script player
// (in lock-step; each axis alone where a plain-mode pair does not pair) and leaves:
//   <dir>/<name>.json    the inputs and the design's figures, with the played lines
//   <dir>/<name>.i.u16   the played I stream, 16-bit little-endian
//   <dir>/<name>.q.u16   the played Q stream
// Usage: arb_wavgen_iq_dump <dir>
//        arb_wavgen_iq_dump <dir> bench   the writer benchmark's plans (bench_iq.*, one
//                                         segment; bench_iqc.*, segments of 4 symbols)
//                                         for compare_iq_numpy.py
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/WaveBuilder.h"
#include "wavgen/digmod/tests/iq/IQBenchPlan.h"
#include "wavgen/digmod/tests/iq/IQMaps.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;
using KavorElectronics::WavGen::testing::Num;
namespace wg = KavorElectronics::WavGen::testing;

struct Case {
  std::string map;
  char layout;  // 'A', 'B', or 'S' for the selection (BuildWave)
  bool compatible;
  double rate, cwFreq;
  uint32_t listLen;
  uint32_t period = 0;  // the list repeats after this many symbols (0: never)
};

std::string Runs(const PlayedScript& p) {
  std::ostringstream o;
  o << "[";
  for (size_t k = 0; k < p.runs.size(); ++k) {
    o << (k ? ", " : "") << "[" << p.segments.at(p.runs[k].seg).size() << ", " << p.runs[k].repeats << "]";
  }
  o << "]";
  return o.str();
}

bool Dump(const Case& c, int index, const IMCConsts& cc, const std::string& dir) {
  std::mt19937 rng(1000 + index);
  const auto map = iqtest::MakeMap(c.map);
  const uint32_t alphabet = iqtest::AlphabetSize(c.map);
  std::vector<unsigned char> raw(c.listLen);
  for (size_t k = 0; k < raw.size(); ++k) {
    raw[k] = c.period != 0 && k >= c.period ? raw[k - c.period] : static_cast<unsigned char>(rng() % alphabet);
  }
  const ModIQList list(*map, raw.data(), c.listLen);
  const uint32_t maxVals = std::max(list.NumOfVals(I), list.NumOfVals(Q));
  uint32_t minLen = 0, maxLen = 0;
  if (!CDigIQMod::SymbolLenRange(c.rate, maxVals, &cc, minLen, maxLen)) return false;
  CDigIQMod e(cc, nullptr);
  double sclk = 0;
  uint32_t len = 0, cycle = 0, seg = 0, dups = 0;
  bool built = false;
  if (c.layout == 'S') {
    built = RetCode::IsOk(e.BuildWave(list, c.rate, c.compatible ? CDigIQMod::kIQCompatible : CDigIQMod::kIQPlain,
                                      c.cwFreq));
  } else if (c.layout == 'A') {
    built = CDigIQMod::TrySymbolPerSeg(minLen, maxLen, maxVals, c.rate, c.cwFreq, &cc, sclk, len, cycle) &&
            (c.compatible ? e.BuildWithSymbolPerSeg2(list, sclk, len, cycle)
                          : e.BuildWithSymbolPerSeg(list, sclk, len, cycle));
  } else {
    built = CDigIQMod::TryAllInOneSeg(minLen, maxLen, list.ListLength(), c.rate, c.cwFreq, &cc, sclk, seg, len,
                                      cycle, dups) &&
            e.BuildAllInOneSeg(list, dups, sclk, seg, len, cycle);
  }
  if (!built) return false;
  if (c.layout != 'S') e.TakeLevels(list);
  // What the plan is: one segment per symbol, the list in one segment, or chunks.
  const bool chunks = e.GetNumSegs(I) > 0 && e.SrcSegments(I)[0].numSymbols > 1 && e.IsSequencerUsed(I);
  const char layout = c.layout != 'S' ? c.layout : (chunks ? 'C' : (e.IsSequencerUsed(I) ? 'A' : 'B'));

  auto [pi, pq] = CScriptPlayer().PlayIQ(e.GetIQModScript(I), e.GetIQModScript(Q));
  const bool paired = pi.ok() && pq.ok();
  if (!paired) {
    pi = CScriptPlayer().Play(e.GetIQModScript(I));
    pq = CScriptPlayer().Play(e.GetIQModScript(Q));
  }
  if (!pi.ok() || !pq.ok()) {
    std::cerr << "case " << index << ": playing failed: " << pi.error << " / " << pq.error << "\n";
    return false;
  }
  const std::string name = "iq" + std::to_string(index);
  wg::WriteU16(pi.Expand(), dir + "/" + name + ".i.u16");
  wg::WriteU16(pq.Expand(), dir + "/" + name + ".q.u16");
  std::ostringstream j;
  j << "{\"name\": \"" << name << "\", \"map\": \"" << c.map << "\", \"layout\": \"" << layout
    << "\", \"compatible\": " << (c.compatible ? "true" : "false") << ", \"paired\": " << (paired ? "true" : "false")
    << ", \"rate\": " << Num(c.rate) << ", \"cwFreq\": " << Num(c.cwFreq) << ", \"sclk\": " << Num(e.GetSclk())
    << ", \"symbolLen\": " << e.SymbolLen() << ", \"cwCycleLen\": " << e.CwCycleLen()
    << ", \"nDups\": " << e.GetNumDuplicates(I) << ", \"listLength\": " << e.ListLength()
    << ", \"mid\": " << cc.DacMidLevel() << ", \"maxAmpl\": " << cc.DacMaxAmpl() << ", \"runsI\": " << Runs(pi)
    << ", \"runsQ\": " << Runs(pq) << ", \"symbols\": [";
  for (size_t k = 0; k < raw.size(); ++k) j << (k ? ", " : "") << int{raw[k]};
  j << "]}\n";
  std::ofstream(dir + "/" + name + ".json") << j.str();
  return true;
}

}  // namespace

// The writer benchmark's plans with their codes, for the comparison with numpy.
int DumpBenchPlan(const std::string& dir, const std::string& name, uint32_t symbolsPerSeg) {
  KavorElectronics::WavGen::testing::ModConstsFixture f;
  iqtest::IQProbe e(f.consts, nullptr);
  iqtest::SetWriterBenchPlan(e, symbolsPerSeg);
  return iqtest::WriteBenchPlan(e, f.consts, dir, name) ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "bench")) {
    std::cerr << "usage: arb_wavgen_iq_dump <dir> [bench]\n";
    return 2;
  }
  const std::string dir = argv[1];
  if (argc == 3) return DumpBenchPlan(dir, "bench_iq", 256) + DumpBenchPlan(dir, "bench_iqc", 4);
  KavorElectronics::WavGen::testing::ModConstsFixture f(
      KavorElectronics::WavGen::testing::ModConstsFixture::Memory{65536, 64, 1024});
  // Every map in both layouts; carrier off and on; both modes.
  std::vector<Case> cases;
  const double rates[] = {2e5, 1.3e6, 7e6, 4.1e7};
  const double carriers[] = {0.0, 1000003.0, 2.5e7, 0.0, 3.3e8};
  int k = 0;
  for (const std::string& map : iqtest::MapNames()) {
    for (const char layout : {'A', 'B'}) {
      for (int v = 0; v < 2; ++v, ++k) {
        cases.push_back({map, layout, (k / 3) % 2 == 0, rates[k % 4], carriers[k % 5], layout == 'A' ? 40u : 24u});
      }
    }
  }
  int dumped = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    if (Dump(cases[i], static_cast<int>(i), f.consts, dir)) ++dumped;
  }
  // The selection where only short symbols and long periodic lists fit: chunks of N
  // symbols, both modes, carrier off and on.
  KavorElectronics::WavGen::testing::ModConstsFixture small(
      KavorElectronics::WavGen::testing::ModConstsFixture::Memory{2048, 24, 64});
  const std::string chunkMaps[] = {"qpsk", "16qam", "oqpsk", "8psk", "pi4dqpsk", "64qam"};
  const double chunkRates[] = {2e7, 5.3e7, 1.1e8, 3.1e7};
  const double chunkCarriers[] = {0.0, 0.0, 2.3e7, 1000003.0};
  const size_t first = cases.size();
  for (int v = 0; v < 16; ++v) {
    cases.push_back({chunkMaps[v % 6], 'S', v % 2 == 0, chunkRates[v % 4], chunkCarriers[(v / 2) % 4],
                     static_cast<uint32_t>(300 + 20 * v), static_cast<uint32_t>(3 + v % 5)});
  }
  for (size_t i = first; i < cases.size(); ++i) {
    if (Dump(cases[i], static_cast<int>(i), small.consts, dir)) ++dumped;
  }
  std::cerr << dumped << " of " << cases.size() << " designs dumped\n";
  return dumped * 4 >= static_cast<int>(cases.size()) * 3 ? 0 : 1;
}
