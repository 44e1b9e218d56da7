// The I/Q engine's symbol list, life cycle, plan queries and sample writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using iqtest::FakeIQMap;
using iqtest::IQProbe;
using iqtest::PairList;
using WavGen::testing::ModConstsFixture;
using SrcSeg = CDigIQMod::SrcSeg;
using SeqStep = CDigIQMod::SeqStep;

TEST(ModIQList, LevelsReferenceAndDistinctValues) {
  const unsigned char syms[4] = {};
  struct Case {
    const char* what;
    std::vector<double> levels;
    std::vector<uint32_t> i, q;
    double ref;
    uint32_t valsI, valsQ;
  };
  const Case cases[] = {
      {"four levels", {-3, -1, 1, 3}, {0, 3, 0, 3}, {1, 1, 1, 1}, 3.0, 2, 1},
      {"all zero", {0.0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, 1, 1},
      {"empty list", {0.5, -2.0}, {}, {}, 2.0, 0, 0},
  };
  for (const Case& c : cases) {
    const FakeIQMap map(c.levels, c.i, c.q);
    const ModIQList list(map, syms, static_cast<uint32_t>(c.i.size()));
    EXPECT_EQ(list.ListLength(), c.i.size()) << c.what;
    EXPECT_EQ(list.RefLevel(), c.ref) << c.what;
    EXPECT_EQ(list.NumOfVals(I), c.valsI) << c.what;
    EXPECT_EQ(list.NumOfVals(Q), c.valsQ) << c.what;
    unsigned int n = 0;
    const double* lv = list.Levels(&n);
    EXPECT_EQ(std::vector<double>(lv, lv + n), c.levels) << c.what;
    EXPECT_EQ(list.LevelsIds(I) == nullptr, c.i.empty()) << c.what;
    // A copy keeps the length and the reference level.
    const ModIQList copy(list);
    EXPECT_EQ(copy.ListLength(), list.ListLength());
    EXPECT_EQ(copy.RefLevel(), list.RefLevel());
  }
}

TEST(ModIQList, InitFailures) {
  const unsigned char syms[3] = {};
  struct Case {
    const char* what;
    FakeIQMap map;
    const char* text;  // null: std::out_of_range
  };
  const Case cases[] = {
      {"more I ids than Q ids", FakeIQMap({1.0}, {0, 0, 0}, {0, 0}),
       "Assertion failed: pLevelsIds_[IAxis]->size() == pLevelsIds_[QAxis]->size()"},
      {"no levels", FakeIQMap({}, {0, 0, 0}, {0, 0, 0}), "Assertion failed: numLevels_ > 0"},
      {"an id at the level count", FakeIQMap({1.0, -1.0}, {0, 1, 0}, {0, 2, 0}), nullptr},
  };
  for (const Case& c : cases) {
    ModIQList list;
    // A null text marks the case that must throw std::out_of_range.
    if (c.text == nullptr) {
      EXPECT_THROW(list.Init(c.map, syms, 3), std::out_of_range) << c.what;
      continue;
    }
    // An out_of_range thrown here is reported as a failure of this case instead of escaping the
    // test.
    try {
      list.Init(c.map, syms, 3);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const std::out_of_range&) {
      ADD_FAILURE() << c.what << ": out of range";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text) << c.what;
    }
  }
}

