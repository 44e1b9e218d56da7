// Standard-waveform settings and queries (frequency, shapes, the sample clock of the last
// build) and the function-mode change against the image's own waveform units.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/instrument/tests/cmds/CountingUnit.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, StandardWaveTable) {
  // User channel 1 is channel-in-part 1 of part 0, channel 2 channel-in-part 0; channel 4
  // is channel-in-part 0 of part 1.
  const SettingCase cases[] = {
      {1, ":FREQ 2e6", {}, "0:0.10", ":FREQ?", "2.00000000000e+06"},
      {3, ":FREQ 2e6", {}, "1:0.10", ":FREQ?", "2.00000000000e+06"},
      {1, ":FREQ 10e6", {}, "", ":FREQ?", "1.00000000000e+07"},
      {1, ":FREQ 5e3", {17}, "", ":FREQ?", "1.00000000000e+07"},
      {1, ":FREQ 2e9", {17}, "", ":FREQ?", "1.00000000000e+07"},
      {1, ":FUNC:SHAP SQU", {}, "0:0.10", ":FUNC:SHAP?", "SQU"},
      {1, ":FUNC:SHAP SIN", {}, "", ":FUNC:SHAP?", "SIN"},
      {1, ":FUNC:SHAP DC", {}, "0:0.10,1.40", ":FUNC:SHAP?", "DC"},
      {2, ":FUNC:SHAP DC", {}, "0:0.10,1.20", ":FUNC:SHAP?", "DC"},
      {4, ":FUNC:SHAP RAMP", {}, "1:0.10", ":FUNC:SHAP?", "RAMP"},
      {1, ":FREQ:RAST:FIX", {1}, "", ":FREQ:RAST:FIX?", "2.300000000e+09"},
  };
  for (const SettingCase& c : cases) check(c);
}

TEST_F(CmdsTest, StandardWaveRecordsWithoutText) {
  run(1061, u16(9));
  EXPECT_EQ(errors(), codes({17}));
  run(1059, dbl(1e9));
  EXPECT_EQ(errors(), codes({1}));
  // The sample clock of the last build.
  img().m_stdWave[0].createStdWaveForm(0, &img());
  EXPECT_EQ(send(":FREQ:RAST:FIX?"), "2.240000000e+09");
}

TEST_F(CmdsTest, StandardFrequencyCoupledLinkedAndForwarded) {
  // Coupled parts: part 0's frequency, the build requested in both parts.
  setPartsCoupled(1);
  img().setActiveChannel(3);
  send(":FREQ 2e6");
  EXPECT_EQ(show(flags()), show(bits("0:0.10 1:0.10")));
  EXPECT_EQ(img().m_stdWave[0].getFreq(), 2e6);
  EXPECT_EQ(img().m_stdWave[1].getFreq(), 10e6);
  EXPECT_EQ(send(":FREQ?"), "2.00000000000e+06");
  // From the coupling link under its fast id.
  start("C");
  setPartsCoupled(0);
  run(1511, dbl(3e6), kCmdOriginMaster);
  EXPECT_EQ(img().m_stdWave[0].getFreq(), 3e6);
  EXPECT_EQ(show(flags()), show(bits("0:0.10")));
  // A master forwards the eight bytes of the value.
  start("C");
  setLinkStatus(1);
  send(":FREQ 4e6");
  send(":FREQ 4e6");  // unchanged: nothing sent
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id(), 1511);
  EXPECT_EQ(sentDouble(0), 4e6);
  setLinkStatus(0);
}

// The front panel's internal ids of the standard wave: its points and sample clock as
// the last build left them (2001, 2010), and the period (4003) set and read as the
// frequency 1054.
std::string panelQuery(CInstrument& instr, std::uint16_t id) {
  CEXE_CMD q;
  q.id = id;
  q.SetQuery(true);
  signed char buf[64] = {};
  instr.doQuery(q, buf, sizeof buf, nullptr, 0);
  return reinterpret_cast<const char*>(buf);
}

