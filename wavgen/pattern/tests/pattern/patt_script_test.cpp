// A designed composed pattern as a waveform script: queries, chunked writing into sinks
// of any size, the refusals of the writer and the texts of the design.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::PattFixture;
using Ctx = WriteSegs::SegWrCtx;

class PattScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(p.DeletePattDatItem(0), 1);
    ASSERT_EQ(p.DefinePattDatItem(1, 1.0f, 10e-6), 1);
    ASSERT_EQ(p.DefinePattDatItem(2, -1.0f, 5e-6), 1);
    ASSERT_EQ(p.DesignWave(0, 0), 0);
  }
  // One call into a fresh sink of n samples; the samples written are appended to out.
  uint32_t Chunk(Ctx& ctx, uint32_t n, std::vector<uint16_t>& out) {
    std::vector<uint16_t> buf(n, 0xDEAD);
    sink.Init(buf.data(), n);
    ctx.pWriter_ = &sink;
    const uint32_t count = p.WriteSegmentChunk(ctx);
    out.insert(out.end(), buf.begin(), buf.begin() + count);
    return count;
  }

  PattFixture f;
  CDcPattern p{f.consts, f.bounds, nullptr};
  CSampBuffWriter sink;
};

TEST_F(PattScriptTest, SegmentWithPrefixInSmallSinks) {
  Ctx ctx;
  p.StartWriteSegment(ctx, 2, true);
  ASSERT_FALSE(ctx.ErrorBit());
  std::vector<uint16_t> out;
  EXPECT_EQ(Chunk(ctx, 100, out), 100u);
  EXPECT_FALSE(ctx.IsFinished());
  EXPECT_EQ(Chunk(ctx, 100, out), 100u);
  EXPECT_FALSE(ctx.IsFinished());
  EXPECT_EQ(Chunk(ctx, 100, out), 8u);
  EXPECT_TRUE(ctx.IsFinished());
  EXPECT_FALSE(ctx.ErrorBit());
  std::vector<uint16_t> expected(192, 4095);
  expected.insert(expected.end(), 16, 0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(ctx.nPrefixWritten_, 16u);
  EXPECT_EQ(ctx.nWritten_, 192u);
  // A further call only reports the end.
  EXPECT_EQ(Chunk(ctx, 100, out), 0u);
  EXPECT_TRUE(ctx.IsFinished());
  p.EndWriteSegment(ctx, false);
  EXPECT_EQ(ctx.status_, 0u);
}

TEST_F(PattScriptTest, Queries) {
  uint32_t seg = 9, repeats = 9;
  uint8_t jump = 9;
  EXPECT_TRUE(p.GetSeqLine(3, seg, repeats, jump));
  EXPECT_EQ(seg, 3u);
  EXPECT_EQ(repeats, 2u);
  EXPECT_EQ(jump, 0);
  EXPECT_FALSE(p.GetSeqLine(4, seg, repeats, jump));
  EXPECT_EQ(seg, 0u);
  EXPECT_EQ(repeats, 0u);
  EXPECT_EQ(jump, 0);
  EXPECT_EQ(p.GetSegmentLen(0), 240u);
  EXPECT_EQ(p.GetSegmentLen(4), 0u);
  uint32_t a = 7, b = 7, c = 7, d = 7;
  EXPECT_FALSE(p.GetMarkerInfo(&a, &b, &c, &d));
  EXPECT_EQ(a + b + c + d, 28u);
  EXPECT_FALSE(p.GetMarkerInfo(nullptr, nullptr, nullptr, nullptr));
  // One line played once does not use the sequencer; played twice it does.
  struct Open : CDcPattern {
    using CDcPattern::CDcPattern;
    void OneLine(uint32_t repeats) {
      ClearTempInfo();
      AddLine(SegChunk{192, 5, 0}, repeats);
    }
  } o(f.consts, f.bounds, nullptr);
  o.OneLine(2);
  EXPECT_TRUE(o.IsSequencerUsed());
  EXPECT_EQ(o.GetNumSeqLines(), 1u);
  o.OneLine(1);
  EXPECT_FALSE(o.IsSequencerUsed());
  CDcPattern bare;
  EXPECT_EQ(bare.GetTotMemUsed(), 0u);
}

TEST_F(PattScriptTest, WriterRefusals) {
  std::vector<uint16_t> out;
  // Not started.
  Ctx idle;
  EXPECT_EQ(Chunk(idle, 10, out), 0u);
  EXPECT_TRUE(idle.ErrorBit());
  // A segment out of range.
  Ctx far;
  p.StartWriteSegment(far, 4, false);
  EXPECT_TRUE(far.ErrorBit());
  EXPECT_EQ(Chunk(far, 10, out), 0u);
  // No sink.
  Ctx noSink;
  p.StartWriteSegment(noSink, 0, false);
  EXPECT_EQ(p.WriteSegmentChunk(noSink), 0u);
  EXPECT_TRUE(noSink.ErrorBit());
  // Started by another script; ended by another script.
  CDcPattern other(f.consts, f.bounds, nullptr);
  ASSERT_EQ(other.DesignWave(0, 0), 0);
  Ctx foreign;
  other.StartWriteSegment(foreign, 0, false);
  EXPECT_EQ(Chunk(foreign, 10, out), 0u);
  EXPECT_TRUE(foreign.ErrorBit());
  Ctx mine;
  p.StartWriteSegment(mine, 0, false);
  other.EndWriteSegment(mine, true);
  EXPECT_TRUE(mine.ErrorBit());
  EXPECT_TRUE(mine.IsInitialized());
  EXPECT_EQ(mine.pOwner_, static_cast<WriteSegs*>(&p));
  // A prefix still missing after segment points were written.
  Ctx broken;
  p.StartWriteSegment(broken, 0, true);
  broken.nWritten_ = 5;
  EXPECT_EQ(Chunk(broken, 10, out), 0u);
  EXPECT_TRUE(broken.ErrorBit());
  // A context already in use.
  Ctx twice;
  p.StartWriteSegment(twice, 0, false);
  p.StartWriteSegment(twice, 1, false);
  EXPECT_TRUE(twice.ErrorBit());
  EXPECT_TRUE(out.empty());
}

TEST_F(PattScriptTest, RampChunkCodes) {
  CLinPattern lin(f.consts, f.bounds, nullptr);
  ASSERT_EQ(lin.SetStartLevel(0.0), 1);
  const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 4e-6), digpattdata_t::Make(1.0f, 2e-6)};
  ASSERT_EQ(lin.SetPattDat(items, 2, true, nullptr), 1);
  ASSERT_EQ(lin.DesignWave(0, 0), 0);
  ASSERT_EQ(lin.Chunks()[0], (CBasePattern::SegChunk{288, 0, 838542}));
  Ctx ctx;
  CSampBuffWriter w;
  std::vector<uint16_t> buf(300, 0xDEAD);
  w.Init(buf.data(), 300);
  ctx.pWriter_ = &w;
  lin.StartWriteSegment(ctx, 0, true);
  ASSERT_EQ(lin.WriteSegmentChunk(ctx), 304u - 4u);  // the sink holds 300
  for (uint32_t j = 0; j < 16; ++j) EXPECT_EQ(buf[j], 0) << "prefix " << j;
  for (uint32_t j = 0; j < 284; ++j) {
    EXPECT_EQ(buf[16 + j], static_cast<uint16_t>(static_cast<uint64_t>(j) * 838542 / 65536)) << j;
  }
  std::fill(buf.begin(), buf.end(), 0xDEAD);
  w.Init(buf.data(), 300);
  ASSERT_EQ(lin.WriteSegmentChunk(ctx), 4u);
  EXPECT_EQ(buf[3], 3672);
  EXPECT_TRUE(ctx.IsFinished());
  lin.EndWriteSegment(ctx, true);
  // The text of the ramp line: p(n) is the code one past the chunk.
  char text[200];
  lin.GetSegmentDesc(1, text, sizeof text);
  EXPECT_STREQ(text, "Segment 2: length=192 wave=[(n=32, p(1)=3685, p(n)=4095),(n=160, p(1)=4095, p(n)=4095) ]");
}

