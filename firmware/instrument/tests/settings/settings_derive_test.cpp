// The derived settings variables of a part on the image after its power-up
// initialisation, with the real segment tables, sequence stores, standard-waveform
// managers and generator units: what each function, run and burst mode plays, at which
// clock, and when the cache reports a change.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "firmware/instrument/tests/CouplingState.h"
#include "firmware/instrument/tests/ImageTrace.h"
#include "firmware/instrument/tests/ScriptedUnit.h"

namespace {

constexpr double kUnitClock = 1.25e9;
constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::uint16_t kAny = 0xFFFE;  // not looked at
constexpr std::uint16_t kUserSeg = 7;
constexpr std::uint32_t kUserLen = 1024;

class DeriveTest : public image_trace::ImageTraceTest {
 public:
  // Every generator unit new, designed without the sequencer; both parts triggered by
  // the first source.
  void SetUp() override {
    ImageTraceTest::SetUp();
    for (std::uint16_t mode = 4; mode <= 6; ++mode) {
      for (std::uint16_t p = 0; p < 2; ++p) {
        units[mode - 4][p] = std::make_unique<scripted_unit::CScriptedUnit>();
        unit(mode, p).design(kUnitClock, false);
        image().substituteGeneratorUnit(mode, p, &unit(mode, p));
      }
    }
    for (std::uint16_t p = 0; p < 2; ++p) op(p).setSource(0);
  }
  void TearDown() override {
    for (std::uint16_t mode = 4; mode <= 6; ++mode) {
      for (std::uint16_t p = 0; p < 2; ++p) image().substituteGeneratorUnit(mode, p, nullptr);
    }
    ImageTraceTest::TearDown();
  }

  CImageInstr& img() { return image(); }
  Csettings& s() { return image().m_settings; }
  scripted_unit::CScriptedUnit& unit(std::uint16_t mode, std::uint16_t part) { return *units[mode - 4][part]; }
  COperatingMode& op(std::uint16_t part) { return image().m_operatingMode[part]; }

  // Run mode 0 continuous, 1 one trigger, 2 a burst of `count`, 3 gated.
  void putRunMode(std::uint16_t part, std::uint16_t run, std::uint32_t count = 5) {
    COperatingMode& m = op(part);
    m.SetInitContState(run == 0 ? 1 : 0);
    m.SetGateState(run == 3 ? 1 : 0);
    ASSERT_NE(m.SetTrgCount(run == 1 ? 1 : count), 2);
    m.setRunMode();
    ASSERT_EQ(m.getRunMode(), run);
  }
  // A standard wave short enough to be repeated within its segment, then a burst of the
  // state asked for (0: none).
  void putShortWave(std::uint16_t part, std::uint16_t burstStatus) {
    CStdWaveManag& sw = image().m_stdWave[part];
    ASSERT_EQ(sw.setFreq(100e6), 1);
    sw.createStdWaveForm(part, &image());
    ASSERT_EQ(sw.isStdShortWave(0), 1);
    const std::uint32_t periods = sw.getSegLen() / sw.getWaveLen();
    const std::uint32_t counts[] = {0, periods, 3 * periods, periods + 1, 3 * periods + 1};
    if (burstStatus != 0) sw.setShortWaveBurst(part, counts[burstStatus], &image());
    ASSERT_EQ(sw.getShortWaveBurstStatus(), burstStatus);
  }
  void putUserSegment(std::uint16_t part, std::uint16_t seg, std::uint32_t length) {
    ASSERT_EQ(image().m_segInf[part].defineEntry(seg, length), 0);
    image().m_segInf[part].setActiveUserSegment(seg);
  }
  void putExternalClock(double f, std::uint16_t divider) {
    ASSERT_EQ(image().m_sampleClock.setSclkSource(1), 1);
    image().m_sampleClock.setExtVal(f, divider);
  }
  const CRAMSegEntry& entry(std::uint16_t part, std::uint16_t seg) {
    return *image().m_segInf[part].GetRamSegEntry(seg);
  }
  void clearClockFlags() {
    for (std::uint16_t p = 0; p < 2; ++p) {
      s().setMustUpSclk(p, 0);
      s().setMustUpSrc(p, 0);
    }
  }

