// The modulation generator: life cycle, parameters by command id, designs of every type,
// output settings, demo settings, tables and the chunked download forwarding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/CCONVERT_COMMAND.h"
#include "firmware/scpi/S_GenAtt.h"
#include "firmware/scpi/ScpiTableLookup.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;

// Pairs the instrument constants with an initialized generator so that every test starts from the
// same defaults. The consts member is declared before g, so it is built before the constructor
// body passes it to Init.
struct Gen {
  CBaseConsts consts = ModConstsFixture::InstrumentConsts();
  CModulatGen g;
  Gen() { g.Init(0, consts, 16000000, 1000, 49152, nullptr); }

  // Returns SetParam's code: 1 when a value is taken, 0 when nothing changed and 2 when it is
  // refused. The row code goes to the caller only when a pointer is given, so callers that do not
  // check it can pass nothing.
  uint16_t Set(uint16_t id, _ALL_TYPE_ v, uint16_t* row = nullptr) {
    uint16_t r = 0;
    const uint16_t rc = g.SetParam(id, &v, &r);
    if (row != nullptr) *row = r;
    return rc;
  }
  // Each typed setter zeroes the whole union before writing one member, so the bytes past the
  // width that SetParam reads are always 0.
  uint16_t SetD(uint16_t id, double d, uint16_t* row = nullptr) {
    _ALL_TYPE_ v{};
    v.dVal = d;
    return Set(id, v, row);
  }
  uint16_t SetU16(uint16_t id, uint16_t u, uint16_t* row = nullptr) {
    _ALL_TYPE_ v{};
    v.usVal = u;
    return Set(id, v, row);
  }
  uint16_t SetU8(uint16_t id, uint8_t u, uint16_t* row = nullptr) {
    _ALL_TYPE_ v{};
    v.ucVal = u;
    return Set(id, v, row);
  }
  // The 64-byte buffer starts zeroed, so a short answer is already terminated. A length of 0 or
  // less gives an empty string instead of whatever the buffer holds.
  std::string Get(uint16_t id, uint8_t* tag = nullptr, uint16_t* row = nullptr) {
    signed char buf[64] = {};
    S_GenAtt att{};
    uint16_t r = 0;
    const int len = g.GetParam(id, buf, sizeof buf, &att, &r);
    if (tag != nullptr) *tag = att.Tag();
    if (row != nullptr) *row = r;
    return len > 0 ? std::string(reinterpret_cast<const char*>(buf)) : std::string();
  }
};

TEST(ModulatGen, FreshGeneratorAnswersItsDefaults) {
  Gen t;
  EXPECT_EQ(t.g.GetModulatType(), MT_NONE);
  EXPECT_EQ(t.g.GetCwFreq(), 1e6);
  EXPECT_EQ(t.g.GetCwShape(), 0);
  EXPECT_TRUE(t.g.IsDesignNeeded(0, 0));
  struct Case {
    uint16_t id;
    const char* text;
    uint8_t tag;
  };
  // Each case is the query id, the exact text expected from a fresh generator and the tag that
  // GetParam writes into S_GenAtt.
  const Case cases[] = {
      {1119, "OFF", 4},   {1120, "1.000000000e+06", 6}, {1125, "50.00", 5}, {1126, "5.000000000e+05", 6},
      {1132, "1.000000000e-05", 6}, {1134, "LIN", 2}, {1146, "2.000000000e+06", 6}, {1150, "1.000", 5},
      {1155, "VAR", 4},   {1165, "PSK", 4},  {1173, "16QAM", 4}, {1148, "1", 7},
      {1542, "OFF", 4},  // a fast id converted by the generator
  };
  for (const Case& c : cases) {
    uint8_t tag = 0;
    // The row starts at 9 so the check shows that GetParam writes 0 itself and does not just leave
    // the variable untouched.
    uint16_t row = 9;
    EXPECT_EQ(t.Get(c.id, &tag, &row), c.text) << c.id;
    EXPECT_EQ(tag, c.tag) << c.id;
    EXPECT_EQ(row, 0) << c.id;
  }
  // The value form: the 8 bytes of the answer's value.
  _ALL_TYPE_ v{};
  // The value overload returns 0 and fills the union directly, here the carrier as a double.
  EXPECT_EQ(t.g.GetParam(1120, &v), 0);
  EXPECT_EQ(v.dVal, 1e6);
  _ALL_TYPE_ none{};
  // The union is seeded with a non-zero value to show that refusing 1149 with 39 also clears it.
  none.raw = 0x1234;
  EXPECT_EQ(t.g.GetParam(1149, &none), 39);
  EXPECT_EQ(none.raw, 0u);
}

