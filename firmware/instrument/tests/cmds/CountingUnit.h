#pragma once
// A generator unit that only records that its design was dropped.
#include "firmware/waveunits/CWavGenUnit.h"

namespace cmds_test {

class CountingUnit final : public CWavGenUnit {
 public:
  void ClearTempInfo() override { ++cleared; }
  std::uint32_t NumWavGenObjs() const override { return 0; }
  IWavGen* GetWavGen(std::uint32_t) override { return nullptr; }
  const IWavGen* GetWavGen(std::uint32_t) const override { return nullptr; }
  ISetWavParams* ISetParams(std::uint32_t) override { return nullptr; }
  const IGetWavParams* IGetParams(std::uint32_t) const override { return nullptr; }
  int cleared = 0;
};

}  // namespace cmds_test
