// Pattern commands: the generator's parameters, the items of the composed tables, the
// table announcements, their queries and forwarding, and the pattern function mode with
// the image's own pattern units.
#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace cmds_test {
namespace {

TEST_F(CmdsTest, PatternSettingsTable) {
  const SettingCase cases[] = {
      {1, ":PATT:MODE PRED", {}, "0:3.04", ":PATT:MODE?", "PRED"},
      {1, ":PATT:MODE COMP", {}, "", ":PATT:MODE?", "COMP"},
      {3, ":PATT:MODE PRED", {}, "1:3.04", ":PATT:MODE?", "PRED"},
      {1, ":PATT:PRED:TYPE USER", {}, "0:3.04", ":PATT:PRED:TYPE?", "USER"},
      {1, ":PATT:PRED:BAUD 1e5", {}, "0:3.04", ":PATT:PRED:BAUD?", "1.000000000e+05"},
      {1, ":PATT:PRED:LEV 4", {}, "0:3.04", ":PATT:PRED:LEV?", "4"},
      {1, ":PATT:PRED:LEV:HIGH 1.5", {}, "0:3.04", ":PATT:PRED:LEV:HIGH?", "1.500"},
      {1, ":PATT:PRED:LEV:LOW -1.5", {}, "0:3.04", ":PATT:PRED:LEV:LOW?", "-1.500"},
      {1, ":PATT:PRED:LOOP 7", {}, "0:3.04", ":PATT:PRED:LOOP?", "7"},
      {1, ":PATT:PRED:PRE 3", {}, "0:3.04", ":PATT:PRED:PRE?", "3"},
      {1, ":PATT:PRED:LENG 127", {}, "0:3.04", ":PATT:PRED:LENG?", "127"},
      {1, ":PATT:PRED:LENG 1", {123}, "", ":PATT:PRED:LENG?", "8"},
      {1, ":PATT:COMP:TRAN:TYPE FAST", {}, "0:3.04", ":PATT:COMP:TRAN:TYPE?", "FAST"},
      {1, ":PATT:COMP:LIN:STAR 1.0", {}, "0:3.04", ":PATT:COMP:LIN:STAR?", "1.000"},
      {1, ":PATT:COMP:RES 1e-9", {}, "0:3.04", ":PATT:COMP:RES?", "1.000000000e-09"},
      {1, ":PATT:COMP:RES 0", {123}, "", ":PATT:COMP:RES?", "4.347826087e-10"},
      {1, ":PATT:COMP:RES:TYPE USER", {}, "0:3.04", ":PATT:COMP:RES:TYPE?", "USER"},
      // Items: result 1 requests the wave, a refusal is row 18, "unchanged" nothing.
      {1, ":PATT:COMP:FAST:DEF 1,1.0,10e-6", {}, "0:3.04", nullptr, nullptr},
      {4, ":PATT:COMP:FAST:DEF 3,-1.0,5e-6", {}, "1:3.04", nullptr, nullptr},
      {1, ":PATT:COMP:FAST:DEF 1,3.0,10e-6", {18}, "", nullptr, nullptr},
      {1, ":PATT:COMP:FAST:DEF 5,1.0,10e-6", {18}, "", nullptr, nullptr},
      {1, ":PATT:COMP:FAST:DEL 1", {}, "0:3.04", nullptr, nullptr},
      {1, ":PATT:COMP:FAST:DEL 9", {}, "", nullptr, nullptr},
      {1, ":PATT:COMP:LIN:DEF 1,-2.0,1e-3", {}, "0:3.04", nullptr, nullptr},
      {1, ":PATT:COMP:LIN:DEL 2", {}, "0:3.04", nullptr, nullptr},
      // Queries without a branch: "N/A", nothing queued.
      {1, "", {}, "", ":PATT:COMP:FAST:DATA?", "N/A"},
      {1, "", {}, "", ":PATT:COMP:FAST:DEF?", "N/A"},
      {1, "", {}, "", ":PATT:COMP:LIN:DEF?", "N/A"},
  };
  for (const SettingCase& c : cases) {
    check(c);
    EXPECT_TRUE(errors().empty());  // a query's failure is noted, never queued
  }
}

TEST_F(CmdsTest, PatternValuesReachTheGeneratorOfTheActivePart) {
  img().setActiveChannel(3);
  send(":PATT:COMP:FAST:DEF 1,1.0,10e-6;:PATT:COMP:FAST:DEF 2,-1.0,5e-6");
  std::uint32_t n = 0;
  const auto* items = img().m_patt[1].Gen().DcPattern().GetPattDat(&n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(items[0].Level(), 1.0f);
  EXPECT_EQ(items[0].Dwell(), 10e-6);
  EXPECT_EQ(items[1].Level(), -1.0f);
  EXPECT_EQ(items[1].Dwell(), 5e-6);
  EXPECT_EQ(img().m_patt[0].Gen().DcPattern().GetNumItems(), 2u);  // part 0's defaults
  // The mode arrives as 8 bits in a zero-filled record and is read as 16.
  send(":PATT:MODE PRED");
  EXPECT_EQ(img().m_patt[1].Gen().GetPattMode(), 1);
  EXPECT_EQ(img().m_patt[0].Gen().GetPattMode(), 0);
  // A fast id from the link changes the same parameter.
  run(1592, u16(3), kCmdOriginMaster);
  EXPECT_EQ(send(":PATT:PRED:LEV?"), "3");
  EXPECT_TRUE(errors().empty());
}

TEST_F(CmdsTest, PatternUnitRefusesAChannelOfTheOtherPart) {
  _ALL_TYPE_ v[3] = {};
  v[0].usVal = 1;
  std::uint16_t err = 0;
  EXPECT_EQ(img().m_patt[0].SetParam(3, 1249, v, &err), 2);
  EXPECT_EQ(err, 117);
  EXPECT_EQ(img().m_patt[0].DefineDcPattItem(3, 1, 1.0f, 1e-5), 2);
  char text[16] = {};
  err = 0;
  EXPECT_EQ(img().m_patt[1].GetParam(1, 1249, reinterpret_cast<signed char*>(text), sizeof text, nullptr, &err), 0);
  EXPECT_EQ(err, 117);
  // The value form, as the synchronisation dump will read records 1586 to 1595.
  _ALL_TYPE_ value{};
  EXPECT_EQ(img().m_patt[0].GetParam(1, 1591, &value), 0);
  EXPECT_EQ(value.dVal, 1e7);
  EXPECT_EQ(img().m_patt[0].GetParam(1, 1595, &value), 0);
  EXPECT_EQ(value.ulVal, 8u);
}

TEST_F(CmdsTest, PatternForwardingDecision) {
  setLinkStatus(1);  // a synchronised master
  const ForwardCase cases[] = {
      {":PATT:MODE PRED", 1586},
      {":PATT:MODE PRED", 0},  // unchanged
      {":PATT:PRED:BAUD 2e5", 1591},
      {":PATT:PRED:LEV:HIGH 1.5", 0},  // no fast id
      {":PATT:COMP:LIN:STAR 1.0", 0},
      {":PATT:COMP:FAST:DEF 1,1.0,10e-6", 0},  // items never
      {":PATT:COMP:TRAN:TYPE FAST", 1587},
  };
  for (const ForwardCase& c : cases) expectForwarded(c);
  sent.clear();
  send(":PATT:PRED:BAUD 3e5");
  ASSERT_EQ(sent.size(), 1u);
  double d = 0;
  std::memcpy(&d, sent[0].value(0), sizeof d);
  EXPECT_EQ(d, 3e5);
  setLinkStatus(0);
}

TEST_F(CmdsTest, PatternTableAnnouncements) {
  struct Case {
    std::uint16_t id;
    std::uint16_t type;
  };
  const Case cases[] = {{1258, DDT_PATT_PREDEF_DATA}, {1260, DDT_FAST_PATTERN_TBL}, {1266, DDT_LIN_PATTERN_TBL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(instr->SetDwlDatParams(DDT_ARB_WAVE, DAT_SRC_NATIVE), 0);
    run(c.id, u16(0));
    std::uint16_t type = 0, mode = 0;
    instr->GetDwlDatParams(&type, &mode);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(mode, DAT_SRC_PC);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(show(flags()), "");
  }
}

TEST_F(CmdsTest, GeneratorFunctionModeMatrix) {
  // Every change among the modes 0-6 of part 0 (user channel 1), alone and coupled, as
  // the image's modulation (4), pulse (5) and pattern (6) units see it: leaving a unit's
  // mode drops its designs, entering it requests its wave.
  struct Kind {
    std::uint16_t mode;
    std::uint8_t byte;
    std::uint8_t bit;
  };
  const Kind kinds[] = {{4, 1, 0x04}, {5, 1, 0x02}, {6, 3, 0x04}};
  for (std::uint16_t coupled = 0; coupled < 2; ++coupled) {
    for (std::uint16_t from = 0; from <= 6; ++from) {
      for (std::uint16_t to = 0; to <= 6; ++to) {
        SCOPED_TRACE("coupled " + std::to_string(coupled) + ": " + std::to_string(from) + " -> " +
                     std::to_string(to));
        setPartsCoupled(coupled);
        for (std::uint16_t p = 0; p < 2; ++p) {
          img().m_operatingMode[p].setFuncModeVal(from);
          ASSERT_EQ(img().m_patt[p].Gen().DesignWave(0, 0), 0);
          ASSERT_EQ(img().m_dPuls[p].Gen().DesignWave(0, 0), 0);
          ASSERT_EQ(img().m_modulat[p].Gen().DesignWave(0, 0), 0);
        }
        instr->resetUpdateFlags();
        run(1060, u16(to));
        EXPECT_EQ(errors(), std::vector<int>{});
        for (const Kind& k : kinds) {
          for (std::uint16_t p = 0; p < 2; ++p) {
            SCOPED_TRACE("mode " + std::to_string(k.mode) + " part " + std::to_string(p));
            const bool inScope = p == 0 || coupled == 1;
            const bool left = from == k.mode && to != k.mode && inScope;
            const bool entered = to == k.mode && from != k.mode && inScope;
            const CWavGenUnit::IWavGen* gen = img().generatorUnit(k.mode, p).GetWavGen(0);
            EXPECT_EQ(gen->IsDesignNeeded(0, 0), left);
            EXPECT_EQ((flags()[p][k.byte] & k.bit) != 0, entered);
          }
        }
      }
    }
  }
  setPartsCoupled(0);
}

TEST_F(CmdsTest, LeavingAGeneratorModeForSequenceClearsTheUserArea) {
  for (std::uint16_t from : {4, 6}) {
    SCOPED_TRACE(from);
    const std::uint32_t len = 192;
    ASSERT_EQ(img().prepareSegTable(1, 1, 1, 3, &len), 0);
    ASSERT_EQ(img().m_seqInf[0].defineNewEntry(1, 3, 10, 0), 1);
    img().m_operatingMode[0].setFuncModeVal(from);
    send(":FUNC:MODE SEQ");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(send(":TRAC:MODE:FREE?"), "16000000");
    EXPECT_EQ(img().m_seqInf[0].getSeqList(0).getHeadPtr(), nullptr);
  }
}


// The hardware update's computed-waveform step with the image's pattern units.
struct ComputedWaveCase {
  const char* what;
  std::uint16_t channel;   // active user channel
  std::uint16_t part;      // the part updated
  std::uint16_t funcMode;  // of that part
  bool setupMode;
  bool emptyTable;
  std::uint16_t result;
  bool built;
};

TEST_F(CmdsTest, PatternWaveInTheHardwareUpdate) {
  const ComputedWaveCase cases[] = {
      {"built", 1, 0, 6, false, false, 0, true},
      {"part 1", 3, 1, 6, false, false, 0, true},
      {"set-up mode", 1, 0, 6, true, false, 0, false},
      {"another function mode", 1, 0, 2, false, false, 0, false},
      {"not the active part", 3, 0, 6, false, false, 0, false},
      {"design fails", 1, 0, 6, false, true, 111, false},
  };
  for (const ComputedWaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    start("C");
    ASSERT_NE(img().setActiveChannel(c.channel), 2);
    CPattGenUnit& unit = img().m_patt[c.part];
    ASSERT_EQ(unit.Gen().SetCompPattType(0), 1);  // FAST: the DC table
    if (c.emptyTable) {
      std::uint16_t err = 0;
      ASSERT_EQ(unit.UpdateTable(c.channel, DDT_FAST_PATTERN_TBL, nullptr, 0, true, err), 1);
    }
    if (c.setupMode) {
      ASSERT_EQ(unit.Gen().SetSetupMode(1), 1);
    }
    img().m_operatingMode[c.part].setFuncModeVal(c.funcMode);
    SUPDATE_FLAG f{};
    f.raise(UPD_PATTERN_WAVE);
    rig.fpga.clearLog();
    EXPECT_EQ(img().doUpdateHardware(&f, c.part), c.result);
    EXPECT_FALSE(f.isPending(UPD_PATTERN_WAVE));
    // A built wave asks for the re-programming of its part, which the same update does.
    EXPECT_FALSE(f.isPending(UPD_SET_DEVICE));
    EXPECT_EQ(reprogrammed(c.part), c.built);
    const std::uint16_t amplType = img().m_output[img().getFirmwareActiveChannel()].getVoltLimit();
    const std::uint8_t runFlag = img().m_operatingMode[c.part].getInitContState() == 0 ? 1 : 0;
    EXPECT_EQ(unit.IsRebuildNeeded(amplType, runFlag), !c.built);
    if (c.built) {
      // The design's amplitude and offset are on the part's outputs (design channel 0 is
      // firmware channel 1 of part 0, 3 of part 1).
      const COutput& out = img().m_output[c.part == 0 ? 1 : 3];
      EXPECT_FLOAT_EQ(out.hardData().hardAmpl, unit.Gen().DcPattern().GetDevOutAmpl());
      EXPECT_FLOAT_EQ(out.hardData().hardOffs, unit.Gen().DcPattern().GetDevOutOffs());
    }
  }
}

}  // namespace
}  // namespace cmds_test
