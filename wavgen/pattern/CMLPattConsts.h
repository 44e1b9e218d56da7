#pragma once
// The multi-level and PRBS patterns' constants: fixed limits and defaults of their own, a
// sample-clock range of 80 MHz to 2.3 GHz, and every other device constant from the bound
// base constants (not owned). The pattern generator binds it in its Init.
#include <cstdint>

#include "wavgen/core/CBaseConstsFwd.h"
#include "wavgen/pattern/IMLPattConsts.h"

namespace KavorElectronics::WavGen {

class CMLPattConsts : public CBaseConstsFwd<IMLPattConsts> {
 public:
  static constexpr double kMinSclk = 80e6;
  static constexpr double kMaxSclk = 2.3e9;

  CMLPattConsts() = default;
  // Bound to the same base constants as `other`.
  CMLPattConsts(const CMLPattConsts& other) = default;
  CMLPattConsts& operator=(const CMLPattConsts&) = default;
  ~CMLPattConsts() override = default;

  void CopyInfo(const CMLPattConsts& other) { pBase_ = other.pBase_; }

  double MinSclk() const override { return kMinSclk; }
  double MaxSclk() const override { return kMaxSclk; }

  uint32_t MaxMlpNumPts() const override { return 16000000; }
  double DefSclk() const override { return 2.3e9; }
  uint32_t MinNumSymbols() const override { return 2; }
  uint32_t MaxNumSymbols() const override { return 16000000; }
  uint32_t DefNumSymbols() const override { return 8; }
  uint32_t MinPrbsListLen() const override { return 2; }
  uint32_t MaxPrbsListLen() const override { return 16000000; }
  uint32_t DefPrbsListLen() const override { return 8; }
  double MinBaudRate() const override { return 1.0; }
  double MaxBaudRate() const override { return 5e8; }
  double DefBaudRate() const override { return 1e7; }
  float MinVpp() const override { return 0.1f; }
  float MaxLevel() const override { return 2.0f; }
  float MinLevel() const override { return -2.0f; }
  float DefHighLevel() const override { return 1.0f; }
  float DefLowLevel() const override { return -1.0f; }
  uint32_t MinPreamblePos() const override { return 1; }
  uint32_t MaxPreamblePos() const override { return 16000000; }
  uint32_t DefPreamblePos() const override { return 1; }
  uint32_t MinLoopsCount() const override { return 1; }
  uint32_t MaxLoopsCount() const override { return 1000000; }
  uint32_t DefLoopsCount() const override { return 1; }
  uint32_t MinNumLevels() const override { return 2; }
  uint32_t MaxNumLevels() const override { return 5; }
  uint32_t DefNumLevels() const override { return 2; }
};

}  // namespace KavorElectronics::WavGen
