#pragma once
// The waveform generator of the pattern function mode of a channel pair. It plays either
// a composed pattern (mode COMPosed: a table of levels with dwell times, held as steps -
// transition FAST, the DC pattern - or joined by ramps - transition LINear, the linear
// pattern - at a sample clock the design chooses (AUTO) or the user gives (USER)), or a
// predefined multi-level pattern (mode PREDefined: a PRBS or a user symbol list).
//
// The generator holds the mode, the composer's transition type and clock settings and
// its five members (both composed patterns with their constants, the multi-level pattern
// with its constants); it chooses the active pattern object and forwards to it.
// Parameters arrive by command id (1249 to 1268, or their fast ids), tables by download
// type (4 DC, 5 linear, 6 predefined symbols).
#include <cstdint>

#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/CMLPattConsts.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/CPattConsts.h"
#include "wavgen/pattern/CPattNPulsBase.h"

namespace KavorElectronics::WavGen {

class CPattGen : public IDwlDatManag, public CPattNPulsBase {
 public:
  enum PattMode : uint16_t { COMPosed = 0, PREDefined = 1 };
  enum TransType : uint16_t { FAST = 0, LINear = 1 };

  // Parameter ids.
  enum : uint16_t {
    kIdMode = 1249,
    kIdPrbsType = 1250,
    kIdBaud = 1251,
    kIdLevels = 1252,
    kIdHighLevel = 1253,
    kIdLowLevel = 1254,
    kIdLoops = 1255,
    kIdPreamble = 1256,
    kIdLength = 1257,
    kIdPredefData = 1258,
    kIdTransType = 1259,
    kIdFastData = 1260,
    kIdFastDefine = 1261,
    kIdFastDelete = 1262,
    kIdLinStart = 1263,
    kIdLinDefine = 1264,
    kIdLinDelete = 1265,
    kIdLinData = 1266,
    kIdResolution = 1267,
    kIdResolutionType = 1268,
  };

  // Members constructed; not usable before Init (the user clock stays 0.0).
  CPattGen();
  CPattGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines,
           ::ILogger* logger);
  ~CPattGen() override = default;