  std::array<std::array<std::unique_ptr<scripted_unit::CScriptedUnit>, 2>, 3> units;
};

// What a row expects; clocks: kStd the part's standard-wave clock, kUser its user clock.
constexpr double kStd = -1.0;
constexpr double kUser = -2.0;

struct DeriveRow {
  const char* name;
  std::uint16_t part;
  std::function<void(DeriveTest&)> setup;
  std::uint16_t funcMode, runMode;
  std::uint16_t seg, entrySeg;  // the segment played and the entry its place comes from
  std::uint16_t seq;
  std::uint16_t advanceMode;
  std::uint32_t seqCount;
  double sclk;
  std::uint16_t mustUpSclk, mustUpSrc;
  std::uint16_t trgSource;
};

TEST_F(DeriveTest, DerivationTable) {
  using T = DeriveTest;
  auto fm = [](std::uint16_t part, std::uint16_t mode) {
    return [=](T& t) { t.op(part).setFuncModeVal(mode); };
  };
  auto both = [](auto a, auto b) {
    return [=](T& t) {
      a(t);
      b(t);
    };
  };
  auto run = [](std::uint16_t part, std::uint16_t r) { return [=](T& t) { t.putRunMode(part, r); }; };
  auto shortWave = [](std::uint16_t part, std::uint16_t status) {
    return [=](T& t) { t.putShortWave(part, status); };
  };
  auto external = [](T& t) { t.putExternalClock(50e6, 1); };
  auto userSeg = [](std::uint16_t part) { return [=](T& t) { t.putUserSegment(part, kUserSeg, kUserLen); }; };
  auto sequenced = [](std::uint16_t mode, std::uint16_t part) {
    return [=](T& t) { t.unit(mode, part).design(kUnitClock, true); };
  };
  const DeriveRow rows[] = {
      // Standard waveform: run mode, short wave and burst status.
      {"std continuous", 0, run(0, 0), 0, 0, 0, 0, kNone, kNone, 0, kStd, 1, 0, 0},
      {"std gated", 0, run(0, 3), 0, 3, 0, 0, kNone, kNone, 0, kStd, 1, 0, 0},
      {"std triggered", 0, run(0, 1), 0, 1, 0, 0, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std triggered short", 0, both(run(0, 1), shortWave(0, 0)), 0, 1, 1, 1, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std burst", 0, run(0, 2), 0, 2, 0, 0, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std burst short 1", 0, both(run(0, 2), shortWave(0, 1)), 0, 1, 0, 0, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std burst short 2", 0, both(run(0, 2), shortWave(0, 2)), 0, 2, 0, 0, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std burst short 3", 0, both(run(0, 2), shortWave(0, 3)), 0, 1, 2, 2, kNone, kAny, 0, kStd, 1, 0, 0},
      {"std burst short 4", 1, both(run(1, 2), shortWave(1, 4)), 2, 1, kNone, kNone, 1004, 1, 1, kStd, 1, 0, 0},
      // The external clock replaces part 0's own clock in modes 0 to 4 only.
      {"std external", 0, external, 0, 0, 0, 0, kNone, kNone, 0, 75e6, 0, 1, 0},
      {"std external part 1", 1, external, 0, 0, 0, 0, kNone, kNone, 0, kStd, 1, 0, 0},
      {"user external", 0, both(fm(0, 1), external), 1, 0, 32009, 32009, kNone, kNone, 0, 75e6, 0, 1, 0},
      {"user external part 1", 1, both(fm(1, 1), external), 1, 0, 32009, 32009, kNone, kNone, 0, kUser, 1, 0, 0},
      {"modulation external", 0, both(fm(0, 4), external), 1, 0, 32010, 32010, kNone, kAny, 0, 75e6, 0, 1, 0},
      {"pulse external", 0, both(fm(0, 5), external), 1, 0, 3, 3, kNone, kAny, 0, kUnitClock, 1, 0, 0},
      {"pattern external", 0, both(fm(0, 6), external), 1, 0, 3, 3, kNone, kAny, 0, kUnitClock, 1, 0, 0},
      // Arbitrary waveform: defined, undefined, segment jumping.
      {"user", 1, both(fm(1, 1), userSeg(1)), 1, 0, kUserSeg, kUserSeg, kNone, kNone, 0, kUser, 1, 0, 0},
      {"user undefined", 0, fm(0, 1), 1, 0, 32009, 32009, kNone, kNone, 0, kUser, 1, 0, 0},
      {"user jumping", 0,
       [&](T& t) {
         fm(0, 1)(t);
         userSeg(0)(t);
         ASSERT_EQ(t.img().m_segInf[0].setJumpSource(1), 1);
       },
       1, 0, 33013, kUserSeg, kNone, kNone, 0, kUser, 1, 0, 0},
      // Sequences.
      {"sequence", 0,
       [&](T& t) {
         fm(0, 2)(t);
         run(0, 1)(t);
         CseqInf& q = t.img().m_seqInf[0];
         ASSERT_EQ(q.setActiveSequencer(12), 1);
         ASSERT_EQ(q.setAdvanceMode(1), 1);
         ASSERT_EQ(q.setOnceCount(9), 1);
       },
       2, 1, kNone, kNone, 11, 1, 9, kUser, 1, 0, 0},
      {"advanced sequence", 1,
       [&](T& t) {
         fm(1, 3)(t);
         run(1, 2)(t);
         ASSERT_EQ(t.img().m_advSeqInf[1].setAdvanceMode(2), 1);
         ASSERT_EQ(t.img().m_advSeqInf[1].setOnceCount(4), 1);
       },
       3, 2, kNone, kNone, kNone, 2, 4, kUser, 1, 0, 0},
      // Generator units.
      {"modulation sequenced", 0, both(fm(0, 4), sequenced(4, 0)), 2, 0, kNone, kNone, 1002, 0, 1, kUnitClock, 1, 0, 0},
      {"modulation repeating", 1,
       [&](T& t) {
         fm(1, 4)(t);
         t.unit(4, 1).Gen().repTrigger = true;
         t.op(1).setSource(1);
       },
       1, 1, 32010, 32010, kNone, kAny, 0, kUnitClock, 1, 0, 5},
      {"modulation source", 1,
       [&](T& t) {
         fm(1, 4)(t);
         t.op(1).setSource(3);
         coupling_state::putXInstStatus(t.img(), 2);  // modulation takes no coupling test
       },
       1, 0, 32010, 32010, kNone, kAny, 0, kUnitClock, 1, 0, 3},
      {"pulse sequenced triggered", 0, both(both(fm(0, 5), sequenced(5, 0)), run(0, 1)), 2, 1, kNone, kNone, 1001,
       1, 1, kUnitClock, 1, 0, 0},
      {"pattern sequenced burst", 1, both(both(fm(1, 6), sequenced(6, 1)), run(1, 2)), 2, 2, kNone, kNone, 1000, 1,
       5, kUnitClock, 1, 0, 0},
      {"pattern sequenced gated", 1, both(both(fm(1, 6), sequenced(6, 1)), run(1, 3)), 2, 3, kNone, kNone, 1000, 0,
       1, kUnitClock, 1, 0, 0},
      {"pattern burst count", 0,
       [&](T& t) {
         fm(0, 6)(t);
         t.unit(6, 0).Gen().burstNeeded = true;
         t.unit(6, 0).Gen().burstCount = 2;
       },
       1, 2, 3, 3, kNone, kAny, 0, kUnitClock, 1, 0, 0},
      {"pattern burst count of 1", 0,
       [&](T& t) {
         fm(0, 6)(t);
         t.unit(6, 0).Gen().burstNeeded = true;
         t.unit(6, 0).Gen().burstCount = 1;
       },
       1, 0, 3, 3, kNone, kAny, 0, kUnitClock, 1, 0, 0},
      {"pulse without design", 0,
       [&](T& t) {
         fm(0, 5)(t);
         t.unit(5, 0).Gen().designed = false;  // no script: no clock
       },
       1, 0, 3, 3, kNone, kAny, 0, Csettings::kNoSclk, 0, 0, 0},
      // A slave instrument triggers from its partner.
      {"user slave", 0,
       [&](T& t) {
         fm(0, 1)(t);
         t.op(0).setSource(3);
         coupling_state::putXInstStatus(t.img(), 2);
       },
       1, 0, 32009, 32009, kNone, kNone, 0, kUser, 1, 0, 0},
  };
  for (const DeriveRow& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(r.setup(*this));
    s().init();
    clearClockFlags();
    const std::uint16_t p = r.part;
    EXPECT_EQ(s().actualizeSettingsVariables(p, &image()), 1);
    EXPECT_EQ(s().m_funcMode[p], r.funcMode);
    EXPECT_EQ(s().m_runMode[p], r.runMode);
    EXPECT_EQ(s().m_activeSeg[p], r.seg);
    if (r.entrySeg != kNone) {
      EXPECT_EQ(s().m_segStartAdd[p], entry(p, r.entrySeg).getStartAdd());
      EXPECT_EQ(s().m_segLength[p], entry(p, r.entrySeg).getLength());
    }
    EXPECT_EQ(s().m_activeSeq[p], r.seq);
    if (r.advanceMode != kAny) {
      EXPECT_EQ(s().m_advanceMode[p], r.advanceMode);
    }
    if (r.seqCount != 0) {
      EXPECT_EQ(s().m_HWSeqCount[p], r.seqCount);
    }
    const double sclk = r.sclk == kStd    ? image().m_stdWave[p].getSclk()
                        : r.sclk == kUser ? image().m_sampleClock.getSclkVal(p)
                                          : r.sclk;
    EXPECT_EQ(s().m_sclk[p], sclk);
    EXPECT_EQ(s().getMustUpSclk(p), r.mustUpSclk);
    EXPECT_EQ(s().getMustUpSrc(p), r.mustUpSrc);
    EXPECT_EQ(s().m_trgSource[p], r.trgSource);
    // The same image again: nothing new.
    EXPECT_EQ(s().actualizeSettingsVariables(p, &image()), 0);
  }
}

TEST_F(DeriveTest, ActiveSegmentOfEachMode) {
  struct Case {
    std::uint16_t mode;
    bool sequencer;
    std::uint16_t seg;
  };
  for (const Case c : {Case{4, true, 1002}, Case{4, false, 32010}, Case{5, true, 1001}, Case{5, false, 3},
                       Case{6, true, 1000}, Case{6, false, 3}, Case{7, false, kNone}}) {
    op(1).setFuncModeVal(c.mode);
    if (c.mode <= 6) unit(c.mode, 1).design(kUnitClock, c.sequencer);
    EXPECT_EQ(s().setHwActiveSeg(1, &image()), c.seg) << c.mode << " " << c.sequencer;
  }
}

// The acceptance example: part 0 on a 50 MHz external clock, part 1 in user mode.
TEST_F(DeriveTest, ExternalClockOfPartZero) {
  putExternalClock(50e6, 1);
  s().init();
  clearClockFlags();
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 1);
  EXPECT_EQ(s().m_sclk[0], 75e6);
  EXPECT_EQ(s().getMustUpSrc(0), 1);
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 0);
  s().m_varsUpdated = false;
  op(1).setFuncModeVal(1);
  EXPECT_EQ(s().updateSettingsVariables(1, 1, &image()), 1);
  EXPECT_EQ(s().m_sclk[1], image().m_sampleClock.getSclkVal(1));
  EXPECT_EQ(s().getMustUpSclk(1), 1);
  EXPECT_EQ(s().getMustUpSrc(1), 0);
  // A higher external clock divided down: the quotient, exactly.
  image().m_sampleClock.setExtVal(1.6e9, 4);
  s().m_varsUpdated = false;
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 1);
  EXPECT_EQ(s().m_sclk[0], 400e6);
}

