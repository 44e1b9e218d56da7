#pragma once
// The standard-waveform managers on the simulated instrument: an executor started as at
// power-up, its image with both segment tables and the register bank, and read-backs of
// the simulated memory of each bank.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/waveunits/CStdWaveManag.h"

namespace stdwave_test {

class StdWaveTest : public cmds_test::CmdsTest {
 protected:
  CStdWaveManag& mgr(std::uint16_t part) { return img().m_stdWave[part]; }
  // Sets the frequency and builds the part's standard wave.
  void build(std::uint16_t part, double f) {
    ASSERT_NE(mgr(part).setFreq(f), 2);
    mgr(part).createStdWaveForm(part, &img());
  }
  // The 16 samples of one channel-in-part in one memory unit (words 0-15 channel 0,
  // 16-31 channel 1), 12-bit codes.
  std::vector<std::uint16_t> unitSamples(int bank, std::uint32_t unit, std::uint16_t chan) {
    const auto w = rig.fpga.memoryUnits(bank, unit, 1);
    std::vector<std::uint16_t> out;
    for (int i = 0; i < 16; ++i) out.push_back(static_cast<std::uint16_t>(w[chan * 16 + i] & 0x0FFF));
    return out;
  }
  // Samples of a segment's data: `points` points from the unit after its prefix.
  std::vector<std::uint16_t> segmentSamples(int bank, std::uint32_t startUnit, std::uint32_t points,
                                            std::uint16_t chan) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t u = 0; u < points / 16; ++u) {
      const auto s = unitSamples(bank, startUnit + 1 + u, chan);
      out.insert(out.end(), s.begin(), s.end());
    }
    return out;
  }
  std::uint32_t startOf(std::uint16_t part, std::uint16_t seg) {
    const CRAMSegEntry* e = img().m_segInf[part].GetRamSegEntry(seg);
    return e != nullptr ? e->getStartAdd() : 0xFFFFFFFFu;
  }
  std::uint32_t lengthOf(std::uint16_t part, std::uint16_t seg) {
    const CRAMSegEntry* e = img().m_segInf[part].GetRamSegEntry(seg);
    return e != nullptr ? e->getLength() : 0;
  }
  // One period of a shape object for a firmware channel, repeated `reps` times.
  static std::vector<std::uint16_t> periods(CArbWaveBase& shape, std::uint32_t len, std::uint16_t fwChannel,
                                            std::uint32_t reps = 1) {
    std::vector<std::uint16_t> one(len);
    shape.CreateWaveShape(len, one.data(), fwChannel);
    std::vector<std::uint16_t> out;
    for (std::uint32_t r = 0; r < reps; ++r) out.insert(out.end(), one.begin(), one.end());
    return out;
  }
};

}  // namespace stdwave_test
