// Sets a modulation generator up by command id as the instrument does (the AM type, a
// carrier of 800 kHz), designs it and plays its script through the script player, and
// leaves the played segment for check_modgen.py:
//   <dir>/am.json  sample clock, segment length, carrier, modulating frequency, depth
//   <dir>/am.u16   the segment's samples, 16-bit little-endian
// Usage: arb_wavgen_modgen_dump <dir>
#include <fstream>
#include <iostream>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/DumpFiles.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

int main(int argc, char** argv) {
  using namespace KavorElectronics::WavGen;
  if (argc != 2) {
    std::cerr << "usage: arb_wavgen_modgen_dump <dir>\n";
    return 2;
  }
  const std::string dir = argv[1];
  const CBaseConsts consts = testing::ModConstsFixture::InstrumentConsts();
  CModulatGen g(0, consts, 16000000, 1000, 49152, nullptr);
  _ALL_TYPE_ type{}, carrier{};
  type.usVal = MT_AM;
  carrier.dVal = 800e3;
  uint16_t row = 0;
  if (g.SetParam(1119, &type, &row) != 1 || g.SetParam(1120, &carrier, &row) != 1 || g.DesignWave(0, 0) != 0) {
    std::cerr << "the AM design failed (row " << row << ")\n";
    return 1;
  }
  const ModCore::PlayedScript p = ModCore::CScriptPlayer().Play(*g.GetSegsWriter(IWavGen::kSingleScript));
  if (!p.ok() || p.segments.size() != 1) {
    std::cerr << "playing failed: " << p.error << "\n";
    return 1;
  }
  std::ofstream(dir + "/am.json") << "{\"sclk\": " << testing::Num(p.sclk) << ", \"seg_len\": " << p.segments[0].size()
                                  << ", \"cw_freq\": " << testing::Num(g.GetCwFreq())
                                  << ", \"mw_freq\": " << testing::Num(g.ModAm().MwFreq())
                                  << ", \"depth\": " << testing::Num(g.ModAm().ModDepth())
                                  << ", \"dac_mid\": " << consts.DacMidLevel() << ", \"dac_ampl\": "
                                  << consts.DacMaxAmpl() << "}\n";
  return testing::WriteU16(p.segments[0], dir + "/am.u16") ? 0 : 1;
}
