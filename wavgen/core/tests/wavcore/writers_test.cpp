// Sample sinks and the cached carrier cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "wavgen/core/CGenSampWriter.h"
#include "wavgen/core/CSampBlockWriter.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/CWaveCycleBuff.h"

namespace KavorElectronics::WavGen {
namespace {

// Fills slots a writer must not touch, so a stray write shows up as a changed value.
constexpr uint16_t kUnwritten = 0xBEEF;

TEST(SampBuffWriter, FillsLinearlyUntilFull) {
  CSampBuffWriter w;
  // With no buffer bound the writer reports full, so a loop guarded by IsFull writes nothing.
  EXPECT_TRUE(w.IsFull());  // nothing bound
  w.Init(nullptr, 1024);
  EXPECT_TRUE(w.IsFull());
  // One slot beyond the 1024 bound checks that the writer stops exactly at the count.
  std::vector<uint16_t> buf(1025, kUnwritten);
  w.Init(buf.data(), 1024);
  uint32_t n = 0;
  while (!w.IsFull()) w.WriteNextSample(static_cast<uint16_t>(n++));
  EXPECT_EQ(n, 1024u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1023], 1023);
  EXPECT_EQ(buf[1024], kUnwritten);
  // Little-endian words in the buffer.
  w.Init(buf.data(), 1);
  w.WriteNextSample(0x1234);
  unsigned char bytes[2];
  // The check reads the stored word byte by byte, so it expects the low byte 0x34 first.
  std::memcpy(bytes, buf.data(), 2);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
}

TEST(SampBlockWriter, SkipsAGapAfterEveryBlock) {
  // Blocks of 16 samples with 16 skipped slots after each: 32 samples go to slots 0-15 and 32-47.
  CSampBlockWriter w(16, 16);
  EXPECT_TRUE(w.IsFull());
  std::vector<uint16_t> buf(80, kUnwritten);
  w.Init(buf.data(), 32);  // a sample count: 32 samples over 64 slots
  uint16_t n = 0;
  while (!w.IsFull()) w.WriteNextSample(n++);
  EXPECT_EQ(n, 32);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], i) << i;
  for (int i = 16; i < 32; ++i) EXPECT_EQ(buf[i], kUnwritten) << i;
  for (int i = 32; i < 48; ++i) EXPECT_EQ(buf[i], i - 16) << i;
  // Slots after the last block stay untouched, so the buffer only needs to reach the end of the
  // last block.
  for (int i = 48; i < 80; ++i) EXPECT_EQ(buf[i], kUnwritten) << i;

  // Bound again: a new block starts at slot 0 of the new buffer.
  std::vector<uint16_t> next(64, kUnwritten);
  // A new buffer restarts the pattern at slot 0: samples 32-47 go to slots 0-15 and 48 onward go
  // from slot 32.
  w.Init(next.data(), 32);
  EXPECT_FALSE(w.IsFull());
  while (!w.IsFull()) w.WriteNextSample(n++);
  EXPECT_EQ(next[0], 32);
  EXPECT_EQ(next[15], 47);
  EXPECT_EQ(next[16], kUnwritten);
  EXPECT_EQ(next[32], 48);
  w.Init(nullptr, 32);
  EXPECT_TRUE(w.IsFull());
}

TEST(SampBlockWriter, OtherBlockAndGapLengths) {
  // Blocks of 4 with gaps of 2: 10 samples fill slots 0-3, 6-9 and 12-13, leaving 4, 5, 10, 11, 14
  // and 15 unwritten.
  CSampBlockWriter w(4, 2);
  std::vector<uint16_t> buf(16, kUnwritten);
  w.Init(buf.data(), 10);  // 10 samples over 10 + 2 x 2 slots
  uint16_t n = 0;
  while (!w.IsFull()) w.WriteNextSample(n++);
  const std::vector<uint16_t> expect = {0, 1,          2,          3, kUnwritten, kUnwritten, 4,         5, 6,
                                        7, kUnwritten, kUnwritten, 8, 9,          kUnwritten, kUnwritten};
  EXPECT_EQ(buf, expect);
}

// Global because the callback is a plain function that receives only the sample.
std::vector<uint16_t> gSent;
void Collect(uint16_t s) { gSent.push_back(s); }