TEST(DigIQModLifeCycle, ResetCopyAndComparison) {
  ModConstsFixture f, g;
  IQProbe a(f.consts, nullptr);
  EXPECT_EQ(a.CwPhase(I), 0.0);
  EXPECT_EQ(a.CwPhase(Q), 90.0);
  EXPECT_EQ(a.CwShape(I), WaveShape::Sine);
  EXPECT_EQ(a.CwShape(Q), WaveShape::Sine);
  EXPECT_EQ(a.GetIQModScript(I).Parent(), &a);
  EXPECT_EQ(a.GetIQModScript(Q).Axis(), Q);

  // Engines bound to different constants compare equal once reset.
  IQProbe b(g.consts, nullptr);
  EXPECT_TRUE(a.IsEqual(b));

  const ModIQList list = PairList({{0, 1}, {3, 2}, {0, 1}});
  // 64 copies of 3 one-sample symbols fill the 192-sample segment at 1e9 with no carrier.
  ASSERT_TRUE(a.BuildAllInOneSeg(list, 64, 1e9, 192, 1, 1));
  a.TakeLevels(list);
  // The changed Q phase and marker give CopyInfo something to carry over; b is expected to take
  // the phase but not the marker.
  a.cwPhase_[Q] = 45.0;
  a.markerSymbol_ = 2;
  EXPECT_FALSE(a.IsEqual(b));
  b.CopyInfo(a);
  EXPECT_TRUE(b.IsEqual(a));
  // b was made with g's constants, and CopyInfo moves it onto a's constants from f.
  EXPECT_EQ(b.Constants(), &f.consts);
  EXPECT_EQ(b.MarkerSymbol(), 0u) << "the marker position is not copied";
  EXPECT_EQ(b.GetIQModScript(I).Parent(), &b) << "the views stay with their engine";
  EXPECT_EQ(b.CwPhase(Q), 45.0);

  // A level table of the same size is reused.
  const double* table = b.Levels(nullptr);
  IQProbe c(f.consts, nullptr);
  c.CopyInfo(a);
  c.levels_[3] = 7.0;
  EXPECT_FALSE(c.IsEqual(a));
  b.CopyInfo(c);
  EXPECT_EQ(b.Levels(nullptr), table);
  EXPECT_TRUE(b.IsEqual(c));
  // Copying an engine onto itself leaves it unchanged.
  b.CopyInfo(b);
  EXPECT_TRUE(b.IsEqual(c));

  // Each field of the plan counts.
  struct Change {
    const char* what;
    void (*apply)(IQProbe&);
  };
  // Each change starts from an exact copy of a, and that change alone must break equality.
  const Change changes[] = {
      {"clock", [](IQProbe& e) { e.sclk_ = 2e9; }},
      {"symbol length", [](IQProbe& e) { e.symbolLen_ = 128; }},
      {"carrier cycle", [](IQProbe& e) { e.cwCycleLen_ = 4; }},
      {"copies", [](IQProbe& e) { e.numDuplicates_ = 2; }},
      {"reference", [](IQProbe& e) { e.refLevel_ = 0.5; }},
      {"list length", [](IQProbe& e) { e.listLength_ = 1; }},
      {"shape", [](IQProbe& e) { e.cwShape_[I] = WaveShape::Square; }},
      {"source symbol", [](IQProbe& e) { (*e.srcSymbols_[Q])[1] = 0; }},
      {"segment", [](IQProbe& e) { (*e.srcSegments_[I])[0].numSymbols = 2; }},
      {"line", [](IQProbe& e) { (*e.seqSteps_[Q])[0].repeats = 2; }},
      {"line count", [](IQProbe& e) { e.seqSteps_[Q]->push_back({0, 1}); }},
  };
  for (const Change& ch : changes) {
    IQProbe d(f.consts, nullptr);
    d.CopyInfo(a);
    ASSERT_TRUE(d.IsEqual(a));
    ch.apply(d);
    EXPECT_FALSE(d.IsEqual(a)) << ch.what;
  }

  // Reset drops the plan and the level table and restores the default phases.
  a.ResetInfo();
  EXPECT_EQ(a.CwPhase(Q), 90.0);
  EXPECT_EQ(a.Levels(nullptr), nullptr);
  EXPECT_EQ(a.GetSclk(), 0.0);
  EXPECT_EQ(a.MarkerSymbol(), 2u) << "reset keeps the marker position";

  // ShouldSetOutputSettings returns 0 and writes 0 into whichever output is given; a null pointer
  // is skipped.
  float ampl = 1.0f, offs = 1.0f;
  EXPECT_EQ(a.ShouldSetOutputSettings(nullptr, &offs), 0u);
  EXPECT_EQ(offs, 0.0f);
  EXPECT_EQ(a.ShouldSetOutputSettings(&ampl, nullptr), 0u);
  EXPECT_EQ(ampl, 0.0f);

  // An engine that was never bound has no lists: every query answers 0.
  const CDigIQMod bare;
  EXPECT_EQ(bare.GetNumSegs(I), 0u);
  EXPECT_EQ(bare.GetSumSegsLen(Q), 0u);
  EXPECT_FALSE(bare.IsSequencerUsed(I));
}

