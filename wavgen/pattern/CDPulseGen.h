#pragma once
// The digital pulse generator: one period of a repeating pulse (single, delayed or double;
// fast or linear edges) from a period, a width, a delay, a double delay, a leading and a
// trailing time - each either as a time or as a percentage of the period - two levels, a
// polarity and a transition mode. The period becomes a pulse scheme (a few level/dwell
// sections), the scheme becomes the items of the generator's own linear pattern, and that
// pattern designs and writes the samples.
//
// The time set and the percent set are independent: the configuration type only selects
// which one the scheme reads, a percentage becoming a time there as percent x period / 100.
#include <array>
#include <cstdint>

#include "wavgen/pattern/CDPulseConsts.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/CPattNPulsBase.h"

namespace KavorElectronics::WavGen {

class CDPulseGen : public CPattNPulsBase {
 public:
  enum ConfType : uint32_t { TIME = 0, PERCent = 1 };
  enum LevelCtlType : uint32_t { HLOW = 0, AOFFset = 1, POSitive = 2, NEGative = 3 };
  enum PulseMode : uint32_t { SINGle = 0, DELayed = 1, DOUBle = 2 };
  enum Polarity : uint32_t { NORMal = 0, COMPlement = 1, INVerted = 2 };
  enum TranState : uint32_t { FAST = 0, LINear = 1, SYMMetrical = 2 };

  // Error rows of a conflict between the parameters.
  static constexpr uint16_t kRowEdgesOverWidth = 45;     // "RT + FT > WT"
  static constexpr uint16_t kRowSingleOverPeriod = 47;   // "TR + FT + WT > PER"
  static constexpr uint16_t kRowDoubleOverPeriod = 49;   // "TR + FT + WT + DDT > PER"
  static constexpr uint16_t kRowDelayedOverPeriod = 50;  // "TR + FT + WT + DT > PER"
  static constexpr uint16_t kRowBadPulseMode = 64;       // "DPulse err 20"

  // One period as sections, each from one of the two levels to one of them over a dwell.
  struct WaveScheme {
    static constexpr uint16_t kMaxSections = 10;
    std::array<float, 2> levels{};  // 0 base level, 1 pulse level, V
    uint16_t count = 0;
    std::array<double, kMaxSections> dwell{};
    std::array<std::array<uint8_t, 2>, kMaxSections> pair{};  // from and to level of each section

    WaveScheme() { Reset(); }
    void Reset() { count = 0; }
    void Add(uint8_t from, uint8_t to, double d) {
      if (count >= kMaxSections) return;
      pair[count] = {from, to};
      dwell[count] = d;
      ++count;
    }
  };

  // Constructed with every parameter 0; usable after Init.
  CDPulseGen();
  CDPulseGen(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines,
             ::ILogger* logger);
  ~CDPulseGen() override = default;

  void Init(unsigned genId, const IBaseConsts& consts, uint32_t maxMemPts, uint32_t maxSegs, uint32_t maxSeqLines,
            ::ILogger* logger) override;
  void Reset() override;
  void ClearTempInfo() override;
  // Parameters, pattern and last scheme of `other`; the constants object stays.
  virtual void CopyInfo(const CDPulseGen& other);
  void CopyCommonInfo(const IWavGen* other) override;
  const CDPulseConsts& DPConsts() const { return consts_; }

  // --- setters: 0 unchanged, 1 changed, 2 rejected ---
  uint16_t SetConfType(uint16_t v) { return SetChoice(confType_, v, PERCent); }
  uint16_t SetLevelCtlType(uint16_t v) { return SetChoice(levelCtlType_, v, NEGative); }
  uint16_t SetPulseMode(uint16_t v) { return SetChoice(pulseMode_, v, DOUBle); }
  uint16_t SetPolarity(uint16_t v) { return SetChoice(polarity_, v, INVerted); }
  uint16_t SetTransitionState(uint16_t v) { return SetChoice(tranState_, v, SYMMetrical); }
  uint16_t SetPeriod(double v);
  uint16_t SetDelayTm(double v);
  uint16_t SetDoubleDelayTm(double v);
  uint16_t SetLeadTm(double v);
  uint16_t SetTrailTm(double v);
  uint16_t SetWidthTm(double v);
  uint16_t SetDelayPct(float v);
  uint16_t SetDoubleDelayPct(float v);
  uint16_t SetLeadPct(float v);
  uint16_t SetTrailPct(float v);
  uint16_t SetWidthPct(float v);
  uint16_t SetLowLevel(float v);
  uint16_t SetHighLevel(float v);
  uint16_t SetAmplitude(float v);
  uint16_t SetOffset(float v);