TEST_F(PattScriptTest, SegmentTexts) {
  char text[200] = "junk";
  const uint32_t len = p.GetSegmentDesc(2, text, sizeof text);
  EXPECT_EQ(len, std::strlen(text));
  EXPECT_STREQ(text, "Segment 3: length=192 wave=[(n=176, p(1)=4095, p(n)=4095),(n=16, p(1)=0, p(n)=0) ]");
  EXPECT_EQ(p.GetSegmentDesc(4, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(p.GetSegmentDesc(0, nullptr, 100), 0u);
  // Writing stops at the first piece that does not fit.
  char small[40];
  const uint32_t n = p.GetSegmentDesc(2, small, sizeof small);
  EXPECT_STREQ(small, "Segment 3: length=192 wave=[");
  EXPECT_EQ(n, std::strlen(small));
  // The field width is the integer part of ln(segments): 8 segments give 2.
  // A design of 8 segments: 8 items of 2.4 us at alternating levels at 80 MHz.
  std::vector<digpattdata_t> items;
  for (int i = 0; i < 8; ++i) items.push_back(digpattdata_t::Make(i % 2 ? 1.0f : -1.0f, 2.4e-6));
  ASSERT_EQ(p.SetPattDat(items.data(), 8, true, nullptr), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetNumSegs(), 8u);
  p.GetSegmentDesc(0, text, sizeof text);
  EXPECT_STREQ(text, "Segment 01: length=192 wave=[(n=192, p(1)=0, p(n)=0) ]");
  // ln(7) = 1.95 would give 1: the logarithm is the natural one.
  ASSERT_EQ(p.SetPattDat(items.data(), 7, true, nullptr), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetNumSegs(), 7u);
  p.GetSegmentDesc(6, text, sizeof text);
  EXPECT_STREQ(text, "Segment 7: length=192 wave=[(n=192, p(1)=0, p(n)=0) ]");
}

TEST_F(PattScriptTest, DesignLog) {
  ::testing::internal::CaptureStdout();
  p.LogDesignDesc();
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("\n**********************************************\n               BasePattern Design:"),
            std::string::npos);
  EXPECT_NE(log.find("Sclk=8e+07, #Segments=4, #SeqLines=4, SumSegsLen=816, totMem=880\n"), std::string::npos);
  EXPECT_NE(log.find("Segments:\n - Segment 1: length=240 wave=[(n=240, p(1)=4095, p(n)=4095) ]\n"), std::string::npos);
  EXPECT_NE(log.find("SeqLines:\n - Step 1: segment=1, repeats=1, jump=0\n - Step 2: segment=2, repeats=2, jump=0\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace KavorElectronics::WavGen
