// Designs ASK and FSK modulation objects, plays each object's script through the script
// player as a unit writes it, and leaves the designs in the forms the hop engines' own
// checks read:
//   ask: <dir>/<name>.json and .u16 as check_aphop.py reads them (keyed designs)
//   fsk: <dir>/<name>.json and .u16 as check_fhop.py reads them (hop sections)
// The FSK run also checks that the validated setter refuses the list 0,2,1,0 with row 77
// and leaves the list and the design in place.
//   bench: the default ASK and FSK designs' segments with their stretches, for the
//          numpy comparison of the writer benchmarks (compare_numpy.py)
// Usage: arb_wavgen_shiftkey_dump <dir> ask|fsk|bench
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using Bytes = std::vector<unsigned char>;

std::string Num(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

std::string List(const std::vector<double>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + Num(v[i]);
  return s + "]";
}

bool WriteSamples(const ModCore::PlayedScript& p, const std::string& path) {
  const std::vector<uint16_t> s = p.Expand(uint64_t{1} << 26);
  std::ofstream bin(path, std::ios::binary);
  for (uint16_t v : s) {
    const unsigned char le[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    bin.write(reinterpret_cast<const char*>(le), 2);
  }
  return static_cast<bool>(bin);
}

bool DumpAsk(const std::string& name, const Bytes& symbols, double level0, double level1, const std::string& dir) {
  testing::ModConstsFixture f;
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
  const ModCore::CAPHop& hop = m.Engine();
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*m.GetModScript());
  if (!p.ok()) {
    std::cerr << name << ": playing failed: " << p.error << "\n";
    return false;
  }
  float ampl = 0, offs = 0;
  const uint8_t mask = m.ShouldSetOutputSettings(&ampl, &offs);
  uint32_t n = 0, rowSize = 0;
  const unsigned char* list = m.GetSymbolsList(n, rowSize);
  const size_t secs = hop.HopSections().size();
  const size_t laidOut = (hop.Markers().size() + secs - 1) / secs;
  std::string js = "{\"name\": \"" + name + "\", \"kind\": \"ask\", \"values\": [" + Num(level0) + ", " +
                   Num(level1) + "], \"cwFreq\": " + Num(m.GetCwFreq()) + ", \"baud\": " + Num(m.GetBitsRate()) +
                   ", \"rateTol\": " + Num(m.GetMaxRateTol()) + ", \"outMask\": " + std::to_string(mask) +
                   ", \"outAmpl\": " + Num(ampl) + ", \"sclk\": " + Num(hop.GetSclk()) +
                   ", \"cwLen\": " + std::to_string(hop.CwLen()) + ", \"factor\": " + Num(hop.DwTimesFactor()) +
                   ", \"nDups\": " + std::to_string(hop.GetNumDuplicates()) +
                   ", \"laidOutCopies\": " + std::to_string(laidOut) +
                   ", \"length\": " + std::to_string(p.StreamLength()) +
                   ", \"dataLen\": " + std::to_string(hop.GetTotDataLen()) +
                   ", \"mid\": " + std::to_string(f.consts.DacMidLevel()) +
                   ", \"maxAmpl\": " + std::to_string(f.consts.DacMaxAmpl()) + ", \"symbols\": [";
  for (uint32_t i = 0; i < n; ++i) js += (i ? ", " : "") + std::to_string(int{list[i]});
  js += "]}\n";
  std::ofstream(dir + "/" + name + ".json") << js;
  return WriteSamples(p, dir + "/" + name + ".u16");
}

bool DumpFsk(const std::string& dir) {
  testing::ModConstsFixture f;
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
  const ModCore::CFreqHop& hop = m.Engine();
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*m.GetModScript());
  if (!p.ok()) {
    std::cerr << "fsk: playing failed: " << p.error << "\n";
    return false;
  }
  std::vector<double> freqs, times, iFreqs;
  for (unsigned char s : symbols) {
    freqs.push_back(m.GetSymbolLevel(s == 1 ? BIT_1 : BIT_0));
    times.push_back(1.0 / m.GetSymbolsRate());
  }
  for (const auto& sect : hop.UDSections()) iFreqs.push_back(static_cast<double>(sect.IFreq));
  std::ofstream(dir + "/fsk_0110.json")
      << "{\"name\": \"fsk_0110\", \"freqs\": " << List(freqs) << ", \"times\": " << List(times)
      << ", \"ifreqs\": " << List(iFreqs) << ", \"time_tol\": " << Num(m.GetMaxDwTmTol())
      << ", \"freq_tol\": " << Num(m.GetMaxFreqTol()) << ", \"phase_gap\": " << Num(m.GetMaxPhaseGap())
      << ", \"sclk\": " << Num(hop.GetSclk()) << ", \"n_dups\": " << hop.GetNumDuplicates()
      << ", \"data_len\": " << hop.GetTotDataLen() << ", \"samples\": " << p.StreamLength() << "}\n";
  std::cout << "fsk_0110: sclk " << hop.GetSclk() << ", " << hop.GetNumDuplicates() << " passes\n";
  return WriteSamples(p, dir + "/fsk_0110.u16");
}