  uint32_t GetConfType() const { return confType_; }
  uint32_t GetLevelCtlType() const { return levelCtlType_; }
  uint32_t GetPulseMode() const { return pulseMode_; }
  uint32_t GetPolarity() const { return polarity_; }
  uint32_t GetTransitionState() const { return tranState_; }
  double GetPeriod() const { return period_; }
  double GetDelayTm() const { return delayTm_; }
  double GetDoubleDelayTm() const { return doubleDelayTm_; }
  double GetLeadTm() const { return leadTm_; }
  double GetTrailTm() const { return trailTm_; }
  double GetWidthTm() const { return widthTm_; }
  float GetDelayPct() const { return delayPct_; }
  float GetDoubleDelayPct() const { return doubleDelayPct_; }
  float GetLeadPct() const { return leadPct_; }
  float GetTrailPct() const { return trailPct_; }
  float GetWidthPct() const { return widthPct_; }
  float GetLowLevel() const { return lowLevel_; }
  float GetHighLevel() const { return highLevel_; }
  float GetAmplitude() const { return amplitude_; }
  float GetOffset() const { return offset_; }

  // --- parameters by command id (1229 to 1248 and their fast ids) ---
  uint16_t SetParam(uint16_t id, const _ALL_TYPE_* value, uint16_t* err) override;
  int GetParam(uint16_t id, signed char* text, uint32_t size, S_GenAtt* att, uint16_t* err) const override;
  using CPattNPulsBase::GetParam;

  // --- the pulse scheme ---
  uint16_t CalcWaveScheme(WaveScheme& s) const;
  void CalcAdjsutLevels(float& base, float& pulse) const;
  uint16_t CalcLinPulseTimes(double& lead, double& top, double& trail) const;
  uint16_t CalcFastSinglePulseScheme(WaveScheme& s) const;
  uint16_t CalcFastDelayedPulseScheme(WaveScheme& s) const;
  uint16_t CalcFastDoublePulseScheme(WaveScheme& s) const;
  uint16_t CalcLinearSinglePulseScheme(WaveScheme& s) const;
  uint16_t CalcLinearDelayedPulseScheme(WaveScheme& s) const;
  uint16_t CalcLinearDoublePulseScheme(WaveScheme& s) const;
  void NormalizeWaveScheme(WaveScheme& s) const;
  const WaveScheme& LastScheme() const { return lastScheme_; }

  // --- design ---
  bool IsDesignNeeded(uint16_t amplType, uint8_t runFlag) const override;
  uint16_t DesignWave(uint16_t amplType, uint8_t runFlag) override;
  bool IsTrigRunModeRelevant() const override { return false; }
  WriteSegs* GetSegsWriter(uint8_t /*chan*/) override { return &pattern_; }
  const IWavScript* GetWavScript(uint8_t /*chan*/) const override { return &pattern_; }
  uint8_t ShouldSetOutputSettings(float* ampl, float* offs) const override;
  bool ShouldSetOnceCount(uint32_t* /*count*/) const override { return false; }
  bool ShouldSetBurstCount(uint32_t* /*count*/) const override { return false; }
  float GetDevOutAmpl() const { return pattern_.GetDevOutAmpl(); }
  float GetDevOutOffs() const { return pattern_.GetDevOutOffs(); }
  const CLinPattern& Pattern() const { return pattern_; }

 private:
  // The five pulse times of the configuration in seconds.
  double Width() const;
  double Delay() const;
  double DoubleDelay() const;
  double Lead() const;
  double Trail() const;
  void OnParamChanged() { SetRedesign(true); }
  uint16_t SetChoice(uint32_t& member, uint16_t value, uint32_t max);
  template <class T>
  uint16_t SetNumber(T& member, T value, T min, T max, bool zeroAllowed);
  uint16_t Dispatch(uint16_t id, const _ALL_TYPE_& v);
  void ResetParams();

  double period_ = 0.0;
  double delayTm_ = 0.0;
  double doubleDelayTm_ = 0.0;
  double leadTm_ = 0.0;
  double trailTm_ = 0.0;
  double widthTm_ = 0.0;
  float delayPct_ = 0.0f;
  float doubleDelayPct_ = 0.0f;
  float leadPct_ = 0.0f;
  float trailPct_ = 0.0f;
  float widthPct_ = 0.0f;
  float lowLevel_ = 0.0f;
  float highLevel_ = 0.0f;
  float amplitude_ = 0.0f;
  float offset_ = 0.0f;
  uint32_t confType_ = TIME;
  uint32_t levelCtlType_ = HLOW;
  uint32_t pulseMode_ = SINGle;
  uint32_t polarity_ = NORMal;
  uint32_t tranState_ = FAST;
  CLinPattern pattern_;
  WaveScheme lastScheme_;
  CDPulseConsts consts_;
};

}  // namespace KavorElectronics::WavGen
