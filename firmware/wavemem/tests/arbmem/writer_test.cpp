// Segments written into the simulated memory, the window opening and the bank stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "firmware/hardware/DeviceOptions.h"
#include "firmware/wavemem/tests/arbmem/ArbMemFixture.h"

namespace arbmem_test {
namespace {

using platform::fpga::RecordKind;

TEST_F(ArbMemTest, WholeSegmentWithMarkers) {
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);  // user segment 1 at unit 2061
  const auto a = ramp(192, 0x100, 7);
  const auto b = ramp(192, 0x800, 13);
  const std::uint64_t before = clock.nowMs();
  arb.writeArbMemory(0, 3, 192, a.data(), b.data(), &img());

  // Prefix and twelve data units in group order; both markers (position 0, width 4) in
  // words 30 and 31 of the first data unit.
  const auto mem = units(2061, 13);
  for (int w = 0; w < 32; ++w) EXPECT_EQ(mem[w], w < 16 ? a[0] : b[0]) << "prefix word " << w;
  for (std::size_t d = 0; d < 12; ++d) {
    for (std::size_t w = 0; w < 32; ++w) {
      const std::uint16_t sample = w < 16 ? a[16 * d + w] : b[16 * d + w - 16];
      const std::uint16_t markers = d == 0 && (w == 30 || w == 31) ? 0x3000 : 0;
      EXPECT_EQ(mem[32 * (d + 1) + w], sample | markers) << d << "/" << w;
    }
  }
  EXPECT_EQ(rig.fpga.memoryRanges(0), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2061, 2073}}));
  const auto bursts = rig.fpga.bursts(0);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].wordsStored, 416u);
  EXPECT_EQ(bursts[0].overrun, 6u);

  const auto recs = rig.fpga.tableRecords(0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, RecordKind::Segment);
  EXPECT_EQ(recs[0].start(), 2061u);
  EXPECT_EQ(recs[0].stop(), 2072u);
  EXPECT_EQ(recs[0].count(), 0u);
  EXPECT_EQ(recs[0].flags(), 0);
  EXPECT_EQ(recs[0].modes.r10 & 0xFFE0, 0xF640);  // sequencer mode 1

  // The bank was stopped first (run enable dropped ... +0x08 bit 0 set, 10 ms), then the
  // window opened, then 422 data-port words.
  const auto addrs = writeAddresses();
  const auto data = std::find(addrs.begin(), addrs.end(), 0x1404);
  ASSERT_NE(data, addrs.end());
  EXPECT_EQ(std::count(addrs.begin(), addrs.end(), 0x1404), 422);
  const auto& window = windowWritesBank0();
  ASSERT_GE(data - addrs.begin(), static_cast<std::ptrdiff_t>(window.size()));
  EXPECT_EQ(std::vector<std::uint16_t>(data - window.size(), data), window);
  const auto writes = rig.fpga.writes();
  EXPECT_EQ(writes.front().address, 0x1408);
  EXPECT_EQ(writes.front().value & 0x0100, 0);  // run enable off
  const auto& lastStop = writes[static_cast<std::size_t>(data - addrs.begin()) - window.size() - 1];
  EXPECT_EQ(lastStop.address, 0x1408);
  EXPECT_EQ(lastStop.value & 0x0001, 0x0001);
  EXPECT_EQ(clock.nowMs() - before, 10u);
  EXPECT_EQ(rig.fpga.writesTo(0x1848).size(), 0u);

  // A second segment: the part is still stopped, the window opens alone.
  ASSERT_EQ(img().m_segInf[0].defineEntry(4, 192), 0);
  rig.fpga.clearLog();
  arb.writeArbMemory(0, 4, 192, a.data(), b.data(), &img());
  const auto again = writeAddresses();
  ASSERT_GE(again.size(), window.size());
  EXPECT_EQ(std::vector<std::uint16_t>(again.begin(), again.begin() + window.size()), window);
  EXPECT_EQ(units(2074)[0], a[0]);
}

