#pragma once
// The ramp pattern: every item moves linearly from the level before it to its own level
// during its dwell time (table type 5), the first from the start level. An item whose
// level equals the level before it is held like a step.
#include <cstdint>

#include "wavgen/pattern/CBasePattern.h"

namespace KavorElectronics::WavGen {

class CLinPattern : public CBasePattern {
 public:
  CLinPattern() = default;
  CLinPattern(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) {
    CLinPattern::Init(consts, bounds, logger);
  }
  ~CLinPattern() override = default;

  // CBasePattern::Init, then the start level DefPattLoLevel.
  void Init(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) override;
  // CBasePattern::Reset, then the start level DefPattLoLevel (0 without constants).
  void Reset() override;
  void CopyInfo(const CLinPattern& other);

  // 0 unchanged (exact comparison), 1 changed (the design is dropped), 2 outside the
  // level range (no tolerance: 2.0000001 V is refused) or without constants. The value is
  // compared as given and stored as a float.
  uint16_t SetStartLevel(double level);
  float GetStartLevel() const { return startLevel_; }

  // The window includes the start level.
  float GetMinVout() const override;
  float GetMaxVout() const override;

  uint16_t GetBasePattDatType() const override;
  uint16_t CalcTotPulseLen(double sclk, uint32_t& pattLen) const override;
  uint16_t BuildSteps(double sclk, uint32_t& carry, const float* level) override;
  // A ramp of numPts points from fromLevel to the level of `item`: one point per sample.
  uint16_t BuildLinSection(uint32_t numPts, uint32_t item, float fromLevel, uint32_t& carry);

 private:
  float startLevel_ = 0.0f;
};

}  // namespace KavorElectronics::WavGen
