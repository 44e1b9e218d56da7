#pragma once
// The amplitude/phase hop engine: lays a list of hop sections (a carrier burst with its
// own relative amplitude, carrier phase and dwell time each) out as memory segments and
// sequence lines, and writes the segments' samples on request.
//
// Terms: the virtual buffer is the whole sample sequence the script stands for
// (vbuffLen_ samples: nDups_ back-to-back copies of the hop list, every dwell time
// stretched by dwTimesFactor_); it is never held in memory. A chunk is a run of samples
// with one amplitude and one start phase; a sub-interval is a run of chunks that becomes
// one memory segment played nRepeats times; a segment (SrcSeg) is a distinct sub-interval
// as written to memory; a sequence step plays one segment a number of times.
//
// Build entries: BuildScript (symbol list with a map; hop table with a common dwell time;
// hop table with own dwell times). Each returns a RetCode, never lets an exception out,
// and leaves a reset engine when it fails.
#include <cstdint>
#include <functional>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/core/ModScript.h"
#include "wavgen/core/WaveShapeType.h"
#include "wavgen/digmod/CalcCwOffset.h"
#include "wavgen/digmod/IDigModMap.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore {

class CAPHop : public ModScript {
 public:
  // One hop section: indices into the amplitude, phase and dwell-time tables.
  struct HopSec {
    uint32_t iAmpl = 0;
    uint32_t iPhase = 0;
    uint32_t iDwTime = 0;
  };

  // A run of samples of one amplitude, starting at a carrier phase (degrees).
  struct Chunk {
    uint32_t length = 0;
    uint32_t cwOffset = 0;  // sample offset of `phase` within a carrier cycle (not written)
    uint32_t iAmpl = 0;
    double phase = 0.0;

    // +1 when a orders before b, -1 after, 0 equal: by length, then phase, then amplitude
    // index; cwOffset takes no part. A null pointer orders first.
    static int Compare(const Chunk* a, const Chunk* b);
  };

  // A run of chunks that becomes one segment, played nRepeats times.
  struct SubInterval {
    uint32_t iChunk = 0;
    uint32_t nChunks = 0;
    uint32_t nRepeats = 0;
    uint64_t srcLen = 0;  // samples of one repetition

    uint64_t TotLen() const { return srcLen * nRepeats; }
    bool IsEmpty() const { return nChunks == 0 || nRepeats == 0 || srcLen == 0; }
  };

  struct SrcSeg {
    uint32_t iChunk = 0;
    uint32_t nChunks = 0;
    uint32_t length = 0;
    uint32_t offset = 0;  // lengths of the segments before it
  };

  struct SeqStep {
    uint32_t iSeg = 0;
    uint32_t nRepeats = 0;
  };

  // Start of a hop section in the virtual buffer.
  struct MarkerPos {
    uint32_t iHop = 0;
    uint64_t pos = 0;
  };

  // The slice being laid out: a maximal run of sections with one amplitude and phase.
  struct Slice {
    double tStart = 0.0;    // seconds
    double duration = 0.0;  // seconds, stretched
    double phase = 0.0;     // degrees at the first sample
    uint64_t start = 0;
    uint64_t length = 0;
    uint32_t cwOffset = 0;
    uint32_t iAmpl = 0;
    uint32_t iPhase = 0;
  };

  // The lengths a regular segment may have: n x lenDiv with nMin <= n <= nMax.
  struct RegLen {
    uint32_t lenDiv = 0;  // lcm of the carrier cycle and the address width
    uint32_t nMin = 0;
    uint32_t nMax = 0;
  };

  // Orders sub-intervals by their chunk runs, looked up in one chunk list; equal runs
  // are one map key whatever their position or repeat count. Empty ones order last.
  class SubIntervalComp {
   public:
    explicit SubIntervalComp(const std::vector<Chunk>& chunks);
    int CompareBySrcSeg(const SubInterval* a, const SubInterval* b) const;
    bool operator()(const SubInterval* a, const SubInterval* b) const { return CompareBySrcSeg(a, b) > 0; }

   private:
    const Chunk* pChunks_;
  };

  CAPHop();
  CAPHop(const IMCConsts& cc, ::ILogger* logger);
  CAPHop(const CAPHop&) = delete;
  CAPHop& operator=(const CAPHop&) = delete;
  ~CAPHop() override = default;