TEST(DigIQModQueries, SequenceSegmentsAndMarker) {
  ModConstsFixture f;
  IQProbe e(f.consts, nullptr);
  // SetAxis takes the symbol ids, then segments as {start, symbol count}, then sequence lines as
  // {segment, repeats}. With symbolLen 200, segment 1, which has two symbols, is 400 samples.
  e.symbolLen_ = 200;
  e.SetAxis(I, {0, 1, 2, 3}, {{0, 1}, {1, 2}, {3, 1}}, {{0, 1}});
  // One line played once does not use the sequencer and counts no lines; a repeat count of 2 turns
  // the sequencer on.
  EXPECT_FALSE(e.IsSequencerUsed(I));
  EXPECT_EQ(e.GetNumSeqLines(I), 0u);
  (*e.seqSteps_[I])[0].repeats = 2;
  EXPECT_TRUE(e.IsSequencerUsed(I));
  EXPECT_EQ(e.GetNumSeqLines(I), 1u);
  EXPECT_EQ(e.GetSegmentLen(1, I), 400u);
  // Segment 5 does not exist, so its length reads 0.
  EXPECT_EQ(e.GetSegmentLen(5, I), 0u);
  EXPECT_EQ(e.GetSumSegsLen(I), 800u);
  // Total memory adds 16 for each of the three segments to the 800 samples.
  EXPECT_EQ(e.GetTotMemUsed(I), 800u + 3 * 16);

  uint32_t seg = 9, reps = 9;
  uint8_t flag = 9;
  EXPECT_TRUE(e.GetSeqLine(I, 0, seg, reps, flag));
  EXPECT_EQ(seg, 0u);
  EXPECT_EQ(reps, 2u);
  EXPECT_EQ(flag, 0u);
  EXPECT_FALSE(e.GetIQModScript(I).GetSeqLine(1, seg, reps, flag));
  EXPECT_EQ(seg + reps + flag, 0u);

  // The marker walk over lines 1 x seg 0, 3 x seg 1, 1 x seg 2.
  (*e.seqSteps_[I]) = {{0, 1}, {1, 3}, {2, 1}};
  struct Case {
    uint32_t marker, line, rep, seg, offset;
  };
  const Case cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 1, 0}, {4, 1, 1, 1, 1}, {6, 1, 2, 1, 1}, {7, 2, 0, 2, 0},
                        {8, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    e.markerSymbol_ = c.marker;
    uint32_t l = 9, r = 9, s = 9, o = 9;
    EXPECT_TRUE(e.GetMarkerInfo(I, &l, &r, &s, &o));
    EXPECT_EQ(l, c.line) << c.marker;
    EXPECT_EQ(r, c.rep) << c.marker;
    EXPECT_EQ(s, c.seg) << c.marker;
    EXPECT_EQ(o, c.offset) << c.marker;
  }
  // No plan: zeros.
  e.markerSymbol_ = 0;
  uint32_t l = 9, s = 9;
  EXPECT_TRUE(e.GetMarkerInfo(Q, &l, nullptr, &s, nullptr));
  EXPECT_EQ(l + s, 0u);
  EXPECT_TRUE(e.GetMarkerInfo(Q, nullptr, nullptr, nullptr, nullptr));
}

// Writes one segment of a plan through sinks of `chunk` samples; the samples and the
// counts of each call.
struct Written {
  // These are all samples written, in call order.
  std::vector<uint16_t> samples;
  // This is the count returned by each chunk call.
  std::vector<uint32_t> calls;
  uint32_t status = 0;
};

// Starts a context on a sink, then calls WriteSegmentChunk until the context is finished, shows an
// error bit or maxCalls is reached. The sink is re-pointed at the same buffer before each call,
// and the context is ended with true.
Written WriteSegment(CDigIQMod& e, IQAxis axis, uint32_t seg, bool prefix, uint32_t chunk, uint32_t maxCalls = 1000) {
  Written w;
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &sink;
  e.StartWriteSegment(axis, ctx, seg, prefix);
  std::vector<uint16_t> buf(chunk);
  for (uint32_t k = 0; k < maxCalls && !ctx.IsFinished() && !ctx.ErrorBit(); ++k) {
    sink.Init(buf.data(), chunk);
    const uint32_t n = e.WriteSegmentChunk(axis, ctx);
    w.calls.push_back(n);
    w.samples.insert(w.samples.end(), buf.begin(), buf.begin() + n);
  }
  w.status = ctx.status_;
  e.EndWriteSegment(axis, ctx, true);
  return w;
}

