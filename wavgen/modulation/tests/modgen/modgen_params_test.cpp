// The modulation generator's parameter commands as one table over every id: the value
// width, the result, the row, which design is dropped, the answer text and tag, also
// through the id's fast id.
#include <gtest/gtest.h>

#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/scpi/S_GenAtt.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

// The expected behaviour of one parameter id. tag is the value that att.Tag() must report after
// GetParam.
struct Case {
  uint16_t id;
  uint8_t width;      // 1, 2: integer; 4 float; 8 double
  double value;       // a new, valid value
  ModulatType owner;  // the type whose design the change drops (MT_NONE with `marker`)
  bool marker;        // a marker: nothing dropped
  const char* text;   // the answer afterwards
  uint8_t tag;
};

// One row per tested id, in id order. 1121 is the only row owned by MT_NONE, and it counts as a
// marker.
const Case kCases[] = {
    {1121, 2, 1, MT_NONE, true, "TRI", 4},
    {1123, 2, 2, MT_AM, false, "SQU", 4},
    {1124, 8, 2000, MT_AM, false, "2.000000000e+03", 6},
    {1125, 4, 60, MT_AM, false, "60.00", 5},
    {1126, 8, 1e6, MT_FM, false, "1.000000000e+06", 6},
    {1127, 2, 3, MT_FM, false, "RAMP", 4},
    {1128, 8, 2e4, MT_FM, false, "2.000000000e+04", 6},
    {1129, 8, 2e6, MT_FM, true, "2.000000000e+06", 6},
    {1130, 8, 5e7, MT_SWEEP, false, "5.000000000e+07", 6},
    {1131, 8, 9e7, MT_SWEEP, false, "9.000000000e+07", 6},
    {1132, 8, 2e-5, MT_SWEEP, false, "2.000000000e-05", 6},
    {1133, 1, 1, MT_SWEEP, false, "DOWN", 2},
    {1134, 1, 1, MT_SWEEP, false, "LOG", 2},
    {1135, 8, 7e7, MT_SWEEP, true, "7.000000000e+07", 6},
    {1136, 8, 2e-5, MT_CHIRP, false, "2.000000000e-05", 6},
    {1137, 8, 5e-5, MT_CHIRP, false, "5.000000000e-05", 6},
    {1138, 8, 5e7, MT_CHIRP, false, "5.000000000e+07", 6},
    {1139, 8, 9e7, MT_CHIRP, false, "9.000000000e+07", 6},
    {1140, 1, 1, MT_CHIRP, false, "DOWN", 2},
    {1141, 1, 1, MT_CHIRP, false, "LOG", 2},
    {1142, 1, 1, MT_CHIRP, false, "DOWN", 2},
    {1143, 1, 1, MT_CHIRP, false, "LOG", 2},
    {1144, 8, 60, MT_CHIRP, false, "60.00", 6},
    {1145, 8, 7e7, MT_CHIRP, true, "7.000000000e+07", 6},
    {1146, 8, 3e6, MT_FSK, false, "3.000000000e+06", 6},
    {1147, 8, 2e4, MT_FSK, false, "2.000000000e+04", 6},
    {1148, 2, 3, MT_FSK, true, "3", 7},
    {1150, 4, 0.5, MT_ASK, false, "0.500", 5},
    {1151, 4, 1.5, MT_ASK, false, "1.500", 5},
    {1152, 8, 2e4, MT_ASK, false, "2.000000000e+04", 6},
    {1153, 2, 2, MT_ASK, true, "2", 7},
    {1155, 2, 0, MT_FHOP, false, "FIX", 4},
    {1156, 8, 1e-5, MT_FHOP, false, "1.000000000e-05", 6},
    {1159, 2, 2, MT_FHOP, true, "2", 7},
    {1160, 2, 0, MT_AHOP, false, "FIX", 4},
    {1161, 8, 1e-5, MT_AHOP, false, "1.000000000e-05", 6},
    {1164, 2, 2, MT_AHOP, true, "2", 7},
    {1165, 2, 2, MT_NPSK, false, "QPSK", 4},
    {1166, 8, 30, MT_NPSK, false, "3.000000000e+01", 6},
    {1167, 8, 90, MT_NPSK, false, "9.000000000e+01", 6},
    {1169, 2, 2, MT_NPSK, true, "2", 7},
    {1170, 8, 2e4, MT_NPSK, false, "2.000000000e+04", 6},
    {1171, 1, 1, MT_NPSK, false, "ON", 2},
    {1173, 2, 1, MT_NQAM, false, "64QAM", 4},
    {1174, 1, 1, MT_NQAM, false, "ON", 2},
    {1175, 8, 2e4, MT_NQAM, false, "2.000000000e+04", 6},
    {1177, 2, 2, MT_NQAM, true, "2", 7},
};