  void Init(const IMCConsts& cc, ::ILogger* logger);
  void ResetInfo();
  void CopyInfo(const CAPHop& other);
  bool IsEqual(const CAPHop& other) const;

  // ---- build entries ----
  // Amplitude-shift and phase-shift keying: one hop section per (transformed) symbol.
  uint32_t BuildScript(double cwFreq, const unsigned char* symbolsList, uint32_t symbListLen, const IDigModMap& map,
                       double baudRate, double maxRateTol, double maxFreqTol);
  // Hop table with one dwell time for every row (amplitudes or phases may be null, not both).
  uint32_t BuildScript(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                       double commonDwTm, double maxDwTmTol, double maxFreqTol);
  // Hop table with a dwell time per row.
  uint32_t BuildScript(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                       const double* dwTimes, double maxDwTmTol, double maxFreqTol);
  // Runs one build entry from a clean engine: an exception ends it with the status it had
  // reached, which is logged; a failed build leaves nothing half built.
  uint32_t GuardedBuild(const std::function<uint32_t(uint32_t& status)>& entry);
  // The checks and tables both hop-table entries share (carrier, amplitudes, phases,
  // tolerances). True when the table is empty: the build is then done.
  bool PrepareHopTable(double cwFreq, uint32_t nHopSecs, const double* hopAmpls, const double* hopPhases,
                       double maxDwTmTol, double maxFreqTol, uint32_t& status);
  // The input stage of the symbol-list entry.
  uint32_t PreBuildScript(double cwFreq, const unsigned char* symbolsList, uint32_t symbListLen,
                          const IDigModMap& map, double baudRate, double maxRateTol, double maxFreqTol);

  // The symbols as constellation indices: the input itself when the map leaves it, else an
  // array stored through ppBuf (freed by the caller); len becomes the transformed length.
  static const unsigned char* ProcSymbolList(const IDigModMap& map, const unsigned char* symbols, uint32_t& len,
                                             unsigned char** ppBuf);
  static void BaudRateToDwTime(double baudRate, double maxRateTol, const IDigModMap& map, double& dwTime,
                               double& dwTmTol);
  static void BuildAmplTable(HopSec* secs, uint32_t n, const double* ampls, std::vector<double>& tbl,
                             double& outAmpl, const IMCConsts* cc);
  static void BuildPhaseTable(HopSec* secs, uint32_t n, const double* phases, std::vector<double>& tbl);
  static void BuildDwTmTable(HopSec* secs, uint32_t n, const double* dwTimes, std::vector<double>& tbl,
                             double& totTime);

  // ---- build driver ----
  // Hop sections the candidates of one build may lay out together (each candidate lays
  // out nDups_ x numHopSects_); the first candidate always runs.
  static constexpr uint64_t kMaxLayoutWork = uint64_t{1} << 25;
  uint32_t DoBuildScript();
  uint32_t CalcMinOptCwLen() const;
  bool CalcBuildParms(double cwFreq, uint32_t cwLen, double requiredTime, double lstPhaseTm, double dwTmTol,
                      bool sameEdgePhase, uint32_t& nDups, unsigned long long& vbuffLen, double& dwTimesFactor) const;
  uint32_t TryBuild();

  // ---- division of the virtual buffer ----
  uint32_t FindVBuffDivision(double sclk, uint32_t cwLen, const HopSec* hopSecs, uint32_t nHopSecs, uint32_t nDups,
                             double dwTimesFactor, unsigned long long vbuffLen, std::vector<Chunk>* pChunks,
                             std::vector<MarkerPos>* pMarkers, std::vector<SubInterval>* pSbIntvals) const;
  void ProcVBuffSlice(const Slice& slice, uint32_t cwLen, const RegLen& regLen, std::vector<Chunk>* pChunks,
                      std::vector<SubInterval>* pSbIntvals) const;
  static uint32_t GroupSubIntervals(std::vector<SubInterval>* pSbIntvals, const std::vector<Chunk>* pChunks,
                                    const IMCConsts* cc, ::ILogger* logger);
  static void CalcRegLen(uint32_t cwLen, const IMCConsts* cc, RegLen& regLen);
  static uint32_t CalcCwOffset(double phase, uint32_t cwLen) { return ModCore::CalcCwOffset(phase, cwLen); }