TEST_F(DeriveTest, ChangeGating) {
  putUserSegment(0, kUserSeg, kUserLen);
  op(0).setFuncModeVal(1);
  s().init();
  // The first derivation after init reports the change; it is kept until the
  // re-programming clears it, and nothing is derived meanwhile.
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 1);
  EXPECT_TRUE(s().m_varsUpdated);
  putUserSegment(0, 9, 2048);
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 0);
  EXPECT_EQ(s().m_activeSeg[0], kUserSeg);
  // Suppression 0 refreshes the segment once, while no refresh was made.
  EXPECT_EQ(s().updateSettingsVariables(0, 0, &image()), 0);
  EXPECT_EQ(s().m_activeSeg[0], 9);
  EXPECT_EQ(s().m_segLength[0], 2048u);
  EXPECT_TRUE(s().m_segUpdated);
  putUserSegment(0, kUserSeg, kUserLen);
  EXPECT_EQ(s().updateSettingsVariables(0, 0, &image()), 0);
  EXPECT_EQ(s().m_activeSeg[0], 9);
  // Re-programmed: derived again, the change found.
  s().m_varsUpdated = false;
  s().m_segUpdated = false;
  EXPECT_EQ(s().updateSettingsVariables(0, 0, &image()), 1);
  EXPECT_EQ(s().m_activeSeg[0], kUserSeg);
  s().m_varsUpdated = false;
  EXPECT_EQ(s().updateSettingsVariables(0, 0, &image()), 0);
  EXPECT_FALSE(s().m_varsUpdated);
}

