// Writes, for the independent check (check_twofreq.py), one JSON document to standard
// output:
//   "consts":  the limits the results must keep;
//   "pairs":   two-frequency searches over a grid (integer, near-integer and irrational
//              ratios over the whole carrier range) with their results;
//   "slices":  divisions of random mapped symbol lists with the constellation phases,
//              the arguments, the slices and the markers.
// Usage: arb_wavgen_twofreq_dump
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/digmod/CDigMod.h"
#include "wavgen/digmod/CGenericModMap.h"
#include "wavgen/digmod/CNQAMModMap.h"
#include "wavgen/digmod/CalcSegLenAndSclk.h"
#include "wavgen/digmod/FixedPskModMaps.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;
using KavorElectronics::WavGen::testing::Num;


// Returns 210 (f1, f2) pairs, all with f2 at or below f1. Each of the ten carriers gives one pair
// per ratio (f2 = f1 / r) plus one integer f2 near a third of f1. Sixty random pairs follow.
std::vector<std::pair<double, double>> GridPairs() {
  std::vector<std::pair<double, double>> pairs;
  const double carriers[] = {1e4, 12345.0, 99999.7, 1e6, 3e6, 10.7e6, 77777777.0, 2.5e8, 999999937.0, 1e9};
  // Integer, near-integer and irrational ratios.
  const double ratios[] = {1.0, 1.5, 2.0, 3.0, 1.0 + 1e-9, 7.000001, 100.0, 1024.0 / 3.0, std::sqrt(2.0),
                           3.14159265358979, 1e3 * std::exp(1.0), 65536.0, 4e6, 7.5e6};
  for (double f1 : carriers) {
    for (double r : ratios) pairs.emplace_back(f1, f1 / r);
    // The floored third gives whole-Hz f2 with a ratio close to 3 but not always exactly 3. For
    // example, 99999.7 gives 33333, a ratio of about 3.00002.
    pairs.emplace_back(f1, std::floor(f1 / 3.0));
  }
  // The fixed seed makes the random pairs, and so the dumped document, the same on every run.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 60; ++i) {
    // f1 = 1e4 · 1e5^u is log-uniform over [1e4, 1e9), floored to whole Hz.
    const double f1 = std::floor(std::exp(std::log(1e4) + unit(rng) * std::log(1e5)));
    // f1 is divided by a log-uniform factor in [1, 1e4) and floored. The clamp at 1 keeps f2 from
    // reaching zero when f1 is small and the factor large.
    const double f2 = std::fmax(1.0, std::floor(f1 / std::exp(unit(rng) * std::log(1e4))));
    pairs.emplace_back(f1, f2);
  }
  return pairs;
}

// Writes only the "consts" member, without braces, so the caller must already have opened the
// enclosing object.
void DumpConsts(const IMCConsts& cc, std::ostream& out) {
  out << "\"consts\": {\"minSclk\": " << Num(cc.MinSclk()) << ", \"maxSclk\": " << Num(cc.MaxSclk())
      << ", \"minSegLen\": " << cc.MinSegLen() << ", \"maxSegLen\": " << cc.MaxSegLen()
      << ", \"ppa\": " << int{cc.PtsPerAddr()} << ", \"minCycle\": " << cc.MinCwCycleLen()
      << ", \"maxCycle\": " << cc.MaxCwCycleLen() << "}";
}

// Writes one complete group object: the limits of cc, then every pair searched once under those
// limits.
void DumpPairs(const IMCConsts& cc, const std::vector<std::pair<double, double>>& pairs, std::ostream& out) {
  out << "{";
  DumpConsts(cc, out);
  out << ", \"pairs\": [";
  bool first = true;
  int n = 0;
  for (const auto& [f1, f2] : pairs) {
    // tol1 cycles through 0, 0.5, 1 and 1.5 with each pair, and tol2 steps through 0, 0.25, 0.5
    // and 0.75 every four pairs. So each run of 16 pairs covers all 16 combinations. For example,
    // n = 5 gives tol1 0.5 and tol2 0.25.
    const double tol1 = (n % 4) * 0.5, tol2 = ((n / 4) % 4) * 0.25;
    ++n;
    // The outputs start at zero, so a search that sets none of them still dumps defined numbers
    // next to its rc.
    double sclk = 0, r1 = 0, r2 = 0;
    uint32_t A = 0, B = 0, C = 0, strategy = 0;
    const uint32_t rc = WaveBuilder::CalcSegLenAndSclk(f1, f2, tol1, tol2, sclk, A, B, C, r1, r2, &cc, nullptr,
                                                       &strategy);
    out << (first ? "\n" : ",\n") << "  {\"f1\": " << Num(f1) << ", \"f2\": " << Num(f2) << ", \"tol1\": " << Num(tol1)
        << ", \"tol2\": " << Num(tol2) << ", \"rc\": " << rc << ", \"strategy\": " << strategy
        << ", \"sclk\": " << Num(sclk) << ", \"A\": " << A << ", \"B\": " << B << ", \"C\": " << C
        << ", \"ratio1\": " << Num(r1) << ", \"ratio2\": " << Num(r2) << "}";
    first = false;
  }
  out << "\n]}";
}