TEST(GenSampWriter, CountsAndForwards) {
  CGenSampWriter w;
  EXPECT_TRUE(w.IsFull());
  w.Init(nullptr, 3);  // counts, sends nowhere
  while (!w.IsFull()) w.WriteNextSample(7);
  EXPECT_EQ(w.Written(), 3u);
  gSent.clear();
  w.Init(&Collect, 2);
  while (!w.IsFull()) w.WriteNextSample(static_cast<uint16_t>(gSent.size() + 10));
  EXPECT_EQ(gSent, (std::vector<uint16_t>{10, 11}));
}

int gFills = 0;
void CountingFill(double* buf, uint32_t n, double phase, WaveShapeType shape) {
  ++gFills;
  // The output mixes phase, index and shape, so the test can tell which request filled the cache:
  // phase 90 at index 3 gives 93.0.
  for (uint32_t i = 0; i < n; ++i) buf[i] = phase + i + 1000.0 * shape;
}

class WaveCycleBuff : public ::testing::Test {
 protected:
  void SetUp() override { gFills = 0; }
  CWaveCycleBuff b_;
};

TEST_F(WaveCycleBuff, BuildsOnceAndReusesItsMemory) {
  EXPECT_EQ(b_.WavCycle(), nullptr);
  b_.Build(8, 90.0, WaveShape::Sine, &CountingFill);
  // An identical request reuses the cached cycle, so the fill runs only once.
  b_.Build(8, 90.0, WaveShape::Sine, &CountingFill);
  EXPECT_EQ(gFills, 1);
  ASSERT_NE(b_.WavCycle(), nullptr);
  EXPECT_EQ(b_.WavCycle()[3], 93.0);
  const double* first = b_.WavCycle();

  // A new phase refills the same memory instead of allocating again.
  b_.Build(8, 0.0, WaveShape::Sine, &CountingFill);  // new phase: refilled in place
  EXPECT_EQ(gFills, 2);
  EXPECT_EQ(b_.WavCycle(), first);
  EXPECT_EQ(b_.WavCycle()[3], 3.0);

  b_.Build(8, 0.0, WaveShape::Ramp, &CountingFill);  // new shape
  EXPECT_EQ(gFills, 3);
  EXPECT_EQ(b_.WavCycle()[0], 3000.0);

  // The array is kept while the new count is at least half the capacity; below that it is
  // reallocated to the exact count, as with 3.
  b_.Build(5, 0.0, WaveShape::Sine, &CountingFill);  // 5 >= 8 / 2: kept
  EXPECT_EQ(b_.Capacity(), 8u);
  EXPECT_EQ(b_.Count(), 5u);
  b_.Build(3, 0.0, WaveShape::Sine, &CountingFill);  // 3 < 8 / 2: shrunk
  EXPECT_EQ(b_.Capacity(), 3u);
  b_.Build(12, 0.0, WaveShape::Sine, &CountingFill);  // grown
  EXPECT_EQ(b_.Capacity(), 12u);
  EXPECT_EQ(b_.WavCycle()[11], 11.0);

  // A count of 0 releases the array, and a null fill function leaves nothing cached.
  b_.Build(0, 0.0, WaveShape::Sine, &CountingFill);
  EXPECT_EQ(b_.WavCycle(), nullptr);
  EXPECT_EQ(b_.Capacity(), 0u);
  b_.Build(4, 0.0, WaveShape::Sine, nullptr);  // no writer: nothing cached
  EXPECT_EQ(b_.WavCycle(), nullptr);
}

TEST_F(WaveCycleBuff, CopiesAreIndependent) {
  b_.Build(6, 45.0, WaveShape::Triangle, &CountingFill);
  // The copy allocates its own array and carries phase and shape, so the same request on it needs
  // no refill.
  CWaveCycleBuff c(b_);
  ASSERT_NE(c.WavCycle(), nullptr);
  EXPECT_NE(c.WavCycle(), b_.WavCycle());
  EXPECT_EQ(c.WavCycle()[5], b_.WavCycle()[5]);
  EXPECT_EQ(c.Param(), 45.0);
  EXPECT_EQ(c.Shape(), WaveShape::Triangle);
  // The copy is a valid cache: the same request does not refill.
  c.Build(6, 45.0, WaveShape::Triangle, &CountingFill);
  EXPECT_EQ(gFills, 1);

  const CWaveCycleBuff empty;
  // Copying from an empty buffer releases the array; copying a buffer onto itself leaves it
  // unchanged.
  c.Copy(empty);
  EXPECT_EQ(c.WavCycle(), nullptr);
  EXPECT_EQ(c.Capacity(), 0u);
  b_.Copy(b_);
  EXPECT_EQ(b_.Count(), 6u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
