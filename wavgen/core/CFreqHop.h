#pragma once
// The frequency hop engine: from carrier frequencies with a dwell time each (an FSK symbol
// stream or a frequency-hop table) it designs a waveform script: segments, a sequence that
// plays them, a sample clock and a marker.
//
// The engine never stores samples. A segment is a list of stretches of carrier, each with
// its cycle length in samples and its start phase; the samples are computed while the
// segment is written.
//
// Units inside the engine: frequencies in units of FreqResolution() (integer frequencies
// IFreq), times in units of 1 / FreqResolution(), the relative sample clock rSclk = sample
// clock / FreqResolution() as an exact fraction, cycle lengths in samples (fractional),
// tolerances in percent (time, frequency) and degrees (phase gap).
//
// A design tries candidate sample clocks; each candidate runs one build pass
// (TryBuildWave) that either installs a complete checked script or leaves the engine as it
// was: virtual buffer -> sections (FindVBuffSections) -> sub-division into regular
// (repeated) chunks and irregular pieces (FindSubDivision) -> loop seam (SmoothPhaseGap) ->
// chunk groups (GroupSubSections) -> segments, steps and markers (BuildSeqLines) -> the
// minimum step count (FixTooFewNumSeqSteps).
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/core/FreqHopRecords.h"
#include "wavgen/core/ModScript.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/Ratio.h"
#include "wavgen/core/WaveShapeType.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore {

class CFreqHop : public ModScript {
 public:
  using RatioT = Ratio<unsigned long long>;
  // A clock grid: step, lowest and highest multiplier.
  using SclkGrid = Triple<RatioT, uint64_t, uint64_t>;
  // A section's integer frequency with its clock grid.
  using SclkCandidate = std::pair<RatioT, SclkGrid>;
  using SclkCandidates = std::vector<SclkCandidate>;
  // (index in the candidate list, multiplier - lowest multiplier).
  using SclkCluster = std::vector<std::pair<uint32_t, uint32_t>>;

  // One user-defined section.
  struct TimeFreqPair {
    double Time = 0.0;  // dwell time x FreqResolution()
    RatioT IFreq;       // integer carrier frequency

    TimeFreqPair() = default;
    TimeFreqPair(double time, unsigned long long iFreq) : Time(time), IFreq(iFreq) {}
    // Dwell time in seconds for res = FreqResolution() (the record's field has the name Time).
    double GetTime(double res) const { return Time / res; }
    double Freq(double res) const { return static_cast<double>(IFreq) * res; }
    static bool TimeComp(const TimeFreqPair& a, const TimeFreqPair& b) { return a.Time < b.Time; }
  };

  // One section pass in the virtual buffer.
  struct SamplesChunk {
    uint64_t Length = 0;
    RatioT IFreq;
    double FreqFctr = 1.0;  // actual / nominal frequency
    double CwLen = 0.0;     // samples per carrier cycle at that factor
    double Phase = 0.0;     // carrier phase at the first sample, degrees
    uint32_t SectIdx = 0;
    // Samples from the section's exact (fractional) start to its first sample, in (0, 1];
    // 0 for the first section (set by the sections' layout).
    double LeadIn = 0.0;

    SamplesChunk() = default;
    SamplesChunk(const RatioT& iFreq, double freqFctr, uint64_t length, double cwLen, double phase,
                 uint32_t sectIdx)
        : Length(length), IFreq(iFreq), FreqFctr(freqFctr), CwLen(cwLen), Phase(phase), SectIdx(sectIdx) {}
    SamplesChunk(const SamplesChunk&) = default;
    SamplesChunk& operator=(const SamplesChunk&) = default;
    virtual ~SamplesChunk() = default;
    virtual double ActFreq(double res) const { return (static_cast<double>(IFreq) * FreqFctr) * res; }
  };

  // One sub-section: a regular chunk played Repeats times, or an irregular piece played once.
  struct SamplesChunkEx : SamplesChunk {
    uint64_t Repeats = 1;
    bool IsRegular = false;

