#pragma once
// The two-channel I/Q engine behind N-QAM and the I/Q forms of N-PSK. A symbol list mapped
// to per-axis level ids (ModIQList) becomes a plan per axis:
//   - source symbols: level ids in the order in which the segments hold them;
//   - segments (SrcSeg): runs of consecutive source symbols, numSymbols x symbolLen_ samples;
//   - sequence steps (SeqStep): segment and repeat count per sequencer line;
// with one sample clock, symbol length, carrier-cycle length (1 = baseband) and copy count
// shared by both axes. The plan is offered as two script views, one per axis, which a
// generator unit writes in lock-step. Every plan is written with a sine carrier, the Q
// carrier 90 degrees ahead of the I carrier.
//
// Layouts:
//   A, symbol per segment: one segment per distinct level (per distinct (I, Q) pair in the
//      I/Q-compatible mode), the sequencer plays them in symbol order;
//   B, all in one segment: the list, repeated, in one segment per axis.
// Each has a search (static, no state: TrySymbolPerSeg, TryAllInOneSeg) and a builder that
// resets the engine, fills the plan and ends with ValidateResults. The searches take an
// optional work budget as their last argument.
//
// Builders and ValidateResults report a failed check or any exception with one line on
// standard error, "ERR: CDigIQMod::<name>() (line=N): <text>.\n" (or "exception.\n"), and
// return false; limit checks of the builders return false silently. A builder's failure
// leaves the partial plan; the caller resets the engine.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "firmware/foundation/Log.h"
#include "wavgen/core/IQAxis.h"
#include "wavgen/core/IWavScript.h"
#include "wavgen/core/ModScript.h"
#include "wavgen/core/WaveShapeType.h"
#include "wavgen/digmod/ILevels.h"
#include "wavgen/digmod/ModIQList.h"
#include "wavgen/digmod/WorkBudget.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore {

class CDigIQMod : public ILevels, public virtual IWavScriptBase {
 public:
  // A segment: numSymbols consecutive source symbols from firstSymbol.
  struct SrcSeg {
    uint32_t firstSymbol = 0;
    uint32_t numSymbols = 0;
    SrcSeg() = default;
    SrcSeg(uint32_t first, uint32_t num) : firstSymbol(first), numSymbols(num) {}
    friend bool operator==(const SrcSeg&, const SrcSeg&) = default;
  };
  // A sequencer line: segment index and play count.
  struct SeqStep {
    uint32_t segment = 0;
    uint32_t repeats = 0;
    SeqStep() = default;
    SeqStep(uint32_t seg, uint32_t reps) : segment(seg), repeats(reps) {}
    friend bool operator==(const SeqStep&, const SeqStep&) = default;
  };
  // The build mode of BuildWave: kIQCompatible lays both axes out on one segment table and
  // one sequence (the "2" builders); any other value lays each axis out on its own.
  enum IQCompatibility : uint32_t { kIQPlain = 0, kIQCompatible = 1 };

  // One candidate of the N-symbols-per-segment search.
  struct BuildInfo {
    uint32_t symbolLen = 0;
    uint32_t nDups = 0;
    uint32_t numChnks = 0;
    uint32_t remSymbols = 0;
    uint32_t cwCycleLen = 0;
    double freqErr = 0.0;
    friend bool operator==(const BuildInfo&, const BuildInfo&) = default;
  };
  // The order in which the candidates are tried: the smaller carrier error first, then the
  // smaller symbolLen x nDups.
  struct BuildInfoComp {
    bool operator()(const BuildInfo& a, const BuildInfo& b) const;
  };

  // The elementary steps one BuildWave may take (searches, candidates, chunk comparisons);
  // past them the design ends with ERR_FAIL. Ten times the largest need the hostile
  // benchmark finds (about 2e7 steps, a fraction of a second).
  static constexpr uint64_t kMaxBuildWork = 200000000;

  // The script of one axis: every query and the writer forward to the engine.
  class CDigIQModScript : public ModScript {
   public:
    CDigIQModScript() = default;
    CDigIQModScript(const CDigIQModScript& other) : pParent_(other.pParent_), axis_(other.axis_) {}
    CDigIQModScript& operator=(const CDigIQModScript& other) {
      pParent_ = other.pParent_;
      axis_ = other.axis_;
      return *this;
    }
    ~CDigIQModScript() override = default;

