#pragma once
// The predefined-pattern engine: a list of symbols (a user list, or a PRBS run) played as
// 2 to 5 voltage levels at a baud rate, once or in loops. Its design chooses a sample
// clock and one of four layouts, and it is the waveform script of that design:
//   mode 1 / 2  the whole list (repeated) in one segment, plus at most one more segment
//               (variants 'A' to 'E' by run mode, loops and preamble);
//   mode 3      one segment per symbol value, one sequence line per symbol;
//   mode 4      one segment per combination of m symbols, one line per m symbols, and a
//               remainder segment for the last m to 2m - 1 symbols.
//
// Symbol values are 0 to L - 1 (level index, 0 the low level) and 5, the idle value,
// which plays the DAC mid code. Table bytes "0" to "4" are symbols (a digit not below L
// is idle), "-" is idle, anything else is 0.
//
// Every count that can reach the memory's size is formed in 64 bits; a count that does
// not fit memory is never accepted. The PRBS register used while writing stays in the
// pattern's generator; everything else of a writer's position is in the context.
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/core/WriteSegs.h"
#include "wavgen/pattern/CPrbsGen.h"
#include "wavgen/pattern/IMLPattConsts.h"

namespace KavorElectronics::WavGen {

class CMultiLevelPatt : public IDwlDatManag, public virtual WriteSegs {
 public:
  static constexpr uint32_t kUserList = 6;  // pattern type of the user symbol list
  static constexpr uint8_t kIdle = 5;       // the idle symbol value
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  struct ImplParams {
    uint16_t implMode = 0;  // 0 none, 1 whole list, 2 whole list short, 3 one symbol per step, 4 several
    char layoutTag = 0;     // whole-list variant 'A' to 'E'
    uint32_t symbolLen = 0;
    uint32_t factor = 0;
    uint32_t numSymbols = 0;
    double sclk = 0.0;
    uint32_t sumSegsLen = 0;
    uint32_t numSegs = 0;
    uint32_t numSeqLines = 0;
    uint32_t numSteps = 0;
    uint32_t burstCount = kNone;
    uint32_t onceCount = kNone;
    uint16_t dacVals[6] = {};
  };

  // One whole-list segment: prefix, numPasses x (symbols firstSymbol .. n - 1),
  // extraSymbols symbols from firstSymbol on, extraPoints points of the next symbol.
  struct WholeListSegParams {
    uint32_t segLen = 0;
    uint32_t firstSymbol = 0;
    uint32_t numPasses = 0;
    uint32_t extraSymbols = 0;
    uint32_t extraPoints = 0;
  };

  // Where a design of a PRBS pattern takes its seed (default: time(0)).
  using SeedSource = std::function<uint32_t()>;

  CMultiLevelPatt();
  CMultiLevelPatt(const IMLPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger);
  CMultiLevelPatt(const CMultiLevelPatt& other);
  CMultiLevelPatt& operator=(const CMultiLevelPatt&) = delete;
  ~CMultiLevelPatt() override = default;

  void Init(const IMLPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger);
  virtual void Reset();
  // Drops the design.
  virtual void ClearTempInfo();
  // Takes over everything but the output settings and the amplitude type of the last
  // design.
  void CopyInfo(const CMultiLevelPatt& other);
  void SetSeedSource(SeedSource source);

  // ---- parameters (0 unchanged, 1 changed, 2 invalid) ----
  uint16_t SetNumLevelsMode(uint16_t levels);
  uint16_t SetBaudRate(double baud);
  uint16_t SetHighLevel(float level);
  uint16_t SetLowLevel(float level);
  uint16_t SetPrbsListLen(uint32_t len);
  uint16_t SetPreamblePos(uint32_t pos);
  uint16_t SetLoopsCount(uint32_t loops);
  uint16_t SetPrbsType(uint16_t type);
  uint16_t SetTrigRunMode(uint8_t mode);