TEST(DigIQModWriter, SamplesOfTheFormula) {
  ModConstsFixture f;
  IQProbe e(f.consts, nullptr);
  const ModIQList list = PairList({{0, 3}, {2, 1}, {3, 3}});  // levels -1, -0.5, 0.5, 1
  e.TakeLevels(list);
  e.sclk_ = 1e9;
  e.symbolLen_ = 64;
  e.numDuplicates_ = 1;
  e.SetAxis(I, {0, 2, 3}, {{0, 3}}, {{0, 1}});
  e.SetAxis(Q, {3, 1, 3}, {{0, 3}}, {{0, 1}});
  // With levels up to 1, each expected code is mid + full*level.
  const double mid = 2047, full = 2047;

  // Baseband: the constant level code of each symbol.
  e.cwCycleLen_ = 1;
  for (const IQAxis axis : {I, Q}) {
    const Written w = WriteSegment(e, axis, 0, false, 1024);
    ASSERT_EQ(w.samples.size(), 192u);
    const auto& ids = e.SrcSymbols(axis);
    for (uint32_t n = 0; n < 192; ++n) {
      const double level = list.Levels(nullptr)[ids[n / 64]];
      EXPECT_EQ(w.samples[n], static_cast<uint16_t>(mid + full * level)) << axis << " " << n;
    }
  }

  // A carrier of 16 samples: I starts every segment at mid, Q at mid + amp; the carrier
  // runs on across symbols.
  e.cwCycleLen_ = 16;
  // With a 16-sample cycle, sample 68 lies a quarter cycle into I's symbol 1 (id 2, level 0.5),
  // where the sine is +1. Sample 140 lies three quarters into symbol 2 (id 3, level 1), where the
  // sine is -1.
  const Written wi = WriteSegment(e, I, 0, false, 1024);
  const Written wq = WriteSegment(e, Q, 0, false, 1024);
  EXPECT_EQ(wi.samples[0], 2047);
  // Q starts at the carrier's peak times its first level, which is 1 for id 3.
  EXPECT_EQ(wq.samples[0], static_cast<uint16_t>(mid + full * 1.0));
  EXPECT_EQ(wi.samples[64 + 4], static_cast<uint16_t>(mid + full * 0.5)) << "quarter cycle of symbol 1";
  EXPECT_EQ(wi.samples[128 + 12], static_cast<uint16_t>(mid - full * 1.0)) << "three quarters of symbol 2";

  // A prefix repeats the segment's first sample, then the segment follows as before.
  const Written wp = WriteSegment(e, Q, 0, true, 1024);
  // The output is 16 copies of the first sample followed by the unchanged 192.
  ASSERT_EQ(wp.samples.size(), 16u + 192u);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(wp.samples[k], wq.samples[0]);
  EXPECT_EQ(std::vector<uint16_t>(wp.samples.begin() + 16, wp.samples.end()), wq.samples);

  // A level id at the level count wraps to the first level.
  (*e.srcSymbols_[I])[0] = 4;
  e.cwCycleLen_ = 1;
  EXPECT_EQ(WriteSegment(e, I, 0, false, 1024).samples[0], static_cast<uint16_t>(mid + full * -1.0));

  // Without a reference level every sample is mid.
  e.refLevel_ = 0.0;
  for (uint16_t s : WriteSegment(e, I, 0, false, 1024).samples) EXPECT_EQ(s, 2047);
}

TEST(DigIQModWriter, SinkSizesAndResume) {
  // 1,000 samples are a whole number of addresses only with 8 points per address.
  ModConstsFixture f(ModConstsFixture::Memory{}, 8);
  IQProbe e(f.consts, nullptr);
  const ModIQList list = PairList({{0, 1}, {3, 2}, {1, 0}, {2, 3}});
  e.TakeLevels(list);
  e.sclk_ = 1e9;
  e.symbolLen_ = 250;
  e.cwCycleLen_ = 40;
  e.numDuplicates_ = 1;
  e.SetAxis(I, {0, 3, 1, 2}, {{0, 4}}, {{0, 1}});
  e.SetAxis(Q, {1, 2, 0, 3}, {{0, 4}}, {{0, 1}});
  const Written w = WriteSegment(e, I, 0, false, 100, 11);
  ASSERT_EQ(w.calls.size(), 10u);
  for (uint32_t n : w.calls) EXPECT_EQ(n, 100u);
  EXPECT_TRUE(w.status & WriteSegs::SegWrCtx::kFinished);

  // The eleventh call writes nothing and sets the finished bit again.
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &sink;
  std::vector<uint16_t> buf(100);
  e.StartWriteSegment(I, ctx, 0, false);
  for (int k = 0; k < 10; ++k) {
    sink.Init(buf.data(), 100);
    e.WriteSegmentChunk(I, ctx);
  }
  // The finished bit is cleared after the tenth call; the next call must write 0 samples, set
  // finished again and raise no error.
  ctx.status_ &= ~WriteSegs::SegWrCtx::kFinished;
  sink.Init(buf.data(), 100);
  EXPECT_EQ(e.WriteSegmentChunk(I, ctx), 0u);
  EXPECT_TRUE(ctx.IsFinished());
  EXPECT_FALSE(ctx.ErrorBit());

  // The same bytes whatever the sink size.
  EXPECT_TRUE(WavGen::testing::PlaysAlikeForSinkSizes(e.GetIQModScript(I)));
  EXPECT_TRUE(WavGen::testing::PlaysAlikeForSinkSizes(e.GetIQModScript(Q)));
}

