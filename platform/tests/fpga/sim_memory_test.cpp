/*
 * Tests how the simulated FPGA stores pattern-memory bursts written through a bank's data port. A
 * segment record written through the table port gives the start and stop units, and a latch opens
 * the window. Data words are then stored unit by unit until the burst's six closing zeros, which
 * are counted as overrun. The checks cover burst bookkeeping, read-back with poison words,
 * neighbouring units left intact, the digital bank's unit size, ignored writes, the 21-bit wrap of
 * unit numbers, and writeRun matching single writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/fpga/simulated_fpga.h"

namespace {

using platform::fpga::SimulatedFpga;

// Each bank is addressed from its register base, and the port offsets below are added to it.
constexpr std::uint16_t kBank0 = 0x1400;
constexpr std::uint16_t kBank2 = 0x0100;

// What the memory writer does to a bank: table-port bit, one segment record, latch.
class MemoryBurstTest : public ::testing::Test {
 protected:
  void segmentRecord(std::uint16_t b, std::uint32_t start, std::uint32_t stop, std::uint16_t rw) {
    // The control value at base+0x10 goes from 0xF64x to 0xF65x to open the table port. Five
    // record words follow at base+0x18, and 0xF64x closes the port. Start's 21 bits fill word 0
    // and the low 5 bits of word 1; stop's low 11 bits fill the rest of word 1 and its next 10
    // bits word 2.
    fpga.write(b + 0x10, static_cast<std::uint16_t>(0xF640 | rw));
    fpga.write(b + 0x10, static_cast<std::uint16_t>(0xF650 | rw));
    const std::uint16_t words[5] = {static_cast<std::uint16_t>(start & 0xFFFF),
                                    static_cast<std::uint16_t>(((start >> 16) & 0x1F) | ((stop & 0x7FF) << 5)),
                                    static_cast<std::uint16_t>((stop >> 11) & 0x3FF), 0, 0};
    for (auto w : words) fpga.write(b + 0x18, w);
    fpga.write(b + 0x10, static_cast<std::uint16_t>(0xF640 | rw));
  }
  void openWrite(std::uint16_t b, std::uint32_t start, std::uint32_t stop) {
    // Write mode uses rw 2 and pulses 0x0010 on base+0x08 to latch the window; openRead uses rw 1
    // and the 0x8030 then 0x8020 pair.
    segmentRecord(b, start, stop, 0x2);
    fpga.write(b + 0x08, 0x0010);
    fpga.write(b + 0x08, 0x0000);
  }
  void openRead(std::uint16_t b, std::uint32_t start, std::uint32_t stop) {
    segmentRecord(b, start, stop, 0x1);
    fpga.write(b + 0x08, 0x8030);
    fpga.write(b + 0x08, 0x8020);
  }
  void writeWords(std::uint16_t b, const std::vector<std::uint16_t>& words, bool closingZeros = true) {
    for (auto w : words) fpga.write(b + 0x04, w);
    if (closingZeros) {
      // Six zero words follow the data by default: the overrun a burst ends with.
      for (int i = 0; i < 6; ++i) fpga.write(b + 0x04, 0);
    }
  }
  static std::vector<std::uint16_t> pattern(std::size_t n, std::uint16_t seed) {
    std::vector<std::uint16_t> v(n);
    // Word i is seed + 3i + 1, so neighbouring words differ and each pattern is recognisable.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(seed + 3 * i + 1);
    return v;
  }

  SimulatedFpga fpga;
};

TEST_F(MemoryBurstTest, SegmentOf192PointsIsThirteenUnitsWithSixWordsOverrun) {
  // 416 words are 13 units of 32 words. The window 2061..2072 spans 12 units of 16 points, and the
  // extra unit lands past the stop, so the reported range is (2061, 2073).
  const auto data = pattern(13 * 32, 0x100);
  openWrite(kBank0, 2061, 2072);  // 192 points: stop = start + 12 - 1
  writeWords(kBank0, data);

  const auto bursts = fpga.bursts(0);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].startUnit, 2061u);
  EXPECT_EQ(bursts[0].stopUnit, 2072u);
  EXPECT_EQ(bursts[0].wordsStored, 416u);
  EXPECT_EQ(bursts[0].unitsTouched(32), 13u);  // one prefix unit past the stop unit
  EXPECT_EQ(bursts[0].overrun, 6u);
  EXPECT_EQ(fpga.memoryUnits(0, 2061, 13), data);
  const auto ranges = fpga.memoryRanges(0);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], std::make_pair(2061u, 2073u));

  // Read back through the port: the first read of each pair is poison.
  openRead(kBank0, 2061, 2072);
  std::vector<std::uint16_t> back;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // In read mode each value takes two port reads: the first answers kReadPoison and the second
    // the stored word.
    EXPECT_EQ(fpga.read(kBank0 + 0x04), platform::fpga::kReadPoison);
    back.push_back(fpga.read(kBank0 + 0x04));
  }
  EXPECT_EQ(back, data);
  for (int i = 0; i < 6; ++i) fpga.write(kBank0 + 0x04, 0);  // read mode: never stored
  EXPECT_EQ(fpga.memoryUnits(0, 2061, 13), data);
  EXPECT_EQ(fpga.ignoredDataWrites(0), 6u);
}

TEST_F(MemoryBurstTest, SixteenPointWindowLeavesTheNextUnitIntact) {
  // The first burst fills units 100 and 101. The second, with window 100..100 and exactly 32
  // words, rewrites only unit 100, so unit 101 keeps the second half of the first pattern.
  const auto before = pattern(2 * 32, 0x4000);
  openWrite(kBank0, 100, 101);
  writeWords(kBank0, before);
  const auto marker = pattern(32, 0x7000);
  openWrite(kBank0, 100, 100);
  writeWords(kBank0, marker);

  const auto mem = fpga.memoryUnits(0, 100, 2);
  EXPECT_EQ(std::vector<std::uint16_t>(mem.begin(), mem.begin() + 32), marker);
  EXPECT_EQ(std::vector<std::uint16_t>(mem.begin() + 32, mem.end()),
            std::vector<std::uint16_t>(before.begin() + 32, before.end()));
  const auto bursts = fpga.bursts(0);
  ASSERT_EQ(bursts.size(), 2u);
  EXPECT_EQ(bursts[1].wordsStored, 32u);
  EXPECT_EQ(bursts[1].overrun, 6u);
}

TEST_F(MemoryBurstTest, DigitalBankTakesSixteenPortWordsPerUnit) {
  // 224 points: 8 prefix words and 112 pattern words of 32 bits = 240 port writes.
  std::vector<std::uint16_t> portWords;
  for (std::uint32_t i = 0; i < 120; ++i) {
    const std::uint32_t w = 0xA5000000u | i;
    portWords.push_back(static_cast<std::uint16_t>(w & 0xFFFF));
    portWords.push_back(static_cast<std::uint16_t>(w >> 16));
  }
  openWrite(kBank2, 40, 40 + 14 - 1);
  writeWords(kBank2, portWords);
  const auto bursts = fpga.bursts(2);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].unitsTouched(16), 15u);
  EXPECT_EQ(bursts[0].overrun, 6u);
  EXPECT_EQ(fpga.memoryUnits(2, 40, 15), portWords);
  EXPECT_EQ(fpga.memoryRanges(2).front(), std::make_pair(40u, 54u));
}

TEST_F(MemoryBurstTest, EndingZerosThatAreDataAreKeptWhenMoreFollows) {
  // Zeros inside the data are committed once more words arrive; only the burst's last
  // six zeros are dropped, and a burst without them keeps all its words.
  std::vector<std::uint16_t> data(64, 0);
  // Only the first word is nonzero, so 63 data zeros follow it. Only the six closing zeros after
  // them are dropped, leaving all 64 words stored.
  data[0] = 7;
  openWrite(kBank0, 10, 10);
  writeWords(kBank0, data);
  EXPECT_EQ(fpga.bursts(0).back().wordsStored, 64u);

  const auto tail = pattern(32, 9);
  openWrite(kBank0, 20, 20);
  // Without closing zeros the burst stays open until bursts() ends it, so all 32 words count and
  // the overrun is 0.
  writeWords(kBank0, tail, /*closingZeros=*/false);
  const auto b = fpga.bursts(0).back();  // the inspection ends the burst
  EXPECT_EQ(b.wordsStored, 32u);
  EXPECT_EQ(b.overrun, 0u);
  EXPECT_EQ(fpga.memoryUnits(0, 20, 1), tail);
}

