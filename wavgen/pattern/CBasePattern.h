#pragma once
// A composed pattern: a list of items, each a level held or reached for a dwell time,
// with the sample-clock settings of the pattern. It designs the list into a waveform
// script (segments of held or ramped chunks, sequence lines that repeat them) and writes
// the segments' samples for the generator unit. The two concrete kinds differ in how an
// item plays: CDcPattern holds each level, CLinPattern ramps to it.
//
// Editing keeps these summaries of the list: the lowest and highest level (the voltage
// window of the design), the dwell-time GCD (the clock of the AUTO mode) and the total
// dwell time. Every change of the list, of the clock mode and (in USER mode) of the user
// clock drops the design.
//
// Table downloads in chunks are staged: the rows go into a stage that replaces the list
// only when the download ends complete; a refused or aborted download leaves the list and
// its design as they were.
//
// The three scratch words of a writing context are the chunk index within the segment,
// the point index within the chunk and the value (a DAC code for a held chunk, the code
// in 16.16 fixed point for a ramp).
#include <cstdint>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/core/WriteSegs.h"
#include "wavgen/pattern/IPattConsts.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace KavorElectronics::WavGen {

class CBasePattern : public IDwlDatManag, public virtual WriteSegs {
 public:
  enum SclkMode : uint16_t { AUTO = 0, USER = 1 };

  // One sequence line: plays segment `segment` `repeats` times. Segment i has the content
  // of line i: the chunks firstChunk .. firstChunk + numChunks - 1, `length` points.
  struct PattStep {
    uint32_t segment = 0;
    uint32_t length = 0;
    uint32_t firstChunk = 0;
    uint32_t numChunks = 0;
    uint32_t repeats = 1;
    bool operator==(const PattStep&) const = default;
  };
  // A run of points: one code held (slope 0) or a ramp from startCode rising by slope /
  // 65536 codes per point.
  struct SegChunk {
    uint32_t length = 0;
    uint32_t startCode = 0;
    int32_t slope = 0;
    bool operator==(const SegChunk&) const = default;
  };

  CBasePattern() = default;
  CBasePattern(const CBasePattern&) = delete;
  CBasePattern& operator=(const CBasePattern&) = delete;
  ~CBasePattern() override = default;

  // ---- set-up ----
  // Stores the three references (not owned), then Reset().
  virtual void Init(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger);
  // AUTO mode, user and design clock DefSclk (0 without constants), the default list.
  virtual void Reset();
  // 1.5 V and 0.5 V for 0.2 ms each (with the pattern constants); drops the design.
  virtual void LoadDefPattDat();
  // Drops the design: no lines or chunks, clock DefSclk, design needed.
  virtual void ClearTempInfo();

  // ---- clock settings (0 unchanged, 1 changed, 2 rejected) ----
  uint16_t SetSclkMode(uint16_t mode);
  uint16_t SetUserSclk(double sclk);
  uint16_t GetSclkMode() const { return sclkMode_; }
  double GetUserSclk() const { return userSclk_; }

  // ---- the item list (0 unchanged, 1 changed, 2 rejected) ----
  // Replaces the whole list with `count` rows, in memory form when `native`, else in
  // table form; the error row goes to *err when err is not null.
  uint16_t SetPattDat(const digpattdata_t* data, uint32_t count, bool native, uint16_t* err);
  // Sets item `index` (from 1) or appends it at one past the end.
  uint16_t DefinePattDatItem(uint32_t index, float level, double dwell);
  // Deletes item `index` (from 1); 0 deletes every item of a list of two or more.
  uint16_t DeletePattDatItem(uint32_t index);
  // Checks item `index` (from 0) with the running total dwell time up to and including it:
  // 0, 18 (a value out of range) or 111 (the total above the maximum).
  uint16_t ValidatePattItem(uint32_t index, double totDwell, const digpattdata_t* item) const;
  // Item 1 of the list (null for an empty list) and the item count.
  const digpattdata_t* GetPattDat(uint32_t* count) const;
  uint32_t GetNumItems() const { return static_cast<uint32_t>(items_.size()); }
  // "%0.6g,%0.9g" of item `index` (from 1): 0, 121 (no such item) or 120 (cut).
  uint16_t GetPattDatItemStr(uint32_t index, char* text, uint32_t size) const;
  // The GCD of the non-zero dwell times in units of 5e-10 s (their fractions of a second).
  double CalcDwellGCD() const;
  double GetDwellGcd() const { return dwellGcd_; }
  double GetTotDwell() const { return totDwell_; }
  virtual float GetMinVout() const;
  virtual float GetMaxVout() const;
  // The table type of the concrete pattern (4 held, 5 ramped).
  virtual uint16_t GetBasePattDatType() const = 0;
  // Takes over another pattern (see the source for what stays this object's own).
  void CopyBaseInf(const CBasePattern& other);