// The width each setter reads is the width the SCPI converter stores for the command.
TEST(ModulatGen, ValueWidthsAreTheConvertersWidths) {
  // Scans the whole id range and skips any id whose width is 0. For every other id, the command
  // table must know the id, and the setter's width must match the storage size of the converter.
  int checked = 0;
  for (uint16_t id = 1119; id <= 1178; ++id) {
    const uint8_t width = CModulatGen::ParamValueWidth(id);
    if (width == 0) continue;
    const CMD_INF* inf = scpi::FindScpiCmdInf(id);
    ASSERT_NE(inf, nullptr) << id;
    // The low five bits of the first descriptor word name the converter. Each converter maps to 1,
    // 2, 4 or 8 stored bytes, and any converter not listed maps to 0.
    const uint32_t conv = inf->descriptor[0] & 31u;
    uint8_t stored = 0;
    if (conv == kConvU8Digit || conv == kConvU8Digit18) stored = 1;
    if (conv == kConvU16Digits || conv == kConvU16) stored = 2;
    if (conv == kConvFloat || conv == kConvFloat13 || conv == kConvFloat14) stored = 4;
    if (conv == kConvDouble) stored = 8;
    EXPECT_EQ(width, stored) << id;
    ++checked;
  }
  // Exactly 49 ids in 1119..1178 have a non-zero width.
  EXPECT_EQ(checked, 49);  // every parameter id; 1122 takes no value
  EXPECT_EQ(CModulatGen::ParamValueWidth(1122), 0);
}

