// Designs frequency-hop and amplitude-hop modulation objects, plays each object's script
// through the script player as a unit writes it, and leaves the designs in the forms the
// hop engines' own checks read:
//   fhop: <dir>/<name>.json and .u16 as check_fhop.py reads them: a six-row variable table
//         stored in PC layout, and the two default tables
//   ahop: <dir>/<name>.json and .u16 as check_aphop.py reads them (kind "table"): the two
//         default tables
//   bench: the default variable designs' segments with their stretches, for the numpy
//          comparison of the writer benchmarks (compare_numpy.py)
// Usage: arb_wavgen_hoptable_dump <dir> fhop|ahop|bench
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "firmware/foundation/ke_util.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/modulation/CArbAmpHop.h"
#include "wavgen/modulation/CArbFreqHop.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::testing;
using Values = std::vector<double>;

// The played table: values and dwell times of the rows of the dwell mode.
void PlayedTable(const CArbHop& h, Values& values, Values& dwells) {
  uint32_t rows = 0, rowSize = 0;
  const auto* p = static_cast<const double*>(h.GetHopTable(h.GetHopTableDwellMode(), rows, rowSize));
  const uint32_t cols = rowSize / 8;
  for (uint32_t i = 0; i < rows; ++i) {
    values.push_back(p[i * cols]);
    dwells.push_back(cols == 2 ? p[i * cols + 1] : h.GetFixedDwellTime());
  }
}

bool DumpFreqHop(CArbFreqHop& h, const std::string& name, const std::string& dir) {
  const uint16_t row = h.DesignWave(0);
  if (row != 0) {
    std::cerr << name << ": design failed with row " << row << "\n";
    return false;
  }
  const ModCore::CFreqHop& hop = h.Engine();
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*h.GetModScript());
  if (!p.ok()) {
    std::cerr << name << ": playing failed: " << p.error << "\n";
    return false;
  }
  Values freqs, times;
  PlayedTable(h, freqs, times);
  std::ofstream(dir + "/" + name + ".json") << FreqHopCheckJson(name, hop, freqs, times, h.GetMaxDwTmTol(),
                                                                h.GetMaxFreqTol(), h.GetMaxPhaseGap(), p.StreamLength());
  std::cout << name << ": sclk " << hop.GetSclk() << ", " << hop.GetNumDuplicates() << " passes\n";
  return WriteU16(p.Expand(uint64_t{1} << 26), dir + "/" + name + ".u16");
}

bool DumpFhop(const std::string& dir) {
  ModConstsFixture f;
  bool ok = true;
  {
    // Six rows in PC layout: stored (1), read back unchanged.
    CArbFreqHop h(f.consts, nullptr);
    const Values six{1e6, 20e-6, 3e6, 10e-6, 2e6, 30e-6, 5e6, 8e-6, 1.5e6, 20e-6, 4e6, 12e-6};
    Values pc(six.size());
    for (size_t i = 0; i < six.size(); ++i) pc[i] = xchg_win_arm(&six[i]);  // into the PC layout
    uint32_t rows = 0, rowSize = 0;
    if (h.SetHopTable(1, pc.data(), 6, false) != 1 ||
        std::memcmp(h.GetHopTable(1, rows, rowSize), six.data(), six.size() * sizeof(double)) != 0 || rows != 6 ||
        rowSize != 16) {
      std::cerr << "fhop_six: the table in PC layout was not stored as given\n";
      return false;
    }
    ok = DumpFreqHop(h, "fhop_six", dir) && ok;
  }
  {
    CArbFreqHop h(f.consts, nullptr);
    ok = DumpFreqHop(h, "fhop_var_default", dir) && ok;
  }
  {
    CArbFreqHop h(f.consts, nullptr);
    h.SetHopTableDwellMode(HOP_FIXED_DWELL);
    ok = DumpFreqHop(h, "fhop_fixed_default", dir) && ok;
  }
  return ok;
}

bool DumpAmpHop(CArbAmpHop& h, const std::string& name, const std::string& dir) {
  ModConstsFixture f;
  const uint16_t row = h.DesignWave(0);
  if (row != 0) {
    std::cerr << name << ": design failed with row " << row << "\n";
    return false;
  }
  const ModCore::CAPHop& hop = h.Engine();
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*h.GetModScript());
  if (!p.ok()) {
    std::cerr << name << ": playing failed: " << p.error << "\n";
    return false;
  }
  Values values, dwells;
  PlayedTable(h, values, dwells);
  float ampl = 0, offs = 0;
  const uint8_t mask = h.ShouldSetOutputSettings(&ampl, &offs);
  std::ofstream(dir + "/" + name + ".json")
      << "{\"name\": \"" << name << "\", \"kind\": \"table\", \"values\": " << List(values)
      << ", \"dwells\": " << List(dwells) << ", \"cwFreq\": " << Num(h.GetCwFreq())
      << ", \"rateTol\": " << Num(h.GetMaxDwTmTol()) << ", \"outMask\": " << int{mask}
      << ", \"outAmpl\": " << Num(ampl) << ", " << APHopCheckFields(hop, p.StreamLength(), f.consts) << "}\n";
  return WriteU16(p.Expand(uint64_t{1} << 26), dir + "/" + name + ".u16");
}

bool DumpAhop(const std::string& dir) {
  ModConstsFixture f;
  CArbAmpHop var(f.consts, nullptr);
  CArbAmpHop fixed(f.consts, nullptr);
  fixed.SetHopTableDwellMode(HOP_FIXED_DWELL);
  const bool ok = DumpAmpHop(var, "ahop_var_default", dir);
  return DumpAmpHop(fixed, "ahop_fixed_default", dir) && ok;
}

bool DumpBench(const std::string& dir) {
  ModConstsFixture f;
  CArbAmpHop a(f.consts, nullptr);
  CArbFreqHop h(f.consts, nullptr);
  if (a.DesignWave(0) != 0 || h.DesignWave(0) != 0) return false;
  std::ofstream(dir + "/bench_ahop.json") << APHopSegmentsJson("bench_ahop", a.Engine(), f.consts);
  std::ofstream(dir + "/bench_fhop.json") << FreqHopSegmentsJson("bench_fhop", h.Engine(), f.consts);
  const std::vector<uint16_t> ac = PlayedSegments(*a.GetModScript());
  const std::vector<uint16_t> hc = PlayedSegments(*h.GetModScript());
  return !ac.empty() && !hc.empty() && WriteU16(ac, dir + "/bench_ahop.u16") && WriteU16(hc, dir + "/bench_fhop.u16");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: arb_wavgen_hoptable_dump <dir> fhop|ahop|bench\n";
    return 2;
  }
  const std::string dir = argv[1], kind = argv[2];
  bool ok = false;
  if (kind == "fhop") ok = DumpFhop(dir);
  if (kind == "ahop") ok = DumpAhop(dir);
  if (kind == "bench") ok = DumpBench(dir);
  return ok ? 0 : 1;
}