  // ---- segments and sequence steps ----
  static uint32_t BuildSeqSteps(unsigned long long vBuffLen, const std::vector<SubInterval>* pSbIntvals,
                                std::vector<Chunk>* pChunks, std::vector<SrcSeg>* pSrcSegs,
                                std::vector<SeqStep>* pSeqSteps, unsigned long long& totLen, const IMCConsts* cc,
                                ::ILogger* logger);
  static bool ShouldNotUseRepeats(unsigned long long vBuffLen, const IMCConsts* cc);

  // ---- the script ----
  double GetSclk() const override { return sclk_; }
  uint32_t GetNumSegs() const override { return static_cast<uint32_t>(srcSegs_.size()); }
  uint32_t GetSumSegsLen() const override { return sumSegsLen_; }
  uint32_t GetTotMemUsed() const override { return totMemUsed_; }
  uint32_t GetSegmentLen(uint32_t seg) const override;
  bool IsSequencerUsed() const override { return useSequencer_; }
  uint32_t GetNumSeqLines() const override;
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override;
  bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
  void StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix) override;
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;
  void EndWriteSegment(SegWrCtx& ctx, bool last) override;
  unsigned long long GetTotDataLen() const override { return vbuffLen_; }
  uint32_t GetNumDuplicates() const override { return nDups_; }
  // The DAC code of a cycle value v at scale (relative amplitude x maxA): v x scale clamped
  // to +/-maxA, plus mid, truncated toward zero.
  static uint16_t SampleCode(double v, double scale, double mid, double maxA);
  // Mask 1: apply the amplitude; ampl receives outAmpl_, offs 0.
  virtual uint32_t ShouldSetOutputSettings(float* ampl, float* offs) const;
  uint32_t GetMarkedHopIdx() const { return markedHopIdx_; }

  // ---- read access for tools and tests ----
  const IMCConsts* Constants() const { return pConstants_; }
  const std::vector<HopSec>& HopSections() const { return hopSecs_; }
  const std::vector<double>& AmplTable() const { return amplTbl_; }
  const std::vector<double>& PhaseTable() const { return phaseTbl_; }
  const std::vector<double>& DwTimeTable() const { return dwTmTbl_; }
  double OutAmpl() const { return outAmpl_; }
  double CwFreq() const { return cwFreq_; }
  double FreqTol() const { return freqTol_; }
  double DwTimeTol() const { return dwTmTol_; }
  double RequiredTime() const { return requiredTime_; }
  uint32_t CwLen() const { return cwLen_; }
  double DwTimesFactor() const { return dwTimesFactor_; }
  const std::vector<Chunk>& Chunks() const { return chunks_; }
  const std::vector<SrcSeg>& SrcSegs() const { return srcSegs_; }
  const std::vector<SeqStep>& SeqSteps() const { return seqSteps_; }
  const std::vector<MarkerPos>& Markers() const { return markers_; }

 private:
  // The writer's cursor kept in the context between chunks.
  struct WriteCursor {
    uint32_t iSegChunk;
    uint32_t nChunkWritten;
    uint32_t iCycle;
  };

  uint32_t DoWriteSegmentChunk(SegWrCtx& ctx);

  const IMCConsts* pConstants_ = nullptr;  // not owned
  std::vector<HopSec> hopSecs_;
  uint32_t numHopSects_ = 0;
  std::vector<double> amplTbl_;  // distinct relative amplitudes, ascending
  double outAmpl_ = 1.0;
  std::vector<double> phaseTbl_;  // distinct phases in [0, 360), ascending
  std::vector<double> dwTmTbl_;   // distinct dwell times, ascending
  double cwFreq_ = 0.0;
  double freqTol_ = 0.0;
  double requiredTime_ = 0.0;
  double dwTmTol_ = 0.0;
  double sclk_ = 0.0;
  uint32_t cwLen_ = 0;
  double dwTimesFactor_ = 1.0;
  uint32_t nDups_ = 1;
  unsigned long long vbuffLen_ = 0;
  uint32_t sumSegsLen_ = 0;
  uint32_t totMemUsed_ = 0;
  bool useSequencer_ = false;
  std::vector<Chunk> chunks_;
  std::vector<SrcSeg> srcSegs_;
  std::vector<SeqStep> seqSteps_;
  std::vector<MarkerPos> markers_;
  uint32_t markedHopIdx_ = 0;
  WaveShapeType cwShape_ = 0;
  ::ILogger* pLogger_ = nullptr;  // not owned, never called
  // Working storage of the build, kept between candidates; not part of the design.
  std::vector<SubInterval> scratchSubs_;
};

}  // namespace KavorElectronics::WavGen::ModCore
