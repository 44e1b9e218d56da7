// Marker settings, level DAC words and marker moves by read-modify-write on the
// simulated instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "firmware/wavemem/CControlBits.h"
#include "firmware/wavemem/tests/arbmem/ArbMemFixture.h"

namespace arbmem_test {
namespace {

TEST_F(ArbMemTest, MarkerSetters) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::uint32_t cap = 16000000;
  struct Case {
    const char* what;
    std::uint16_t (*apply)(CControlBits&);
    std::uint16_t result;
  };
  const Case cases[] = {
      {"low 0.8", [](CControlBits& m) { return m.setTempLowLevel(0.8f); }, 1},
      {"low 0.81", [](CControlBits& m) { return m.setTempLowLevel(0.81f); }, 2},
      {"low unchanged", [](CControlBits& m) { return m.setTempLowLevel(0.0f); }, 0},
      {"low NaN", [](CControlBits& m) { return m.setTempLowLevel(kNaN); }, 2},
      {"high 0.49", [](CControlBits& m) { return m.setTempHighLevel(0.49f); }, 2},
      {"high 1.2", [](CControlBits& m) { return m.setTempHighLevel(1.2f); }, 1},
      {"high unchanged", [](CControlBits& m) { return m.setTempHighLevel(0.5f); }, 0},
      {"high NaN", [](CControlBits& m) { return m.setTempHighLevel(kNaN); }, 2},
      {"width 5", [](CControlBits& m) { return m.setWidth(5); }, 1},
      {"width 1", [](CControlBits& m) { return m.setWidth(1); }, 2},
      {"width 3 is 4, unchanged", [](CControlBits& m) { return m.setWidth(3); }, 0},
      {"width capacity + 1", [](CControlBits& m) { return m.setWidth(cap + 1); }, 2},
      {"delay 3e-9", [](CControlBits& m) { return m.setDelay(3e-9); }, 1},
      {"delay -1e-12", [](CControlBits& m) { return m.setDelay(-1e-12); }, 2},
      {"delay unchanged", [](CControlBits& m) { return m.setDelay(0.0); }, 0},
      {"delay NaN", [](CControlBits& m) { return m.setDelay(std::nan("")); }, 2},
      {"position capacity", [](CControlBits& m) { return m.setPosition(cap); }, 1},
      {"position capacity + 1", [](CControlBits& m) { return m.setPosition(cap + 1); }, 2},
      {"position unchanged", [](CControlBits& m) { return m.setPosition(0); }, 0},
      {"source 2", [](CControlBits& m) { return m.setSource(2); }, 2},
      {"source 1", [](CControlBits& m) { return m.setSource(1); }, 1},
      {"state 1", [](CControlBits& m) { return m.setState(1); }, 1},
      {"state 0 unchanged", [](CControlBits& m) { return m.setState(0); }, 0},
  };
  for (const Case& c : cases) {
    CControlBits m;
    m.init(0, 2);
    EXPECT_EQ(c.apply(m), c.result) << c.what;
  }
  CControlBits m;
  m.init(0, 2);
  ASSERT_EQ(m.setWidth(5), 1);
  EXPECT_EQ(m.getwidth(), 6u);
  EXPECT_EQ(m.getPrevWidth(), 4u);
  ASSERT_EQ(m.setPosition(100), 1);
  EXPECT_EQ(m.getPrevPosition(), 0u);
}

TEST_F(ArbMemTest, MarkerInitAndLevels) {
  CControlBits m;
  m.init(0, 0);  // revision 0: no level DAC
  EXPECT_EQ(m.getHighLevel(), 0.0f);
  m.init(0, 2);
  EXPECT_EQ(m.getLowLevel(), 0.0f);
  EXPECT_EQ(m.getHighLevel(), 0.5f);
  EXPECT_EQ(m.getwidth(), 4u);
  m.init(3, 0);  // kind 3 changes nothing
  EXPECT_EQ(m.getHighLevel(), 0.5f);

  struct Case {
    float low, high;
    std::uint16_t result;
    float lowAfter, highAfter;
  };
  const Case cases[] = {{0.2f, 0.5f, 5, 0.0f, 0.5f}, {0.0f, 1.2f, 1, 0.0f, 1.2f}, {0.8f, 0.7f, 5, 0.0f, 1.2f},
                        {0.4f, 1.0f, 1, 0.4f, 1.0f}, {0.4f, 1.0f, 1, 0.4f, 1.0f}};
  for (const Case& c : cases) {
    m.setTempLowLevel(c.low);
    m.setTempHighLevel(c.high);
    EXPECT_EQ(m.setLevels(), c.result) << c.low << "/" << c.high;
    EXPECT_EQ(m.getLowLevel(), c.lowAfter);
    EXPECT_EQ(m.getHighLevel(), c.highAfter);
  }
}

TEST_F(ArbMemTest, LevelWordsOnTheDac) {
  CControlBits& m2 = img().m_markers[0][1];
  ASSERT_EQ(m2.setTempLowLevel(0.4f), 1);
  ASSERT_EQ(m2.setTempHighLevel(1.0f), 1);
  ASSERT_EQ(m2.setLevels(), 1);
  m2.sendLevelHW(1, 0, &img());
  img().m_markers[1][0].sendLevelHW(0, 1, &img());
  const auto trains = rig.fpga.trains();
  ASSERT_EQ(trains.size(), 4u);
  const std::uint16_t strobes[4] = {0x10A0, 0x10A0, 0x10A4, 0x10A4};
  // Marker 2 of part 0: 0x0800 | 511 and 0x0C00 | 511; marker 1 of part 1 at its
  // power-up levels: 0.5 V of amplitude (426), low level 0.
  const std::uint64_t words[4] = {0x09FF, 0x0DFF, 0x0000 | 426, 0x0400};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(trains[i].strobe, strobes[i]) << i;
    ASSERT_EQ(trains[i].bits.size(), 14u) << i;
    EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[i].bits, 0, 14), words[i]) << i;
  }
}