TEST(DigIQModWriter, RefusedContexts) {
  ModConstsFixture f;
  IQProbe e(f.consts, nullptr), other(f.consts, nullptr);
  const ModIQList list = PairList({{0, 1}, {3, 2}, {1, 0}});
  // Both engines hold the same 3-symbol, 192-sample plan with an 8-sample carrier.
  for (IQProbe* p : {&e, &other}) {
    p->TakeLevels(list);
    p->sclk_ = 1e9;
    p->symbolLen_ = 64;
    p->cwCycleLen_ = 8;
    p->numDuplicates_ = 1;
    p->SetAxis(I, {0, 3, 1}, {{0, 3}}, {{0, 1}});
    p->SetAxis(Q, {1, 2, 0}, {{0, 3}}, {{0, 1}});
  }
  CSampBuffWriter sink;
  std::vector<uint16_t> buf(64);
  struct Case {
    const char* what;
    std::function<void(WriteSegs::SegWrCtx&)> setUp;
    IQAxis axis;
  };
  // Each setup must make the next chunk call write nothing and set the error bit. The cases are a
  // context from the other axis or engine, one never started, a missing sink, an index past the
  // only segment, a failing cycle buffer, and a zero carrier cycle.
  const Case cases[] = {
      {"a context of the Q view", [&](WriteSegs::SegWrCtx& c) { e.StartWriteSegment(Q, c, 0, false); }, I},
      {"a context of another engine", [&](WriteSegs::SegWrCtx& c) { other.StartWriteSegment(I, c, 0, false); }, I},
      {"a context not started", [](WriteSegs::SegWrCtx&) {}, I},
      {"no sink",
       [&](WriteSegs::SegWrCtx& c) {
         e.StartWriteSegment(I, c, 0, false);
         c.pWriter_ = nullptr;
       },
       I},
      {"a segment out of range",
       [&](WriteSegs::SegWrCtx& c) {
         e.StartWriteSegment(I, c, 0, false);
         c.segIdx_ = 1;
       },
       I},
      {"the cycle buffer could not be had",
       [&](WriteSegs::SegWrCtx& c) {
         e.failCycle = true;
         e.StartWriteSegment(I, c, 0, false);
       },
       I},
      {"no plan",
       [&](WriteSegs::SegWrCtx& c) {
         e.cwCycleLen_ = 0;
         e.StartWriteSegment(I, c, 0, false);
       },
       I},
  };
  for (const Case& c : cases) {
    WriteSegs::SegWrCtx ctx;
    ctx.pWriter_ = &sink;
    sink.Init(buf.data(), 64);
    c.setUp(ctx);
    EXPECT_EQ(e.WriteSegmentChunk(c.axis, ctx), 0u) << c.what;
    EXPECT_TRUE(ctx.ErrorBit()) << c.what;
  }
  // This restores the probe for the checks that follow.
  e.failCycle = false;
  e.cwCycleLen_ = 8;

  // Ending a context the other axis started only sets the error bit.
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &sink;
  e.StartWriteSegment(Q, ctx, 0, false);
  // Ending with the wrong axis sets the error bit but leaves the context initialized; ending it
  // with Q then clears the status to 0.
  e.EndWriteSegment(I, ctx, false);
  EXPECT_TRUE(ctx.ErrorBit());
  EXPECT_TRUE(ctx.IsInitialized());
  e.EndWriteSegment(Q, ctx, false);
  EXPECT_EQ(ctx.status_, 0u);
  // A copy of a view writes for the same engine and axis.
  CDigIQMod::CDigIQModScript copy(e.GetIQModScript(Q));
  // A copied view starts a Q context on the same engine, and its first call fills the whole
  // 64-sample sink.
  copy.StartWriteSegment(ctx, 0, false);
  sink.Init(buf.data(), 64);
  EXPECT_EQ(e.WriteSegmentChunk(Q, ctx), 64u);
  e.EndWriteSegment(Q, ctx, true);
  EXPECT_EQ(ctx.status_, 0u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
