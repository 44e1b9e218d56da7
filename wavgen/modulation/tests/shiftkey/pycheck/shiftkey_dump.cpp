// Designs ASK and FSK modulation objects, plays each object's script through the script
// player as a unit writes it, and leaves the designs in the forms the hop engines' own
// checks read:
//   ask: <dir>/<name>.json and .u16 as check_aphop.py reads them (keyed designs)
//   fsk: <dir>/<name>.json and .u16 as check_fhop.py reads them (hop sections)
//   bench: the default ASK and FSK designs' segments with their stretches, for the
//          numpy comparison of the writer benchmarks (compare_numpy.py)
// The FSK run also checks that the validated setter refuses the list 0,2,1,0 with row 77
// and leaves the list and the design in place.
// Usage: arb_wavgen_shiftkey_dump <dir> ask|fsk|bench
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::testing;
using Bytes = std::vector<unsigned char>;

bool DumpAsk(const std::string& name, const Bytes& symbols, double level0, double level1, const std::string& dir) {
  ModConstsFixture f;
  CArbAsk m(f.consts, nullptr);
  if ((!symbols.empty() && m.SetSymbolsList(symbols.data(), static_cast<uint32_t>(symbols.size()), true) == 2) ||
      m.SetSymbolLevel(BIT_0, level0) == 2 || m.SetSymbolLevel(BIT_1, level1) == 2) {
    std::cerr << name << ": a setting was refused\n";
    return false;
  }
  const uint16_t row = m.DesignWave(0);
  if (row != 0) {
    std::cerr << name << ": design failed with row " << row << "\n";
    return false;
  }
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*m.GetModScript());
  if (!p.ok()) {
    std::cerr << name << ": playing failed: " << p.error << "\n";
    return false;
  }
  float ampl = 0, offs = 0;
  const uint8_t mask = m.ShouldSetOutputSettings(&ampl, &offs);
  uint32_t n = 0, rowSize = 0;
  const unsigned char* list = m.GetSymbolsList(n, rowSize);
  std::string js = "{\"name\": \"" + name + "\", \"kind\": \"ask\", \"values\": [" + Num(level0) + ", " +
                   Num(level1) + "], \"cwFreq\": " + Num(m.GetCwFreq()) + ", \"baud\": " + Num(m.GetBitsRate()) +
                   ", \"rateTol\": " + Num(m.GetMaxRateTol()) + ", \"outMask\": " + std::to_string(mask) +
                   ", \"outAmpl\": " + Num(ampl) + ", " +
                   APHopCheckFields(m.Engine(), p.StreamLength(), f.consts) + ", \"symbols\": [";
  for (uint32_t i = 0; i < n; ++i) js += (i ? ", " : "") + std::to_string(int{list[i]});
  std::ofstream(dir + "/" + name + ".json") << js << "]}\n";
  return WriteU16(p.Expand(uint64_t{1} << 26), dir + "/" + name + ".u16");
}

bool DumpFsk(const std::string& dir) {
  ModConstsFixture f;
  CArbFsk m(f.consts, nullptr);
  const Bytes symbols{0, 1, 1, 0};
  if (m.SetSymbolsList(symbols.data(), 4, true) == 2 || m.SetSymbolsRate(1e4) == 2 ||
      m.SetSymbolLevel(BIT_0, 1e6) == 2 || m.SetSymbolLevel(BIT_1, 2e6) == 2) {
    std::cerr << "fsk: a setting was refused\n";
    return false;
  }
  const uint16_t row = m.DesignWave(0);
  if (row != 0) {
    std::cerr << "fsk: design failed with row " << row << "\n";
    return false;
  }
  // The validated setter refuses a symbol 2 and keeps list and design.
  const Bytes bad{0, 2, 1, 0};
  if (m.SetSymbolsList(bad.data(), 4, true) != 2 || m.GetLastErr() != 77 || m.IsDesginNeeded(0) ||
      m.Engine().GetNumSegs() == 0) {
    std::cerr << "fsk: the list 0,2,1,0 was not refused as it should be\n";
    return false;
  }
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*m.GetModScript());
  if (!p.ok()) {
    std::cerr << "fsk: playing failed: " << p.error << "\n";
    return false;
  }
  std::vector<double> freqs, times;
  for (unsigned char s : symbols) {
    freqs.push_back(m.GetSymbolLevel(s == 1 ? BIT_1 : BIT_0));
    times.push_back(1.0 / m.GetSymbolsRate());
  }
  std::ofstream(dir + "/fsk_0110.json") << FreqHopCheckJson("fsk_0110", m.Engine(), freqs, times, m.GetMaxDwTmTol(),
                                                            m.GetMaxFreqTol(), m.GetMaxPhaseGap(), p.StreamLength());
  std::cout << "fsk_0110: sclk " << m.Engine().GetSclk() << ", " << m.Engine().GetNumDuplicates() << " passes\n";
  return WriteU16(p.Expand(uint64_t{1} << 26), dir + "/fsk_0110.u16");
}

bool DumpBench(const std::string& dir) {
  ModConstsFixture f;
  CArbAsk ask(f.consts, nullptr);
  CArbFsk fsk(f.consts, nullptr);
  if (ask.DesignWave(0) != 0 || fsk.DesignWave(0) != 0) return false;
  std::ofstream(dir + "/bench_ask.json") << APHopSegmentsJson("bench_ask", ask.Engine(), f.consts);
  std::ofstream(dir + "/bench_fsk.json") << FreqHopSegmentsJson("bench_fsk", fsk.Engine(), f.consts);
  const std::vector<uint16_t> a = PlayedSegments(*ask.GetModScript());
  const std::vector<uint16_t> k = PlayedSegments(*fsk.GetModScript());
  return !a.empty() && !k.empty() && WriteU16(a, dir + "/bench_ask.u16") && WriteU16(k, dir + "/bench_fsk.u16");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: arb_wavgen_shiftkey_dump <dir> ask|fsk|bench\n";
    return 2;
  }
  const std::string dir = argv[1], kind = argv[2];
  bool ok = false;
  if (kind == "ask") {
    ok = DumpAsk("ask_defaults", {}, 1.0, 2.0, dir);
    ok = DumpAsk("ask_level0_zero", {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0}, 0.0, 1.5, dir) && ok;
  } else if (kind == "fsk") {
    ok = DumpFsk(dir);
  } else if (kind == "bench") {
    ok = DumpBench(dir);
  }
  return ok ? 0 : 1;
}
