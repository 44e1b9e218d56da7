// A composition on the simulated instrument: the image's composer writes through its
// download adapter into a user segment, read back from the waveform memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/CWaveComposer.h"
#include "firmware/waveunits/tests/composer/SineGolden.h"

namespace composer_test {
namespace {

// Reaches into the image built by CmdsTest: the first composer of the manager and the download
// adapter. Writes therefore land in the simulated waveform memory that rig.fpga reads back.
class ComposerImageTest : public cmds_test::CmdsTest {
 protected:
  CWaveComposer& composer() { return img().m_wavCmpsr[0]; }
  IDwlArbMem& mem() { return img().m_dwlAdapter; }
};

TEST_F(ComposerImageTest, SineIntoUserSegmentThroughTheAdapter) {
  constexpr std::uint32_t kPoints = 4096;
  constexpr std::uint32_t kStart = 2061;  // first unit of user segment 1 (table entry 3)
  const SineGolden& sine = sineGoldens().at(0);
  ASSERT_EQ(sine.points, kPoints);
  // Returns 1 because the count changes; the setter test shows 0 for an unchanged value and 2 for
  // a refused one.
  ASSERT_EQ(composer().SetNumOfPoints(kPoints), 1);
  ASSERT_EQ(composer().StartComposeWave(1, 3, DWM_DUPLICATE, mem(), 0x200), 0);
  EXPECT_EQ(composer().GetCurrCount(1), 0u);
  // Each chunk advances the count by 1024 points, so 4096 points take this call and three more.
  ASSERT_EQ(composer().ComposeNextChunk(1, mem()), 0);
  EXPECT_EQ(composer().GetCurrCount(1), 1024u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(composer().ComposeNextChunk(1, mem()), 0);
  EXPECT_TRUE(composer().IsFinished(1));
  ASSERT_EQ(composer().EndComposeWave(1, mem()), 0);
  // After the end the count reads 0xFFFFFFFF, the same state the other tests name kNoWriter.
  EXPECT_EQ(composer().GetCurrCount(1), 0xFFFFFFFFu);

  const CRAMSegEntry* entry = img().m_segInf[0].GetRamSegEntry(3);
  ASSERT_TRUE(entry->isDefined());
  EXPECT_EQ(entry->getLength(), kPoints);
  ASSERT_EQ(entry->getStartAdd(), kStart);
  // Reads 4096/16 + 1 = 257 units of 32 words: one lead-in unit, then 256 units that each carry 16
  // points of both channels.
  const std::vector<std::uint16_t> units = rig.fpga.memoryUnits(0, kStart, kPoints / 16 + 1);
  // Both halves of every unit (words 0-15 channel 2, 16-31 channel 1) hold the sine
  // after the lead-in unit.
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE(half == 0 ? "channel 2" : "channel 1");
    std::vector<std::uint16_t> got;
    for (std::uint32_t u = 1; u <= kPoints / 16; ++u) {
      // Point 16*(u-1)+k of a half sits at word 32*u + 16*half + k; e.g. point 0 of channel 1 is
      // units[48].
      for (std::uint32_t k = 0; k < 16; ++k) got.push_back(units[32 * u + 16 * half + k]);
    }
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(units[16 * half + k], 2048) << "lead-in";
    for (std::uint32_t i = 0; i < kPoints; ++i) {
      // uint16_t operands promote to int, so the difference can be negative and abs measures it.
      // The tolerance of one code matches the writer test against the same numpy evaluation.
      ASSERT_LE(std::abs(got[i] - sine.codes[i]), 1) << "point " << i;
    }
    // At phase 0 the sine starts at mid-scale and spans the full 12-bit range from 0 to 4095.
    EXPECT_EQ(got[0], 2048);
    EXPECT_EQ(*std::min_element(got.begin(), got.end()), 0);
    EXPECT_EQ(*std::max_element(got.begin(), got.end()), 4095);
  }
}

TEST_F(ComposerImageTest, StartRefusals) {
  std::uint16_t rc = 0;
  // High below low: the start returns 112 and leaves no writer. stderr is captured only to keep
  // the error line out of the test output.
  composer().SetWavHiLevel(-100, 1);
  composer().SetWavLoLevel(100, 1);
  testing::internal::CaptureStderr();
  rc = composer().StartComposeWave(1, 3, DWM_DUPLICATE, mem(), 0x200);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 112);
  EXPECT_EQ(composer().GetCurrCount(1), 0xFFFFFFFFu);

  // Restores the levels, so the only fault left is 600 cycles, which is refused with 113. After
  // the reset the point count is back to 1024, so the 512-cycle start finishes in one chunk.
  composer().ResetParams(1, true);
  ASSERT_EQ(composer().SetNumCycles(600, 0, 1), 1);
  testing::internal::CaptureStderr();
  rc = composer().StartComposeWave(1, 3, DWM_DUPLICATE, mem(), 0x200);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 113);
  ASSERT_EQ(composer().SetNumCycles(512, 0, 1), 1);
  EXPECT_EQ(composer().StartComposeWave(1, 3, DWM_DUPLICATE, mem(), 0x200), 0);
  EXPECT_EQ(composer().ComposeNextChunk(1, mem()), 0);
  EXPECT_TRUE(composer().IsFinished(1));
  EXPECT_EQ(composer().EndComposeWave(1, mem()), 0);
}

}  // namespace
}  // namespace composer_test