TEST_F(CmdsTest, StandardWavePointsAndClockOfTheLastBuildOnBothParts) {
  for (const std::uint16_t channel : {1, 3}) {
    SCOPED_TRACE(channel);
    start("C");
    img().setActiveChannel(channel);
    const std::uint16_t part = channel < 3 ? 0 : 1;
    // Before any build: no points, the initial clock.
    EXPECT_EQ(panelQuery(*instr, 2001), "0");
    EXPECT_EQ(panelQuery(*instr, 2010), "2.300000000e+09");
    img().m_stdWave[part].createStdWaveForm(0, &img());
    EXPECT_EQ(panelQuery(*instr, 2001), "224");
    EXPECT_EQ(panelQuery(*instr, 2010), "2.240000000e+09");
    // The other part has built nothing.
    img().setActiveChannel(channel < 3 ? 3 : 1);
    EXPECT_EQ(panelQuery(*instr, 2001), "0");
    img().setActiveChannel(channel);
    // A frequency change, built by the update after the message.
    EXPECT_EQ(send(":FREQ 1e6"), "");
    const CStdWaveManag& w = img().m_stdWave[part];
    EXPECT_EQ(panelQuery(*instr, 2001), std::to_string(w.getWaveLen()));
    EXPECT_NE(w.getWaveLen(), 224u);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%.9e", w.getSclk());
    EXPECT_EQ(panelQuery(*instr, 2010), clock);
    EXPECT_TRUE(errors().empty());
    // Both stay queries.
    run(2001, u16(0), kCmdOriginPanel);
    run(2010, dbl(1e9), kCmdOriginPanel);
    EXPECT_EQ(errors(), codes({1, 1}));
  }
}

TEST_F(CmdsTest, StandardWavePeriodIsTheFrequencySeenFromThePanel) {
  EXPECT_EQ(send(":FREQ 1e6"), "");
  EXPECT_EQ(panelQuery(*instr, 4003), "1.00000000000e-06");
  struct Case {
    double period;
    std::vector<std::uint16_t> rows;
    const char* frequency;  // :FREQ? afterwards
  };
  const Case cases[] = {
      {2e-4, {17}, "1.00000000000e+06"},  // 5 kHz is below the range
      {1e-9, {}, "1.00000000000e+09"},
      {2e-7, {}, "5.00000000000e+06"},
      {0.0, {17}, "5.00000000000e+06"},
      {-1e-6, {17}, "5.00000000000e+06"},
      {std::numeric_limits<double>::quiet_NaN(), {17}, "5.00000000000e+06"},
      {std::numeric_limits<double>::infinity(), {17}, "5.00000000000e+06"},
      {1e-6, {}, "1.00000000000e+06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    instr->resetUpdateFlags();
    run(4003, dbl(c.period), kCmdOriginPanel);
    std::vector<int> want;
    for (const std::uint16_t r : c.rows) want.push_back(scpiCode(r));
    EXPECT_EQ(errors(), want);
    EXPECT_EQ(send(":FREQ?"), c.frequency);
  }
  // The update requests of 1054: the build of the setting part.
  instr->resetUpdateFlags();
  run(4003, dbl(5e-7), kCmdOriginPanel);
  EXPECT_EQ(show(flags()), show(bits("0:0.10")));
  EXPECT_EQ(panelQuery(*instr, 4003), "5.00000000000e-07");
  // Coupled parts: part 0's frequency, both parts rebuilt.
  start("C");
  setPartsCoupled(1);
  img().setActiveChannel(3);
  run(4003, dbl(1e-6), kCmdOriginPanel);
  EXPECT_EQ(img().m_stdWave[0].getFreq(), 1e6);
  EXPECT_EQ(show(flags()), show(bits("0:0.10 1:0.10")));
  // A master forwards the frequency under 1054's fast id, once per change.
  start("C");
  setLinkStatus(1);
  run(4003, dbl(1e-6), kCmdOriginPanel);
  run(4003, dbl(1e-6), kCmdOriginPanel);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id(), 1511);
  EXPECT_EQ(sentDouble(0), 1e6);
  setLinkStatus(0);
}