TEST_F(DeriveTest, SegmentRefresh) {
  putUserSegment(1, kUserSeg, kUserLen);
  op(1).setFuncModeVal(1);
  s().init();
  s().actualizeSettingsVariables(1, &image());
  s().m_segUpdated = false;
  // The same segment: start and length refreshed, a change only when they moved.
  EXPECT_EQ(s().updateSettingsSeg(1, &image()), 0);
  EXPECT_TRUE(s().m_segUpdated);
  s().m_segLength[1] = 16;
  EXPECT_EQ(s().updateSettingsSeg(1, &image()), 1);
  EXPECT_EQ(s().m_segLength[1], kUserLen);
  // A segment jump source: the marker, placed on the segment it would play.
  ASSERT_EQ(image().m_segInf[1].setJumpSource(1), 1);
  EXPECT_EQ(s().updateSettingsSeg(1, &image()), 1);
  EXPECT_EQ(s().m_activeSeg[1], 33013);
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, kUserSeg).getStartAdd());
  // Standard mode with the burst sequence: the sequence is refreshed.
  op(1).setFuncModeVal(0);
  putRunMode(1, 2);
  putShortWave(1, 4);
  s().init();
  s().actualizeSettingsVariables(1, &image());
  ASSERT_EQ(s().m_activeSeq[1], 1004);
  s().m_activeSeq[1] = 3;
  EXPECT_EQ(s().updateSettingsSeg(1, &image()), 1);
  EXPECT_EQ(s().m_activeSeq[1], 1004);
}