TEST(ModulatGen, ParameterEdgeCases) {
  Gen t;
  uint16_t row = 0;
  EXPECT_EQ(t.SetU16(1119, MT_AM), 1);
  // After designing, IsDesignNeeded turns false. The switch to sweep then has to mark the AM
  // object as needing a new design again.
  ASSERT_EQ(t.g.DesignWave(0, 0), 0);
  EXPECT_FALSE(t.g.IsDesignNeeded(0, 0));
  // Switching to sweep drops every script but the sweep's.
  EXPECT_EQ(t.SetU16(1119, MT_SWEEP), 1);
  EXPECT_TRUE(t.g.ModAm().IsDesginNeeded(0));
  EXPECT_EQ(t.Get(1119), "SWE");
  // Three out-of-range values: type 11, a 2 GHz carrier and 8 for id 1165. Each is refused with
  // code 2 and row 123, and the value read back beforehand must not change.
  for (const auto& [id, bad] : std::vector<std::pair<uint16_t, double>>{{1119, 11}, {1120, 2e9}, {1165, 8}}) {
    const std::string before = t.Get(id);
    // Only the carrier id 1120 reads a double; the other two are set through the 16-bit member.
    const uint16_t rc = id == 1120 ? t.SetD(id, bad, &row) : t.SetU16(id, static_cast<uint16_t>(bad), &row);
    EXPECT_EQ(rc, 2) << id;
    EXPECT_EQ(row, 123) << id;
    EXPECT_EQ(t.Get(id), before) << id;
  }
  // A NaN carrier is refused both by command id and by the direct setter.
  EXPECT_EQ(t.SetD(1120, std::numeric_limits<double>::quiet_NaN(), &row), 2);
  EXPECT_EQ(row, 123);
  EXPECT_EQ(t.g.SetCwFreq(std::numeric_limits<double>::quiet_NaN()), 2);
  // A carrier change drops every script and ends setup mode.
  EXPECT_EQ(t.g.SetSetupMode(1), 1);
  EXPECT_EQ(t.SetD(1120, 5e6), 1);
  EXPECT_FALSE(t.g.IsInSetupMode());
  EXPECT_TRUE(t.g.IsDesignNeeded(0, 0));
  // The byte 5 is stored as CW_ON and queried as "ON", so this control does not only accept 1 as
  // on.
  EXPECT_EQ(t.SetU8(1171, 5), 1);
  EXPECT_EQ(t.g.Npsk().GetCwCtrl(), CW_ON);
  EXPECT_EQ(t.Get(1171), "ON");
  _ALL_TYPE_ any{};
  // Id 1149 is refused with row 39 even when a value is supplied, just as its query was.
  EXPECT_EQ(t.Set(1149, any, &row), 2);
  EXPECT_EQ(row, 39);
  // A missing value for an id that needs one is refused with row 123, not dereferenced.
  EXPECT_EQ(t.g.SetParam(1124, nullptr, &row), 2);
  EXPECT_EQ(row, 123);
  // 1122 loads the demo setting and needs no value.
  EXPECT_EQ(t.g.SetParam(1122, nullptr, &row), 1);
  EXPECT_EQ(row, 0);
  // Setup mode: in after one command, out after the second; 2 -> 1 reports no change.
  EXPECT_EQ(t.g.SetSetupMode(1), 1);
  EXPECT_EQ(t.g.SetSetupMode(1), 0);
  EXPECT_EQ(t.g.SetSetupMode(5), 2);
  // After one 1124 command the generator is still in setup mode, and asking for mode 1 again then
  // reports 0. Two more commands end the mode.
  t.SetD(1124, 2000);
  EXPECT_TRUE(t.g.IsInSetupMode());
  EXPECT_EQ(t.g.SetSetupMode(1), 0);
  t.SetD(1124, 2000);
  t.SetD(1124, 3000);
  EXPECT_FALSE(t.g.IsInSetupMode());
  // A 5-byte buffer for a 15-character answer: the full length and row 120.
  signed char small[5];
  // The return is the length the full answer needs: "1.000000000e+06" has 15 characters. Row 120
  // flags the short buffer.
  EXPECT_EQ(t.g.GetParam(1120, small, 5, nullptr, &row), 15);
  EXPECT_EQ(row, 120);
  // Id 1122 has no query answer, so the result is 0 with row 39.
  EXPECT_EQ(t.g.GetParam(1122, small, 5, nullptr, &row), 0);
  EXPECT_EQ(row, 39);
  // A shape 3 that arrives by id is stored; its query has no choice name.
  EXPECT_EQ(t.SetU16(1121, 3), 1);
  t.Get(1121, nullptr, &row);
  EXPECT_EQ(row, 115);
}

TEST(ModulatGen, AmDesignPlaysOneSegment) {
  Gen t;
  EXPECT_EQ(t.SetU16(1119, MT_AM), 1);
  EXPECT_EQ(t.SetD(1120, 800e3), 1);
  ASSERT_EQ(t.g.DesignWave(0, 0), 0);
  // Plays the single script, the one used by designs that are not I/Q. The AM carrier at 800 kHz
  // yields exactly one segment of 102,400 samples.
  const auto p = ModCore::CScriptPlayer().Play(*t.g.GetSegsWriter(IWavGen::kSingleScript));
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.segments.size(), 1u);
  EXPECT_EQ(p.segments[0].size(), 102400u);
  EXPECT_FALSE(t.g.IsIQModulatWav());
  // For a single-channel design, channel 0 and 0xFF return the same writer.
  EXPECT_EQ(t.g.GetSegsWriter(0), t.g.GetSegsWriter(0xFF));
}