// Stores the value in the union member that matches the width. Any other width leaves the union
// zero-filled, and integer widths truncate, so a row's value must be whole for widths 1 and 2.
_ALL_TYPE_ Value(uint8_t width, double v) {
  _ALL_TYPE_ a{};
  if (width == 1) a.ucVal = static_cast<uint8_t>(v);
  if (width == 2) a.usVal = static_cast<uint16_t>(v);
  if (width == 4) a.fVal = static_cast<float>(v);
  if (width == 8) a.dVal = v;
  return a;
}

// Scans fast ids 1500 to 1596 for one that CFastCmdConverter::ToScpi maps back to id. It returns
// the first match, or 0 when there is none, which the caller reads as "no fast id".
uint16_t FastIdOf(uint16_t id) {
  for (uint16_t f = 1500; f <= 1596; ++f) {
    if (CFastCmdConverter::ToScpi(f) == id) return f;
  }
  return 0;
}

// Each id is run directly and through its fast id, each time on a fresh generator, so no change
// carries over between runs.
TEST(ModulatGenParams, EveryParameterIdAndItsFastId) {
  const CBaseConsts consts = testing::ModConstsFixture::InstrumentConsts();
  for (const Case& c : kCases) {
    for (const bool fast : {false, true}) {
      const uint16_t id = fast ? FastIdOf(c.id) : c.id;
      if (id == 0) continue;  // no fast id
      CModulatGen g(0, consts, 16000000, 1000, 49152, nullptr);
      const ModulatType type = c.owner;
      // The generator is switched to the owning type and designed first, so no design is needed
      // before the change. That makes the check after the change meaningful.
      g.SetModulatType(type);
      ASSERT_EQ(g.DesignWave(0, 0), 0) << c.id;
      ASSERT_FALSE(g.IsDesignNeeded(0, 0)) << c.id;
      // The width must match the one the row was packed with, or Value would fill the wrong union
      // member.
      EXPECT_EQ(CModulatGen::ParamValueWidth(id), c.width) << c.id;
      const _ALL_TYPE_ v = Value(c.width, c.value);
      // Row is preset to 9 so that reading 0 afterwards shows SetParam wrote it.
      uint16_t row = 9;
      // The first set reports 1 because the value changed. Repeating the same value reports 0.
      EXPECT_EQ(g.SetParam(id, &v, &row), 1) << c.id << " as " << id;
      EXPECT_EQ(row, 0) << c.id;
      EXPECT_EQ(g.SetParam(id, &v, &row), 0) << c.id;
      // The owner's design is dropped unless the id is a marker (or the carrier shape,
      // which only asks for a design).
      EXPECT_EQ(g.GetActModWave()->IsDesginNeeded(0), !c.marker) << c.id;
      // The generator itself still needs a design for 1121, even though the active object does
      // not.
      EXPECT_EQ(g.IsDesignNeeded(0, 0), !c.marker || c.id == 1121) << c.id;
      signed char text[32] = {};
      S_GenAtt att{};
      // GetParam returns the length of the text it wrote; for example, "60.00" returns 5.
      EXPECT_EQ(g.GetParam(id, text, sizeof text, &att, &row), static_cast<int>(std::string(c.text).size())) << c.id;
      EXPECT_STREQ(reinterpret_cast<const char*>(text), c.text) << c.id;
      EXPECT_EQ(att.Tag(), c.tag) << c.id;
      EXPECT_EQ(row, 0) << c.id;
    }
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen
