// Designs analog modulation waves (bare carrier, AM, FM, sweep, chirp), plays each through
// the script player as a unit writes it and leaves for the independent checks
// (check_analog.py, and the numpy comparison of the writer benchmark):
//   <dir>/<name>.json  the settings and the design's figures
//   <dir>/<name>.u16   the samples of the segment, 16-bit little-endian
// Usage: arb_wavgen_analog_dump <dir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

using testing::Num;
using testing::WriteU16;

// The fields of one design in JSON, in the order they were added.
class Fields {
 public:
  // Writes a set of analog modulation designs out so outside checks can read them. main sets up
  // each wave (bare carrier, AM, FM, sweep, chirp) from a spec table, collects its settings in a
  // Fields list, and passes both to Dump. Dump designs the wave, plays its script and requires
  // exactly one segment. It then appends the figures every kind shares and writes one JSON line
  // plus the raw 16-bit samples into the directory named on the command line. A failed case is
  // reported on stderr and the run continues; the exit code is 1 if any case failed and 2 on bad
  // usage.
  Fields& Add(const std::string& k, double v) { return Raw(k, Num(v)); }
  Fields& Add(const std::string& k, const std::string& v) { return Raw(k, "\"" + v + "\""); }
  Fields& Raw(const std::string& k, const std::string& v) {
    // Puts a comma before every pair except the first, so Json always yields one well-formed
    // object. Keys and string values are inserted unescaped.
    text_ += (text_.empty() ? "" : ", ") + ("\"" + k + "\": " + v);
    return *this;
  }
  std::string Json() const { return "{" + text_ + "}\n"; }

 private:
  std::string text_;
};

// fields is taken by value, so the common figures appended here stay out of the caller's list. A
// design row other than 0, or a playback that is not exactly one segment, returns before any file
// is written. Otherwise the result is true only when both the .u16 write and the JSON stream
// succeed.
bool Dump(CModWave& w, const std::string& name, const std::string& kind, Fields fields, const std::string& dir) {
  const uint16_t row = w.DesignWave(0);
  if (row != 0) {
    std::cerr << name << ": design failed with row " << row << "\n";
    return false;
  }
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(w);
  // Every wave dumped here is a one-segment script, so any other segment count is treated as a
  // failed play.
  if (!p.ok() || p.segments.size() != 1) {
    std::cerr << name << ": playing failed: " << p.error << "\n";
    return false;
  }
  const std::vector<uint16_t>& s = p.segments[0];
  // These are read after DesignWave, so clock, segment length and cycle count are the designed
  // values, not the requested ones.
  fields.Add("name", name)
      .Add("kind", kind)
      .Add("sclk", w.GetSclk())
      .Add("seg_len", w.SegLen())
      .Add("cycles", w.NumMwCycles())
      .Add("cw_shape", w.CwShape())
      .Add("marker", static_cast<double>(p.marker.offset))
      .Add("dac_mid", w.Consts()->DacMidLevel())
      .Add("dac_ampl", w.Consts()->DacMaxAmpl());
  std::ofstream js(dir + "/" + name + ".json");
  js << fields.Json();
  std::cout << name << ": sclk " << w.GetSclk() << ", " << s.size() << " points\n";
  return WriteU16(s, dir + "/" + name + ".u16") && static_cast<bool>(js);
}

struct AmSpec {
  std::string name;
  double cw, mw, depth;
  uint16_t cwShape, mwShape;
};

struct FmSpec {
  std::string name;
  double cw, mw, dev;  // dev < 0: -dev times the actual modulating frequency
  uint16_t cwShape, mwShape;
};