  void Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines,
            ::ILogger* logger) override;
  void Reset() override;
  void ClearTempInfo() override { ClearTempPattInfo(false); }
  // Without keepActive: the base and every pattern object drop their designs; with it,
  // every pattern object except the active one.
  void ClearTempPattInfo(bool keepActive);
  // The complete state of `other` (its constants and bounds references included); the
  // generator id stays.
  void CopyInfo(const CPattGen& other);
  void CopyCommonInfo(const IWavGen* other) override;

  // --- mode and composer (0 unchanged, 1 changed, 2 invalid) ---
  uint16_t SetPattMode(uint16_t mode);
  uint16_t GetPattMode() const { return pattMode_; }
  uint16_t SetCompPattType(uint16_t type);
  uint16_t GetCompPattType() const { return transType_; }
  uint16_t SetCompSclkMode(uint16_t mode);
  uint16_t GetCompSclkMode() const { return sclkMode_; }
  uint16_t SetCompUserSclk(double sclk);
  double GetCompUserSclk() const { return userSclk_; }
  uint16_t SetCompSclkRes(double res);
  double GetCompSclkRes() const { return userSclk_ == 0.0 ? 0.0 : 1.0 / userSclk_; }
  uint16_t SetLinPattStartLevel(float volts) { return linPatt_.SetStartLevel(volts); }
  float GetLinPattStartLevel() const { return linPatt_.GetStartLevel(); }

  // --- predefined pattern ---
  uint16_t SetMlpPrbsType(uint16_t type) { return mlPatt_.SetPrbsType(type); }
  uint16_t SetMlpBaud(double baud) { return mlPatt_.SetBaudRate(baud); }
  uint16_t SetMlpNumLevelsMode(uint16_t levels) { return mlPatt_.SetNumLevelsMode(levels); }
  uint16_t SetMlpHiLevel(float volts) { return mlPatt_.SetHighLevel(volts); }
  uint16_t SetMlpLoLevel(float volts) { return mlPatt_.SetLowLevel(volts); }
  uint16_t SetMlpLoopsCount(uint32_t loops) { return mlPatt_.SetLoopsCount(loops); }
  uint16_t SetMlpPreamblePos(uint32_t pos) { return mlPatt_.SetPreamblePos(pos); }
  uint16_t SetMlpPrbsListLen(uint32_t len) { return mlPatt_.SetPrbsListLen(len); }
  uint32_t GetMlpPrbsType() const { return mlPatt_.GetPrbsType(); }
  double GetMlpBaud() const { return mlPatt_.GetBaudRate(); }
  uint8_t GetMlpNumLevelsMode() const { return mlPatt_.GetNumLevelsMode(); }
  float GetMlpHiLevel() const { return mlPatt_.GetHighLevel(); }
  float GetMlpLoLevel() const { return mlPatt_.GetLowLevel(); }
  uint32_t GetMlpLoopsCount() const { return mlPatt_.GetLoopsCount(); }
  uint32_t GetMlpPreamblePos() const { return mlPatt_.GetPreamblePos(); }
  uint32_t GetMlpPrbsListLen() const { return mlPatt_.GetPrbsListLen(); }

  // --- items of the composed tables (1-based): 0 unchanged, 1 changed, 2 refused ---
  uint16_t DefineDcPattItem(uint32_t index, float level, double dwell) {
    return dcPatt_.DefinePattDatItem(index, level, dwell);
  }
  uint16_t DeleteDcPattItem(uint32_t index) { return dcPatt_.DeletePattDatItem(index); }
  uint16_t DefineLinPattItem(uint32_t index, float level, double dwell) {
    return linPatt_.DefinePattDatItem(index, level, dwell);
  }
  uint16_t DeleteLinPattItem(uint32_t index) { return linPatt_.DeletePattDatItem(index); }

  // --- parameters and tables ---
  uint16_t SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) override;
  int GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const override;
  using CPattNPulsBase::GetParam;
  uint16_t UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native, uint16_t& err) override;
  const void* GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const override;
  uint16_t GetTableLineStr(DataDownloadType type, uint32_t line, char* text, uint32_t size) const override;

  // --- chunked table downloads, forwarded by the context's data type ---
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& second) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstIndex, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restoreDefaults) override;

  // --- design ---
  bool IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const override;
  uint16_t DesignWave(uint16_t amplType, uint8_t runFlag) override;
  bool IsTrigRunModeRelevant() const override { return pattMode_ == PREDefined; }
  WriteSegs* GetSegsWriter(uint8_t chan) override;
  const IWavScript* GetWavScript(uint8_t chan) const override;
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  bool ShouldSetOnceCount(uint32_t* count) const override;
  bool ShouldSetBurstCount(uint32_t* count) const override;

  // The members, for the tests and the benchmark.
  CDcPattern& DcPattern() { return dcPatt_; }
  CLinPattern& LinPattern() { return linPatt_; }
  CMultiLevelPatt& MultiLevelPattern() { return mlPatt_; }
  const CDcPattern& DcPattern() const { return dcPatt_; }
  const CLinPattern& LinPattern() const { return linPatt_; }
  const CMultiLevelPatt& MultiLevelPattern() const { return mlPatt_; }

 private:
  // The composed pattern of the transition type; null for none.
  CBasePattern* ActiveComposed();
  const CBasePattern* ActiveComposed() const;
  // The pattern object named by a table type; null for another type.
  IDwlDatManag* DownloadTarget(uint16_t type);
  // A row other than 0 goes to standard error with the operation's name; returns it.
  static uint16_t LogDownloadRow(const char* func, int line, uint16_t row);
  uint16_t Dispatch(uint16_t id, const _ALL_TYPE_* v, uint16_t& row);

  uint16_t pattMode_ = COMPosed;
  uint16_t transType_ = LINear;
  uint16_t sclkMode_ = CBasePattern::AUTO;
  double userSclk_ = 0.0;
  CDcPattern dcPatt_;
  CLinPattern linPatt_;
  CPattConsts pattConsts_;
  CMultiLevelPatt mlPatt_;
  CMLPattConsts mlConsts_;
};

}  // namespace KavorElectronics::WavGen
