// Builds amplitude/phase hop designs of keyed symbol lists, plays each through the script
// player as a unit writes it, and leaves for the independent check (check_aphop.py):
//   <dir>/<name>.json  the inputs and the script's figures
//   <dir>/<name>.u16   the played stream, 16-bit little-endian samples
// Usage: arb_wavgen_aphop_dump <dir>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/digmod/CAskModMap.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;

struct Design {
  std::string name;
  std::string kind;  // "psk" (values are phases) or "ask" (values are levels)
  double v0, v1;
  double cwFreq, baud, rateTol;
  std::vector<unsigned char> symbols;
};

std::vector<unsigned char> Symbols(size_t n, uint32_t seed, int first, int last) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& s : v) s = static_cast<unsigned char>(rng() & 1);
  if (first >= 0) v.front() = static_cast<unsigned char>(first);
  if (last >= 0) v.back() = static_cast<unsigned char>(last);
  return v;
}

using testing::APHopCheckFields;
using testing::Num;
using testing::WriteU16;

bool Dump(const Design& d, const std::string& dir) {
  testing::ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  uint32_t rc = RetCode::ERR_FAIL;
  const uint32_t n = static_cast<uint32_t>(d.symbols.size());
  if (d.kind == "psk") {
    const CPskModMap map(d.v0, d.v1);
    rc = hop.BuildScript(d.cwFreq, d.symbols.data(), n, map, d.baud, d.rateTol, 1.0);
  } else {
    const CAskModMap map(d.v0, d.v1);
    rc = hop.BuildScript(d.cwFreq, d.symbols.data(), n, map, d.baud, d.rateTol, 1.0);
  }
  if (!RetCode::IsOk(rc)) {
    std::cerr << d.name << ": build failed: " << RetCode::ToString(rc) << "\n";
    return false;
  }
  const PlayedScript p = CScriptPlayer().Play(hop);
  if (!p.ok()) {
    std::cerr << d.name << ": playing failed: " << p.error << "\n";
    return false;
  }
  const std::vector<uint16_t> s = p.Expand(uint64_t{1} << 26);
  std::ostringstream j;
  j << "{\"name\": \"" << d.name << "\", \"kind\": \"" << d.kind << "\", \"values\": [" << Num(d.v0) << ", "
    << Num(d.v1) << "], \"cwFreq\": " << Num(d.cwFreq) << ", \"baud\": " << Num(d.baud) << ", "
    << APHopCheckFields(hop, s.size(), f.consts) << ", \"symbols\": [";
  for (size_t i = 0; i < d.symbols.size(); ++i) j << (i ? ", " : "") << int{d.symbols[i]};
  j << "]}\n";
  std::ofstream(dir + "/" + d.name + ".json") << j.str();
  return WriteU16(s, dir + "/" + d.name + ".u16");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: arb_wavgen_aphop_dump <dir>\n";
    return 2;
  }
  const std::string dir = argv[1];
  // Both ends in one phase (the last run made whole), and ends in different phases; a
  // negative ASK level is its magnitude at 180 degrees.
  const std::vector<Design> designs = {
      {"psk180_same_ends", "psk", 0.0, 180.0, 1e6, 1e5, 2.0, Symbols(100, 11, 0, 0)},
      {"psk180_other_ends", "psk", 0.0, 180.0, 3.3e6, 2.2e5, 2.0, Symbols(100, 12, 0, 1)},
      {"psk90", "psk", 0.0, 90.0, 1e6, 1e5, 2.0, Symbols(100, 13, 1, 1)},
      {"psk90_fast", "psk", 45.0, 135.0, 20e6, 3.1e6, 2.0, Symbols(100, 14, -1, -1)},
      // Symbols of 12.93 carrier cycles: every phase hop starts inside a cycle.
      {"psk_37_161_long", "psk", 37.0, 161.0, 5.3e6, 4.1e5, 2.0, Symbols(256, 17, -1, -1)},
      {"ask_negative", "ask", 1.0, -0.4, 2e6, 1.5e5, 2.0, Symbols(100, 15, 1, 1)},
      {"ask_levels", "ask", 0.25, 1.0, 5e6, 4e5, 2.0, Symbols(100, 16, 0, 1)},
      // Lists shorter than a segment: several copies in the buffer.
      {"psk180_tiny", "psk", 0.0, 180.0, 100e6, 50e6, 2.0, {0, 1}},
      {"ask_negative_short", "ask", -1.0, 0.6, 37e6, 9e6, 2.0, {0, 1, 1, 0, 1}},
  };
  bool ok = true;
  for (const Design& d : designs) ok = Dump(d, dir) && ok;
  return ok ? 0 : 1;
}
