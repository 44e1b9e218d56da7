// Builds frequency hop designs (a 2-FSK symbol stream, an 8-entry and two 3-entry hop tables), plays each
// through the script player as a unit writes it, and leaves for the independent check
// (check_fhop.py):
//   <dir>/<name>.json  the inputs and the script's figures
//   <dir>/<name>.u16   one virtual buffer of the played stream, 16-bit little-endian samples
// and clusterings of random candidate clocks for the check's own k-means:
//   <dir>/kmeans<i>.json  the candidate grids, the initial means, the final means and clusters
// Usage: arb_wavgen_fhop_dump <dir>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/foundation/GccWarnings.h"
#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/KMeans.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/core/tests/fhop/FreqHopChecks.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;

struct Design {
  std::string name;
  std::vector<double> freqs, times;
  double timeTol, freqTol, phaseGap;
};

using testing::FreqHopCheckJson;
using testing::WriteU16;

bool Dump(const Design& d, const std::string& dir) {
  testing::ModConstsFixture f;
  CFreqHop hop(f.consts, nullptr);
  const uint32_t rc = hop.BuildWave(static_cast<uint32_t>(d.freqs.size()), d.freqs.data(), d.times.data(), d.timeTol,
                                    d.freqTol, d.phaseGap);
  if (!RetCode::IsOk(rc)) {
    std::cerr << d.name << ": build failed: " << RetCode::ToString(rc) << "\n";
    return false;
  }
  const auto faults = testing::CheckFreqHopDesign(hop, {d.freqTol, d.phaseGap, false});
  if (!faults.empty()) {
    std::cerr << d.name << ": " << testing::JoinFaults(faults);
    return false;
  }
  const PlayedScript p = CScriptPlayer().Play(hop);
  if (!p.ok()) {
    std::cerr << d.name << ": playing failed: " << p.error << "\n";
    return false;
  }
  const std::vector<uint16_t> s = p.Expand(uint64_t{1} << 26);
  std::ofstream(dir + "/" + d.name + ".json")
      << FreqHopCheckJson(d.name, hop, d.freqs, d.times, d.timeTol, d.freqTol, d.phaseGap, s.size());
  std::cout << d.name << ": sclk " << hop.GetSclk() << ", " << hop.GetNumDuplicates() << " passes, " << s.size()
            << " samples\n";
  return WriteU16(s, dir + "/" + d.name + ".u16");
}

std::string RatioText(const KMeans::RatioT& r) {
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  return "[" + std::to_string(r.Num()) + ", " + std::to_string(r.Den()) + "]";
  ARB_GCC_IGNORE_END
}

bool DumpKMeans(int i, const std::string& dir) {
  std::mt19937_64 rng(1000 + i);
  KMeans::Candidates db;
  const size_t n = 2 + rng() % 10;
  for (size_t j = 0; j < n; ++j) {
    const unsigned long long f = 10000 + rng() % 20000000;
    const uint64_t nCyc = 1 + rng() % 5;
    const uint64_t lo = 1 + rng() % 100;
    db.emplace_back(KMeans::RatioT(f), KMeans::SclkGrid(KMeans::RatioT(f) * KMeans::RatioT(16ull, nCyc), lo,
                                                        lo + rng() % 80));
    if (rng() % 5 == 0) db.push_back(db.back());
  }
  KMeans km(nullptr);
  std::vector<KMeans::RatioT> means;
  km.ChooseInitialMeans(&db, &means);
  const std::vector<KMeans::RatioT> initial = means;
  std::vector<KMeans::Cluster> clusters;
  if (!RetCode::IsOk(km.FindClusters(&db, &means, &clusters))) return false;
  std::ofstream js(dir + "/kmeans" + std::to_string(i) + ".json");
  js << "{\"grids\": [";
  for (size_t j = 0; j < db.size(); ++j) {
    const auto& g = db[j].second;
    js << (j ? ", " : "") << "[" << RatioText(g.first) << ", " << g.second << ", " << g.third << "]";
  }
  auto list = [&](const std::vector<KMeans::RatioT>& v) {
    std::string s = "[";
    for (size_t j = 0; j < v.size(); ++j) s += (j ? ", " : "") + RatioText(v[j]);
    return s + "]";
  };
  js << "], \"initial\": " << list(initial) << ", \"means\": " << list(means) << ", \"clusters\": [";
  for (size_t c = 0; c < clusters.size(); ++c) {
    js << (c ? ", " : "") << "[";
    for (size_t m = 0; m < clusters[c].size(); ++m) {
      js << (m ? ", " : "") << "[" << clusters[c][m].first << ", " << clusters[c][m].second << "]";
    }
    js << "]";
  }
  js << "]}\n";
  return static_cast<bool>(js);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: arb_wavgen_fhop_dump <dir>\n";
    return 2;
  }
  // 2-FSK at 50 kBd: 1.2 MHz for a 0, 1.5 MHz for a 1.
  const std::string bits = "1011001110001011";
  Design fsk{"fsk2", {}, {}, 1.0, 0.5, 0.0};
  for (char b : bits) {
    fsk.freqs.push_back(b == '1' ? 1.5e6 : 1.2e6);
    fsk.times.push_back(20e-6);
  }
  Design hop8{"hop8",
              {1e6, 3.3e6, 250e3, 12.5e6, 777e3, 40e6, 2e6, 5.5e6},
              {20e-6, 10e-6, 40e-6, 5e-6, 16e-6, 3e-6, 12e-6, 8e-6},
              2.0,
              1.0,
              5.0};
  // A dropped entry (dwell 0) inside the table.
  hop8.freqs.insert(hop8.freqs.begin() + 3, 9e6);
  hop8.times.insert(hop8.times.begin() + 3, 0.0);
  // A short table laid out several times, no dwell-time tolerance.
  Design hop3{"hop3", {2e6, 3e6, 5.2e6}, {7.3e-6, 5.1e-6, 6.7e-6}, 0.0, 0.0, 0.0};
  // No dwell-time tolerance and short dwell times: the table is laid out 32 times.
  Design passes{"passes", {32.4e6, 20.2e6, 37.4e6}, {704e-9, 977e-9, 694e-9}, 0.0, 1.0, 10.0};
  bool ok = true;
  for (const Design& d : {fsk, hop8, hop3, passes}) ok = Dump(d, argv[1]) && ok;
  for (int i = 0; i < 12; ++i) ok = DumpKMeans(i, argv[1]) && ok;
  return ok ? 0 : 1;
}