// Builds 120 cases cycling over the six maps. Each case maps a random symbol list, picks a repeat
// count, buffer length and carrier cycle length, and dumps the slices and markers FindVBuffSlices
// returns.
void DumpSlices(const IMCConsts& cc, std::ostream& out) {
  const CQPSKModMap qpsk;
  const COQPSKModMap oqpsk;
  const CPI4DQPSKModMap pi4;
  const C8PSKModMap psk8;
  const CNQAMModMap<64> qam64;
  const ConstellPoint generic[] = {ConstellPoint(1.0, 90.0), ConstellPoint(0.5, 90.0), ConstellPoint(1.0, 0.0),
                                   ConstellPoint(0.3, 0.0)};
  const CGenericModMap gen(generic, 4);
  const IDigModMap* maps[] = {&qpsk, &oqpsk, &pi4, &psk8, &qam64, &gen};
  std::mt19937 rng(5);
  out << "\"slices\": [";
  for (int i = 0; i < 120; ++i) {
    const IDigModMap& map = *maps[i % 6];
    std::vector<unsigned char> raw(1 + rng() % 48);
    // Every third case uses only symbols 0 and 1. The others draw values up to 63 whatever the
    // map's size.
    for (auto& s : raw) s = static_cast<unsigned char>(rng() % (i % 3 == 0 ? 2 : 64));
    uint32_t len = static_cast<uint32_t>(raw.size());
    unsigned char* buffer = nullptr;
    // From here on, the returned list and len are what get sliced and written, not raw. Any buffer
    // handed back through the pointer is owned by the unique_ptr below and freed at the end of the
    // iteration.
    const unsigned char* list = CDigMod::ProcSymbolList(map, raw.data(), len, &buffer);
    const std::unique_ptr<unsigned char[]> owned(buffer);
    const uint32_t repeats = 1 + rng() % 6;
    const uint64_t dup = static_cast<uint64_t>(len) * repeats;
    // Symbols of fractional length, from under one sample to many.
    const double perSymbol[] = {0.3, 0.7, 1.0, 3.5, 17.0, 64.25};
    const uint64_t target = static_cast<uint64_t>(static_cast<double>(dup) * perSymbol[rng() % 6]);
    // Rounds the target up to a multiple of 16 and adds 0, 16 or 32, never going below MinSegLen.
    // For example, dup 10 at 3.5 samples per symbol gives target 35, then 48, then 48, 64 or 80.
    const uint64_t vBuffLen = std::max<uint64_t>(cc.MinSegLen(), (target + 15) / 16 * 16 + 16 * (rng() % 3));
    // Symbols fill the buffer exactly, so their length is usually fractional; for example, 64 / 10
    // gives 6.4 samples.
    const double symbLen = static_cast<double>(vBuffLen) / static_cast<double>(dup);
    // Odd cases get short carrier cycles of 2 to 10 samples, even ones 2 to 401.
    const uint32_t cwLen = 2 + rng() % (i % 2 ? 9 : 400);
    std::vector<CDigMod::VBSlice> slices;
    std::vector<CDigMod::MarkerPos> markers;
    CDigMod::FindVBuffSlices(map.GetConstell(nullptr), list, len, repeats, cwLen, symbLen, vBuffLen, &cc, &slices,
                             &markers);
    uint32_t nPts = 0;
    const ConstellPoint* pts = map.GetConstell(&nPts);
    out << (i ? ",\n" : "\n") << "  {\"phases\": [";
    for (uint32_t k = 0; k < nPts; ++k) out << (k ? ", " : "") << Num(pts[k].Argument);
    out << "], \"symbols\": [";
    for (uint32_t k = 0; k < len; ++k) out << (k ? ", " : "") << int{list[k]};
    out << "], \"repeats\": " << repeats << ", \"cwLen\": " << cwLen << ", \"symbLen\": " << Num(symbLen)
        << ", \"vBuffLen\": " << vBuffLen << ", \"slices\": [";
    for (size_t k = 0; k < slices.size(); ++k) {
      const CDigMod::VBSlice& s = slices[k];
      // Each slice is a positional array in the order symbol, count, phase, first, last, cwOffset.
      out << (k ? ", " : "") << "[" << int{s.symbol} << ", " << s.count << ", " << Num(s.phase) << ", " << s.first
          << ", " << s.last << ", " << s.cwOffset << "]";
    }
    out << "], \"markers\": [";
    for (size_t k = 0; k < markers.size(); ++k) out << (k ? ", " : "") << "[" << markers[k].symbIdx << ", " << markers[k].pos << "]";
    out << "]}";
  }
  out << "\n]";
}

}  // namespace

// Writes one JSON object holding two pair groups and the slices. It is buffered whole and printed
// once, and the program always exits with 0.
int main() {
  // The grid under a memory share of 262,144 samples keeps the FFTs short; a few pairs
  // under the instrument's bounds reach segments of up to 16 M samples.
  testing::ModConstsFixture f;
  testing::ModConstsFixture small(testing::ModConstsFixture::Memory{262144, 64, 1024});
  const std::vector<std::pair<double, double>> big = {
      {3e6, 2e6}, {1e9, 1e9 / 7e3}, {12345.678, 11.1}, {3000000.001, 2e6}};
  std::ostringstream out;
  out << "{\"groups\": [";
  // The first group uses the instrument's default limits, the second the reduced memory share.
  DumpPairs(f.consts, big, out);
  out << ",\n";
  DumpPairs(small.consts, GridPairs(), out);
  out << "],\n";
  DumpSlices(f.consts, out);
  out << "}\n";
  std::cout << out.str();
  return 0;
}