TEST(ModulatGen, EveryTypeDesignsWithItsDefaultsAndPlaysAlike) {
  Gen t;
  for (uint16_t type = 0; type < CModulatGen::kNumModulatTypes; ++type) {
    t.SetU16(1119, type);
    ASSERT_EQ(t.g.DesignWave(0, 0), 0) << CModulatGen::ModulatTypeToStr(static_cast<ModulatType>(type));
    const bool iq = t.g.IsIQModulatWav();
    // I/Q designs are played per axis on channels 0 and 1. Other designs are played once through
    // 0xFF.
    for (const uint8_t chan : iq ? std::vector<uint8_t>{0, 1} : std::vector<uint8_t>{0xFF}) {
      std::vector<uint16_t> reference;
      // Each stream is played with chunk lengths of 1024, 7 and 1. The output of the first becomes
      // the reference, and the concatenated samples of every later chunk length must match it
      // exactly.
      for (const uint32_t sink : {1024u, 7u, 1u}) {
        const auto p = ModCore::CScriptPlayer({.chunkLen = sink}).Play(*t.g.GetSegsWriter(chan));
        ASSERT_TRUE(p.ok()) << type << ": " << p.error;
        std::vector<uint16_t> all;
        for (const auto& s : p.segments) all.insert(all.end(), s.begin(), s.end());
        if (reference.empty()) {
          reference = all;
        } else {
          EXPECT_EQ(all, reference) << "type " << type << " sink " << sink;
        }
        if (all.size() > 150000) break;  // long streams: the two larger sinks
      }
    }
  }
  // An I/Q design: Q for channel 1, I for 0 and 0xFF.
  t.SetU16(1119, MT_NQAM);
  ASSERT_EQ(t.g.DesignWave(0, 0), 0);
  EXPECT_TRUE(t.g.IsIQModulatWav());
  EXPECT_EQ(t.g.GetSegsWriter(0xFF), t.g.GetSegsWriter(0));
  EXPECT_NE(t.g.GetSegsWriter(1), t.g.GetSegsWriter(0));
}

