/*
 * Answers every pulse query with a fixed number. Each parameter has a minimum, a maximum and a
 * default: times as doubles in seconds, percentages and levels as floats, and each choice default
 * as an enum code of CDPulseGen. CDPulseGen owns one and binds it with Init(consts). It checks
 * each setter against the matching Min and Max pair and loads the Def values in ResetParams.
 */
#pragma once
// The digital pulse generator's constants: the pulse values, the pattern values of the
// composed patterns except a table of at most 25 items, the 80 MHz to 2.3 GHz sample
// clock, and every other device value from the bound base constants (not owned). The
// pulse and pattern values answer before Init.
#include <cstdint>

#include "wavgen/pattern/CPattConsts.h"
#include "wavgen/pattern/IDPulseConsts.h"

namespace KavorElectronics::WavGen {

class CDPulseConsts : public CPattConsts, public virtual IDPulseConsts {
 public:
  CDPulseConsts() = default;
  // Bound to the same base constants as `other`.
  CDPulseConsts(const CDPulseConsts& other) = default;
  CDPulseConsts& operator=(const CDPulseConsts&) = default;
  ~CDPulseConsts() override = default;

  // Only the base part is copied; every pulse value here is a constant, so there is nothing else
  // to carry over.
  void CopyInfo(const CDPulseConsts& other) { CPattConsts::CopyInfo(other); }

  // DesignWave builds at most 19 items from a scheme of at most 10 sections, one per section plus
  // a join item before each later one, which stays below this bound.
  uint32_t MaxPattLen() const override { return 25; }

  double MinPulsePeriod() const override { return 5e-9; }
  double MaxPulsePeriod() const override { return 5.0; }
  double DefPulsePeriod() const override { return 1e-3; }
  double MinPulseWidthTm() const override { return 2e-9; }
  double MaxPulseWidthTm() const override { return 5.0; }
  double DefPulseWidthTm() const override { return 2e-4; }
  // Their setters pass zeroAllowed, so zero is accepted for both delays as well: a delay is either
  // 0 or within 1e-9 to 1.0.
  double MinPulseDelayTm() const override { return 1e-9; }
  double MaxPulseDelayTm() const override { return 1.0; }
  double DefPulseDelayTm() const override { return 1e-4; }
  double MinPulseDoublDelayTm() const override { return 1e-9; }
  double MaxPulseDoublDelayTm() const override { return 1.0; }
  double DefPulseDoublDelayTm() const override { return 1e-4; }
  double MinPulseLeadTm() const override { return 1e-9; }
  double MaxPulseLeadTm() const override { return 0.1; }
  double DefPulseLeadTm() const override { return 1e-4; }
  double MinPulseTrailTm() const override { return 1e-9; }
  double MaxPulseTrailTm() const override { return 0.1; }
  double DefPulseTrailTm() const override { return 1e-4; }
  // Width, lead and trail percentages must lie in this interval; the delay and double-delay
  // percentages may also be exactly 0.
  float MinPulseWidthPct() const override { return kMinPct; }
  float MaxPulseWidthPct() const override { return kMaxPct; }
  float DefPulseWidthPct() const override { return 20.0f; }
  float MinPulseDelayPct() const override { return kMinPct; }
  float MaxPulseDelayPct() const override { return kMaxPct; }
  float DefPulseDelayPct() const override { return 10.0f; }
  float MinPulseDoublDelayPct() const override { return kMinPct; }
  float MaxPulseDoublDelayPct() const override { return kMaxPct; }
  float DefPulseDoublDelayPct() const override { return 10.0f; }
  float MinPulseLeadPct() const override { return kMinPct; }
  float MaxPulseLeadPct() const override { return kMaxPct; }
  float DefPulseLeadPct() const override { return 10.0f; }
  float MinPulseTrailPct() const override { return kMinPct; }
  float MaxPulseTrailPct() const override { return kMaxPct; }
  float DefPulseTrailPct() const override { return 10.0f; }
  // Low and high levels have the same range and are checked separately, so nothing here keeps high
  // above low.
  float MinPulseLowLevel() const override { return -2.0f; }
  float MaxPulseLowLevel() const override { return 2.0f; }
  float DefPulseLowLevel() const override { return 0.5f; }
  float MinPulseHighLevel() const override { return -2.0f; }
  float MaxPulseHighLevel() const override { return 2.0f; }
  float DefPulseHighLevel() const override { return 1.5f; }
  float MinPulseAmpl() const override { return 0.0f; }
  float MaxPulseAmpl() const override { return 2.0f; }
  float DefPulseAmpl() const override { return 1.0f; }
  float MinPulseOffs() const override { return -1.0f; }
  float MaxPulseOffs() const override { return 1.0f; }
  float DefPulseOffs() const override { return 0.5f; }
  uint32_t DefPulseConfigType() const override { return 0; }  // TIME
  uint32_t DefPulseLevCtlType() const override { return 0; }  // HLOW
  uint32_t DefPulseMode() const override { return 0; }        // SINGle
  uint32_t DefPulsePolarity() const override { return 0; }    // NORMal
  // LINear is 1 in CDPulseGen::TranState, so after ResetParams a bound generator uses linear
  // edges, whereas its field starts as FAST.
  uint32_t DefPulseTranState() const override { return 1; }   // LINear

 private:
  // The five percentage ranges share these two values, so every percentage accepts the same
  // interval.
  static constexpr float kMinPct = 0.01f;   // the nearest float to 0.01
  static constexpr float kMaxPct = 99.99f;  // the nearest float to 99.99
};

}  // namespace KavorElectronics::WavGen