    SamplesChunkEx() = default;
    SamplesChunkEx(const RatioT& iFreq, double freqFctr, uint64_t length, double cwLen, double phase,
                   uint64_t repeats, bool isRegular, uint32_t sectIdx)
        : SamplesChunk(iFreq, freqFctr, length, cwLen, phase, sectIdx), Repeats(repeats), IsRegular(isRegular) {}
    double OrigFreq(double res) const { return static_cast<double>(IFreq) * res; }
    // In this multiplication order: exact comparisons of actual frequencies rely on it.
    double ActFreq(double res) const override { return OrigFreq(res) * FreqFctr; }
  };

  // One stretch of a segment.
  struct SegChunk {
    uint32_t Length = 0;
    double ActFreq = 0.0;  // Hz, descriptive
    double CwLen = 0.0;
    double Phase = 0.0;  // degrees, [0, 360)

    SegChunk() = default;
    SegChunk(uint32_t length, double actFreq, double cwLen, double phase)
        : Length(length), ActFreq(actFreq), CwLen(cwLen), Phase(phase) {}
  };

  // One segment: its stretches in playing order.
  class SrcSegment {
   public:
    SrcSegment() = default;
    SrcSegment(uint32_t id, uint32_t length, uint32_t offset) : id_(id), length_(length), offset_(offset) {}
    SrcSegment(const SrcSegment&) = default;
    SrcSegment& operator=(const SrcSegment&) = default;
    SrcSegment(SrcSegment&&) = default;
    SrcSegment& operator=(SrcSegment&&) = default;
    virtual ~SrcSegment() = default;

    uint32_t Id() const { return id_; }
    uint32_t Length() const { return length_; }
    uint32_t Offset() const { return offset_; }
    uint32_t NumChunks() const { return static_cast<uint32_t>(chunks_.size()); }
    // Range-checked (std::out_of_range).
    const SegChunk& GetChunk(uint32_t i) const { return chunks_.at(i); }
    const std::vector<SegChunk>& Chunks() const { return chunks_; }

    void SetLength(uint32_t length) { length_ = length; }
    void AddChunk(const SegChunk& c) { chunks_.push_back(c); }

   private:
    uint32_t id_ = 0;
    uint32_t length_ = 0;
    uint32_t offset_ = 0;  // sum of the lengths of the segments built before it
    std::vector<SegChunk> chunks_;
  };

  CFreqHop();
  CFreqHop(const IMCConsts& consts, ::ILogger* logger);
  CFreqHop(const CFreqHop&) = delete;  // Copy() takes over another engine's state
  CFreqHop& operator=(const CFreqHop&) = delete;
  ~CFreqHop() override;

  // ---- binding, reset, copy, comparison ----
  // Throws std::runtime_error when the carrier bounds do not fit 64 bits.
  void Init(const IMCConsts& consts, ::ILogger* logger);
  void ResetInfo();
  void Copy(const CFreqHop& other);
  // The section lists and the stretches of the segments are not compared.
  bool IsEqual(const CFreqHop& other) const;

  // ---- accessors ----
  double FreqResolution() const;
  double TimeResolution() const;
  RatioT DefaultSclk() const;
  double CwIFreqLowerBound() const;
  double CwIFreqUpperBound() const;
  double RSclkLowerBound() const;
  double RSclkUpperBound() const;
  // Writes 0 into each pointer given; the script asks for no amplitude or offset setting.
  virtual uint32_t ShouldSetOutputSettings(float* ampl, float* offs) const;

  // ---- the script ----
  double GetSclk() const override;
  uint32_t GetNumSegs() const override;
  uint32_t GetSumSegsLen() const override;
  uint32_t GetTotMemUsed() const override;
  uint32_t GetSegmentLen(uint32_t seg) const override;
  bool IsSequencerUsed() const override;
  uint32_t GetNumSeqLines() const override;
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override;
  bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;
  void EndWriteSegment(SegWrCtx& ctx, bool last) override;
  unsigned long long GetTotDataLen() const override { return vBuffLen_; }
  uint32_t GetNumDuplicates() const override { return nDups_; }

  // Read access to the built design (tests, tools).
  const std::vector<TimeFreqPair>& UDSections() const { return udSects_; }
  const std::vector<SrcSegment>& SrcSegments() const { return srcSegs_; }
  const std::vector<SeqStep>& SeqSteps() const { return seqSteps_; }
  const std::vector<HopMarker>& HopMarkers() const { return hopMrks_; }
  const RatioT& RSclk() const { return sclk_; }
  double ActFreqTol() const { return actFreqTol_; }
  double ActPhaseGap() const { return actPhaseGap_; }
  double ActTFactor() const { return actTFactor_; }
  double ExtremeTFactor() const { return extremeTFactor_; }

