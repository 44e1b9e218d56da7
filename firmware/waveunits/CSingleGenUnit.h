#pragma once
// A generator unit of one generator, held by value: the modulation, pattern and pulse
// units are this template over their generator. A kind names its generator, the
// generator's operation that copies another generator's complete state, and its extras:
//   kUnitIqCompatInit    Init also switches on the I/Q compatibility of the N-PSK (9)
//                        and N-QAM (10) modulations (the modulation unit);
//   kUnitTableDownloads  GetDwlDatManag: the generator as the target of its table
//                        downloads (modulation and pattern units);
//   kUnitPatternItems    the items of the DC (fast) and linear step patterns (pattern unit).
// For example
//   using CModulatGenUnit = CSingleGenUnit<CModulatGen, &CModulatGen::Copy,
//                                          kUnitIqCompatInit | kUnitTableDownloads>;
#include <cstdint>
#include <functional>

#include "firmware/wavemem/IDwlDatManag.h"
#include "firmware/waveunits/CWavGenUnit.h"

inline constexpr std::uint32_t kUnitIqCompatInit = 1;
inline constexpr std::uint32_t kUnitTableDownloads = 2;
inline constexpr std::uint32_t kUnitPatternItems = 4;

namespace genunit {
// The type of the first parameter of a member function (the modulation type of
// SetIqCompatibility, whatever the generator calls it).
template <class C, class R, class T, class... A>
T FirstParamOf(R (C::*)(T, A...));
}  // namespace genunit

template <class Generator, auto CopyGenerator, std::uint32_t Extras = 0>
class CSingleGenUnit : public CWavGenUnit {
 public:
  static constexpr std::uint16_t kRowRejected = 2;
  static constexpr unsigned kModNpsk = 9;
  static constexpr unsigned kModNqam = 10;

  // The unit's defaults and a default generator; usable after Init.
  CSingleGenUnit() = default;
  CSingleGenUnit(std::uint32_t part, const IBaseConsts& consts, std::uint32_t memory, std::uint16_t firstSeg,
                 std::uint16_t numSegs, std::uint16_t sysSeq, std::uint32_t maxSeqLines, ::ILogger* logger) {
    CSingleGenUnit::Init(part, consts, memory, firstSeg, numSegs, sysSeq, maxSeqLines, logger);
  }
  ~CSingleGenUnit() override = default;

  void Init(std::uint32_t part, const IBaseConsts& consts, std::uint32_t memory, std::uint16_t firstSeg,
            std::uint16_t numSegs, std::uint16_t sysSeq, std::uint32_t maxSeqLines, ::ILogger* logger) override {
    CWavGenUnit::Init(part, consts, memory, firstSeg, numSegs, sysSeq, maxSeqLines, logger);
    if constexpr ((Extras & kUnitIqCompatInit) != 0) {
      using ModType = decltype(genunit::FirstParamOf(&Generator::SetIqCompatibility));
      m_gen.SetIqCompatibility(static_cast<ModType>(kModNpsk), true);
      m_gen.SetIqCompatibility(static_cast<ModType>(kModNqam), true);
    }
  }

  std::uint32_t NumWavGenObjs() const override { return 1; }
  IWavGen* GetWavGen(std::uint32_t) override { return &m_gen; }
  const IWavGen* GetWavGen(std::uint32_t) const override { return &m_gen; }
  ISetWavParams* ISetParams(std::uint32_t) override { return &m_gen; }
  const IGetWavParams* IGetParams(std::uint32_t) const override { return &m_gen; }

  // Nothing for this unit; otherwise the other unit's common fields
  // (CopyWavGenUnitInfo) and its generator's complete state. Part, memory share and
  // sequence of this unit stay.
  virtual void CopyInfo(const CSingleGenUnit& other) {
    if (&other == this) return;
    CopyWavGenUnitInfo(other);
    std::invoke(CopyGenerator, m_gen, other.m_gen);
  }

  Generator& Gen() { return m_gen; }
  const Generator& Gen() const { return m_gen; }

  // The generator as the target of its table downloads; null for a channel of the
  // other part.
  IDwlDatManag* GetDwlDatManag(std::uint16_t channel)
    requires((Extras & kUnitTableDownloads) != 0)
  {
    return IsValidChanNo(channel) ? static_cast<IDwlDatManag*>(&m_gen) : nullptr;
  }

  // Items (1-based) of the DC (fast) and linear step patterns: the pattern's answer 0
  // unchanged, 1 changed, 2 rejected; 2 without a call for a channel of the other part.
  std::uint16_t DefineDcPattItem(std::uint16_t channel, std::uint32_t item, float level, double dwell)
    requires((Extras & kUnitPatternItems) != 0)
  {
    return IsValidChanNo(channel) ? m_gen.DefineDcPattItem(item, level, dwell) : kRowRejected;
  }
  std::uint16_t DefineLinPattItem(std::uint16_t channel, std::uint32_t item, float level, double dwell)
    requires((Extras & kUnitPatternItems) != 0)
  {
    return IsValidChanNo(channel) ? m_gen.DefineLinPattItem(item, level, dwell) : kRowRejected;
  }
  std::uint16_t DeleteDcPattItem(std::uint16_t channel, std::uint32_t item)
    requires((Extras & kUnitPatternItems) != 0)
  {
    return IsValidChanNo(channel) ? m_gen.DeleteDcPattItem(item) : kRowRejected;
  }
  std::uint16_t DeleteLinPattItem(std::uint16_t channel, std::uint32_t item)
    requires((Extras & kUnitPatternItems) != 0)
  {
    return IsValidChanNo(channel) ? m_gen.DeleteLinPattItem(item) : kRowRejected;
  }

 private:
  Generator m_gen;
};