  // ---- chunked table download ----
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstIndex, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restoreDefaults) override;

  // ---- the design ----
  // 0, or 111 after any failure (the row behind it goes to the log).
  virtual uint16_t DesignWave(uint16_t amplType, uint8_t runFlag);
  virtual bool IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const;
  // Writes the output amplitude and offset of the design; 3 (both to be set).
  virtual uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const;
  float GetDevOutAmpl() const { return devOutAmpl_; }
  float GetDevOutOffs() const { return devOutOffs_; }

  uint16_t CalcBuildParams(double& sclk, uint32_t& pattLen, uint32_t& waveLen) const;
  uint16_t CalcDcPointsNum(double numPts, uint32_t& chunkLen, uint32_t& remainder) const;
  uint16_t BuildDcSection(uint32_t numPts, uint32_t item, uint32_t& carry, const float* level);
  uint16_t BuildLongDcSection(double numPts, uint32_t item, uint32_t& carry, const float* level);
  uint16_t FixTooShortLastSeqLine();
  uint16_t FixTooFewSeqLines();
  uint16_t ValidateDesign() const;
  uint16_t CalcDacVal(float level) const;
  uint32_t MaxMemCapacity() const { return bounds_ != nullptr ? bounds_->MaxMemCapacity() : 0; }
  uint32_t MaxNumSegs() const { return bounds_ != nullptr ? bounds_->MaxNumSegs() : 0; }
  uint32_t MaxSeqLines() const { return bounds_ != nullptr ? bounds_->MaxSeqLines() : 0; }
  double DfSeqMaxRepeatsNum() const;
  double DfMaxPointsPerStep() const;

  // Memory points of the whole list at `sclk`: 0, 117 or 20.
  virtual uint16_t CalcTotPulseLen(double sclk, uint32_t& pattLen) const = 0;
  // Appends one pass of the list to the lines and chunks; `level`, when given, replaces
  // every item's level.
  virtual uint16_t BuildSteps(double sclk, uint32_t& carry, const float* level) = 0;

  const std::vector<PattStep>& Steps() const { return steps_; }
  const std::vector<SegChunk>& Chunks() const { return chunks_; }
  uint32_t GetBuildPass() const { return buildPass_; }

  // ---- the script ----
  double GetSclk() const override { return sclk_; }
  uint32_t GetNumSegs() const override { return numSegs_; }
  uint32_t GetSumSegsLen() const override { return sumSegsLen_; }
  uint32_t GetTotMemUsed() const override;
  uint32_t GetSegmentLen(uint32_t seg) const override;
  bool IsSequencerUsed() const override;
  uint32_t GetNumSeqLines() const override;
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& jump) const override;
  // A pattern has no marker: false, the arguments untouched.
  bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
  void StartWriteSegment(SegWrCtx& ctx, uint32_t seg, bool prefix) override;
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;
  // A context owned by another script only gets the error bit.
  void EndWriteSegment(SegWrCtx& ctx, bool last) override;
  // "Segment n: length=... wave=[(n=.., p(1)=.., p(n)=..),... ]"; characters written.
  uint32_t GetSegmentDesc(uint32_t seg, char* text, uint32_t size) const;
  // Writes the design to the information output.
  void LogDesignDesc() const;

 protected:
  const IPattConsts* Consts() const { return consts_; }
  const std::vector<digpattdata_t>& Items() const { return items_; }
  // Appends a chunk to the last line.
  void AddChunkToLastLine(const SegChunk& chunk);
  // Holds `code` for `take` more points in the last line: its last chunk grows when it
  // holds the same code, else a chunk is appended.
  void HoldInLastLine(uint32_t take, uint32_t code);
  // Appends a line of one chunk playing its own segment.
  void AddLine(const SegChunk& chunk, uint32_t repeats);
  // Row 20 when the lines or memory exceed the bounds, else 0.
  uint16_t CheckDesignLimits() const;
  // A held level of numPts points built with the long or the normal builder.
  uint16_t BuildHeldItem(double numPts, uint32_t item, uint32_t& carry, const float* level);

  // Points of an item: counted (memory) and built.
  static double CountedPoints(double dwell, double sclk) { return dwell * sclk + 0.01; }
  static double BuiltPoints(double dwell, double sclk) { return dwell * sclk + 0.1; }

 private:
  struct WriteCursor {
    uint32_t chunk;
    uint32_t point;
    uint32_t value;
  };

  void DropDesign();
  void RecalcWindowWithout(size_t skip, float& hi, float& lo) const;
  uint32_t LoadChunkValue(uint32_t chunkIdx) const;

  const IPattConsts* consts_ = nullptr;
  const IArbMemBounds* bounds_ = nullptr;
  ::ILogger* logger_ = nullptr;  // kept, never used
  uint16_t sclkMode_ = AUTO;
  double userSclk_ = 0.0;
  std::vector<digpattdata_t> items_;
  double dwellGcd_ = 0.0;
  float minLevel_ = 0.0f;
  float maxLevel_ = 0.0f;
  float devOutAmpl_ = 0.0f;
  float devOutOffs_ = 0.0f;
  uint16_t actAmplId_ = 0;
  double totDwell_ = 0.0;
  std::vector<SegChunk> chunks_;
  std::vector<PattStep> steps_;
  uint32_t numSegs_ = 0;
  uint32_t sumSegsLen_ = 0;
  uint32_t buildPass_ = 0;
  double sclk_ = 0.0;
  bool designNeeded_ = true;
  bool runFlag_ = false;

  // The stage of a chunked download.
  struct Stage {
    bool active = false;
    bool failed = false;  // a row was refused: the download cannot end complete
    std::vector<digpattdata_t> items;
    float minLevel = 0.0f;
    float maxLevel = 0.0f;
    double totDwell = 0.0;
  } stage_;
};

}  // namespace KavorElectronics::WavGen