// One sweep or chirp run: the am* fields are applied only when chirp is set, and marked is the
// frequency handed to SetMarkedFreq.
struct RunSpec {
  std::string name;
  bool chirp;
  double start, stop, period;
  uint16_t spacing, direction;
  double amDepth;
  uint8_t amDirect, amSpacing;
  double marked;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: arb_wavgen_analog_dump <dir>\n";
    return 2;
  }
  const std::string dir = argv[1];
  // Supplies the constants that every wave below is built on.
  testing::ModConstsFixture f;
  bool ok = true;

  struct CwSpec {
    std::string name;
    double freq;
    uint16_t shape;
  };
  // Each spec gets a fresh CModNone, so no setting carries over between cases; the names pair
  // shape ids 0 to 3 with sine, triangle, square and ramp.
  for (const CwSpec& c : {CwSpec{"cw_sine", 1e6, 0}, CwSpec{"cw_triangle", 1e6, 1}, CwSpec{"cw_square", 1e6, 2},
                          CwSpec{"cw_ramp", 1e6, 3}, CwSpec{"cw_1ghz", 1e9, 0}, CwSpec{"cw_30mhz", 3e7, 0},
                          CwSpec{"cw_odd", 12345678.9, 0}, CwSpec{"bench_cw", 1e6, 0}}) {
    CModNone w(f.consts, nullptr);
    w.SetCwFreq(c.freq);
    w.SetCwShape(c.shape);
    // Dump is evaluated before ok, so one failed case never stops the later cases from being
    // dumped.
    ok = Dump(w, c.name, "cw", Fields().Add("cw_freq", w.CwFreq()), dir) && ok;
  }

  const std::vector<AmSpec> ams = {
      {"am_d30", 8e5, 1e3, 30, 0, 0},      {"am_d50", 8e5, 1e3, 50, 0, 0},
      {"am_d100", 8e5, 1e3, 100, 0, 0},    {"am_d200", 8e5, 1e3, 200, 0, 0},
      {"am_default", 1e6, 1e3, 50, 0, 0},  {"am_10m_100k", 1e7, 1e5, 80, 0, 0},
      {"am_shapes", 3e6, 2e4, 60, 1, 3},   {"am_square", 5e5, 7e3, 120, 2, 2},
      {"bench_am", 1e6, 1e3, 50, 0, 0},
  };
  for (const AmSpec& a : ams) {
    CModAm w(f.consts, nullptr);
    w.SetCwFreq(a.cw);
    w.SetMwFreq(a.mw);
    w.SetModDepth(a.depth);
    w.SetCwShape(a.cwShape);
    w.SetMwShape(a.mwShape);
    Fields fl;
    fl.Add("cw_freq", w.CwFreq()).Add("mw_freq", w.MwFreq()).Add("depth", w.ModDepth()).Add("mw_shape", w.MwShape());
    // The factors are known only after the design: Dump designs, so design here first.
    if (w.DesignWave(0) != 0) {
      std::cerr << a.name << ": design failed\n";
      ok = false;
      continue;
    }
    // The factors and actual frequencies come from this first design; Dump designs again with the
    // same settings.
    fl.Add("cw_factor", w.CwFreqFactor()).Add("mw_factor", w.MwFreqFactor()).Add("act_cw", w.ActCwFreq());
    fl.Add("act_mw", w.ActMwFreq());
    ok = Dump(w, a.name, "am", fl, dir) && ok;
  }

  const std::vector<FmSpec> fms = {
      {"fm_bessel", 1e6, 1e4, -2.404826, 0, 0}, {"fm_sine", 1e6, 1e4, 5e5, 0, 0},
      {"fm_ramp", 1e6, 1e4, 3e5, 0, 3},         {"fm_1_99mhz", 1.99e6, 1e5, 2e5, 0, 0},
      {"fm_ramp_tri", 2e6, 5e4, 1.5e6, 1, 3},   {"fm_100mhz", 1e9, 1e8, 5e7, 0, 0},
      {"bench_fm", 1e6, 1e4, 5e5, 0, 0},
  };
  for (const FmSpec& m : fms) {
    CModFm w(f.consts, nullptr);
    w.SetCwFreq(m.cw);
    w.SetMwFreq(m.mw);
    w.SetCwShape(m.cwShape);
    w.SetMwShape(m.mwShape);
    // The design must come first because a negative dev is scaled by ActMwFreq, which holds its
    // designed value only after DesignWave. For example, fm_bessel asks for 2.404826 times that
    // frequency, which is 24048.26 Hz when the design keeps 10 kHz.
    if (w.DesignWave(0) != 0) {
      std::cerr << m.name << ": design failed\n";
      ok = false;
      continue;
    }
    w.SetMaxFreqDeviation(m.dev < 0 ? -m.dev * w.ActMwFreq() : m.dev);
    Fields fl;
    fl.Add("cw_freq", w.CwFreq()).Add("mw_freq", w.MwFreq()).Add("dev", w.MaxFreqDeviation());
    fl.Add("mw_shape", w.MwShape()).Add("n_cw", w.CwCyclesPerMwCycle()).Add("act_cw", w.ActCwFreq());
    fl.Add("act_mw", w.ActMwFreq());
    ok = Dump(w, m.name, "fm", fl, dir) && ok;
  }

  std::vector<RunSpec> runs;
  // Eight runs, one for each combination of sweep or chirp, linear or log spacing, and up or down
  // direction. All run from 40 to 80 MHz over 10 us with the mark at 60 MHz, and sweeps get depth
  // 0.
  for (int chirp = 0; chirp < 2; ++chirp) {
    for (uint16_t spacing = 0; spacing < 2; ++spacing) {
      for (uint16_t dirn = 0; dirn < 2; ++dirn) {
        const std::string name = std::string(chirp ? "chirp" : "sweep") + (spacing ? "_log" : "_lin") +
                                 (dirn ? "_down" : "_up");
        // The chirps take the four envelope modes in turn.
        runs.push_back({name, chirp != 0, 4e7, 8e7, 1e-5, spacing, dirn, chirp ? 30.0 : 0.0,
                        static_cast<uint8_t>(dirn), static_cast<uint8_t>(spacing), 6e7});
      }
    }
  }
  // A chirp with depth 0 but a nonzero envelope direction.
  runs.push_back({"chirp_depth0", true, 4e7, 8e7, 1e-5, 0, 0, 0.0, 1, 0, 5e7});
  // The bench runs go from 1 to 2 MHz over 1 ms and 1.27 ms, periods long enough to bring the
  // clock near its lowest value.
  runs.push_back({"bench_sweep", false, 1e6, 2e6, 1e-3, 1, 0, 0.0, 0, 0, 1.5e6});
  runs.push_back({"bench_chirp", true, 1e6, 2e6, 1.27e-3, 0, 0, 50.0, 0, 0, 1.5e6});
  for (const RunSpec& r : runs) {
    CModSweep sweep(f.consts, nullptr);
    CModChirp chirp(f.consts, nullptr);
    // Both objects are built on every pass and w picks one of them through the common base. The
    // shared setters below therefore reach the chosen kind, while the chirp-only setters go to
    // chirp directly.
    CSweepChirp& w = r.chirp ? static_cast<CSweepChirp&>(chirp) : static_cast<CSweepChirp&>(sweep);
    w.SetStartFreq(r.start);
    w.SetStopFreq(r.stop);
    w.SetModPeriod(r.period);
    w.SetFreqSpacing(r.spacing);
    w.SetFreqDirect(r.direction);
    w.SetMarkedFreq(r.marked);
    if (r.chirp) {
      chirp.SetAmDepth(r.amDepth);
      chirp.SetAmDirect(r.amDirect);
      chirp.SetAmSpacing(r.amSpacing);
    }
    Fields fl;
    fl.Add("start", w.StartFreq()).Add("stop", w.StopFreq()).Add("period", w.ModPeriod());
    fl.Add("spacing", w.FreqSpacing()).Add("direction", w.FreqDirect()).Add("marked", w.MarkedFreq());
    // Sweeps have no envelope, so their am fields are written as zeros to keep one JSON layout for
    // every run.
    fl.Add("am_depth", r.chirp ? chirp.AmDepth() : 0.0).Add("am_direct", r.chirp ? chirp.AmDirect() : 0);
    fl.Add("am_spacing", r.chirp ? chirp.AmSpacing() : 0);
    ok = Dump(w, r.name, r.chirp ? "chirp" : "sweep", fl, dir) && ok;
  }
  return ok ? 0 : 1;
}
