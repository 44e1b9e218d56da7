#pragma once
// The step pattern: every item holds its level for its dwell time (table type 4).
#include <cstdint>

#include "wavgen/pattern/CBasePattern.h"

namespace KavorElectronics::WavGen {

class CDcPattern : public CBasePattern {
 public:
  CDcPattern() = default;
  CDcPattern(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) {
    CDcPattern::Init(consts, bounds, logger);
  }
  ~CDcPattern() override = default;

  void Init(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) override {
    CBasePattern::Init(consts, bounds, logger);
  }
  void Reset() override { CBasePattern::Reset(); }
  void CopyInfo(const CDcPattern& other) { CopyBaseInf(other); }

  uint16_t GetBasePattDatType() const override;
  // Each item of at least one point adds the memory of a held level of its points.
  uint16_t CalcTotPulseLen(double sclk, uint32_t& pattLen) const override;
  uint16_t BuildSteps(double sclk, uint32_t& carry, const float* level) override;
};

}  // namespace KavorElectronics::WavGen