TEST_F(ArbMemTest, WindowForReadingAndThePartsOfTheWindow) {
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);
  img().m_settings.prepHw4Settings(0, &img());
  rig.fpga.clearLog();
  ASSERT_TRUE(arb.prepareHW4write(0, 3, CHardArbMem::kRead, &img()));
  EXPECT_EQ(writeAddresses(), windowWritesBank0());
  const auto r08 = rig.fpga.writesTo(0x1408);
  // Idle: bit 15 set; read: bits 5 and 15; bit 14 cleared; address latch bit 2; pulse.
  ASSERT_EQ(r08.size(), 7u);
  EXPECT_EQ(r08[2] & 0x8020, 0x8020);
  EXPECT_EQ(r08[3] & 0x4000, 0);
  EXPECT_EQ(r08[4] & 0x0084, 0x0004);
  EXPECT_EQ(r08[5] & 0x0010, 0x0010);
  EXPECT_EQ(r08[6] & 0x0010, 0);
  EXPECT_EQ(rig.fpga.writesTo(0x1428).back() & 0x4000, 0x4000);
  EXPECT_EQ(rig.fpga.writesTo(0x1448).back() & 0x0020, 0);
  // The given window of the five-argument form.
  rig.fpga.clearLog();
  ASSERT_TRUE(arb.prepareHW4write(1, 5000u, 64u, CHardArbMem::kWrite, &img()));
  ASSERT_EQ(rig.fpga.tableRecords(1).size(), 1u);
  EXPECT_EQ(rig.fpga.tableRecords(1)[0].start(), 5000u);
  EXPECT_EQ(rig.fpga.tableRecords(1)[0].stop(), 5003u);
  // Bad access modes and parts open nothing.
  rig.fpga.clearLog();
  EXPECT_FALSE(arb.prepareHW4write(0, 3, 0, &img()));
  EXPECT_FALSE(arb.prepareHW4write(3, 3, CHardArbMem::kWrite, &img()));
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(ArbMemTest, DigitalWindowUsesPartZerosEntryOnBankTwo) {
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 256), 0);
  ASSERT_TRUE(arb.prepareHW4write(2, 3, CHardArbMem::kWrite, &img()));
  const auto recs = rig.fpga.tableRecords(2);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].start(), 2061u);
  EXPECT_EQ(recs[0].stop(), 2061u + 15);
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
  EXPECT_EQ(rig.fpga.writesTo(0x0108).back() & 0x0100, 0x0100);  // the digital bank runs
}

class ThrowingClock final : public platform::IClock {
 public:
  std::uint64_t nowMs() const override { return 0; }
  void sleepMs(std::uint32_t) override { throw std::runtime_error("clock failure"); }
};

