// Designs N-PSK and N-QAM modulation objects, plays their scripts through the script
// player as a unit writes them and leaves the designs in the forms the engines' own checks
// read:
//   psk: type "PSK" on one channel, <dir>/<name>.json and .u16 as check_aphop.py reads
//        them (keyed designs)
//   iq:  every I/Q type, carrier off and on, both compatibility settings, <dir>/<name>.json,
//        .i.u16 and .q.u16 as check_iq.py reads them ("points" carries a user table's
//        constellation as (magnitude, degrees)); with the compatibility flag on the pair
//        is played in lock-step (PlayIQ), as the generator unit writes it
//   bench: the writer benchmark's designs (8PSK and 16-QAM with their default lists on the
//        1 MHz carrier, compatibility on) as bench_npsk.* and bench_nqam.* for
//        compare_iq_numpy.py
// Usage: arb_wavgen_psk_qam_dump <dir> psk|iq|bench
#include <cmath>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/digmod/tests/iq/IQBenchPlan.h"
#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/pskqam/PskQamBenchDesigns.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::testing;
using Bytes = std::vector<unsigned char>;

// ---- type "PSK" ----

bool DumpPsk(const std::string& name, double phase0, double phase1, double rate, const Bytes& symbols,
             const std::string& dir) {
  ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  if (m.SetSymbolLevel(BIT_0, phase0) == 2 || m.SetSymbolLevel(BIT_1, phase1) == 2 || m.SetSymbolsRate(rate) == 2 ||
      (!symbols.empty() && m.SetSymbolsList(symbols.data(), static_cast<uint32_t>(symbols.size()), true) == 2)) {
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
  std::string js = "{\"name\": \"" + name + "\", \"kind\": \"psk\", \"values\": [" + Num(phase0) + ", " +
                   Num(phase1) + "], \"cwFreq\": " + Num(m.GetCwFreq()) + ", \"baud\": " + Num(m.GetBitsRate()) +
                   ", \"rateTol\": " + Num(m.GetMaxRateTol()) + ", \"outMask\": " + std::to_string(mask) +
                   ", \"outAmpl\": " + Num(ampl) + ", " +
                   APHopCheckFields(m.APHop(), p.StreamLength(), f.consts) + ", \"symbols\": [";
  for (uint32_t i = 0; i < n; ++i) js += (i ? ", " : "") + std::to_string(int{list[i]});
  std::ofstream(dir + "/" + name + ".json") << js << "]}\n";
  return WriteU16(p.Expand(uint64_t{1} << 26), dir + "/" + name + ".u16");
}

// ---- I/Q types ----

struct IQCase {
  std::string name;
  bool qam;
  uint32_t type;
  uint32_t userPoints;  // a user table of this many entries (0: none)
  double rate, cwFreq;
  bool carrier, compatible;
  Bytes symbols;  // empty: the type's default list
  bool fullMemory = false;
};

const char* MapName(const IQCase& c) {
  static const char* const psk[] = {"psk", "bpsk", "qpsk", "oqpsk", "pi4dqpsk", "8psk", "16psk", "generic"};
  static const char* const qam[] = {"16qam", "64qam", "256qam", "generic"};
  return c.qam ? qam[c.type] : psk[c.type];
}

std::string Runs(const ModCore::PlayedScript& p) {
  std::ostringstream o;
  o << "[";
  for (size_t k = 0; k < p.runs.size(); ++k) {
    o << (k ? ", " : "") << "[" << p.segments.at(p.runs[k].seg).size() << ", " << p.runs[k].repeats << "]";
  }
  o << "]";
  return o.str();
}

// The user table of a case: phases evenly spread with a twist (N-PSK), or points on two
// rings, the inner one off the unit circle (N-QAM); as (magnitude, degrees) for the check.
std::vector<std::pair<double, double>> SetUserTable(const IQCase& c, CArbNpsk* psk, CArbNqam* qam) {
  std::vector<std::pair<double, double>> polar;
  if (c.userPoints == 0) return polar;
  if (psk != nullptr) {
    std::vector<double> phases(c.userPoints);
    for (uint32_t k = 0; k < c.userPoints; ++k) phases[k] = 7.0 + k * (360.0 / c.userPoints);
    psk->SetUserTable(phases.data(), c.userPoints, true);
    psk->SetDefaultSymbolsList(psk->ModLevel());  // every symbol of the table once
    uint32_t n = 0, rs = 0;
    const double* t = psk->GetUserTable(n, rs);
    for (uint32_t k = 0; k < n; ++k) polar.emplace_back(1.0, t[k]);
    return polar;
  }
  std::vector<double> pts(2 * c.userPoints);
  for (uint32_t k = 0; k < c.userPoints; ++k) {
    const double r = c.userPoints >= 8 && k % 2 == 1 ? 1.5 : 3.0;
    const double a = 2 * std::numbers::pi * k / c.userPoints + 0.1;
    pts[2 * k] = r * std::cos(a);
    pts[2 * k + 1] = r * std::sin(a);
  }
  qam->SetUserTable(reinterpret_cast<const CArbNqam::Point*>(pts.data()), c.userPoints, true);
  qam->SetDefaultSymbolsList(qam->ModLevel());
  uint32_t n = 0, rs = 0;
  const CArbNqam::Point* t = qam->GetUserTable(n, rs);
  for (uint32_t k = 0; k < n; ++k) {
    polar.emplace_back(std::hypot(t[k][0], t[k][1]), std::atan2(t[k][1], t[k][0]) * 180.0 / std::numbers::pi);
  }
  return polar;
}

template <class Object>
bool Configure(Object& m, const IQCase& c) {
  if (m.SetSymbolsRate(c.rate) == 2 || m.SetCwFreq(c.cwFreq) == 2) return false;
  m.SetCwCtrl(c.carrier ? CW_ON : CW_OFF);
  m.SetIqCompatibility(c.compatible);
  return c.symbols.empty() || m.SetSymbolsList(c.symbols.data(), static_cast<uint32_t>(c.symbols.size()), true) != 2;
}

bool DumpIQ(const IQCase& c, const std::string& dir) {
  ModConstsFixture small(ModConstsFixture::Memory{65536, 64, 1024});
  ModConstsFixture full;
  const ModCore::IMCConsts& cc = c.fullMemory ? static_cast<const ModCore::IMCConsts&>(full.consts)
                                              : static_cast<const ModCore::IMCConsts&>(small.consts);
  const CModulatConsts& consts = c.fullMemory ? full.consts : small.consts;
  CArbNpsk psk(consts, nullptr);
  CArbNqam qam(consts, nullptr);
  IModWaveBase* object = nullptr;
  std::vector<std::pair<double, double>> polar;
  bool ok = true;
  if (c.qam) {
    ok = qam.LoadDefaultParams(static_cast<NqamMod_t>(c.type)) == 0;
    polar = SetUserTable(c, nullptr, &qam);
    ok = ok && Configure(qam, c);
    object = &qam;
  } else {
    ok = psk.LoadDefaultParams(static_cast<NpskMod_t>(c.type)) == 0;
    polar = SetUserTable(c, &psk, nullptr);
    ok = ok && Configure(psk, c);
    object = &psk;
  }
  if (!ok) {
    std::cerr << c.name << ": a setting was refused\n";
    return false;
  }
  const uint16_t row = object->DesignWave(0);
  if (row != 0) {
    std::cerr << c.name << ": design failed with row " << row << "\n";
    return false;
  }
  const ModCore::CDigIQMod& e = c.qam ? qam.DigIQMod() : psk.DigIQMod();
  auto [pi, pq] = ModCore::CScriptPlayer().PlayIQ(*object->GetIQModSqript(I), *object->GetIQModSqript(Q));
  const bool paired = pi.ok() && pq.ok();
  if (c.compatible && !paired) {
    std::cerr << c.name << ": the pair does not play in lock-step: " << pi.error << pq.error << "\n";
    return false;
  }
  if (!paired) {
    pi = ModCore::CScriptPlayer().Play(*object->GetIQModSqript(I));
    pq = ModCore::CScriptPlayer().Play(*object->GetIQModSqript(Q));
  }
  if (!pi.ok() || !pq.ok()) {
    std::cerr << c.name << ": playing failed: " << pi.error << " / " << pq.error << "\n";
    return false;
  }
  WriteU16(pi.Expand(uint64_t{1} << 26), dir + "/" + c.name + ".i.u16");
  WriteU16(pq.Expand(uint64_t{1} << 26), dir + "/" + c.name + ".q.u16");
  uint32_t n = 0, rs = 0;
  const unsigned char* list = c.qam ? qam.GetSymbolsList(n, rs) : psk.GetSymbolsList(n, rs);
  std::ostringstream j;
  j << "{\"name\": \"" << c.name << "\", \"map\": \"" << MapName(c) << "\", \"compatible\": "
    << (c.compatible ? "true" : "false") << ", \"paired\": " << (paired ? "true" : "false")
    << ", \"rate\": " << Num(c.rate) << ", \"cwFreq\": " << Num(c.carrier ? c.cwFreq : 0.0)
    << ", \"sclk\": " << Num(e.GetSclk()) << ", \"symbolLen\": " << e.SymbolLen()
    << ", \"cwCycleLen\": " << e.CwCycleLen() << ", \"nDups\": " << e.GetNumDuplicates(I)
    << ", \"listLength\": " << e.ListLength() << ", \"mid\": " << cc.DacMidLevel()
    << ", \"maxAmpl\": " << cc.DacMaxAmpl() << ", \"numSegs\": " << e.GetNumSegs(I)
    << ", \"runsI\": " << Runs(pi) << ", \"runsQ\": " << Runs(pq) << ", \"points\": [";
  for (size_t k = 0; k < polar.size(); ++k) j << (k ? ", " : "") << "[" << Num(polar[k].first) << ", " << Num(polar[k].second) << "]";
  j << "], \"symbols\": [";
  for (uint32_t k = 0; k < n; ++k) j << (k ? ", " : "") << int{list[k]};
  j << "]}\n";
  std::ofstream(dir + "/" + c.name + ".json") << j.str();
  return true;
}

std::vector<IQCase> IQCases() {
  std::vector<IQCase> cases;
  const double rates[] = {1.3e6, 7e6};
  const double carriers[] = {2.5e7, 1000003.0};
  int k = 0;
  auto add = [&](const std::string& base, bool qam, uint32_t type, uint32_t points) {
    for (const bool carrier : {false, true}) {
      for (const bool compatible : {false, true}) {
        cases.push_back({base + (carrier ? "_cw" : "_bb") + (compatible ? "_c" : "_p"), qam, type, points,
                         rates[k % 2], carriers[(k / 2) % 2], carrier, compatible, {}});
        ++k;
      }
    }
  };
  const char* const psk[] = {"", "bpsk", "qpsk", "oqpsk", "dqpsk", "8psk", "16psk"};
  for (uint32_t t = 1; t <= 6; ++t) add(std::string("npsk_") + psk[t], false, t, 0);
  for (uint32_t n : {2u, 8u, 128u, 256u}) add("npsk_user" + std::to_string(n), false, 7, n);
  const char* const qam[] = {"nqam_16", "nqam_64", "nqam_256"};
  for (uint32_t t = 0; t < 3; ++t) add(qam[t], true, t, 0);
  for (uint32_t n : {2u, 8u, 128u, 256u}) add("nqam_user" + std::to_string(n), true, 3, n);
  // Longer lists: pi/4-DQPSK and offset QPSK over every symbol pair, as the unit plays
  // them.
  Bytes pairs;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) {
      pairs.push_back(static_cast<unsigned char>(a));
      pairs.push_back(static_cast<unsigned char>(b));
    }
  }
  cases.push_back({"npsk_dqpsk_pairs", false, 4, 0, 1e6, 1e6, false, true, pairs});
  cases.push_back({"npsk_oqpsk_pairs", false, 3, 0, 1e6, 1e6, false, true, pairs});
  // As the generator unit gets them (compatibility on), under the instrument's memory:
  // 16-QAM with its default list on the 1 MHz carrier (one 230,000-sample segment per
  // symbol, carrier cycle 2,300), and QPSK in baseband (8,000-sample symbols at 80 MHz).
  cases.push_back({"pinned_16qam_cw", true, 0, 0, 1e4, 1e6, true, true, {}, true});
  cases.push_back({"pinned_qpsk_bb", false, 2, 0, 1e4, 1e6, false, true, {0, 1, 2, 3, 3, 2, 1, 0}, true});
  return cases;
}