TEST_F(DeriveTest, SingleUpdateStoresTheCodes) {
  putUserSegment(0, kUserSeg, kUserLen);
  op(0).setFuncModeVal(1);
  putRunMode(0, 1);
  ASSERT_EQ(op(0).setDelay(400), 1);
  s().init();
  ASSERT_EQ(s().updateSettingsVariables(0, 1, &image()), 1);
  EXPECT_EQ(s().m_HWOperatingMode[0], 7);  // triggered with a delay
  EXPECT_EQ(op(0).getHWtrigDelVal(), op(0).computeTrigDelay().dw);
  EXPECT_EQ(s().m_HWsyncMode[0], s().setHWsyncMode(0, &image()));
  EXPECT_EQ(s().m_jumpMode[0], s().setJumpMode(0, &image()));
  // Segment jumping in a triggered run: jump mode 5, no trigger slope, and the sync
  // codes are left as they were.
  ASSERT_EQ(image().m_segInf[0].setJumpSource(1), 1);
  s().m_varsUpdated = false;
  s().m_HWTrgSlope[0] = 1;
  s().m_HWsyncMode[0] = 0x1234;
  s().m_syncAdd[0] = 0x5678;
  EXPECT_EQ(s().updateSettingsVariables(0, 1, &image()), 1);
  EXPECT_EQ(s().m_jumpMode[0], 5);
  EXPECT_EQ(s().m_HWTrgSlope[0], 0);
  EXPECT_EQ(s().m_HWsyncMode[0], 0x1234);
  EXPECT_EQ(s().m_syncAdd[0], 0x5678u);
}

