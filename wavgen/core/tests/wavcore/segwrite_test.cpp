// The segment-writing context and the default start and end of writing.
#include <gtest/gtest.h>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/tests/wavcore/test_script.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::Ramp;
using testing::TestScript;
using Ctx = WriteSegs::SegWrCtx;

// Writes the given phase into every slot, so a test can read back which phase a cached cycle was
// built with: after Build with phase 2.0, every entry is 2.0.
void Fill(double* buf, uint32_t n, double phase, WaveShapeType) {
  for (uint32_t i = 0; i < n; ++i) buf[i] = phase;
}

class SegWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Segment 0 is 2048 samples counting up from 0 and segment 1 is 192 samples from 5000, so four
    // 512-sample chunks exactly fill segment 0 and prefix samples of segment 1 read as 5000.
    script_.segs = {Ramp(0, 2048), Ramp(5000, 192)};
    script_.lines = {{0, 1, 0}, {1, 3, 0}};
  }
  TestScript script_;
  // A second script, used as the owner of a context that script_ must refuse.
  TestScript other_;
  CSampBuffWriter writer_;
};

TEST_F(SegWrite, NewContextIsEmpty) {
  const Ctx ctx;
  EXPECT_EQ(ctx.status_, 0u);
  EXPECT_FALSE(ctx.IsInitialized());
  EXPECT_EQ(ctx.pWriter_, nullptr);
  EXPECT_EQ(ctx.pOwner_, nullptr);
  EXPECT_EQ(ctx.GetWrProgress(), 0.0f);
}

TEST_F(SegWrite, StartSetsTheBitsAsked) {
  Ctx ctx;
  // Asking for the prefix adds kWritePrefix to kInitialized, and the start binds the context to
  // script_ as its owner.
  script_.StartWriteSegment(ctx, 1, true);
  EXPECT_EQ(ctx.status_, Ctx::kInitialized | Ctx::kWritePrefix);
  EXPECT_EQ(ctx.segIdx_, 1u);
  EXPECT_EQ(ctx.pOwner_, &script_);
  EXPECT_TRUE(ctx.ShouldWritePrefix());
  EXPECT_FALSE(ctx.ErrorBit());
}

TEST_F(SegWrite, StartOnAnInitialisedContextOrBadSegmentIsAnError) {
  Ctx ctx;
  script_.StartWriteSegment(ctx, 0, false);
  // Starting a context that is already initialised sets kError, yet segIdx_ still moves to the new
  // segment.
  script_.StartWriteSegment(ctx, 1, false);
  EXPECT_EQ(ctx.status_, Ctx::kInitialized | Ctx::kError);
  EXPECT_EQ(ctx.segIdx_, 1u);  // re-initialised for the new segment

  Ctx fresh;
  script_.StartWriteSegment(fresh, 2, false);  // == GetNumSegs()
  EXPECT_EQ(fresh.status_, Ctx::kInitialized | Ctx::kError);
  EXPECT_EQ(fresh.segIdx_, 2u);
  // The error bit stays until the end of the segment clears the status.
  script_.EndWriteSegment(fresh, false);
  EXPECT_EQ(fresh.status_, 0u);
}

TEST_F(SegWrite, ProgressAndFinish) {
  Ctx ctx;
  // The writer is bound on the context before any chunk, because WriteSegmentChunk refuses a
  // context whose writer is null.
  ctx.pWriter_ = &writer_;
  std::vector<uint16_t> buf(512);
  script_.StartWriteSegment(ctx, 0, false);
  writer_.Init(buf.data(), 512);
  // One 512-sample chunk of 2048 gives 512 / 2048 = 25 % progress, and the ramp from 0 puts 511 in
  // the last slot.
  EXPECT_EQ(script_.WriteSegmentChunk(ctx), 512u);
  EXPECT_FLOAT_EQ(ctx.GetWrProgress(), 25.0f);
  EXPECT_EQ(buf[511], 511);
  // Three more chunks bring the total to 4 x 512 = 2048, so the last one ends with sample 2047 and
  // sets the finished bit.
  for (int i = 0; i < 3; ++i) {
    writer_.Init(buf.data(), 512);
    EXPECT_EQ(script_.WriteSegmentChunk(ctx), 512u);
  }
  EXPECT_TRUE(ctx.IsFinished());
  EXPECT_EQ(buf[511], 2047);
  EXPECT_FLOAT_EQ(ctx.GetWrProgress(), 100.0f);
  writer_.Init(buf.data(), 512);
  EXPECT_EQ(script_.WriteSegmentChunk(ctx), 0u);  // complete: nothing more
  EXPECT_TRUE(ctx.IsFinished());
}