TEST(ModulatGen, DesignFailuresAre80) {
  Gen t;
  t.SetU16(1119, MT_FM);
  t.SetD(1120, 5e6);
  t.SetD(1128, 1e6);
  ::testing::internal::CaptureStdout();
  // The FM settings with a 5 MHz carrier and 1 MHz on id 1128 fail with 80. The failure is
  // reported as a warning line on stdout, and the design stays needed.
  EXPECT_EQ(t.g.DesignWave(0, 0), 80);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WRN: CModulatGen::DesignWave() (line "), std::string::npos) << out;
  EXPECT_NE(out.find("): failed: freq ratio out of range.\n"), std::string::npos) << out;
  EXPECT_TRUE(t.g.IsDesignNeeded(0, 0));

  Gen a;
  ASSERT_EQ(a.g.DesignWave(1, 0), 0);
  ::testing::internal::CaptureStderr();
  // NumAmplTypes is one past the last amplitude type, so the call is refused with 80 and "illegal
  // argument" on stderr. The active type stays 1, and type 1 is reported as needing a design.
  EXPECT_EQ(a.g.DesignWave(a.consts.NumAmplTypes(), 0), 80);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(actAmplType)."), std::string::npos) << err;
  EXPECT_NE(err.find("illegal argument"), std::string::npos) << err;
  EXPECT_EQ(a.g.ActAmplType(), 1);
  EXPECT_TRUE(a.g.IsDesignNeeded(1, 0));

  // A generator that was never given Init refuses to design with 80 and logs "(not initialized)."
  CModulatGen bare;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(bare.DesignWave(0, 0), 80);
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(not initialized)."), std::string::npos) << err;

  // FSK takes the carrier as its level-0 frequency; sweep ignores the carrier.
  Gen f;
  f.SetU16(1119, MT_FSK);
  f.SetD(1120, 3e6);
  ASSERT_EQ(f.g.DesignWave(0, 0), 0);
  // The FSK design copies the 3 MHz carrier into the frequency of symbol level 0.
  EXPECT_EQ(f.g.Fsk().GetSymbolLevel(BIT_0), 3e6);
}

TEST(ModulatGen, DemoSettingsCompatibilityAndCopies) {
  Gen t;
  t.SetU16(1119, MT_ASK);
  t.SetD(1120, 3e6);
  // Loading the ASK demo leaves the 3 MHz carrier in place. Loading the AM demo below sets the
  // carrier back to 1 MHz.
  EXPECT_EQ(t.g.LoadModulatDemo(), 0);
  EXPECT_EQ(t.g.GetCwFreq(), 3e6);  // ASK keeps the carrier
  t.SetU16(1119, MT_AM);
  EXPECT_EQ(t.g.LoadModulatDemo(), 0);
  EXPECT_EQ(t.g.GetCwFreq(), 1e6);
  // Asking for high I/Q compatibility on AM is refused with 2. Turning it off returns 0 because
  // nothing changes. On N-QAM it is taken with 1.
  EXPECT_EQ(t.g.SetIqCompatibility(MT_AM, true), 2);
  EXPECT_EQ(t.g.SetIqCompatibility(MT_AM, false), 0);
  EXPECT_EQ(t.g.SetIqCompatibility(MT_NQAM, true), 1);
  EXPECT_TRUE(t.g.IsHiIqCompatibility(MT_NQAM));

  Gen other;
  other.g.Copy(t.g);
  EXPECT_EQ(other.g.GetModulatType(), MT_AM);
  EXPECT_TRUE(other.g.IsHiIqCompatibility(MT_NQAM));
  // ModConsts returns a reference to the same object on each call.
  EXPECT_EQ(&other.g.ModConsts(), &other.g.ModConsts());
  // Another generator class is ignored.
  struct Other : IWavGen {
    void Init(unsigned, const IBaseConsts&, uint32_t, uint32_t, uint32_t, ::ILogger*) override {}
    void Reset() override {}
    void ClearTempInfo() override {}
    void CopyCommonInfo(const IWavGen*) override {}
    uint16_t SetArbMemBounds(uint32_t, uint32_t, uint32_t) override { return 0; }
    void GetArbMemBounds(uint32_t&, uint32_t&, uint32_t&) const override {}
    bool IsDesignNeeded(uint16_t, uint8_t) const override { return false; }
    uint16_t DesignWave(uint16_t, uint8_t) override { return 0; }
    bool IsIQModulatWav() const override { return false; }
    bool IsTrigRunModeRelevant() const override { return false; }
    bool IsMarkerDefined() const override { return false; }
    WriteSegs* GetSegsWriter(uint8_t) override { return nullptr; }
    const IWavScript* GetWavScript(uint8_t) const override { return nullptr; }
    uint8_t ShouldSetOutputSettings(float*, float*) const override { return 0; }
    bool ShouldSetOnceCount(uint32_t*) const override { return false; }
    bool ShouldSetBurstCount(uint32_t*) const override { return false; }
    bool IsRepTriggerUsed(double*) const override { return false; }
  } stranger;
  Gen fresh;
  fresh.g.CopyCommonInfo(&stranger);
  fresh.g.CopyCommonInfo(nullptr);
  EXPECT_EQ(fresh.g.GetModulatType(), MT_NONE);
  char buf[160];
  // rfind with position 0 only matches at the start, so this checks that the script text begins
  // with the given prefix.
  EXPECT_EQ(std::string(fresh.g.GetWavScriptStr(buf, sizeof buf)).rfind("MT_NONE: sclk=", 0), 0u) << buf;
  fresh.SetU16(1119, MT_NQAM);
  ASSERT_EQ(fresh.g.DesignWave(0, 0), 0);
  EXPECT_EQ(std::string(fresh.g.GetWavScriptStr(buf, sizeof buf)).rfind("MT_NQAM: [I/Q] sclk=[8e+07/8e+07], numSegs=[", 0),
            0u)
      << buf;
  // With a null buffer, the call returns an empty string instead of writing anything.
  EXPECT_STREQ(fresh.g.GetWavScriptStr(nullptr, 5), "");
}

TEST(ModulatGen, TablesGoToTheirObjects) {
  Gen t;
  uint16_t err = 0;
  // 40 bytes of type 16: two rows, the rest ignored.
  const double rows[5] = {1e6, 1e-4, 2e6, 1e-4, 123.0};
  EXPECT_EQ(t.g.UpdateTable(DDT_FHOP_VAR_TBL, rows, 40, true, err), 1);
  EXPECT_EQ(err, 0);
  uint32_t count = 0, rowSize = 0;
  EXPECT_NE(t.g.GetTable(DDT_FHOP_VAR_TBL, count, rowSize), nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rowSize, 16u);
  char line[32];
  EXPECT_EQ(t.g.GetTableLineStr(DDT_FHOP_VAR_TBL, 0, line, sizeof line), 0);
  EXPECT_STREQ(line, "2");
  EXPECT_EQ(t.g.GetTableLineStr(DDT_FHOP_VAR_TBL, 2, line, sizeof line), 0);
  EXPECT_STREQ(line, "2e+06,0.0001");
  EXPECT_EQ(t.g.GetTableLineStr(DDT_FHOP_VAR_TBL, 3, line, sizeof line), 121);
  // A 2-byte buffer cannot hold the row text and gives 115. An unknown type gives 123, and a null
  // buffer gives 115.
  EXPECT_EQ(t.g.GetTableLineStr(DDT_FHOP_VAR_TBL, 2, line, 2), 115);
  EXPECT_EQ(t.g.GetTableLineStr(DDT_PSK_USR_TBL, 0, line, sizeof line), 0);
  EXPECT_STREQ(line, "");  // no user phases yet
  EXPECT_EQ(t.g.GetTableLineStr(static_cast<DataDownloadType>(12), 0, line, sizeof line), 123);
  EXPECT_EQ(t.g.GetTableLineStr(DDT_FSK_TBL, 0, nullptr, 5), 115);
  // A 65,538-byte symbol list is refused whole (no narrowing to 2).
  const std::vector<unsigned char> huge(65538, 1);
  EXPECT_EQ(t.g.UpdateTable(DDT_FSK_TBL, huge.data(), 65538, true, err), 2);
  EXPECT_EQ(err, 77);
  // Types 0, 12 and 23; a refused table keeps the object's design; setup mode ends.
  EXPECT_EQ(t.g.UpdateTable(DDT_NONE, nullptr, 0, true, err), 0);
  t.g.SetSetupMode(1);
  // Type 12 is refused with 123, and even this refusal ends setup mode.
  EXPECT_EQ(t.g.UpdateTable(static_cast<DataDownloadType>(12), huge.data(), 4, true, err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_FALSE(t.g.IsInSetupMode());
  EXPECT_EQ(t.g.UpdateTable(DDT_ALL_SEQ_TBL, huge.data(), 4, true, err), 2);
  t.SetU16(1119, MT_FSK);
  ASSERT_EQ(t.g.DesignWave(0, 0), 0);
  // The byte 2 makes this FSK list invalid, so it is refused with 77 and the finished FSK design
  // is kept. The valid list that follows is taken and marks the design as needed.
  const unsigned char bad[] = {0, 2, 1, 0};
  EXPECT_EQ(t.g.UpdateTable(DDT_FSK_TBL, bad, 4, true, err), 2);
  EXPECT_EQ(err, 77);
  EXPECT_FALSE(t.g.IsDesignNeeded(0, 0));
  const unsigned char good[] = {0, 1, 1, 0};
  EXPECT_EQ(t.g.UpdateTable(DDT_FSK_TBL, good, 4, true, err), 1);
  EXPECT_TRUE(t.g.IsDesignNeeded(0, 0));
  // Row converters: a null source is a zero row.
  double out[2] = {5, 5};
  // A null source row is written out as two zeros, overwriting the 5s.
  CModulatGen::SwapDoubleValModTblRowFmt(nullptr, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
}

TEST(ModulatGen, ChunkedDownloadsForwardToTheObjects) {
  Gen t;
  uint32_t a = 0, b = 0;
  // A null context, or the unknown data type 12, is answered with 117 at every download step.
  EXPECT_EQ(t.g.PreDownload(nullptr, a, b), 117);
  IDwlDatManag::DwlContext none{};
  none.dataType = 12;
  EXPECT_EQ(t.g.PreDownload(&none, a, b), 117);
  EXPECT_EQ(t.g.EndDownload(&none), 117);
  EXPECT_EQ(t.g.AbortDownload(nullptr, true), 117);
  EXPECT_EQ(t.g.DwonloadItemsChunk(nullptr, 0, 0, &none), 117);
  // A symbol list (ASK), a hop table (frequency hop) and a user table (N-QAM).
  IDwlDatManag::DwlContext ask{};
  ask.dataType = DDT_ASK_TBL;
  // The ASK symbol list is 4 bytes, one symbol per byte, so 4 symbols are stored.
  ask.totalLength = 4;
  const uint8_t bits[] = {1, 0, 1, 1};
  ASSERT_EQ(t.g.PreDownload(&ask, a, b), 0);
  ASSERT_EQ(t.g.DwonloadItemsChunk(bits, 4, 0, &ask), 0);
  ASSERT_EQ(t.g.EndDownload(&ask), 0);
  uint32_t count = 0, rowSize = 0;
  t.g.GetTable(DDT_ASK_TBL, count, rowSize);
  EXPECT_EQ(count, 4u);
  IDwlDatManag::DwlContext hop{};
  hop.dataType = DDT_FHOP_FIXED_TBL;
  // The hop table is 16 bytes and the chunk sends 2 items, one 8-byte frequency each, giving a
  // table of 2 rows.
  hop.totalLength = 16;
  const double freqs[] = {1e6, 3e6};
  ASSERT_EQ(t.g.PreDownload(&hop, a, b), 0);
  ASSERT_EQ(t.g.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(freqs), 2, 0, &hop), 0);
  ASSERT_EQ(t.g.EndDownload(&hop), 0);
  t.g.GetTable(DDT_FHOP_FIXED_TBL, count, rowSize);
  EXPECT_EQ(count, 2u);
  IDwlDatManag::DwlContext qam{};
  qam.dataType = DDT_NQAM_USR_TBL;
  // The 32 bytes are two constellation points of two doubles. The chunk is aborted, so the
  // 16-point default table must survive.
  qam.totalLength = 32;
  const double pts[] = {2, 0, -2, 0};
  ASSERT_EQ(t.g.PreDownload(&qam, a, b), 0);
  ASSERT_EQ(t.g.DwonloadItemsChunk(reinterpret_cast<const uint8_t*>(pts), 2, 0, &qam), 0);
  ASSERT_EQ(t.g.AbortDownload(&qam, true), 0);
  t.g.GetTable(DDT_NQAM_USR_TBL, count, rowSize);
  EXPECT_EQ(count, 16u);  // the abort kept the default constellation
}

TEST(ModulatGen, OutputSettingsClampToTheAmplitudeType) {
  Gen t;
  // ASK asks for its larger level as amplitude (2 V), offset 0: mask 3 whatever it gave.
  t.SetU16(1119, MT_ASK);
  ASSERT_EQ(t.g.DesignWave(0, 0), 0);
  float ampl = -1, offs = -1;
  // Mask 3 asks for both amplitude and offset. The amplitude must lie within the limits of
  // amplitude type 0, and the offset must be 0.
  EXPECT_EQ(t.g.ShouldSetOutputSettings(&ampl, &offs), 3);
  EXPECT_LE(ampl, t.consts.MaxAmplVpp(0));
  EXPECT_GE(ampl, t.consts.MinAmplVpp(0));
  EXPECT_EQ(offs, 0.0f);
  // An I/Q design asks nothing: 0 and zeros.
  t.SetU16(1119, MT_NQAM);
  // With an I/Q design on amplitude type 2, nothing is requested: the return is 0 and both outputs
  // are zeroed.
  ASSERT_EQ(t.g.DesignWave(2, 0), 0);
  EXPECT_EQ(t.g.ShouldSetOutputSettings(&ampl, &offs), 0);
  EXPECT_EQ(ampl, 0.0f);
  EXPECT_EQ(offs, 0.0f);
  EXPECT_FALSE(t.g.ShouldSetOnceCount(nullptr));
  EXPECT_FALSE(t.g.ShouldSetBurstCount(nullptr));
  EXPECT_TRUE(t.g.IsMarkerDefined());
  EXPECT_FALSE(t.g.IsTrigRunModeRelevant());
  // The chirp asks for a repetitive trigger.
  t.SetU16(1119, MT_CHIRP);
  double period = 0;
  // Only the type is switched to chirp, with no design step, and the repetitive-trigger period
  // already reads 2.5e-5 s.
  EXPECT_TRUE(t.g.IsRepTriggerUsed(&period));
  EXPECT_DOUBLE_EQ(period, 2.5e-5);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