bool DumpBench(const std::string& dir) {
  ModConstsFixture f;
  CArbNpsk psk(f.consts, nullptr);
  CArbNqam qam(f.consts, nullptr);
  if (!SetBenchDesign(psk) || !SetBenchDesign(qam) || psk.DesignWave(0) != 0 || qam.DesignWave(0) != 0) {
    std::cerr << "bench: a design failed\n";
    return false;
  }
  return ModCore::iqtest::WriteBenchPlan(*BenchEngine(psk), f.consts, dir, "bench_npsk") &&
         ModCore::iqtest::WriteBenchPlan(*BenchEngine(qam), f.consts, dir, "bench_nqam");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: arb_wavgen_psk_qam_dump <dir> psk|iq|bench\n";
    return 2;
  }
  const std::string dir = argv[1], kind = argv[2];
  bool ok = true;
  if (kind == "psk") {
    ok = DumpPsk("psk_defaults", 0.0, 180.0, 1e4, {}, dir);
    ok = DumpPsk("psk_45_300", 45.0, -60.0, 1e5, {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0}, dir) && ok;
  } else if (kind == "iq") {
    for (const IQCase& c : IQCases()) ok = DumpIQ(c, dir) && ok;
  } else if (kind == "bench") {
    ok = DumpBench(dir);
  } else {
    return 2;
  }
  return ok ? 0 : 1;
}