  uint32_t GetPrbsType() const { return prbsType_; }
  uint32_t GetPrbsListLen() const { return prbsListLen_; }
  float GetHighLevel() const { return highLevel_; }
  float GetLowLevel() const { return lowLevel_; }
  uint32_t GetNumUserSymbols() const { return static_cast<uint32_t>(userSymbols_.size()); }
  double GetBaudRate() const { return baudRate_; }
  uint8_t GetNumLevelsMode() const { return numLevelsMode_; }
  uint32_t GetLoopsCount() const { return loopsCount_; }
  uint32_t GetPreamblePos() const { return preamblePos_; }
  uint8_t IsTrigRunMode() const { return trigRunMode_; }
  const uint8_t* GetUserSymbols(uint32_t* count) const;
  uint32_t GetBitsPerSymbol() const { return (numLevelsMode_ + 1u) / 2u; }

  // ---- the symbol table ----
  uint16_t SetUserSymbols(const uint8_t* data, uint32_t len, uint16_t* err);
  uint16_t GetUserSymbolsListItemStr(uint32_t index, char* buf, uint32_t size) const;
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t len, uint32_t offset, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;

  // ---- what the channel needs ----
  virtual uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const;
  virtual bool ShouldSetOnceCount(uint32_t* count) const;
  virtual bool ShouldSetBurstCount(uint32_t* count) const;
  bool IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const;

  // ---- the design ----
  // 0, or 111 after any failure (the row behind it goes to the log).
  virtual uint16_t DesignWave(uint16_t amplType, uint8_t runFlag);
  const ImplParams& GetImplParams() const { return impl_; }
  bool IsDesignCleared() const { return designCleared_ != 0; }
  const std::vector<DWL_SEQ_TBL_INF>& SeqTable() const { return seqTable_; }
  const WholeListSegParams& WholeListSeg(uint32_t i) const { return wholeList_[i < 2 ? i : 0]; }
  uint32_t NumFullSegs() const { return numFullSegs_; }
  uint32_t NumFullSteps() const { return numFullSteps_; }
  uint32_t RemSymbols() const { return remSymbols_; }
  CPrbsGen& Generator() { return prbs_; }

  void ResetImplParams(ImplParams& p) const;
  void InitImplParams(ImplParams& p) const;
  uint16_t ValidateImplParams(const ImplParams& p) const;
  uint16_t CalcSclkAndImplMode(double& sclk, uint16_t& mode, uint32_t& symbolLen, uint32_t& factor) const;
  void CalcDacVals(uint16_t* dacVals) const;
  uint8_t GetUserSymbol(uint32_t pos) const;
  uint8_t GetNextPrbsSymbol();
  void SetDefaultSymbolsList();
  const char* GetImplDescrptStr(char* buf, uint32_t size) const;
  void CalcWholeListSegParams(uint32_t len, const ImplParams& p, WholeListSegParams& rec, uint32_t first) const;
  uint16_t DesignWithSingleSymbolPerSeg();
  uint16_t DesignWithMultiSymbolsPerSeg();
  uint16_t DesignWithSegOfWholeList();

  uint32_t MaxMemCapacity() const { return bounds_ != nullptr ? bounds_->MaxMemCapacity() : 0; }
  uint32_t MaxNumSegs() const { return bounds_ != nullptr ? bounds_->MaxNumSegs() : 0; }
  uint32_t MaxSeqLines() const { return bounds_ != nullptr ? bounds_->MaxSeqLines() : 0; }
  uint32_t SeqLinesBound() const { return MaxSeqLines() > 10 ? MaxSeqLines() - 10 : 0; }

