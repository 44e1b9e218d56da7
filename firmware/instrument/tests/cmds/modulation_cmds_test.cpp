// The modulation commands over SCPI: parameters of the active part's modulation unit,
// their fast ids, forwarding to a coupled instrument, the table commands and the
// modulation function mode with the image's own units.
#include <cstring>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, ModulationParametersFreshAnswers) {
  const std::pair<const char*, const char*> fresh[] = {
      {":SOUR:MOD:TYPE?", "OFF"},         {":MOD:CARR?", "1.000000000e+06"}, {":AM:DEPT?", "50.00"},
      {":FM:DEV?", "5.000000000e+05"},    {":SWE:TIME?", "1.000000000e-05"}, {":SWE:SPAC?", "LIN"},
      {":FSK:FREQ:SHIF?", "2.000000000e+06"}, {":ASK:AMPL:STAR?", "1.000"},  {":FHOP:DWEL:MODE?", "VAR"},
      {":PSK:TYPE?", "PSK"},              {":QAM:TYPE?", "16QAM"},
  };
  for (const auto& [query, answer] : fresh) EXPECT_EQ(send(query), answer) << query;
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, ModulationSettingsAsATable) {
  const SettingCase cases[] = {
      // A change requests the part's modulation wave; the same value again does not.
      {1, ":MOD:TYPE SWE", {}, "0:1.04", ":MOD:TYPE?", "SWE"},
      {1, ":MOD:TYPE OFF", {}, "", ":MOD:TYPE?", "OFF"},
      {1, ":AM:DEPT 60", {}, "0:1.04", ":AM:DEPT?", "60.00"},
      {3, ":AM:DEPT 60", {}, "1:1.04", ":AM:DEPT?", "60.00"},
      {1, ":FSK:BAUD 2e4", {}, "0:1.04", nullptr, nullptr},
      {1, ":PSK:CARR:STAT ON", {}, "0:1.04", nullptr, nullptr},
      // Refused values: the generator's row, nothing changed.
      {1, ":MOD:CARR 2e9", {123}, "", ":MOD:CARR?", "1.000000000e+06"},
      // The demonstration settings: no value, no error.
      {1, ":MOD:LOAD:DEMO", {}, "0:1.04", nullptr, nullptr},
  };
  for (const SettingCase& c : cases) check(c);
  // A PSK type above 7 (a value the parser cannot send): refused, nothing changed.
  start("C");
  run(1165, u16(8));
  EXPECT_EQ(errors(), codes({123}));
  EXPECT_EQ(show(flags()), "");
  EXPECT_EQ(send(":PSK:TYPE?"), "PSK");
}

TEST_F(CmdsTest, ModulationPartsKeepTheirOwnParameters) {
  send(":AM:DEPT 70");
  ASSERT_NE(img().setActiveChannel(3), 2);
  EXPECT_EQ(send(":AM:DEPT?"), "50.00");
  send(":AM:DEPT 20");
  ASSERT_NE(img().setActiveChannel(2), 2);
  EXPECT_EQ(send(":AM:DEPT?"), "70.00");
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, ModulationUnitCopyKeepsItsPart) {
  ASSERT_NE(img().setActiveChannel(3), 2);
  send(":MOD:TYPE AM;:AM:DEPT 20");
  img().m_modulat[0].CopyInfo(img().m_modulat[1]);
  EXPECT_EQ(img().m_modulat[0].PartId(), 0u);
  EXPECT_TRUE(img().m_modulat[0].IsValidChanNo(1));
  EXPECT_FALSE(img().m_modulat[0].IsValidChanNo(3));
  ASSERT_NE(img().setActiveChannel(1), 2);
  EXPECT_EQ(send(":MOD:TYPE?"), "AM");
  EXPECT_EQ(send(":AM:DEPT?"), "20.00");
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, ModulationFastIdsActAsTheirCommands) {
  // 1547 stands for the sweep start frequency (1130).
  run(1547, dbl(2e6));
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(send(":SWE:FREQ?"), send(":SWE:FREQ:STAR?"));
  EXPECT_EQ(show(flags()), "0:1.04");
  // Fast ids without a setting branch.
  for (std::uint16_t id : {1549, 1558, 1562, 1566}) {
    run(id, u16(1));
    EXPECT_EQ(errors(), codes({1})) << id;
  }
  // Queries of the fast ids answer as their commands; 1549 stands for no command.
  signed char buf[32];
  CEXE_CMD q;
  q.id = 1542;
  ASSERT_GT(instr->doQuery(q, buf, sizeof buf, nullptr, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "OFF");
  q.id = 1549;
  EXPECT_EQ(instr->doQuery(q, buf, sizeof buf, nullptr, 0), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "N/A");
}

TEST_F(CmdsTest, ModulationForwarding) {
  setLinkStatus(1);
  send(":MOD:TYPE AM");
  send(":MOD:TYPE AM");  // unchanged: still sent
  send(":MOD:CARR 2e9");  // refused: not sent
  send(":FHOP:DWEL:MODE FIX");  // not one of the forwarded parameters
  send(":AM:DEPT 60");          // not forwarded either
  send(":MOD:CARR 2e6");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].id(), 1542);
  EXPECT_EQ(sent[1].id(), 1542);
  std::uint16_t type = 0;
  std::memcpy(&type, sent[1].value(0), sizeof type);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(sent[2].id(), 1543);
  double carrier = 0;
  std::memcpy(&carrier, sent[2].value(0), sizeof carrier);
  EXPECT_EQ(carrier, 2e6);
  EXPECT_EQ(errors(), codes({123}));
}

