#pragma once
// The modulation generator of one channel pair: the settings every modulation type shares
// (the active type, the carrier frequency and shape), one modulation object per type, the
// design of the active type on request and the scripts and output settings the pair's
// modulation unit writes. Its parameter commands, table downloads and the chunked download
// side are in CModulatGenParams.cpp and CModulatGenTables.cpp.
//
// Every failed design answers 80 ("modulations settings conflict"); the reason is only in
// the log (a warning on standard output, an error line on standard error).
#include <cstdint>

#include "firmware/foundation/Log.h"
#include "firmware/wavemem/IDwlDatManag.h"
#include "wavgen/core/CArbMemBounds.h"
#include "wavgen/modulation/CArbAmpHop.h"
#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFreqHop.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"
#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/CModulatConsts.h"
#include "wavgen/modulation/IWavGen.h"
#include "wavgen/modulation/IWavParams.h"

namespace KavorElectronics::WavGen {

enum ModulatType : uint16_t {
  MT_NONE = 0,
  MT_AM = 1,
  MT_FM = 2,
  MT_SWEEP = 3,
  MT_CHIRP = 4,
  MT_FSK = 5,
  MT_ASK = 6,
  MT_FHOP = 7,
  MT_AHOP = 8,
  MT_NPSK = 9,
  MT_NQAM = 10,
};

class CModulatGen : public IDwlDatManag, public virtual IWavParams, public virtual IWavGen {
 public:
  static constexpr uint16_t kNumModulatTypes = 11;

  CModulatGen();
  CModulatGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMem, uint32_t maxSegs, uint32_t maxSeqLines,
              ::ILogger* logger);
  CModulatGen(const CModulatGen&) = delete;
  CModulatGen& operator=(const CModulatGen&) = delete;
  ~CModulatGen() override = default;

