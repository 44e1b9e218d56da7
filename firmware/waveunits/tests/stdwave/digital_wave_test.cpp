// The digital wave that follows an analogue wave: its pattern, where it is written and
// how much of it.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/waveunits/tests/stdwave/StdWaveFixture.h"
#include "platform/fpga/eeprom_image.h"

namespace {

using stdwave_test::StdWaveTest;

TEST(DigitalPattern, DutyCycleGivesTheHighRun) {
  std::vector<std::uint32_t> w(112, 0x5A5A5A5A);
  CDigitalWaveManag::buildDigitalWave1(112, 0, w.data());
  for (auto v : w) EXPECT_EQ(v, 0u);
  CDigitalWaveManag::buildDigitalWave1(112, 50, w.data());
  EXPECT_EQ(w[0], 0u);
  for (int i = 1; i <= 55; ++i) EXPECT_EQ(w[i], 0xFFFFFFFFu) << i;
  for (int i = 56; i < 112; ++i) EXPECT_EQ(w[i], 0u) << i;
  // An unchecked duty above 100 keeps the run inside the period.
  std::vector<std::uint32_t> over(9, 0);
  CDigitalWaveManag::buildDigitalWave1(8, 250, over.data());
  EXPECT_EQ(over[7], 0xFFFFFFFFu);
  EXPECT_EQ(over[8], 0u);
  CDigitalWaveManag m;
  EXPECT_EQ(m.getDutyCycle(), 0);
  m.setDutyCycle(50);
  m.buildDigitalWave1(112, w.data());
  EXPECT_EQ(w[55], 0xFFFFFFFFu);
}

class DigitalWaveTest : public StdWaveTest {
 protected:
  void withDigitalBoard() {
    platform::fpga::FactoryIdentity id;
    id.digitalOption = '1';
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    img().m_devOpts.Init();
    ASSERT_EQ(img().m_devOpts.GetDigDatOpt(), 1);
    rig.fpga.clearLog();
  }
  // The digital words of the bursts to the digital bank (16-bit port words / 2).
  std::vector<std::uint64_t> digitalBurstWords() {
    std::vector<std::uint64_t> out;
    for (const auto& b : rig.fpga.bursts(2)) out.push_back(b.wordsStored / 2);
    return out;
  }
  // Digital word i of the data after a segment's prefix unit.
  std::uint32_t digitalWord(std::uint32_t startUnit, std::uint32_t i) {
    const auto w = rig.fpga.memoryUnits(2, startUnit + 1 + i / 8, 1);
    return w[(i % 8) * 2] | (std::uint32_t{w[(i % 8) * 2 + 1]} << 16);
  }
};

TEST_F(DigitalWaveTest, FollowsPartZerosStandardWave) {
  withDigitalBoard();
  img().m_digitalWave.setDutyCycle(50);
  mgr(0).setUpdateFlags(0x06);
  mgr(0).createStdWaveForm(0, &img());
  // 224 points: 8 prefix words and 112 pattern words, then six zero writes.
  ASSERT_EQ(digitalBurstWords(), (std::vector<std::uint64_t>{8 + 112}));
  EXPECT_EQ(rig.fpga.bursts(2)[0].overrun, 6u);
  EXPECT_EQ(rig.fpga.bursts(2)[0].startUnit, 0u);
  EXPECT_EQ(digitalWord(0, 0), 0u);
  EXPECT_EQ(digitalWord(0, 55), 0xFFFFFFFFu);
  EXPECT_EQ(digitalWord(0, 56), 0u);
  // 100 MHz: the 11-word period sixteen times, as segment 0 holds sixteen periods.
  rig.fpga.clearLog();
  build(0, 100e6);
  ASSERT_EQ(digitalBurstWords(), (std::vector<std::uint64_t>{8 + 176}));
  for (std::uint32_t i = 0; i < 176; ++i) {
    ASSERT_EQ(digitalWord(0, i), i % 11 >= 1 && i % 11 < 5 ? 0xFFFFFFFFu : 0u) << i;
  }
  // Part 1 has no digital wave.
  rig.fpga.clearLog();
  mgr(1).setUpdateFlags(0x06);
  mgr(1).createStdWaveForm(1, &img());
  EXPECT_TRUE(rig.fpga.bursts(2).empty());
}

TEST_F(DigitalWaveTest, NoDigitalBoardNoDigitalWave) {
  mgr(0).setUpdateFlags(0x06);
  mgr(0).createStdWaveForm(0, &img());
  EXPECT_TRUE(rig.fpga.bursts(2).empty());
  SUPDATE_FLAG f;
  f.raise(UPD_DIGITAL_WAVE);
  EXPECT_EQ(img().doUpdateHardware(&f, 0), 0);
  EXPECT_FALSE(f.isPending(UPD_DIGITAL_WAVE));
  EXPECT_TRUE(rig.fpga.bursts(2).empty());
}

TEST_F(DigitalWaveTest, ClippedToTheSegmentsUnits) {
  withDigitalBoard();
  img().m_digitalWave.setDutyCycle(50);
  // A user segment of 200 points (accepted with 67): 12 data units, 96 digital words.
  CsegInf& table = img().m_segInf[0];
  table.defineEntry(3, 200);
  ASSERT_EQ(lengthOf(0, 3), 200u);
  img().m_digitalWave.createDigitalWaveForm(100, 3, &img());
  EXPECT_EQ(digitalBurstWords(), (std::vector<std::uint64_t>{8 + 96}));
  // An undefined segment: nothing.
  rig.fpga.clearLog();
  img().m_digitalWave.createDigitalWaveForm(100, 40, &img());
  EXPECT_TRUE(rig.fpga.bursts(2).empty());
}

TEST_F(DigitalWaveTest, UpdateWritesTheActiveUserSegment) {
  withDigitalBoard();
  img().m_digitalWave.setDutyCycle(25);
  CsegInf& table = img().m_segInf[0];
  table.defineEntry(3, 384);
  table.setActiveUserSegment(3);
  SUPDATE_FLAG f;
  f.raise(UPD_DIGITAL_WAVE);
  EXPECT_EQ(img().doUpdateHardware(&f, 1), 0);
  EXPECT_TRUE(f.nothingPending());  // the re-programming it asked for is done too
  ASSERT_EQ(digitalBurstWords(), (std::vector<std::uint64_t>{8 + 192}));
  const std::uint32_t start = startOf(0, 3);
  EXPECT_EQ(rig.fpga.bursts(2)[0].startUnit, start);
  EXPECT_EQ(digitalWord(start, 47), 0xFFFFFFFFu);  // k = 25 x 192 / 100 = 48
  EXPECT_EQ(digitalWord(start, 48), 0u);
}

}  // namespace