  // ---- build entry, sections and bounds ----
  // Frequencies in Hz, dwell times in s, tolerances in percent, percent and degrees.
  uint32_t BuildWave(uint32_t nSections, const double* cwFreqs, const double* dwTimes, double maxTimeTol,
                     double maxFreqTol, double maxPhaseGap);
  uint32_t ValidateFreqsRatio(const double* freqs, uint32_t n) const;
  void InitUDSections(uint32_t nSections, const double* cwFreqs, const double* dwTimes);
  void FindBounds();

  // ---- sample-clock strategies ----
  bool CalcOptimalSclkForMaxRepeats(const TimeFreqPair& section, double sclkLo, double sclkHi, SclkGrid& sclks,
                                    uint64_t& nCycles) const;
  bool CalcTFactor(const RatioT& rSclk, uint32_t nDups, double& tFactor, uint64_t& vBuffLen) const;
  bool CalcTFactorAndNDuplicates(const RatioT& rSclk, uint32_t& nDups, double& tFactor, uint64_t& vBuffLen) const;
  uint32_t TryBuildWave(const SclkGrid& sclks, double maxFreqTol, double maxPhaseGap);
  uint32_t TryBuildWaveWithOptCwLen(RatioT maxIFreq, uint32_t minCwLen, double maxFreqTol, double maxPhaseGap);
  bool CalcOptSclk(uint64_t& lcm) const;
  uint32_t TryBuildWaveWithOptSclk(double maxFreqTol, double maxPhaseGap);
  static bool CalkSclkByLinReg(const SclkCandidates* pDB, const SclkCluster* cluster, double& sclk,
                               ::ILogger* logger);

  // ---- one build pass ----
  uint32_t TryBuildWave(const RatioT& rSclk, double tFactor, uint32_t nDups, double maxFreqTol,
                        double maxPhaseGap);
  static bool ShouldNotUseRepeats(uint64_t len, const IMCConsts* pConsts);
  void SmoothFreqs(const std::vector<TimeFreqPair>* pUDSecs, const RatioT& rSclk, double maxFreqTol,
                   std::vector<double>* pFreqFctrs) const;
  void BalanceDwellTimes(const std::vector<TimeFreqPair>* pUDSecs, const std::vector<double>* pFreqFctrs,
                         const RatioT& rSclk, uint32_t nDups, double tFactor, double maxTimeTol, uint64_t vBuffLen,
                         std::vector<double>* pAdvTFctrs, double& extremeTFactor, double& actTFactor) const;

  // ---- sections of the virtual buffer and the loop seam ----
  void FindVBuffSections(const std::vector<TimeFreqPair>* pUDSects, const std::vector<double>* pTFctrs,
                         const std::vector<double>* pFFctrs, uint32_t nDups, uint64_t vBuffLen,
                         const RatioT& rSclk, std::vector<SamplesChunk>* pSections) const;
  void SmoothPhaseGap(std::vector<SamplesChunkEx>* pSections) const;

  // ---- sub-division ----
  uint64_t FindSubDivision(const std::vector<SamplesChunk>* pDivision, const RatioT& rSclk, bool useRepeats,
                           double maxFreqTol, double maxPhaseGap, double& actFreqTol, double& actPhaseGap,
                           std::vector<SamplesChunkEx>* pSubDivision) const;
  bool FindRegularChunkLen(const RatioT& rSclk, uint64_t chunkLen, const RatioT& iFreq, double maxFreqTol,
                           double maxPhaseGap, uint64_t& regLen, uint64_t& repeats, double& freqFctr,
                           double& phaseGap) const;
  bool SmoothCwLen(const RatioT& rSclk, const RatioT& iFreq, double maxFreqTol, double& r_freqFctr) const;
  void AddIrregularSubSections(std::vector<SamplesChunkEx>* pSubDivision, uint64_t len, const RatioT& iFreq,
                               double freqFctr, double cwLen, double& phase, uint32_t sectIdx) const;
  static double CalcActFreqTol(RatioT iFreq, double freqFctr, double maxFreqTol);

