#pragma once
// The units of the generator-unit tests: the one-generator template over the fake
// generator in the three kinds, a two-generator unit, and access to the download
// procedures.
#include <array>

#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/CWavGenUnitManag.h"
#include "firmware/waveunits/tests/GenUnitFakes.h"
#include "wavgen/core/CBaseConsts.h"

namespace genunit_test {

using PulseUnit = CSingleGenUnit<FakeGen, &FakeGen::CopyAll>;
using ModUnit = CSingleGenUnit<FakeGen, &FakeGen::CopyAll, kUnitIqCompatInit | kUnitTableDownloads>;
using PattUnit = CSingleGenUnit<FakeGen, &FakeGen::CopyAll, kUnitTableDownloads | kUnitPatternItems>;

// A one-generator unit whose download procedures the tests call directly.
class OpenUnit : public PulseUnit {
 public:
  using CWavGenUnit::DwlSegsNonNormalMode;
  using CWavGenUnit::DwlSegsNormalMode;
};

// Each channel of the pair with its own generator.
class TwoGenUnit : public CWavGenUnit {
 public:
  std::uint32_t NumWavGenObjs() const override { return 2; }
  IWavGen* GetWavGen(std::uint32_t i) override { return &gens[i & 1]; }
  const IWavGen* GetWavGen(std::uint32_t i) const override { return &gens[i & 1]; }
  ISetWavParams* ISetParams(std::uint32_t i) override { return &gens[i & 1]; }
  const IGetWavParams* IGetParams(std::uint32_t i) const override { return &gens[i & 1]; }
  std::array<FakeGen, 2> gens;
};

// The modulation share of a part.
template <class Unit>
void InitModShare(Unit& unit, std::uint32_t part, const KavorElectronics::WavGen::IBaseConsts& consts) {
  unit.Init(part, consts, kModulatUnitShare.memory, kModulatUnitShare.firstSeg, kModulatUnitShare.numSegs,
            kModulatUnitShare.sysSeq, kModulatUnitShare.seqLines, nullptr);
}

}  // namespace genunit_test
