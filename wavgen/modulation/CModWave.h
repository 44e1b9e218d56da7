#pragma once
// Common base of the analog modulation waves (bare carrier, AM, FM, sweep, chirp). Each
// wave is at once the generator's modulation object of its type and the waveform script
// the unit writes: exactly one segment (segment 0) that is played over and over, never
// the sequencer, no output settings, never I/Q. Its design chooses the sample clock and
// the segment length; its writer computes the segment's DAC codes chunk by chunk.
//
// The writers share one frame (WriteChunk): the refusals, the idle-point prefix written
// first with the code of the start state, the samples in order until the sink is full,
// the finished bit on the call that writes the last point. All writing state lives in the
// context's engine data, never in the wave.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "firmware/foundation/Log.h"
#include "wavgen/core/ModScript.h"
#include "wavgen/core/SinkDispatch.h"
#include "wavgen/modulation/CStdWavCycl.h"
#include "wavgen/modulation/IModWaveBase.h"
#include "wavgen/modulation/IModulatConsts.h"

namespace KavorElectronics::WavGen {

class CModWave : public virtual IModWaveBase, private CStdWavCycl, public ModScript {
 public:
  CModWave() = default;
  CModWave(const CModWave&) = delete;
  CModWave& operator=(const CModWave&) = delete;
  ~CModWave() override = default;

  // Stores both pointers (not owned), then the virtual ResetInfo.
  virtual void Init(const IModulatConsts& consts, ::ILogger* logger);
  // Sample clock DefSclk, segment MaxFastSegLen, one cycle, sine carrier, design needed;
  // without constants the clock and the segment are 0.
  void ResetInfo() override;
  void ClearTempInfo() override { designNeeded_ = true; }
  bool IsDesginNeeded(uint16_t) const override { return designNeeded_; }
  ModScript* GetModScript() override { return this; }
  const ModScript* GetModScript() const override { return this; }
  bool IsIQModulation() const override { return false; }
  ModScript* GetIQModSqript(IQAxis) override { return this; }
  const ModScript* GetIQModSqript(IQAxis) const override { return this; }
  // Writes 0 through each pointer; no output setting is asked for.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  bool IsRepTriggerUsed(double*) const override { return false; }

  // 0 unchanged, 1 changed, 2 for an id above 3. The design-needed flag is left alone:
  // the generator pushes the shape before each design.
  virtual uint16_t SetCwShape(uint16_t shape) = 0;
  // Sample offset of the marker within segment 0.
  virtual uint32_t GetMarkerPos() const = 0;

  // ---- the script: one segment ----
  double GetSclk() const override { return sclk_; }
  uint32_t GetTotMemUsed() const override;
  uint32_t GetNumSeqLines() const override { return 0; }
  bool IsSequencerUsed() const override { return false; }
  uint32_t GetNumSegs() const override { return segLen_ != 0 ? 1 : 0; }
  uint32_t GetSegmentLen(uint32_t seg) const override { return seg == 0 ? segLen_ : 0; }
  uint32_t GetSumSegsLen() const override { return segLen_; }
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override;
  // Segment 0, line 0, first repetition, at GetMarkerPos(); always true.
  bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
  // A context whose owner is another script gets the error bit and is left as it is.
  void EndWriteSegment(SegWrCtx& ctx, bool last) override;
  unsigned long long GetTotDataLen() const override { return segLen_; }
  uint32_t GetNumDuplicates() const override { return numMwCycles_; }

  // Takes over the constants, the logger, the clock, the segment, the cycle count, the
  // carrier shape and the design-needed flag (nothing from itself).
  void CopyBaseModWaveInfo(const CModWave& other);
  // Sets SegLen and NumMwCycles from the points of one modulating cycle (or one run) so
  // that the segment holds whole cycles where it can. Fewer than 2 points count as 2.
  void CalcSegLen(double points);
  bool IsValidSegLen(uint32_t n) const { return consts_ != nullptr && consts_->ValidSegLen(n); }

  double Sclk() const { return sclk_; }
  uint32_t SegLen() const { return segLen_; }
  uint32_t NumMwCycles() const { return numMwCycles_; }
  uint32_t CwShape() const { return cwShape_; }
  const IModulatConsts* Consts() const { return consts_; }

  using CStdWavCycl::CycleLen;
  using CStdWavCycl::Eval;
  using CStdWavCycl::GetCwFunc;
  using CStdWavCycl::GetMwFunc;
  using CStdWavCycl::GetWavCwSampFunc;
  using CStdWavCycl::GetWavMwSampFunc;
  using CStdWavCycl::IndexFunc;
  using CStdWavCycl::PhaseFunc;
  using CStdWavCycl::Ramp;
  using CStdWavCycl::RampWav;
  using CStdWavCycl::SineSamples;
  using CStdWavCycl::SinWav;
  using CStdWavCycl::Square;
  using CStdWavCycl::SquarWav;
  using CStdWavCycl::Triangle;
  using CStdWavCycl::TringWav;

 protected:
  // The DAC code of a normalised sample: trunc(mid + ampl * y).
  struct DacScale {
    double mid = 0.0;
    double ampl = 0.0;
    uint16_t Code(double y) const { return static_cast<uint16_t>(static_cast<int32_t>(mid + ampl * y)); }
  };
  DacScale Dac() const;

  // The common design frame: without constants the "not initialized" failure; exceptions
  // become 76 with their log line; a body result of 76 logs the failure line. Every 76
  // sets the design-needed flag, 0 clears it, anything else (79) leaves it.
  template <class Body>
  uint16_t RunDesign(const char* cls, Body&& body);