  // ---- chunk groups and sequence lines ----
  void GroupSubSections(const std::vector<SamplesChunkEx>* pSubDivision,
                        std::vector<ChunkGroup>* pChunkGroups) const;
  uint32_t BuildSeqLines(const std::vector<SamplesChunkEx>* pVBuffChunks, const std::vector<ChunkGroup>* pChunkGroups,
                         std::vector<SrcSegment>* pSrcSegs, std::vector<SeqStep>* pSeqSteps,
                         std::vector<HopMarker>* pHopMrks, uint64_t& sumSegsLen, uint64_t& totMemUsed,
                         uint64_t& totRepeats) const;
  void BuildRegularSeqLine(const ChunkGroup* pChnkGrp, const std::vector<SamplesChunkEx>* pVBuffChunks,
                           std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                           std::vector<HopMarker>* pHopMrks, uint64_t& sumSegsLen, uint64_t& totMemUsed,
                           uint64_t& totRepeats) const;
  void BuildIrregularSeqLine(const ChunkGroup* pChnkGrp, const std::vector<SamplesChunkEx>* pVBuffChunks,
                             std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                             std::vector<HopMarker>* pHopMrks, uint64_t& sumSegsLen, uint64_t& totMemUsed,
                             uint64_t& totRepeats) const;
  uint32_t FixTooFewNumSeqSteps(std::vector<SeqStep>* pSeqSteps, std::vector<SrcSegment>* pSrcSegs,
                                std::vector<HopMarker>* pHopMrks, uint32_t& nDups, uint64_t& totMemUsed,
                                uint64_t& sumSegsLen, uint64_t& vBuffLen, uint64_t& totRepeats) const;

  // Candidates the chunk-length search of one design may visit before the design fails
  // (far above any design the instrument can hold; it only stops pathological inputs).
  static constexpr uint64_t kMaxChunkSearchSteps = 1ull << 31;
  // Build passes one design may run; the strategies' searches run a few dozen.
  static constexpr uint64_t kMaxBuildPasses = 20000;
  // Build passes the last design ran (a design resets the engine first), in all and in
  // each of the four strategies, and the strategy that built it (0 when none did).
  uint64_t BuildPasses() const { return buildPasses_; }
  const std::array<uint64_t, 4>& StrategyPasses() const { return strategyPasses_; }
  uint32_t BuiltByStrategy() const { return builtBy_; }

 protected:
  const IMCConsts* pConstants_ = nullptr;  // not owned
  std::vector<TimeFreqPair> udSects_;      // sections with a dwell time above 0, input order
  RatioT maxCwIFreq_;
  RatioT minCwIFreq_;
  double totTime_ = 0.0;
  double totCycles_ = 0.0;
  double maxTimeTol_ = 0.0;
  double extremeTFactor_ = 0.0;
  double actTFactor_ = 0.0;
  RatioT sclk_;
  uint32_t nDups_ = 0;
  double maxFreqTol_ = 0.0;
  double actFreqTol_ = 0.0;
  double maxPhaseGap_ = 0.0;
  double actPhaseGap_ = 0.0;
  uint64_t vBuffLen_ = 0;
  uint64_t sumSegsLen_ = 0;
  uint64_t totMemUsed_ = 0;
  uint64_t totRepeats_ = 0;
  double rSclkLowBound_ = 0.0;
  double rSclkHighBound_ = 0.0;
  double minTFactor_ = 0.0;
  double maxTFactor_ = 0.0;
  uint32_t minNDups_ = 0;
  uint32_t maxNDups_ = 0;
  std::vector<SeqStep> seqSteps_;
  std::vector<SrcSegment> srcSegs_;
  std::vector<HopMarker> hopMrks_;
  uint32_t markedSect_ = 0;
  WaveShapeType cwShape_ = 0;
  ::ILogger* pLogger_ = nullptr;  // not owned, never called

  // Work of the chunk-length search in the current design (reset with the engine) and its
  // limit.
  mutable uint64_t chunkSearchSteps_ = 0;
  uint64_t chunkSearchLimit_ = kMaxChunkSearchSteps;
  uint64_t buildPasses_ = 0;
  uint64_t buildPassLimit_ = kMaxBuildPasses;
  std::array<uint64_t, 4> strategyPasses_{};
  uint32_t builtBy_ = 0;
};

}  // namespace KavorElectronics::WavGen::ModCore