  // ---- life cycle ----
  void Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMem, uint32_t maxSegs, uint32_t maxSeqLines,
            ::ILogger* logger) override;
  void Reset() override;
  void ClearTempInfo() override { ClearModScripts(false); }
  // Every object's ClearTempInfo (the active one's kept with `keepActive`); without
  // `keepActive` a design is needed and setup mode ends.
  void ClearModScripts(bool keepActive);
  // Settings, limits and every object of another generator; the generator id and the
  // constants binding stay this generator's.
  void Copy(const CModulatGen& other);
  void CopyCommonInfo(const IWavGen* other) override;

  // ---- memory bounds ----
  uint16_t SetArbMemBounds(uint32_t maxMem, uint32_t maxSegs, uint32_t maxSeqLines) override;
  void GetArbMemBounds(uint32_t& maxMem, uint32_t& maxSegs, uint32_t& maxSeqLines) const override;
  const CModulatConsts& ModConsts() const { return modConsts_; }

  // ---- design and scripts ----
  bool IsDesignNeeded(uint16_t actAmplType, uint8_t runFlag) const override;
  // 0, or 80 for every failure (the cause logged).
  uint16_t DesignWave(uint16_t actAmplType, uint8_t runFlag) override;
  bool IsIQModulatWav() const override;
  // An I/Q object: axis Q for chan 1, axis I for any other value; any other object its
  // single script whatever chan; null without an active object or script.
  WriteSegs* GetSegsWriter(uint8_t chan) override;
  const IWavScript* GetWavScript(uint8_t chan) const override;
  // The active object's amplitude and offset clamped to the limits of the last design's
  // amplitude type; mask 3, or 0 when the object asks nothing.
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  bool ShouldSetOnceCount(uint32_t*) const override { return false; }
  bool ShouldSetBurstCount(uint32_t*) const override { return false; }
  bool IsRepTriggerUsed(double* period) const override;
  bool IsTrigRunModeRelevant() const override { return false; }
  bool IsMarkerDefined() const override { return true; }

  // ---- common settings ----
  // 0 unchanged, 1 changed, 2 for a type above 10.
  uint16_t SetModulatType(uint16_t type);
  ModulatType GetModulatType() const { return modulatType_; }
  // 0 when almost equal; 2 outside MinCwFreq..MaxCwFreq (or not finite); else the fitted
  // value stored, a design needed, 1.
  uint16_t SetCwFreq(double freq);
  double GetCwFreq() const { return cwFreq_; }
  // 0..3 (2 otherwise); no design flag.
  uint16_t SetCwShape(uint16_t shape);
  uint16_t GetCwShape() const { return static_cast<uint16_t>(cwShape_); }
  // The active type's default parameters (the demo setting); a row.
  uint16_t LoadModulatDemo();
  // N-PSK and N-QAM: the object's answer; other types 2 for on, 0 for off.
  uint16_t SetIqCompatibility(ModulatType type, bool on);
  bool IsHiIqCompatibility(ModulatType type) const;
  // The active object (virtual: a test seam).
  IModWaveBase* GetActModWave();
  virtual const IModWaveBase* GetActModWave() const;
  static const char* ModulatTypeToStr(ModulatType type);
  // One line on the designed script(s); buf, or an empty text for no buffer.
  const char* GetWavScriptStr(char* buf, uint32_t size) const;

  // ---- parameters (CModulatGenParams.cpp) ----
  bool IsInSetupMode() const override { return setupMode_ != 0; }
  uint16_t SetSetupMode(uint8_t mode) override;
  uint16_t SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) override;
  int GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const override;
  uint16_t GetParam(uint16_t id, _ALL_TYPE_* value) const override;
  // The value a parameter's setter reads: 1 an 8-bit integer, 2 a 16-bit integer, 4 a
  // float, 8 a double; 0 for an id without a value (1122) or no parameter.
  static uint8_t ParamValueWidth(uint16_t id);

  // ---- tables (CModulatGenTables.cpp) ----
  uint16_t UpdateTable(DataDownloadType type, const void* data, uint32_t len, bool native, uint16_t& err) override;
  const void* GetTable(DataDownloadType type, uint32_t& count, uint32_t& rowSize) const override;
  uint16_t GetTableLineStr(DataDownloadType type, uint32_t line, char* buf, uint32_t size) const override;
  IDwlDatManag* FindDwlDatManag(uint16_t type);
  uint16_t PreDownload(DwlContext* ctx, uint32_t& itemSize, uint32_t& itemsPerChunk) override;
  uint16_t DwonloadItemsChunk(const uint8_t* data, uint32_t count, uint32_t firstItem, DwlContext* ctx) override;
  uint16_t EndDownload(DwlContext* ctx) override;
  uint16_t AbortDownload(DwlContext* ctx, bool restore) override;
  // One row of PC-layout doubles in native order (a null source gives zeros).
  static void SwapSingleValModTblRowFmt(const void* src, void* dst);
  static void SwapDoubleValModTblRowFmt(const void* src, void* dst);

  // ---- objects (read access) ----
  const CModNone& ModNone() const { return modNone_; }
  const CModAm& ModAm() const { return modAm_; }
  const CModFm& ModFm() const { return modFm_; }
  const CModSweep& ModSweep() const { return modSweep_; }
  const CModChirp& ModChirp() const { return modChirp_; }
  const CArbAmpHop& AmpHop() const { return ampHop_; }
  const CArbFreqHop& FreqHop() const { return freqHop_; }
  const CArbAsk& Ask() const { return ask_; }
  const CArbFsk& Fsk() const { return fsk_; }
  const CArbNpsk& Npsk() const { return npsk_; }
  const CArbNqam& Nqam() const { return nqam_; }
  uint16_t ActAmplType() const { return actAmplType_; }
  uint8_t DesignNeededFlag() const { return designNeeded_; }
  uint32_t SetupModeState() const { return setupMode_; }
  unsigned GenId() const { return genId_; }

 private:
  // The settings pushed into the active object before its design; 0, or 80 for a
  // refused push, or the object's own design row; 116 without an active object.
  uint16_t PushAndDesign(uint16_t actAmplType);
  // A script of the active object for `chan` (see GetSegsWriter).
  ModScript* ActiveScript(uint8_t chan) const;
  // The parameter table's setter of `id` with its value; result 0, 1, 2 (no row).
  friend struct ModulatParamAccess;

  uint32_t genId_ = 0;
  CArbMemBounds memBounds_;
  CModulatConsts modConsts_;
  uint8_t designNeeded_ = 1;
  uint16_t actAmplType_ = 0;
  uint32_t setupMode_ = 0;
  ModulatType modulatType_ = MT_NONE;
  double cwFreq_ = 0.0;
  uint32_t cwShape_ = 0;
  CModNone modNone_;
  CModAm modAm_;
  CModFm modFm_;
  CModSweep modSweep_;
  CModChirp modChirp_;
  CArbAmpHop ampHop_;
  CArbFreqHop freqHop_;
  CArbAsk ask_;
  CArbFsk fsk_;
  CArbNpsk npsk_;
  CArbNqam nqam_;
  const IBaseConsts* pBaseConsts_ = nullptr;  // not owned
  ::ILogger* pLogger_ = nullptr;              // stored and handed on only
};

}  // namespace KavorElectronics::WavGen