TEST_F(ArbMemTest, AWindowThatDidNotOpenGetsNoData) {
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);
  const auto a = ramp(2048, 0, 1);
  testing::internal::CaptureStderr();
  // A segment the table does not have: nothing at all reaches the bank.
  arb.writeArbMemory(0, 33013, 192, a.data(), a.data(), &img());
  arb.writeArbMemory1(0, 33013, 192, a.data(), 192, a.data(), 192, &img());
  arb.writePartArbMemory(0, 33013, 192, 0, a.data(), &img());
  arb.writeArbMemory(0, 33013, 192, a.data(), &img());
  EXPECT_TRUE(rig.fpga.writes().empty());
  // The bank stop fails inside the settings layer: the window stays shut.
  {
    ThrowingClock failing;
    platform::ScopedClock failScope(failing);
    arb.writeArbMemory(0, 3, 192, a.data(), a.data(), &img());
    arb.writeArbMemory1(0, 3, 192, a.data(), 192, a.data(), 192, &img());
  }
  platform::setClock(&clock);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(rig.fpga.writesTo(0x1404).empty());
  EXPECT_TRUE(rig.fpga.tableRecords(0).empty());
  EXPECT_FALSE(img().m_settings.m_mustWrite[0]);
  EXPECT_NE(err.find("ERR: CSettings::prepHw4Settings() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("): clock failure.\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ERR: CHardArbMem::writeArbMemory() (line "), std::string::npos) << err;
}

TEST_F(ArbMemTest, CyclicWriter) {
  struct Case {
    const char* what;
    std::uint32_t len, len1, len2;
    bool nullSecond;
    std::vector<std::uint32_t> blockWords;  // words of each data-port block (whole groups only)
  };
  const Case cases[] = {
      {"63 groups: one block", 1008, 1008, 1008, false, {2048}},
      {"127 groups: a second block of 64", 2032, 2032, 2032, false, {2048, 2048}},
      {"a 40-sample source", 64, 40, 64, false, {160}},
      {"a null second source", 48, 48, 0, true, {128}},
      {"a length that is not a multiple of 16", 40, 40, 40, false, {96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start("C");
    ASSERT_EQ(img().m_segInf[0].defineEntry(3, std::max<std::uint32_t>(c.len, 192)), 0);
    const auto a = ramp(c.len1, 0x100, 1);
    const auto b = ramp(c.len2, 0x900, 1);
    rig.fpga.clearLog();
    arb.writeArbMemory1(0, 3, c.len, a.data(), c.len1, c.nullSecond ? nullptr : b.data(), c.len2, &img());
    const auto bursts = rig.fpga.bursts(0);
    ASSERT_EQ(bursts.size(), 1u);
    std::uint32_t total = 0;
    for (std::uint32_t w : c.blockWords) total += w;
    EXPECT_EQ(bursts[0].wordsStored, total);
    EXPECT_EQ(bursts[0].overrun, 6u);
    const std::uint32_t groups = c.len / 16;
    const auto mem = units(2061, groups + 1);
    for (std::uint32_t d = 0; d < groups; ++d) {
      for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t i = 16 * d + k;
        const std::uint16_t markers = d == 0 && (k == 14 || k == 15) ? 0x3000 : 0;
        ASSERT_EQ(mem[32 * (d + 1) + k], a[i % c.len1]) << i;
        ASSERT_EQ(mem[32 * (d + 1) + 16 + k], (c.nullSecond ? 0x0800 : b[i % c.len2]) | markers) << i;
      }
    }
  }
}

TEST_F(ArbMemTest, PreBuiltGroups) {
  ASSERT_EQ(img().m_segInf[0].defineEntry(3, 192), 0);
  std::vector<std::uint16_t> groups(13 * 32);
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = static_cast<std::uint16_t>(i);
  arb.writePartArbMemory(0, 3, 192, 1, groups.data(), &img());
  ASSERT_EQ(rig.fpga.bursts(0).size(), 1u);
  EXPECT_EQ(rig.fpga.bursts(0)[0].wordsStored, 384u);
  EXPECT_EQ(units(2061)[5], 5);
  // The part is re-programmed and runs again.
  EXPECT_FALSE(img().m_settings.m_mustWrite[0]);
  ASSERT_FALSE(rig.fpga.writesTo(0x1408).empty());
  EXPECT_NE(rig.fpga.writesTo(0x1408).back() & 0x0100, 0);

  // Without the flag the part stays stopped.
  rig.fpga.clearLog();
  arb.writePartArbMemory(0, 3, 192, 0, groups.data(), &img());
  EXPECT_TRUE(img().m_settings.m_mustWrite[0]);
  EXPECT_EQ(rig.fpga.writesTo(0x1408).back() & 0x0100, 0);

  rig.fpga.clearLog();
  arb.writeArbMemory(0, 3, 192, groups.data(), &img());
  ASSERT_EQ(rig.fpga.bursts(0).size(), 1u);
  EXPECT_EQ(rig.fpga.bursts(0)[0].wordsStored, 416u);
  EXPECT_FALSE(img().m_settings.m_mustWrite[0]);
  EXPECT_NE(rig.fpga.writesTo(0x1408).back() & 0x0100, 0);
}

TEST_F(ArbMemTest, BankStopOnceUntilTheDeviceSettingsAreApplied) {
  Csettings& s = img().m_settings;
  const std::uint64_t t0 = clock.nowMs();
  s.prepHw4Settings(0, &img());
  const auto first = rig.fpga.writes();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(s.m_mustWrite[0]);
  rig.fpga.clearLog();
  s.prepHw4Settings(0, &img());
  EXPECT_TRUE(rig.fpga.writes().empty());

  s.prepHw4Settings(1, &img());
  s.prepHw4Settings(2, &img());
  EXPECT_EQ(rig.fpga.writesTo(0x1808).back() & 0x0101, 0x0001);  // run enable off, bit 0 set
  EXPECT_EQ(rig.fpga.writesTo(0x0108).back() & 0x0101, 0x0101);  // the digital bank runs
  EXPECT_EQ(rig.fpga.writesTo(0x1888).back() & 0x0003, 0);        // markers off
  EXPECT_TRUE(rig.fpga.writesTo(0x0188).empty());                 // the digital bank has none
  EXPECT_EQ(clock.nowMs() - t0, 20u);  // a pause for bank 0 and for bank 1, none for bank 2
  EXPECT_TRUE(s.m_mustWrite[1]);
  EXPECT_TRUE(s.m_mustWrite[2]);
  // Part 0's stop: run enable first, markers off, the trigger delay for 0, jump mode 0.
  EXPECT_EQ(first.front().address, 0x1408);
  const auto r88 = std::find_if(first.begin(), first.end(), [](const auto& a) { return a.address == 0x1488; });
  ASSERT_NE(r88, first.end());
  EXPECT_EQ(r88->value & 0x0003, 0);
  EXPECT_EQ(first.back().address, 0x1408);
  EXPECT_EQ(first.back().value & 0x0101, 0x0001);
}

TEST_F(ArbMemTest, OutputsOffByTheTrainOrByTheOutputPath) {
  // Relay bits: both channels of the part off in one train, the LEDs left alone.
  img().m_output[1].setOutputState(1);
  img().m_settings.TurnOutputStateOff(0, &img());
  auto trains = rig.fpga.trains();
  ASSERT_EQ(trains.size(), 1u);
  EXPECT_EQ(trains[0].strobe, 0x1000);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[0].bits, 42, 16) & 0x3u, 0u);
  EXPECT_TRUE(rig.fpga.writesTo(0x1050).empty());

  // The new on/off algorithm: only the channel that is on, through its output path and LED.
  SetDevOpts(kDevOptNewOutputOnOff);
  rig.fpga.clearLog();
  img().m_parallel.setOutputLeds(1, 1, 1);
  img().m_settings.TurnOutputStateOff(0, &img());
  img().m_settings.TurnOutputStateOff(1, &img());  // both off: nothing
  SetDevOpts(0);
  const auto leds = rig.fpga.writesTo(0x1050);
  ASSERT_EQ(leds.size(), 2u);
  EXPECT_EQ(leds[1] & 0x0003, 0);
  EXPECT_FALSE(rig.fpga.writesTo(0x1010).empty());
}

}  // namespace
}  // namespace arbmem_test