TEST_F(MemoryBurstTest, WritesWithoutALatchedWindowOrInReadModeAreNotStored) {
  // A table-control write without a record or latch leaves no window, so this data write is
  // ignored, and so is the later write in read mode.
  fpga.write(kBank0 + 0x10, 0x0002);
  fpga.write(kBank0 + 0x04, 0x1234);  // write mode, but no window latched yet
  openRead(kBank0, 5, 5);
  fpga.write(kBank0 + 0x04, 0x5678);
  EXPECT_TRUE(fpga.memoryRanges(0).empty());
  EXPECT_EQ(fpga.ignoredDataWrites(0), 2u);
}

TEST_F(MemoryBurstTest, UnitNumbersWrapAtTwentyOneBits) {
  const auto data = pattern(32, 1);
  // The record keeps only the low 21 bits of the unit number, so (1 << 21) + 3 stores its data at
  // unit 3.
  openWrite(kBank0, (1u << 21) + 3, (1u << 21) + 3);  // the record keeps 21 bits
  writeWords(kBank0, data);
  EXPECT_EQ(fpga.memoryUnits(0, 3, 1), data);
}

// A run of port words under one call is the same as the words one by one: memory,
// bursts, held closing zeros, ignored writes and the access log with its numbering.
TEST(MemoryRunTest, RunsAndSingleWritesLeaveTheSameState) {
  struct Case {
    const char* name;
    std::vector<std::size_t> runs;  // lengths of the runs the words come in
    std::size_t logCapacity;
  };
  const Case cases[] = {
      {"short runs across the held words", {1, 2, 3, 5, 7, 6, 100}, 1u << 20},
      {"one long run", {900}, 1u << 20},
      {"runs longer than the log", {300, 1, 599}, 64},
      {"across a page and the end of memory", {2500, 124}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t total = 0;
    for (std::size_t n : c.runs) total += n;
    std::vector<std::uint16_t> words(total + 6, 0);
    for (std::size_t i = 0; i < total; ++i) words[i] = static_cast<std::uint16_t>(i * 7 + 1);
    // The last case starts 40 units below 1 << 21, so its 2624 words (82 units) run past the end
    // of memory and wrap.
    const std::uint32_t start = c.runs.size() == 2 && c.runs[1] == 124 ? (1u << 21) - 40 : 2061;

    platform::fpga::SimulatedFpgaConfig config;
    config.logCapacity = c.logCapacity;
    SimulatedFpga single(config), runs(config);
    for (SimulatedFpga* f : {&single, &runs}) {
      // Both instances get the same ignored write, record and latch, so only the way the data
      // words arrive differs between them.
      f->write(kBank0 + 0x04, 0x1111);  // not in write mode: ignored
      f->write(kBank0 + 0x10, static_cast<std::uint16_t>(0xF642));
      f->write(kBank0 + 0x10, static_cast<std::uint16_t>(0xF652));
      const std::uint16_t record[5] = {static_cast<std::uint16_t>(start & 0xFFFF),
                                       static_cast<std::uint16_t>((start >> 16) & 0x1F), 0, 0, 0};
      for (auto w : record) f->write(kBank0 + 0x18, w);
      f->write(kBank0 + 0x10, static_cast<std::uint16_t>(0xF642));
      f->write(kBank0 + 0x08, 0x0010);
      f->write(kBank0 + 0x08, 0x0000);
    }
    for (std::uint16_t w : words) single.write(kBank0 + 0x04, w);
    std::size_t at = 0;
    for (std::size_t n : c.runs) {
      runs.writeRun(kBank0 + 0x04, words.data() + at, n);
      at += n;
    }
    runs.writeRun(kBank0 + 0x04, words.data() + at, 6);  // the closing zeros

    // Capacities of 64 and 1000 make the log drop entries, so the check compares the dropped
    // counts as well as the sequence numbers of the entries kept.
    EXPECT_EQ(runs.logDropped(), single.logDropped());
    const auto a = single.log(), b = runs.log();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(std::tie(a[i].seq, a[i].kind, a[i].address, a[i].value),
                std::tie(b[i].seq, b[i].kind, b[i].address, b[i].value))
          << i;
    }
    EXPECT_EQ(runs.slot(kBank0 + 0x04), single.slot(kBank0 + 0x04));
    EXPECT_EQ(runs.memoryRanges(0), single.memoryRanges(0));
    // total / 32 + 2 units covers the data and the unit written past it.
    const std::uint32_t units = static_cast<std::uint32_t>(total / 32 + 2);
    EXPECT_EQ(runs.memoryUnits(0, start, units), single.memoryUnits(0, start, units));
    const auto ba = single.bursts(0), bb = runs.bursts(0);
    ASSERT_EQ(ba.size(), bb.size());
    for (std::size_t i = 0; i < ba.size(); ++i) {
      EXPECT_EQ(std::tie(ba[i].startUnit, ba[i].wordsStored, ba[i].overrun),
                std::tie(bb[i].startUnit, bb[i].wordsStored, bb[i].overrun));
    }
    EXPECT_EQ(runs.ignoredDataWrites(0), single.ignoredDataWrites(0));
  }
}

}  // namespace