  // ---- the script ----
  double GetSclk() const override { return impl_.sclk; }
  uint32_t GetNumSegs() const override { return impl_.numSegs; }
  uint32_t GetSumSegsLen() const override { return impl_.sumSegsLen; }
  uint32_t GetTotMemUsed() const override;
  uint32_t GetSegmentLen(uint32_t seg) const override;
  bool IsSequencerUsed() const override { return impl_.numSteps > 1; }
  uint32_t GetNumSeqLines() const override { return IsSequencerUsed() ? impl_.numSeqLines : 0; }
  bool GetSeqLine(uint32_t line, uint32_t& seg, uint32_t& repeats, uint8_t& flag) const override;
  // No markers: false, nothing written.
  bool GetMarkerInfo(uint32_t* seqLine, uint32_t* repetition, uint32_t* seg, uint32_t* offset) const override;
  uint32_t WriteSegmentChunk(SegWrCtx& ctx) override;
  uint32_t WrSingleSymbolSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen);
  uint32_t WrMultiSymbolsSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen);
  uint32_t WrWholeListSegChunk(SegWrCtx& ctx, uint32_t len, uint32_t prefixLen);

 private:
  // The writers' positions in the context's scratch words.
  struct MultiCursor {
    uint32_t value;    // packed symbols of a full segment, or the current remainder symbol
    uint32_t symbol;   // symbols done
    uint32_t point;    // points done of the current symbol
    uint32_t bps;
  };
  struct WholeListCursor {
    uint32_t index;        // list index k
    uint32_t pass;         // passes done
    uint32_t extra;        // extra symbols done
    uint32_t passPoint;    // points done of the current symbol within the passes
    uint32_t extraPoint;   // ... within the extra symbols
    uint32_t tailPoint;    // extra points done
    uint32_t symbol;       // current symbol value
  };

  // Logs the failure of a layout (a design error with its row and text, or any other
  // exception) and answers its row.
  static uint16_t LayoutFailed(const char* func, int line, std::exception_ptr failure);
  uint8_t DecodeSymbolByte(uint8_t byte) const;
  uint16_t DacOf(uint32_t value) const;
  uint8_t SymbolAt(uint32_t k);  // the user list entry k, or the next PRBS symbol
  void RestartWholeListPass(uint32_t seg, WholeListCursor& c);
  void ClearDesign();
  template <class T>
  uint16_t SetIfChanged(T& field, T value);

  const IMLPattConsts* consts_ = nullptr;
  const IArbMemBounds* bounds_ = nullptr;
  ::ILogger* logger_ = nullptr;  // kept, never used
  std::vector<uint8_t> userSymbols_;
  double baudRate_ = 0.0;
  float highLevel_ = 0.0f;
  float lowLevel_ = 0.0f;
  uint8_t numLevelsMode_ = 2;
  uint32_t prbsType_ = 0;
  uint32_t prbsListLen_ = 0;
  uint32_t preamblePos_ = 0;
  uint32_t loopsCount_ = 0;
  uint8_t trigRunMode_ = 0;
  CPrbsGen prbs_;
  ImplParams impl_;
  // Several symbols per step.
  uint32_t symbolsPerSeg_ = 0;
  uint32_t numFullSegs_ = 0;
  uint32_t numFullSteps_ = 0;
  uint32_t remSymbols_ = 0;
  uint32_t symbolMask_ = 0;
  // The remainder's symbols, drawn once by the design.
  std::vector<uint8_t> remValues_;
  // The whole-list segments, with the PRBS register at each one's first symbol.
  WholeListSegParams wholeList_[2];
  uint32_t wholeListReg_[2] = {};
  std::vector<DWL_SEQ_TBL_INF> seqTable_;
  uint8_t designCleared_ = 1;
  float outAmpl_ = 0.0f;
  float outOffs_ = 0.0f;
  uint16_t lastAmplType_ = 0;
  SeedSource seedSource_;

  // The stage of a chunked table download.
  struct Stage {
    bool active = false;
    std::vector<uint8_t> bytes;
    std::vector<bool> arrived;
    uint32_t numArrived = 0;
  } stage_;
};

}  // namespace KavorElectronics::WavGen