TEST_F(CmdsTest, ModulationTableCommandsAnnounceTheirBlock) {
  const std::pair<std::uint16_t, DataDownloadType> tables[] = {
      {1149, DDT_FSK_TBL},      {1154, DDT_ASK_TBL},      {1157, DDT_FHOP_FIXED_TBL}, {1158, DDT_FHOP_VAR_TBL},
      {1162, DDT_AHOP_FIXED_TBL}, {1163, DDT_AHOP_VAR_TBL}, {1168, DDT_PSK_TBL},      {1172, DDT_PSK_USR_TBL},
      {1176, DDT_NQAM_TBL},     {1178, DDT_NQAM_USR_TBL},
  };
  for (const auto& [id, type] : tables) {
    ASSERT_EQ(instr->SetDwlDatParams(DDT_NONE, DAT_SRC_NATIVE), 0);
    run(id, u16(0));
    EXPECT_EQ(instr->dwlDatParms().type, type) << id;
    EXPECT_EQ(instr->dwlDatParms().mode, DAT_SRC_PC) << id;
  }
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(show(flags()), "");
  // Only the QAM table has a query form: "N/A", noted but not queued.
  EXPECT_EQ(send(":QAM:DATA?"), "N/A");
  EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  EXPECT_EQ(send(":FSK:DATA?"), "");
  EXPECT_EQ(send(":SYST:ERR?"), "-103, Invalid separator");
}

TEST_F(CmdsTest, ModulationFunctionModeWithTheImageUnits) {
  send(":MOD:TYPE AM");
  EXPECT_TRUE(errors().empty());
  instr->resetUpdateFlags();
  send(":FUNC:MODE MOD");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(send(":FUNC:MODE?"), "MOD");
  EXPECT_TRUE(flags()[0][1] & 0x04);
  // A design of the unit, then leaving the mode drops it.
  CModulatGenUnit& unit = img().m_modulat[0];
  ASSERT_EQ(unit.Gen().DesignWave(0, 0), 0);
  EXPECT_FALSE(unit.Gen().IsDesignNeeded(0, 0));
  send(":FUNC:MODE FIX");
  EXPECT_TRUE(unit.Gen().IsDesignNeeded(0, 0));
  // The parameters stay.
  EXPECT_EQ(send(":MOD:TYPE?"), "AM");
}

TEST_F(CmdsTest, ModulationResetRestoresTheUnits) {
  send(":MOD:TYPE QAM;:QAM:TYPE 64QAM");
  img().m_modulat[1].Gen().SetIqCompatibility(KavorElectronics::WavGen::MT_NQAM, false);
  send("*RST");
  EXPECT_EQ(send(":MOD:TYPE?"), "OFF");
  EXPECT_EQ(send(":QAM:TYPE?"), "16QAM");
  // Init switched the I/Q compatibility of N-PSK and N-QAM on again.
  for (std::uint16_t p = 0; p < 2; ++p) {
    EXPECT_TRUE(img().m_modulat[p].Gen().IsHiIqCompatibility(KavorElectronics::WavGen::MT_NPSK)) << p;
    EXPECT_TRUE(img().m_modulat[p].Gen().IsHiIqCompatibility(KavorElectronics::WavGen::MT_NQAM)) << p;
  }
}

TEST_F(CmdsTest, ModulationUnitsFeedTheRepetitionAndMarkerInputs) {
  // Chirp (part 1 only) repeats at its repetition time: in the modulation mode part 1 is
  // triggered by the repetition timer, part 0 (no period) by its own trigger source.
  ASSERT_NE(img().setActiveChannel(3), 2);
  send(":MOD:TYPE CHIR;:CHIR:REP 2e-3");
  EXPECT_TRUE(errors().empty());
  for (std::uint16_t p = 0; p < 2; ++p) {
    ASSERT_EQ(&img().generatorUnit(4, p), &img().m_modulat[p]);
    img().m_operatingMode[p].setFuncModeVal(4);
    img().m_settings.actualizeSettingsVariables(p, &img());
  }
  EXPECT_NE(img().m_settings.m_trgSource[0], 5);
  EXPECT_EQ(img().m_settings.m_trgSource[1], 5);
  EXPECT_EQ(img().m_settings.m_runMode[1], 1);
  // The marker of part 0's design, as its unit reports it for user channel 1; channel 1 is
  // not one of part 1's.
  send(":MOD:TYPE AM");
  ASSERT_EQ(img().m_modulat[0].Gen().DesignWave(0, 0), 0);
  std::uint32_t step[2]{}, seg[2]{}, pos[2]{};
  EXPECT_NE(img().generatorUnit(4, 0).GetMarkerInfo(1, nullptr, step, seg, pos), 0);
  EXPECT_EQ(img().generatorUnit(4, 1).GetMarkerInfo(1, nullptr, step, seg, pos), 0);
}

}  // namespace
}  // namespace cmds_test