// The played segments of a default design with what numpy needs to compute their codes:
// per segment its stretches (ASK: length, relative amplitude, carrier phase, on a carrier
// cycle of cwLen points; FSK: length, cycle length in points, start phase).
bool DumpBench(const std::string& dir) {
  testing::ModConstsFixture f;
  std::string segs;
  std::vector<uint16_t> codes;
  const auto play = [&](WriteSegs& script) {
    const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(script);
    codes.clear();
    for (const auto& seg : p.segments) codes.insert(codes.end(), seg.begin(), seg.end());
    return p.ok();
  };
  const auto save = [&](const std::string& name, const std::string& json) {
    std::ofstream(dir + "/" + name + ".json") << json;
    std::ofstream bin(dir + "/" + name + ".u16", std::ios::binary);
    for (uint16_t v : codes) {
      const unsigned char le[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
      bin.write(reinterpret_cast<const char*>(le), 2);
    }
    return static_cast<bool>(bin);
  };
  CArbAsk ask(f.consts, nullptr);
  if (ask.DesignWave(0) != 0 || !play(*ask.GetModScript())) return false;
  const ModCore::CAPHop& ah = ask.Engine();
  std::string js = "{\"name\": \"bench_ask\", \"kind\": \"aphop\", \"cwLen\": " + std::to_string(ah.CwLen()) +
                   ", \"mid\": " + std::to_string(f.consts.DacMidLevel()) +
                   ", \"maxAmpl\": " + std::to_string(f.consts.DacMaxAmpl()) + ", \"segments\": [";
  for (size_t s = 0; s < ah.SrcSegs().size(); ++s) {
    const auto& seg = ah.SrcSegs()[s];
    js += std::string(s ? ", " : "") + "[";
    for (uint32_t c = 0; c < seg.nChunks; ++c) {
      const auto& ch = ah.Chunks()[seg.iChunk + c];
      js += std::string(c ? ", " : "") + "[" + std::to_string(ch.length) + ", " + Num(ah.AmplTable()[ch.iAmpl]) +
            ", " + Num(ch.phase) + "]";
    }
    js += "]";
  }
  if (!save("bench_ask", js + "]}\n")) return false;

  CArbFsk fsk(f.consts, nullptr);
  if (fsk.DesignWave(0) != 0 || !play(*fsk.GetModScript())) return false;
  js = "{\"name\": \"bench_fsk\", \"kind\": \"fhop\", \"mid\": " + std::to_string(f.consts.DacMidLevel()) +
       ", \"maxAmpl\": " + std::to_string(f.consts.DacMaxAmpl()) + ", \"segments\": [";
  const auto& fsegs = fsk.Engine().SrcSegments();
  for (size_t s = 0; s < fsegs.size(); ++s) {
    js += std::string(s ? ", " : "") + "[";
    const auto& chunks = fsegs[s].Chunks();
    for (size_t c = 0; c < chunks.size(); ++c) {
      js += std::string(c ? ", " : "") + "[" + std::to_string(chunks[c].Length) + ", " + Num(chunks[c].CwLen) +
            ", " + Num(chunks[c].Phase) + "]";
    }
    js += "]";
  }
  return save("bench_fsk", js + "]}\n");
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
