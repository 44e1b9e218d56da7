// The one-generator unit template and the unit manager over fake generators that offer
// the kinds' own calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/tests/genunits/GenUnitTestUnits.h"

namespace genunit_test {
namespace {

// Records the order in which generators go.
std::vector<unsigned> gone;
// The destructor logs the genId, which makes the destruction order visible. CopyAll takes a
// DyingGen so that &DyingGen::CopyAll fits the unit template.
struct DyingGen : FakeGen {
  ~DyingGen() override { gone.push_back(genId); }
  void CopyAll(const DyingGen& other) { FakeGen::CopyAll(other); }
};

TEST(GenUnitManag, UnitsByIndexAndTheirShare) {
  wg::CBaseConsts consts;
  CWavGenUnitManag<PulseUnit, kDPulsUnitShare> pulses(consts, nullptr);
  // Indices wrap by two: index 2 reaches unit 0, index 3 reaches unit 1, and the two units are
  // distinct objects.
  EXPECT_EQ(&pulses[2], &pulses[0]);
  EXPECT_EQ(&pulses[3], &pulses[1]);
  EXPECT_NE(&pulses[0], &pulses[1]);
  const PulseUnit& unit1 = pulses[1];
  EXPECT_EQ(unit1.PartId(), 1u);
  uint32_t memory = 0, lines = 0;
  uint16_t first = 0, segs = 0, seq = 0;
  // The pulse share of part 1. The same values reach the generator as maxMem, maxSegs and
  // maxSeqLines.
  unit1.GetArbMemProps(&memory, &first, &segs, &seq, &lines);
  EXPECT_EQ(memory, 16000400u);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(segs, 32001);
  EXPECT_EQ(seq, 1001);
  EXPECT_EQ(lines, 49152u);
  EXPECT_EQ(unit1.Gen().genId, 1u);
  EXPECT_EQ(pulses[0].Gen().genId, 0u);
  EXPECT_EQ(unit1.Gen().maxMem, 16000400u);
  EXPECT_EQ(unit1.Gen().maxSegs, 32001u);
  EXPECT_EQ(unit1.Gen().maxSeqLines, 49152u);
  EXPECT_EQ(unit1.NumWavGenObjs(), 1u);
  // One generator serves every index, so indices 1 and 7 reach the same object.
  EXPECT_EQ(unit1.GetWavGen(1), unit1.GetWavGen(0));
  EXPECT_EQ(unit1.IGetParams(7), static_cast<const wg::IGetWavParams*>(&unit1.Gen()));

  // The pattern share is the memory capacity, 0 while no executor reports one.
  CWavGenUnitManag<PattUnit, kPattUnitShare> patterns(consts, nullptr);
  // Sequence numbers differ by kind: 1000 for pattern, 1001 for pulse and 1002 for modulation.
  patterns[0].GetArbMemProps(&memory, &first, &segs, &seq, &lines);
  EXPECT_EQ(memory, 0u);
  EXPECT_EQ(seq, 1000);
  CWavGenUnitManag<ModUnit, kModulatUnitShare> mods(consts, nullptr);
  mods[1].GetArbMemProps(&memory, &first, &segs, &seq, &lines);
  EXPECT_EQ(memory, 16000000u);
  EXPECT_EQ(first, 32010);
  EXPECT_EQ(segs, 1000);
  EXPECT_EQ(seq, 1002);
}

TEST(GenUnitManag, UnitOneGoesFirst) {
  wg::CBaseConsts consts;
  gone.clear();
  {
    // The inner scope destroys the manager before the check runs.
    CWavGenUnitManag<CSingleGenUnit<DyingGen, &DyingGen::CopyAll>, kDPulsUnitShare> m(consts, nullptr);
  }
  EXPECT_EQ(gone, (std::vector<unsigned>{1, 0}));
}

TEST(GenUnitManag, ModulationInitSwitchesIqCompatibilityOn) {
  wg::CBaseConsts consts;
  // A manager built without consts leaves the switches off until Init is called.
  CWavGenUnitManag<ModUnit, kModulatUnitShare> mods;
  EXPECT_FALSE(mods[0].Gen().iqCompat9);
  mods.Init(consts, nullptr);
  for (uint32_t part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    ModUnit& u = mods[part];
    EXPECT_TRUE(u.Gen().iqCompat9);
    EXPECT_TRUE(u.Gen().iqCompat10);
    EXPECT_EQ(u.GetDualChanMode(), static_cast<uint32_t>(DWM_DUPLICATE));
    // Even when the generator reports that no design is needed, Init leaves the rebuild flag set.
    u.Gen().designNeeded = false;
    EXPECT_TRUE(u.IsRebuildNeeded(0, 0));
  }
  // The other kinds leave the switches alone.
  CWavGenUnitManag<PattUnit, kPattUnitShare> patterns(consts, nullptr);
  EXPECT_FALSE(patterns[0].Gen().iqCompat9);
}

TEST(GenUnitManag, CopyInfoKeepsPartAndShare) {
  wg::CBaseConsts consts, otherConsts;
  CWavGenUnitManag<ModUnit, kModulatUnitShare> mods(consts, nullptr);
  ModUnit& u0 = mods[0];
  ModUnit& u1 = mods[1];
  u0.Gen().tag = 10;
  u1.Gen().tag = 11;
  u1.SetDualChanMode(DWM_ZEROED);
  u0.SetArbMemProps(1000, 32010, 10, 1002, 100);
  // Copying from itself never reaches the generator, so copiedFrom stays 0.
  u0.CopyInfo(u0);
  EXPECT_EQ(u0.Gen().copiedFrom, 0);
  // Copying from u1 gives the generator u1's tag and gives the unit u1's dual mode. Part and
  // memory props stay those of u0.
  u0.CopyInfo(u1);
  EXPECT_EQ(u0.Gen().copiedFrom, 11);
  EXPECT_EQ(u0.GetDualChanMode(), static_cast<uint32_t>(DWM_ZEROED));
  EXPECT_EQ(u0.PartId(), 0u);
  uint32_t memory = 0, lines = 0;
  uint16_t segs = 0;
  u0.GetArbMemProps(&memory, nullptr, &segs, nullptr, &lines);
  EXPECT_EQ(memory, 1000u);
  EXPECT_EQ(segs, 10);
  EXPECT_EQ(lines, 100u);
}

TEST(GenUnitManag, TableTargetsAndPatternItemsOnlyForTheUnitsChannels) {
  wg::CBaseConsts consts;
  CWavGenUnitManag<ModUnit, kModulatUnitShare> mods(consts, nullptr);
  // Part 0 answers only for its channels 1 and 2; part 1 answers for channels 3 and 4.
  EXPECT_EQ(mods[0].GetDwlDatManag(4), nullptr);
  EXPECT_EQ(mods[0].GetDwlDatManag(2), static_cast<IDwlDatManag*>(&mods[0].Gen()));
  EXPECT_EQ(mods[1].GetDwlDatManag(3), static_cast<IDwlDatManag*>(&mods[1].Gen()));

  CWavGenUnitManag<PattUnit, kPattUnitShare> patterns(consts, nullptr);
  PattUnit& p0 = patterns[0];
  // Channels of the other part, and out-of-range channels 0 and 5, return 2 and never reach the
  // generator.
  EXPECT_EQ(p0.DefineDcPattItem(3, 1, 0.5f, 1e-6), 2);
  EXPECT_EQ(p0.DefineLinPattItem(4, 1, 0.5f, 1e-6), 2);
  EXPECT_EQ(p0.DeleteDcPattItem(0, 1), 2);
  EXPECT_EQ(p0.DeleteLinPattItem(5, 1), 2);
  EXPECT_TRUE(p0.Gen().pattCalls.empty());
  // Own channels return 1 and forward the call. The fake logs define calls with their value and
  // time, and delete calls with zeros.
  EXPECT_EQ(p0.DefineDcPattItem(1, 4, 0.5f, 2.0), 1);
  EXPECT_EQ(p0.DefineLinPattItem(2, 5, -0.25f, 3.0), 1);
  EXPECT_EQ(p0.DeleteDcPattItem(2, 6), 1);
  EXPECT_EQ(p0.DeleteLinPattItem(1, 7), 1);
  EXPECT_EQ(p0.Gen().pattCalls,
            (std::vector<std::string>{"dc+4/0.500000/2.000000", "lin+5/-0.250000/3.000000", "dc-6/0.000000/0.000000",
                                      "lin-7/0.000000/0.000000"}));
  EXPECT_EQ(patterns[1].GetDwlDatManag(1), nullptr);
}

}  // namespace
}  // namespace genunit_test