TEST_F(SegWrite, EndKeepsWriterAndCycleUnlessLast) {
  Ctx ctx;
  ctx.pWriter_ = &writer_;
  script_.StartWriteSegment(ctx, 0, true);
  // A built cycle lets the test see whether ending the segment keeps it or drops it.
  ctx.cycleBuff_.Build(8, 1.0, WaveShape::Sine, &Fill);
  ctx.engineData_[5] = 42;
  ctx.nWritten_ = 7;

  // Ending a segment that is not the last clears the status, counts and engine data but keeps
  // writer, owner and cycle buffer for the next segment.
  script_.EndWriteSegment(ctx, false);
  EXPECT_EQ(ctx.status_, 0u);
  EXPECT_EQ(ctx.nWritten_, 0u);
  EXPECT_EQ(ctx.engineData_[5], 0);
  EXPECT_EQ(ctx.pWriter_, &writer_);
  EXPECT_EQ(ctx.pOwner_, &script_);
  EXPECT_NE(ctx.cycleBuff_.WavCycle(), nullptr);

  script_.StartWriteSegment(ctx, 1, false);
  EXPECT_FALSE(ctx.ErrorBit());
  // Ending the last segment returns every field to the value of a default-built context.
  script_.EndWriteSegment(ctx, true);
  const Ctx fresh;
  EXPECT_EQ(ctx.status_, fresh.status_);
  EXPECT_EQ(ctx.segIdx_, fresh.segIdx_);
  EXPECT_EQ(ctx.pWriter_, nullptr);
  EXPECT_EQ(ctx.pOwner_, nullptr);
  EXPECT_EQ(ctx.cycleBuff_.WavCycle(), nullptr);
  EXPECT_EQ(ctx.engineData_, fresh.engineData_);
}

TEST_F(SegWrite, ChunkRefusesAForeignOrUnboundContext) {
  Ctx ctx;
  std::vector<uint16_t> buf(16);
  writer_.Init(buf.data(), 16);
  script_.StartWriteSegment(ctx, 0, false);
  EXPECT_EQ(script_.WriteSegmentChunk(ctx), 0u);  // no writer
  EXPECT_TRUE(ctx.ErrorBit());

  Ctx foreign;
  foreign.pWriter_ = &writer_;
  other_.segs = {Ramp(0, 192)};
  other_.StartWriteSegment(foreign, 0, false);
  // foreign belongs to other_, so script_ refuses it on the owner check, even with a writer bound
  // and index 0 valid in script_.
  EXPECT_EQ(script_.WriteSegmentChunk(foreign), 0u);
  EXPECT_TRUE(foreign.ErrorBit());
}

TEST_F(SegWrite, PrefixComesFirstAndIsCounted) {
  Ctx ctx;
  ctx.pWriter_ = &writer_;
  std::vector<uint16_t> buf(10);
  script_.StartWriteSegment(ctx, 1, true);
  writer_.Init(buf.data(), 10);
  // prefixLen is 16, so the first 10-sample chunk is all prefix and no segment sample is counted
  // yet.
  EXPECT_EQ(script_.WriteSegmentChunk(ctx), 10u);
  EXPECT_EQ(ctx.nPrefixWritten_, 10u);
  EXPECT_EQ(ctx.nWritten_, 0u);
  writer_.Init(buf.data(), 10);
  // The second chunk ends the prefix with 6 samples (16 in all) and then writes 4 segment samples,
  // which land in buf[6..9] as 5000..5003.
  EXPECT_EQ(script_.WriteSegmentChunk(ctx), 10u);
  EXPECT_EQ(ctx.nPrefixWritten_, 16u);
  EXPECT_EQ(ctx.nWritten_, 4u);
  EXPECT_EQ(buf[5], 5000);  // last prefix sample repeats the first sample
  EXPECT_EQ(buf[6], 5000);  // then the segment starts
  EXPECT_EQ(buf[9], 5003);
}

TEST_F(SegWrite, ContextCopyIsIndependent) {
  Ctx ctx;
  ctx.pWriter_ = &writer_;
  script_.StartWriteSegment(ctx, 1, true);
  ctx.cycleBuff_.Build(4, 2.0, WaveShape::Sine, &Fill);
  ctx.engineData_[79] = 9;
  // The copy gets its own cycle array, so Reset on the source leaves the copy's data intact.
  const Ctx copy(ctx);
  EXPECT_EQ(copy.status_, ctx.status_);
  EXPECT_EQ(copy.segIdx_, 1u);
  EXPECT_EQ(copy.pOwner_, &script_);
  EXPECT_EQ(copy.engineData_[79], 9);
  ASSERT_NE(copy.cycleBuff_.WavCycle(), nullptr);
  EXPECT_NE(copy.cycleBuff_.WavCycle(), ctx.cycleBuff_.WavCycle());
  ctx.Reset(true);
  EXPECT_EQ(copy.cycleBuff_.WavCycle()[3], 2.0);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