TEST_F(ArbMemTest, InitialisationOfTheMarkers) {
  // Point 31 of part 0 negative, of part 1 positive, stored in the EEPROM (the
  // initialisation reads the calibration again).
  CCalib& calib = img().m_calib;
  ASSERT_NE(calib.setCalNb(31), 2);  // point 31
  ASSERT_EQ(img().setActiveChannel(1), 0);
  ASSERT_EQ(calib.setCalibValue(-5, &img()), 0);
  ASSERT_EQ(calib.writeCurrentCalibValue(1), 0);
  ASSERT_EQ(img().setActiveChannel(3), 1);
  ASSERT_EQ(calib.setCalibValue(5, &img()), 0);
  ASSERT_EQ(calib.writeCurrentCalibValue(3), 0);
  img().m_markers[0][0].setPosition(100);
  rig.fpga.clearLog();
  instr->init(false);
  EXPECT_EQ(img().m_markers[0][0].getCalVal(), 5);
  EXPECT_EQ(img().m_markers[0][1].getCalVal(), 0);
  EXPECT_EQ(img().m_markers[1][0].getCalVal(), 0);
  EXPECT_EQ(img().m_markers[1][1].getCalVal(), 5);
  EXPECT_EQ(img().m_markers[0][0].getPosition(), 0u);
  EXPECT_EQ(img().m_markers[0][0].getHighLevel(), 0.5f);
  int levelTrains = 0;
  for (const auto& t : rig.fpga.trains()) levelTrains += t.strobe == 0x10A0 || t.strobe == 0x10A4;
  EXPECT_EQ(levelTrains, 8);

  start("B");  // revision 0: no level DAC
  int none = 0;
  instr->init(false);
  for (const auto& t : rig.fpga.trains()) none += t.strobe == 0x10A0 || t.strobe == 0x10A4;
  EXPECT_EQ(none, 0);
  EXPECT_EQ(img().m_markers[1][1].getHighLevel(), 0.0f);
}

// A 1024-point active user segment written with two ramps and both markers at their
// power-up settings, in function mode 1.
class MarkerMoveTest : public ArbMemTest {
 protected:
  static constexpr std::uint32_t kStart = 2061;
  void SetUp() override {
    ArbMemTest::SetUp();
    CsegInf& seg = img().m_segInf[0];
    ASSERT_EQ(seg.defineEntry(3, 1024), 0);
    seg.setActiveUserSegment(3);
    img().m_operatingMode[0].setFuncModeVal(1);
    a = ramp(1024, 0x100, 3);
    b = ramp(1024, 0x800, 5);
    arb.writeArbMemory(0, 3, 1024, a.data(), b.data(), &img());
    rig.fpga.clearLog();
  }
  // The markers as the writer placed them, now described by their control entries.
  void placeMarkers() {
    ASSERT_EQ(arb.changeControlsManager(0, 3, &img()), 1);
    rig.fpga.clearLog();
  }
  // (data unit, word) of every word of the segment with the marker bit, and a check
  // that every sample is as written.
  std::vector<std::pair<int, int>> bitsOf(std::uint16_t mask) {
    const auto mem = units(kStart + 1, 64);
    std::vector<std::pair<int, int>> out;
    for (int u = 0; u < 64; ++u) {
      for (int w = 0; w < 32; ++w) {
        const std::uint16_t word = mem[32 * u + w];
        const std::uint16_t sample = w < 16 ? a[16 * u + w] : b[16 * u + w - 16];
        EXPECT_EQ(word & 0x0FFF, sample) << u << "/" << w;
        if ((word & mask) != 0) out.emplace_back(u, w);
      }
    }
    return out;
  }
  std::vector<std::uint16_t> a, b;
};

