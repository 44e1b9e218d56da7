// Designs the default wave of each modulation type in-process, as a part's modulation unit
// of the instrument does (the unit over the instrument's device constants, the type set by
// its command id, the design for the amplifier type and run flag given), plays its script
// (both scripts of an I/Q design) and leaves for the end-to-end modulation test:
//   <dir>/<TYPE>.json  I/Q or not, sequencer used, segment lengths, sequence runs
//   <dir>/<TYPE>.i16   the samples of every segment in order (channel I, or the only one)
//   <dir>/<TYPE>.q16   channel Q of an I/Q design
// Usage: arb_e2e_modulat_dump <dir> <amplifier type> <run flag>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/waveunits/CModulatGenUnit.h"
#include "wavgen/core/CBaseConsts.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/DumpFiles.h"

namespace {

using namespace KavorElectronics::WavGen;

struct Type {
  const char* name;
  ModulatType type;
};
constexpr Type kTypes[] = {{"OFF", MT_NONE},   {"AM", MT_AM},    {"FM", MT_FM},   {"SWE", MT_SWEEP},
                           {"CHIR", MT_CHIRP}, {"FSK", MT_FSK},  {"ASK", MT_ASK}, {"FHOP", MT_FHOP},
                           {"AHOP", MT_AHOP},  {"PSK", MT_NPSK}, {"QAM", MT_NQAM}};
constexpr std::uint16_t kTypeId = 1119;

std::vector<std::uint16_t> allSamples(const ModCore::PlayedScript& p) {
  std::vector<std::uint16_t> out;
  for (const auto& s : p.segments) out.insert(out.end(), s.begin(), s.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: arb_e2e_modulat_dump <dir> <amplifier type> <run flag>\n";
    return 2;
  }
  const std::string dir = argv[1];
  const auto amplType = static_cast<std::uint16_t>(std::atoi(argv[2]));
  const auto runFlag = static_cast<std::uint8_t>(std::atoi(argv[3]));
  CBaseConsts consts;
  consts.SetBaseConsts(75e6, 2.3e9, 12, 16, 16, 192, 3, 16000000, 4, output_tables::MinAmpl.data(),
                       output_tables::MaxAmpl.data(), output_tables::MinOutpOffs.data(),
                       output_tables::MaxOutpOffs.data(), output_tables::MaxOutpWin().data());
  for (const Type& t : kTypes) {
    CModulatManag units(consts, nullptr);
    CModulatGenUnit& unit = units[0];
    _ALL_TYPE_ value{};
    value.usVal = t.type;
    std::uint16_t row = 0;
    unit.SetParam(1, kTypeId, &value, &row);
    CModulatGen& gen = unit.Gen();
    if (row != 0 || gen.DesignWave(amplType, runFlag) != 0) {
      std::cerr << t.name << ": the design failed (row " << row << ")\n";
      return 1;
    }
    const bool iq = gen.IsIQModulatWav();
    ModCore::PlayedScript i, q;
    if (iq) {
      std::tie(i, q) = ModCore::CScriptPlayer().PlayIQ(*gen.GetSegsWriter(0), *gen.GetSegsWriter(1));
    } else {
      i = ModCore::CScriptPlayer().Play(*gen.GetSegsWriter(IWavGen::kSingleScript));
    }
    if (!i.ok() || (iq && !q.ok())) {
      std::cerr << t.name << ": playing failed: " << i.error << q.error << "\n";
      return 1;
    }
    std::ofstream json(dir + "/" + t.name + ".json");
    json << "{\"iq\": " << (iq ? "true" : "false") << ", \"sequencer\": " << (i.sequencer ? "true" : "false")
         << ", \"sclk\": " << testing::Num(i.sclk) << ", \"segments\": [";
    for (std::size_t s = 0; s < i.segments.size(); ++s) json << (s ? ", " : "") << i.segments[s].size();
    json << "], \"runs\": [";
    for (std::size_t r = 0; r < i.runs.size(); ++r) {
      json << (r ? ", " : "") << "[" << i.runs[r].seg << ", " << i.runs[r].repeats << "]";
    }
    json << "]}\n";
    if (!json || !testing::WriteU16(allSamples(i), dir + "/" + t.name + ".i16")) return 1;
    if (iq && !testing::WriteU16(allSamples(q), dir + "/" + t.name + ".q16")) return 1;
  }
  return 0;
}