// The internal timer re-triggering: the delay count less 80 (68 coupled), never below 0.
TEST_F(DeriveTest, RetriggerNumber) {
  struct Case {
    std::uint32_t count;
    std::uint32_t single, coupled;  // the counts converted
  };
  const Case cases[] = {{4, 0, 0}, {68, 0, 0}, {79, 0, 11}, {80, 0, 12}, {152, 72, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    for (std::uint16_t p = 0; p < 2; ++p) {
      op(p).setFuncModeVal(1);
      putRunMode(p, 1);
      op(p).setSource(2);
      ASSERT_NE(op(p).timer().setMode(1), 2);
      ASSERT_NE(op(p).timer().setDelayVal(c.count), 2);
      op(p).setHwRetriggerNb(DWORD_FIELDS{0xDEAD});
    }
    s().m_varsUpdated = false;
    s().updateSettingsVariables(0, 1, &image());
    EXPECT_EQ(s().m_HWSourceType[0], 17);
    EXPECT_EQ(s().m_HWOperatingMode[0], 7);
    EXPECT_EQ(op(0).getHWRetriggerNb(), COperatingMode::computeTrigDelay(c.single));
    s().updateSettingsVariables(&image());
    EXPECT_EQ(s().m_HWOperatingMode[0], s().setHWOperatingMode(0, &image()));
    for (std::uint16_t p = 0; p < 2; ++p) {
      EXPECT_EQ(op(p).getHWRetriggerNb(), COperatingMode::computeTrigDelay(c.coupled)) << p;
    }
  }
}

// Coupled parts: part 1 follows part 0 with its own tables, and the start-address offset
// shifts the part that lags.
class CoupledDeriveTest : public DeriveTest {
 protected:
  // Channel coupling on with the coarse start-address offset s (a multiple of 16): the
  // user offset -s, reached from far enough away to take the coarse path.
  void putStartAddOffs(std::int32_t s) {
    CCouple& c = image().m_couple;
    ASSERT_NE(c.setState(1), 2);
    const std::int32_t o = -s;
    ASSERT_NE(c.setOffset(o >= 0 ? o + 1000 : o - 1000), 2);
    c.setHWOffset();
    ASSERT_EQ(c.setOffset(o), 1);
    ASSERT_EQ(c.setHWOffset(), 1);
    ASSERT_EQ(c.getStartAddOffs(), s);
  }
};

TEST_F(CoupledDeriveTest, ArbitraryOffsets) {
  putUserSegment(0, kUserSeg, kUserLen);
  putUserSegment(1, kUserSeg, kUserLen);
  for (std::uint16_t p = 0; p < 2; ++p) op(p).setFuncModeVal(1);
  // -32 points: part 1 unshifted, part 0 two memory units later and 32 points shorter.
  putStartAddOffs(-32);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_activeSeg[1], kUserSeg);
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, kUserSeg).getStartAdd());
  EXPECT_EQ(s().m_segLength[1], kUserLen);
  EXPECT_EQ(s().m_segStartAdd[0], entry(0, kUserSeg).getStartAdd() + 2);
  EXPECT_EQ(s().m_segLength[0], kUserLen - 32);
  EXPECT_EQ(s().m_sclk[1], s().m_sclk[0]);
  // +32 points: part 1 shifted instead.
  putStartAddOffs(32);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_segStartAdd[0], entry(0, kUserSeg).getStartAdd());
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, kUserSeg).getStartAdd() + 2);
  EXPECT_EQ(s().m_segLength[1], kUserLen - 32);
}

// The parts play different segments (each table its own): part 0's shift comes from its
// own segment, which is shorter than part 1's, so the clamp is its own too.
TEST_F(CoupledDeriveTest, OffsetOfPartZeroFromItsOwnTable) {
  putUserSegment(0, 1, 1024);
  putUserSegment(0, 4, 192);  // room for 9 units only
  putUserSegment(1, 9, 4096);
  for (std::uint16_t p = 0; p < 2; ++p) op(p).setFuncModeVal(1);
  putStartAddOffs(-160);  // 10 units
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_activeSeg[0], 4);
  EXPECT_EQ(s().m_activeSeg[1], 9);
  EXPECT_EQ(s().m_segStartAdd[0], entry(0, 4).getStartAdd() + 9);  // 192 / 16 - 3
  EXPECT_EQ(s().m_segLength[0], 48u);
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, 9).getStartAdd());
  EXPECT_EQ(s().m_segLength[1], 4096u);
  // A segment shorter than 48 points is not shifted.
  image().m_segInf[0].GetRamSegEntry(5)->defineEntry(32, 4000);
  image().m_segInf[0].setActiveUserSegment(5);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_segStartAdd[0], 4000u);
  EXPECT_EQ(s().m_segLength[0], 32u);
  // Part 1 without a defined segment plays the dummy segment, not an empty entry.
  image().m_segInf[1].setActiveUserSegment(200);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_activeSeg[1], 32009);
  EXPECT_EQ(s().m_segLength[1], entry(1, 32009).getLength());
  EXPECT_NE(s().m_segLength[1], 0u);
}