using Bits = std::vector<std::pair<int, int>>;

TEST_F(MarkerMoveTest, MarkerMovedByReadModifyWrite) {
  // Position 0: a 32-point control entry, no warning.
  testing::internal::CaptureStdout();
  EXPECT_EQ(arb.changeControlsManager(0, 1, &img()), 1);
  const std::string first = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first.find("WRN: CHardArbMem::updateControlBits1()"), std::string::npos) << first;
  const CRAMSegEntry& ctl = *img().m_segInf[0].GetRamSegEntry(32004);
  EXPECT_TRUE(ctl.isDefined());
  EXPECT_EQ(ctl.getStartAdd(), kStart + 1);
  EXPECT_EQ(ctl.getLength(), 32u);
  EXPECT_EQ(bitsOf(0x1000), (Bits{{0, 30}, {0, 31}}));

  ASSERT_EQ(img().m_markers[0][0].setPosition(100), 1);
  const CRAMSegEntry workBefore = *img().m_segInf[0].GetRamSegEntry(32008);
  EXPECT_EQ(arb.changeControlsManager(0, 1, &img()), 1);
  // Points 112-115: words 24 and 25 of data unit 7; marker 2 stays where it was.
  EXPECT_EQ(bitsOf(0x1000), (Bits{{7, 24}, {7, 25}}));
  EXPECT_EQ(bitsOf(0x2000), (Bits{{0, 30}, {0, 31}}));
  EXPECT_EQ(ctl.getStartAdd(), kStart + 1 + 7);
  EXPECT_EQ(ctl.getLength(), 16u);
  // The working entry is given back.
  const CRAMSegEntry& work = *img().m_segInf[0].GetRamSegEntry(32008);
  EXPECT_EQ(work.getStatus1(), workBefore.getStatus1());
  EXPECT_EQ(work.getStartAdd(), workBefore.getStartAdd());
  // Every memory word was read twice (the first of a pair is not memory's word).
  EXPECT_FALSE(rig.fpga.log().empty());
}

TEST_F(MarkerMoveTest, ShortControlWindowIsWarnedEveryTime) {
  placeMarkers();
  ASSERT_EQ(img().m_markers[0][0].setPosition(4), 1);
  for (int pass = 0; pass < 2; ++pass) {
    testing::internal::CaptureStdout();
    arb.changeControlsManager(0, 1, &img());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warn = "WRN: CHardArbMem::updateControlBits1() (line ";
    const auto at = out.find(warn);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("): m=16 (< 32).\n", at), std::string::npos) << out;
    EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(32004)->getLength(), 16u);
  }
  EXPECT_EQ(bitsOf(0x1000), (Bits{{1, 24}, {1, 25}}));
}

TEST_F(MarkerMoveTest, DataMarkersAreClearedOverTheWholeSegmentOnce) {
  // Marker bits that came with the data: word 24 of every unit, the last word of the last
  // unit, and the prefix's marker words (its copy of the first sample). Point 0 itself
  // sits in word 16, which is no marker word: its bit stays.
  std::vector<std::uint16_t> withMarkers(a);
  for (std::size_t i = 0; i < withMarkers.size(); i += 16) withMarkers[i + 8] |= 0x1000;
  withMarkers[0] |= 0x1000;
  withMarkers[1023] |= 0x1000;
  img().m_markers[0][0].setSource(1);
  arb.writeArbMemory(0, 3, 1024, b.data(), withMarkers.data(), &img());
  img().m_segInf[0].GetRamSegEntry(3)->SetStatusBits(CRAMSegEntry::kMarker1Data | CRAMSegEntry::kMarker2Data, 1);
  std::swap(a, b);
  b = withMarkers;
  for (auto& s : b) s &= 0x0FFF;
  EXPECT_EQ(bitsOf(0x1000).size(), 66u);
  EXPECT_EQ(units(kStart)[24] & 0x1000, 0x1000);
  img().m_markers[0][0].setSource(0);
  rig.fpga.clearLog();
  arb.changeControlsManager(0, 1, &img());
  EXPECT_EQ(bitsOf(0x1000), (Bits{{0, 16}, {0, 30}, {0, 31}}));
  for (int w = 24; w < 32; ++w) EXPECT_EQ(units(kStart)[w] & 0x1000, 0) << w;
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(3)->getStatus1(), 0x8001);  // marker 2's flag stays
  // The prefix and 64 data units once (1024 + 16 points), then the control window.
  std::vector<std::uint64_t> written;
  for (const auto& burst : rig.fpga.bursts(0)) written.push_back(burst.wordsStored);
  EXPECT_EQ(written, (std::vector<std::uint64_t>{2048, 32, 64}));

  // The next change clears only the control window.
  img().m_markers[0][0].setPosition(200);
  rig.fpga.clearLog();
  arb.changeControlsManager(0, 1, &img());
  EXPECT_EQ(bitsOf(0x1000), (Bits{{0, 16}, {13, 26}, {13, 27}}));
  for (const auto& burst : rig.fpga.bursts(0)) EXPECT_LE(burst.wordsStored, 64u);
}

