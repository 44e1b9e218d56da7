#pragma once
// A built I/Q plan with the writer's codes, for the numpy comparison of the writer
// benchmarks (compare_iq_numpy.py): <dir>/<name>.json holds the symbol length, the DAC
// figures, the level table and per axis the level ids of every segment and the carrier
// cycle; <dir>/<name>.i.u16 and .q.u16 the codes of every segment, one after the other.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore::iqtest {

inline bool WriteBenchPlan(CDigIQMod& e, const IMCConsts& cc, const std::string& dir, const std::string& name) {
  namespace wg = KavorElectronics::WavGen::testing;
  std::ostringstream j;
  j << "{\"name\": \"" << name << "\", \"symbolLen\": " << e.SymbolLen() << ", \"mid\": " << cc.DacMidLevel()
    << ", \"maxAmpl\": " << cc.DacMaxAmpl() << ", \"ref\": " << wg::Num(e.RefLevel()) << ", \"levels\": [";
  unsigned int nl = 0;
  const double* levels = e.Levels(&nl);
  for (unsigned int k = 0; k < nl; ++k) j << (k ? ", " : "") << wg::Num(levels[k]);
  j << "]";
  for (const IQAxis axis : {I, Q}) {
    const std::vector<uint16_t> codes = wg::PlayedSegments(e.GetIQModScript(axis));
    if (codes.empty()) {
      std::cerr << "bench plan " << name << " does not play\n";
      return false;
    }
    wg::WriteU16(codes, dir + "/" + name + (axis == I ? ".i.u16" : ".q.u16"));
    std::vector<double> cycle(e.CwCycleLen());
    WaveBuilder::WriteCycle(cycle.data(), e.CwCycleLen(), e.CwPhase(axis), e.CwShape(axis));
    j << ", \"" << (axis == I ? "i" : "q") << "\": {\"segments\": [";
    const auto& syms = e.SrcSymbols(axis);
    const auto& segs = e.SrcSegments(axis);
    for (size_t s = 0; s < segs.size(); ++s) {
      j << (s ? ", " : "") << "[";
      for (uint32_t k = 0; k < segs[s].numSymbols; ++k) j << (k ? ", " : "") << syms[segs[s].firstSymbol + k];
      j << "]";
    }
    j << "], \"cycle\": [";
    for (size_t k = 0; k < cycle.size(); ++k) j << (k ? ", " : "") << wg::Num(cycle[k]);
    j << "]}";
  }
  j << "}\n";
  std::ofstream(dir + "/" + name + ".json") << j.str();
  return true;
}

}  // namespace KavorElectronics::WavGen::ModCore::iqtest