    void Init(CDigIQMod* parent, IQAxis axis) {
      pParent_ = parent;
      axis_ = axis;
    }
    IQAxis Axis() const { return axis_; }
    CDigIQMod* Parent() const { return pParent_; }

    double GetSclk() const override;
    uint32_t GetNumSegs() const override;
    uint32_t GetSumSegsLen() const override;
    uint32_t GetTotMemUsed() const override;
    uint32_t GetSegmentLen(uint32_t seg) const override;
    bool IsSequencerUsed() const override;
    uint32_t GetNumSeqLines() const override;
    bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override;
    bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
    // The default segment start of WriteSegs.
    void StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool writePrefix) override;
    uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;
    // The default segment end for a context this view (or one of the same engine and
    // axis) started; any other context only gets the error bit.
    void EndWriteSegment(SegWrCtx& ctx, bool last) override;
    unsigned long long GetTotDataLen() const override;
    uint32_t GetNumDuplicates() const override;

   private:
    CDigIQMod* pParent_ = nullptr;  // not owned
    IQAxis axis_ = I;
  };

  CDigIQMod();
  CDigIQMod(const IMCConsts& consts, ::ILogger* logger);
  CDigIQMod(const CDigIQMod&) = delete;
  CDigIQMod& operator=(const CDigIQMod&) = delete;
  ~CDigIQMod() override;

  // ILevels: the level table of the built plan.
  const double* Levels(unsigned int* count) const override;
  double RefLevel() const override { return refLevel_; }

  // Binds the constants and the logger (stored only), creates the missing per-axis lists
  // and resets the plan.
  virtual void Init(const IMCConsts& consts, ::ILogger* logger);
  // Empties the plan; constants, logger and marker position stay.
  virtual void ResetInfo();
  // Deep copy of another engine's plan (nothing onto itself); the views stay bound here.
  virtual void CopyInfo(const CDigIQMod& other);
  // True when both plans are the same; constants, logger and marker take no part.
  virtual bool IsEqual(const CDigIQMod& other) const;
  // Lays a mapped list out for the rate (symbols/s) and carrier (Hz, 0 = none): the
  // symbol-per-segment layout, then all in one segment, then N symbols per segment.
  // RES_OK (also for an empty list), ERR_INVALIDARG (carrier or rate out of range, no
  // symbol length), ERR_OUTOFMEMORY (no layout fits) or ERR_FAIL (a failed check or the
  // work limit, reported on standard error). Never throws; a failure leaves the engine reset
  // except after a failed check.
  virtual uint32_t BuildWave(const ModIQList& modIQList, double symbolRate, IQCompatibility mode, double cwFreq);
  double GetSclk() const override { return sclk_; }
  virtual bool GetSeqLine(IQAxis axis, uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const;

  CDigIQModScript& GetIQModScript(IQAxis axis) { return scripts_[axis]; }
  const CDigIQModScript& GetIQModScript(IQAxis axis) const { return scripts_[axis]; }
  // An I/Q plan asks for no amplitude or offset of its own: 0.0 through each pointer, mask 0.
  uint32_t ShouldSetOutputSettings(float* ampl, float* offs) const;

  // ---- plan queries per axis ----
  uint32_t GetNumSegs(IQAxis axis) const;
  uint32_t GetSegmentLen(uint32_t seg, IQAxis axis) const;
  uint32_t GetSumSegsLen(IQAxis axis) const;
  uint32_t GetTotMemUsed(IQAxis axis) const;
  bool IsSequencerUsed(IQAxis axis) const;
  uint32_t GetNumSeqLines(IQAxis axis) const;
  // Line, repetition, segment and symbol offset of the marked symbol; zeros without a
  // plan. Always true.
  bool GetMarkerInfo(IQAxis axis, uint32_t* line, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const;
  unsigned long long GetTotDataLen(IQAxis axis) const;
  uint32_t GetNumDuplicates(IQAxis axis) const;

  // ---- sample writing ----
  // Writes as many samples of the context's segment as the sink takes, resuming where the
  // last call stopped; returns the samples written (prefix included). Never throws: a bad
  // context or plan sets error bit 8 and returns 0.
  uint32_t WriteSegmentChunk(IQAxis axis, WriteSegs::SegWrCtx& ctx);
  void StartWriteSegment(IQAxis axis, WriteSegs::SegWrCtx& ctx, uint32_t seg, bool writePrefix);
  void EndWriteSegment(IQAxis axis, WriteSegs::SegWrCtx& ctx, bool last);

  // ---- layout contract ----
  // A carrier-cycle length that divides the segment into whole cycles with quarter-cycle
  // points on samples (4 x a divisor of segLen / 4) and the achieved / requested carrier.
  // False (outputs untouched) for a segment length or clock out of range; cycle 1 and
  // factor 1.0 with true for no carrier (cwFreq <= 0); raises "Assertion failed: segLen % 4
  // == 0"; false when no cycle fits or the achieved carrier leaves the carrier range.
  static bool CalcCwFreqFactor(double sclk, double cwFreq, uint32_t segLen, const IMCConsts* cc,
                               uint32_t& cwCycleLen, double& factor, WorkBudget* budget = nullptr);
  // Every limit of the instrument on the built plan (eleven checks in order); reports the
  // first violation and returns false.
  bool ValidateResults() const;

  // The symbol lengths in samples a design at this rate may use: at least MinSclk / rate
  // (whole addresses above MinSegLen), at most MaxSclk / rate, one segment, and the memory
  // shared by maxVals segments (whole addresses above MinSegLen). False when there is none.
  static bool SymbolLenRange(double symbolRate, uint32_t maxVals, const IMCConsts* cc, uint32_t& minLen,
                             uint32_t& maxLen);

  // ---- layout A: symbol per segment ----
  // The symbol length (and with it the clock) and the carrier cycle; writes its defaults on
  // some false paths.
  static bool TrySymbolPerSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t numSegs, double symbolRate,
                              double cwFreq, const IMCConsts* cc, double& sclk, uint32_t& symbolLen,
                              uint32_t& cwCycleLen, WorkBudget* budget = nullptr);
  bool BuildWithSymbolPerSeg(const ModIQList& modIQList, double sclk, uint32_t symbolLen, uint32_t cwCycleLen);
  // The I/Q-compatible form: one segment per distinct (I, Q) pair, the Q segments and lines
  // copies of the I ones.
  bool BuildWithSymbolPerSeg2(const ModIQList& modIQList, double sclk, uint32_t symbolLen, uint32_t cwCycleLen);

  // ---- layout B: all in one segment ----
  // Writes its results only for an accepted candidate.
  static bool TryAllInOneSeg(uint32_t minSymbolLen, uint32_t maxSymbolLen, uint32_t listLen, double symbolRate,
                             double cwFreq, const IMCConsts* cc, double& sclk, uint32_t& segLen,
                             uint32_t& symbolLen, uint32_t& cwCycleLen, uint32_t& nDups,
                             WorkBudget* budget = nullptr);
  bool BuildAllInOneSeg(const ModIQList& modIQList, uint32_t nDups, double sclk, uint32_t segLen, uint32_t symbolLen,
                        uint32_t cwCycleLen);

  // ---- layout C: N symbols per segment ----
  // numSymbols x nDups symbols as whole chunks of chnkLen plus one remainder segment (short
  // remainders take one chunk in); remSymbols is written also when it fails.
  static bool CalcNumChunks(uint32_t numSymbols, uint32_t nDups, uint32_t symbolLen, uint32_t chnkLen,
                            const IMCConsts* cc, uint32_t& numChnks, uint32_t& remSymbols);
  bool BuildWithNSymbolsPerSeg(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen, uint32_t numChnks,
                               uint32_t remSymbols, uint32_t symbolLen, double symbolRate, uint32_t cwCycleLen);
  bool BuildWithNSymbolsPerSeg2(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen, uint32_t numChnks,
                                uint32_t remSymbols, uint32_t symbolLen, double symbolRate, uint32_t cwCycleLen);

  // Takes over the list's level table (reallocated only when the count differs), its
  // reference level and its length: what a finished build keeps of the list.
  void TakeLevels(const ModIQList& modIQList);

  // ---- read access for tools and tests ----
  const IMCConsts* Constants() const { return pConsts_; }
  ::ILogger* Logger() const { return pLogger_; }
  uint32_t SymbolLen() const { return symbolLen_; }
  uint32_t CwCycleLen() const { return cwCycleLen_; }
  uint32_t ListLength() const { return listLength_; }
  uint32_t MarkerSymbol() const { return markerSymbol_; }
  // The elementary steps the last BuildWave took (against kMaxBuildWork).
  uint64_t LastBuildWork() const { return lastBuildWork_; }
  WaveShapeType CwShape(IQAxis axis) const { return cwShape_[axis]; }
  double CwPhase(IQAxis axis) const { return cwPhase_[axis]; }
  // Empty when the list does not exist.
  const std::vector<uint32_t>& SrcSymbols(IQAxis axis) const;
  const std::vector<SrcSeg>& SrcSegments(IQAxis axis) const;
  const std::vector<SeqStep>& SeqSteps(IQAxis axis) const;

 protected:
  // Plan fields; a test probe sets them directly.
  const IMCConsts* pConsts_ = nullptr;  // not owned
  double sclk_ = 0.0;
  uint32_t symbolLen_ = 0;
  uint32_t cwCycleLen_ = 0;
  uint32_t numDuplicates_ = 0;
  uint32_t listLength_ = 0;
  std::array<std::unique_ptr<std::vector<uint32_t>>, kNumIQAxes> srcSymbols_;
  std::array<std::unique_ptr<std::vector<SrcSeg>>, kNumIQAxes> srcSegments_;
  std::array<std::unique_ptr<std::vector<SeqStep>>, kNumIQAxes> seqSteps_;
  std::vector<double> levels_;
  uint32_t numLevels_ = 0;
  uint32_t markerSymbol_ = 0;
  std::array<WaveShapeType, kNumIQAxes> cwShape_{};
  std::array<double, kNumIQAxes> cwPhase_{};
  double refLevel_ = 0.0;
  ::ILogger* pLogger_ = nullptr;  // not owned, never called
  std::array<CDigIQModScript, kNumIQAxes> scripts_;

  // The work limit of BuildWave (kMaxBuildWork; a test probe lowers it).
  uint64_t workLimit_ = kMaxBuildWork;
  uint64_t lastBuildWork_ = 0;

  // The writer of one carrier cycle into the context's cycle buffer; a test probe replaces
  // it to see the writer cope with a buffer that could not be had.
  virtual WaveCycleFillFn CycleFill() const;

 private:
  void BindScripts();
  void CreateLists();
  uint32_t DoWriteSegmentChunk(IQAxis axis, WriteSegs::SegWrCtx& ctx);
  // The joint pass of the I/Q-compatible builder and the per-axis pass of the plain one.
  bool FillSymbolPerSeg(const ModIQList& modIQList, bool compatible);
  bool FillNSymbolsPerSeg(const ModIQList& modIQList, uint32_t nDups, uint32_t chnkLen, uint32_t numChnks,
                          uint32_t remSymbols, uint32_t symbolLen, double symbolRate, uint32_t cwCycleLen,
                          bool compatible);
  // The selection's steps after the argument checks; layout C.
  uint32_t SelectLayout(const ModIQList& modIQList, double symbolRate, bool compatible, double cwFreq,
                        uint32_t minLen, uint32_t maxLen, uint32_t maxVals);
  bool TryNSymbolsPerSeg(const ModIQList& modIQList, double symbolRate, bool compatible, double cwFreq,
                         uint32_t minLen, uint32_t maxLen);
  bool BuildCandidate(const ModIQList& modIQList, const BuildInfo& b, uint32_t chnkLen, double symbolRate,
                      bool compatible);

  // The budget of the running BuildWave (null outside it): the builders count into it.
  WorkBudget* pWork_ = nullptr;
};

}  // namespace KavorElectronics::WavGen::ModCore