TEST_F(MarkerMoveTest, StandardModeMovesTheMarkersOfSegmentZero) {
  CsegInf& seg = img().m_segInf[0];
  ASSERT_EQ(seg.defineEntry(0, 1024), 0);  // standard-wave segment 0 at unit 0
  img().m_operatingMode[0].setFuncModeVal(0);
  img().m_markers[0][1].setPosition(32);
  EXPECT_EQ(arb.changeControlsManager(0, 3, &img()), 1);
  EXPECT_TRUE(seg.GetRamSegEntry(32006)->isDefined());
  EXPECT_TRUE(seg.GetRamSegEntry(32007)->isDefined());
  EXPECT_EQ(seg.GetRamSegEntry(32006)->getStartAdd(), 1u);
  EXPECT_EQ(seg.GetRamSegEntry(32007)->getStartAdd(), 1u + 2);
  EXPECT_FALSE(seg.GetRamSegEntry(32004)->isDefined());
  const auto mem = units(1, 3);
  EXPECT_EQ(mem[30] & 0x1000, 0x1000);
  EXPECT_EQ(mem[64 + 30] & 0x2000, 0x2000);  // p' = 44: unit 2, word 16 + 14

  // Any other selection does nothing.
  rig.fpga.clearLog();
  EXPECT_EQ(arb.changeControlsManager(0, 0, &img()), 0);
  EXPECT_EQ(arb.changeControlsManager(0, 4, &img()), 0);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(MarkerMoveTest, PassEndingBeforeTheLastWindow) {
  placeMarkers();
  ASSERT_EQ(img().m_markers[0][0].setPosition(4), 1);
  ASSERT_EQ(img().m_markers[0][0].setWidth(1008), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(arb.changeControlsManager(0, 1, &img()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(32004)->getLength(), 1040u);
  EXPECT_NE(err.find("ERR: CHardArbMem::updateControlBits1(): assertion failed (at line "), std::string::npos) << err;
  // The 504 words from word 24 of data unit 1 on: units 1 .. 63, all marker words.
  const Bits bits = bitsOf(0x1000);
  EXPECT_EQ(bits.size(), 504u);
  EXPECT_EQ(bits.front(), (std::pair<int, int>{1, 24}));
  EXPECT_EQ(bits.back(), (std::pair<int, int>{63, 31}));
}

TEST_F(MarkerMoveTest, PassErrors) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(arb.updateControlBits(2, 3, 0x1000, 1, 0, 0, &img()), 0);
  EXPECT_EQ(arb.updateControlBits(0, 33012, 0x1000, 1, 0, 0, &img()), 0);
  img().m_segInf[0].GetRamSegEntry(5)->defineEntry(200, 3000);  // not a multiple of 16
  EXPECT_EQ(arb.updateControlBits(0, 5, 0x1000, 0, 0, 0, &img()), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("updateControlBits1(): illegal argument (at line "), std::string::npos) << err;
  EXPECT_NE(err.find("updateControlBits1(): assertion failed (at line "), std::string::npos) << err;
  // An undefined segment is no error and writes nothing.
  rig.fpga.clearLog();
  EXPECT_EQ(arb.updateControlBits(0, 6, 0x1000, 0, 0, 0, &img()), 0);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(ArbMemTest, MarkerFarIntoALongSegment) {
  CsegInf& seg = img().m_segInf[0];
  ASSERT_EQ(seg.defineEntry(3, 2000000), 0);
  seg.setActiveUserSegment(3);
  img().m_operatingMode[0].setFuncModeVal(1);
  ASSERT_EQ(img().m_markers[0][0].setPosition(1500000), 1);
  arb.changeControlsManager(0, 1, &img());
  // p' = 1,500,012: data unit 93,750 (a 16-bit unit would have wrapped to 28,214).
  const auto mem = units(2061 + 1 + 93750);
  EXPECT_EQ(mem[30] & 0x1000, 0x1000);
  EXPECT_EQ(mem[31] & 0x1000, 0x1000);
  EXPECT_EQ(units(2061 + 1 + 28214)[30], 0);
}

}  // namespace
}  // namespace arbmem_test
