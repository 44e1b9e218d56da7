#pragma once
// The composed patterns' constants: fixed limits and defaults of their own, a sample-clock
// range of 80 MHz to 2.3 GHz, and every other device constant from the bound base
// constants (not owned). The pattern generator binds it in its Init.
#include <cstdint>

#include "wavgen/core/CBaseConstsFwd.h"
#include "wavgen/pattern/IPattConsts.h"

namespace KavorElectronics::WavGen {

class CPattConsts : public CBaseConstsFwd<IPattConsts> {
 public:
  static constexpr double kMinSclk = 80e6;
  static constexpr double kMaxSclk = 2.3e9;

  CPattConsts() = default;
  // Bound to the same base constants as `other`.
  CPattConsts(const CPattConsts& other) = default;
  CPattConsts& operator=(const CPattConsts&) = default;
  ~CPattConsts() override = default;

  void CopyInfo(const CPattConsts& other) { pBase_ = other.pBase_; }

  double MinSclk() const override { return kMinSclk; }
  double MaxSclk() const override { return kMaxSclk; }

  uint32_t MaxPattLen() const override { return 1000; }
  uint32_t MaxPattNumPts() const override { return 16000000; }
  double DefSclk() const override { return 2.3e9; }
  float MinPattLevel() const override { return -2.0f; }
  float MaxPattLevel() const override { return 2.0f; }
  float DefPattHiLevel() const override { return 1.5f; }
  float DefPattLoLevel() const override { return 0.5f; }
  double MinPattDwell() const override { return 9.99e-10; }
  double MaxPattDwell() const override { return 1.00001; }
  double DefPattDwell() const override { return 2e-4; }
  double MaxTotPattDwell() const override { return 20.0; }
  double HalfDacMaxVal() const override { return static_cast<double>(DacMaxAbsVal()) / 2.0; }
};

}  // namespace KavorElectronics::WavGen