  // The writer frame. Cursor: trivially copyable state kept in the context between calls,
  // with `uint16_t Prefix(const Shapes&) const` (the code of the start state, unchanged)
  // and `uint16_t Next(uint32_t i, const Shapes&)` (the code of sample i, advancing the
  // state). `start()` makes the cursor of a new segment; `resume(cursor)` refreshes what a
  // type recomputes on every call. `shapes` holds what the cursor needs besides its state
  // (shape functions, DAC scale), built once per call.
  template <class Cursor, class Shapes, class Start, class Resume>
  uint32_t WriteChunk(SegWrCtx& ctx, const Shapes& shapes, Start&& start, Resume&& resume);
  template <class Cursor, class Shapes, class Start>
  uint32_t WriteChunk(SegWrCtx& ctx, const Shapes& shapes, Start&& start) {
    return WriteChunk<Cursor>(ctx, shapes, start, [](Cursor&) {});
  }

  // Setter helpers: 0 unchanged, 1 changed, 2 refused. A value must be finite and fit
  // [lo, hi] (TryFitToRange); without constants every range setter refuses.
  uint16_t SetRanged(double& field, double value, double lo, double hi, bool raiseFlag);
  uint16_t SetChoice(uint32_t& field, uint32_t value, uint32_t count, bool raiseFlag);

  double sclk_ = 0.0;
  uint32_t segLen_ = 0;
  uint32_t numMwCycles_ = 1;
  bool designNeeded_ = true;
  uint32_t cwShape_ = 0;
  const IModulatConsts* consts_ = nullptr;
  ::ILogger* logger_ = nullptr;  // stored only
};

// ---- templates ----

template <class Body>
uint16_t CModWave::RunDesign(const char* cls, Body&& body) {
  constexpr uint16_t kBuildError = 76;
  uint16_t row = kBuildError;
  if (consts_ == nullptr) {
    LOG_ERR("%s::%s() (line %d): %s.\n", cls, "DesignWave", __LINE__, "not initialized");
  } else {
    try {
      row = body();
      if (row == kBuildError) LOG_ERR("%s::%s() (line %d): failed.\n", cls, "DesignWave", __LINE__);
    } catch (const std::exception& e) {
      LOG_ERR("%s::%s() (line %d): %s.\n", cls, "DesignWave", __LINE__, e.what());
      row = kBuildError;
    } catch (...) {
      LOG_ERR("%s::%s() (line %d): unknown exception.\n", cls, "DesignWave", __LINE__);
      row = kBuildError;
    }
  }
  if (row == 0) designNeeded_ = false;
  if (row == kBuildError) designNeeded_ = true;
  return row;
}

template <class Cursor, class Shapes, class Start, class Resume>
uint32_t CModWave::WriteChunk(SegWrCtx& ctx, const Shapes& shapes, Start&& start, Resume&& resume) {
  static_assert(std::is_trivially_copyable_v<Cursor> && sizeof(Cursor) <= SegWrCtx::kEngineDataSize,
                "the writing state must fit the context's engine data");
  if (consts_ == nullptr || !ctx.IsInitialized() || ctx.segIdx_ != 0 || ctx.pWriter_ == nullptr ||
      ctx.pOwner_ != static_cast<WriteSegs*>(this)) {
    ctx.SetErrorBit();
    return 0;
  }
  const uint32_t prefixLen = ctx.ShouldWritePrefix() ? consts_->IdlePtsPerSeg() : 0;
  if (ctx.nWritten_ >= segLen_ && ctx.nPrefixWritten_ >= prefixLen) {
    ctx.SetFinishedBit();
    return 0;
  }
  if (ctx.nPrefixWritten_ < prefixLen && ctx.nWritten_ > 0) {
    ctx.SetErrorBit();  // the prefix must come before any sample
    return 0;
  }
  Cursor cur;
  if (ctx.nWritten_ == 0) {
    cur = start();
  } else {
    cur = ctx.LoadEngineData<Cursor>();
    resume(cur);
  }
  const uint32_t count = WithSink(*ctx.pWriter_, [&](auto sink) {
    uint32_t count = 0;
    if (ctx.nPrefixWritten_ < prefixLen) {
      const uint16_t code = cur.Prefix(shapes);
      while (ctx.nPrefixWritten_ < prefixLen && !sink.IsFull()) {
        sink.Write(code);
        ++ctx.nPrefixWritten_;
        ++count;
      }
    }
    // A local copy, so that the running state can stay in registers.
    Cursor run = cur;
    uint32_t i = ctx.nWritten_;
    const uint32_t end = segLen_;
    if constexpr (requires(uint16_t* out) { run.Fill(out, end, i, shapes); }) {
      // A cursor that computes any run of points at once writes block by block.
      i = WriteBlocks(sink, i, end, [&](uint16_t* out, uint32_t n, uint32_t first) { run.Fill(out, n, first, shapes); });
    } else {
      while (i < end && !sink.IsFull()) {
        sink.Write(run.Next(i, shapes));
        ++i;
      }
    }
    cur = run;
    count += i - ctx.nWritten_;
    ctx.nWritten_ = i;
    return count;
  });
  ctx.StoreEngineData(cur);
  if (ctx.nWritten_ >= segLen_ && ctx.nPrefixWritten_ >= prefixLen) ctx.SetFinishedBit();
  return count;
}

}  // namespace KavorElectronics::WavGen