TEST_F(CmdsTest, ShapeChangesPointTheChannelAtTheSharedShape) {
  // SINusoid -> DC -> SINusoid: amplitude and offset once each way, the restore flag cleared.
  for (const char* shape : {":FUNC:SHAP DC", ":FUNC:SHAP SIN"}) {
    SCOPED_TRACE(shape);
    instr->resetUpdateFlags();
    send(shape);
    EXPECT_EQ(show(flags()), show(bits("0:0.10,1.40")));
    EXPECT_EQ(img().m_stdWave[0].getNeedRestoreAmplOffsValue(1), 0);
  }
  EXPECT_EQ(img().m_stdWave[0].getWaveShapePtr(1), img().setActiveWavePtr(0));
  // Both parts playing SQUare compute with the same object.
  send(":FUNC:SHAP SQU");
  img().setActiveChannel(3);
  send(":FUNC:SHAP SQU");
  EXPECT_EQ(img().m_stdWave[0].getWaveShapePtr(1), img().setActiveWavePtr(2));
  EXPECT_EQ(img().m_stdWave[1].getWaveShapePtr(1), img().m_stdWave[0].getWaveShapePtr(1));
  EXPECT_EQ(img().m_stdWave[1].getActiveWaveShape(0), 0);
}

TEST_F(CmdsTest, FunctionModeWithTheImageUnits) {
  // Leaving PATTern for SEQuence: the active part's user segments and sequences go.
  const std::uint32_t len = 192;
  ASSERT_EQ(img().prepareSegTable(1, 1, 1, 3, &len), 0);
  ASSERT_EQ(img().m_seqInf[0].defineNewEntry(1, 3, 10, 0), 1);
  img().m_operatingMode[0].setFuncModeVal(6);
  instr->resetUpdateFlags();
  send(":FUNC:MODE SEQ");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(send(":FUNC:MODE?"), "SEQ");
  EXPECT_EQ(send(":TRAC:MODE:FREE?"), "16000000");
  EXPECT_EQ(img().m_seqInf[0].getSeqList(0).getHeadPtr(), nullptr);
  EXPECT_TRUE(img().m_seqNodePool[0].IsFull());
  EXPECT_TRUE(flags()[0][6] & 0x10);  // the dummy segment is written again
  // A generator mode is entered with the image's own units: the pulse wave is requested.
  instr->resetUpdateFlags();
  send(":FUNC:MODE PULS");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(send(":FUNC:MODE?"), "PULS");
  EXPECT_TRUE(instr->requestsSinceReset(0).isPending(UPD_DPULSE_WAVE));
  // Back to FIXed: both channels of the part are rebuilt.
  img().m_stdWave[0].setUpdateFlags(0);
  EXPECT_EQ(rebuildMasksOf(":FUNC:MODE FIX")[0], 0x06);
}

TEST_F(CmdsTest, FunctionModeGeneratorUnits) {
  std::array<CountingUnit, 2> units;
  for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(4, p, &units[p]);
  send(":FUNC:MODE MOD");
  EXPECT_EQ(send(":FUNC:MODE?"), "MOD");
  EXPECT_TRUE(flags()[0][1] & 0x04);  // the modulation wave is requested
  EXPECT_FALSE(flags()[1][1] & 0x04);
  // Leaving it clears the part's unit only.
  send(":FUNC:MODE USER");
  EXPECT_EQ(units[0].cleared, 1);
  EXPECT_EQ(units[1].cleared, 0);
  // Coupled: entering requests the wave in both parts, leaving clears both units.
  start("C");
  for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(4, p, &units[p]);
  setPartsCoupled(1);
  send(":FUNC:MODE MOD");
  EXPECT_TRUE(flags()[0][1] & 0x04);
  EXPECT_TRUE(flags()[1][1] & 0x04);
  send(":FUNC:MODE FIX");
  EXPECT_EQ(units[0].cleared, 2);
  EXPECT_EQ(units[1].cleared, 1);
  setPartsCoupled(0);
}

}  // namespace
}  // namespace cmds_test