TEST_F(CoupledDeriveTest, StandardFollowers) {
  putStartAddOffs(-48);
  putRunMode(0, 0);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_funcMode[1], 0);
  EXPECT_EQ(s().m_activeSeg[1], 0);
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, 0).getStartAdd() + 3);
  EXPECT_EQ(s().m_segLength[1], entry(1, 0).getLength() - 48);
  // Part 0 triggered: part 1 by its own trigger count, start and length kept.
  putRunMode(0, 1);
  putRunMode(1, 2);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_runMode[1], 2);
  // Part 1's short wave in a burst of state 4 plays the burst sequence (coupled, part 1
  // builds its wave at part 0's frequency).
  ASSERT_EQ(image().m_stdWave[0].setFreq(100e6), 1);
  putShortWave(1, 4);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_funcMode[1], 2);
  EXPECT_EQ(s().m_activeSeq[1], 1004);
  EXPECT_EQ(s().m_runMode[1], 1);
  // One trigger: segment 1.
  putRunMode(1, 1);
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_funcMode[1], 0);
  EXPECT_EQ(s().m_activeSeg[1], 1);
  EXPECT_EQ(s().m_segStartAdd[1], entry(1, 1).getStartAdd());
}

TEST_F(CoupledDeriveTest, SequenceFollowers) {
  for (std::uint16_t p = 0; p < 2; ++p) op(p).setFuncModeVal(2);
  putRunMode(0, 1);
  ASSERT_EQ(image().m_seqInf[0].setAdvanceMode(2), 1);
  ASSERT_EQ(image().m_seqInf[1].setActiveSequencer(5), 1);
  ASSERT_EQ(image().m_seqInf[1].setOnceCount(6), 1);
  op(0).setSource(3);
  s().actualizeSettingsVariables(0, &image());
  s().actualizeSettingsVariables(&image());
  EXPECT_EQ(s().m_funcMode[1], 2);
  EXPECT_EQ(s().m_runMode[1], 1);
  EXPECT_EQ(s().m_trgSource[1], 3);
  EXPECT_EQ(s().m_advanceMode[1], 2);
  EXPECT_EQ(s().m_activeSeq[1], 4);
  EXPECT_EQ(s().m_HWSeqCount[1], 6u);
  for (std::uint16_t p = 0; p < 2; ++p) op(p).setFuncModeVal(3);
  ASSERT_EQ(image().m_advSeqInf[1].setOnceCount(8), 1);
  s().actualizeSettingsVariables(0, &image());
  s().actualizeSettingsVariables(&image());
  EXPECT_EQ(s().m_funcMode[1], 3);
  EXPECT_EQ(s().m_HWSeqCount[1], 8u);
  // The coupled update: part 1's codes follow part 0's, its sequencer codes and count
  // come from the following part's table rows (a count of 0 is stored too).
  s().updateSettingsVariables(&image());
  EXPECT_EQ(s().m_HWSourceType[1], s().m_HWSourceType[0]);
  EXPECT_EQ(s().m_HWTrgSlope[1], s().m_HWTrgSlope[0]);
  EXPECT_EQ(s().m_smartTrgType[1], 0);
  EXPECT_EQ(s().m_slopeType[1], s().m_slopeType[0]);
  EXPECT_EQ(s().m_jumpMode[1], s().m_jumpMode[0]);
  std::uint16_t seqMode = 0, advMode = 0;
  std::uint32_t count = 0;
  s().setHWSeqModeSlave(1, &image(), &seqMode, &advMode, &count, 0, 0);
  EXPECT_EQ(s().m_HWSeqMode[1], seqMode);
  EXPECT_EQ(s().m_HWAdvSeqMode[1], advMode);
  EXPECT_EQ(s().m_HWSeqCount[1], count);
}

// A failure inside an operation: logged with the operation's name (a standard exception
// with its text, anything else as unknown), marked once for the error queue, and what was
// derived before it stays.
TEST_F(DeriveTest, CaughtFailures) {
  struct Case {
    int kind;
    const char* text;
  };
  for (const Case c : {Case{1, "): no design.\n"}, Case{2, "): unknown exception.\n"}}) {
    SCOPED_TRACE(c.kind);
    op(0).setFuncModeVal(4);
    unit(4, 0).Gen().repThrows = c.kind;
    s().init();
    testing::internal::CaptureStderr();
    EXPECT_EQ(s().actualizeSettingsVariables(0, &image()), 1);  // the clock was taken
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERR: CSettings::actualizeSettingsVariables() (line "), std::string::npos) << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
    EXPECT_EQ(s().m_sclk[0], kUnitClock);
    EXPECT_EQ(s().m_activeSeg[0], kNone);
    // The executor's update reports it as row 115, once.
    instr->updateHw();
    EXPECT_EQ(send(":SYST:ERR?"), "-890, undefined error");
    EXPECT_EQ(send(":SYST:ERR?"), "0, No error");
  }
}

}  // namespace
