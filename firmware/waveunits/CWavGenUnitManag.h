#pragma once
// A unit manager: the two generator units of one kind, unit 0 for part 0 (user channels
// 1 and 2) and unit 1 for part 1 (3 and 4), each given the fixed memory share of its
// kind at Init. The modulation, pattern and pulse managers of the instrument image are
// this template over their unit kind and share, e.g.
//   using CModulatManag = CWavGenUnitManag<CModulatGenUnit, kModulatUnitShare>;
#include <array>
#include <cstdint>

#include "firmware/foundation/Log.h"
#include "firmware/waveunits/CArbWaveBase.h"
#include "wavgen/core/IBaseConsts.h"

// One kind's share of a part's arbitrary memory, the same for both units.
struct GenUnitShare {
  std::uint32_t memory = 0;       // points (unless wholeCapacity)
  bool wholeCapacity = false;     // the capacity of the installed memory option, read at Init
  std::uint16_t firstSeg = 0;     // segment-table number of the unit's segment 0
  std::uint16_t numSegs = 0;
  std::uint16_t sysSeq = 0;       // the system sequence that receives the unit's rows
  std::uint32_t seqLines = 49152; // 0xC000
};

// Modulation: the modulation area of the segment table (from 32010) and sequence 1002.
inline constexpr GenUnitShare kModulatUnitShare{16000000, false, 32010, 1000, 1002};
// Patterns and pulses: the whole user area from table number 3 (their builds replace the
// user's segments) and sequences 1000 and 1001.
inline constexpr GenUnitShare kPattUnitShare{0, true, 3, 32001, 1000};
inline constexpr GenUnitShare kDPulsUnitShare{16000400, false, 3, 32001, 1001};

template <class Unit, GenUnitShare Share>
class CWavGenUnitManag {
 public:
  // Two units with their defaults; usable after Init.
  CWavGenUnitManag() = default;
  CWavGenUnitManag(const KavorElectronics::WavGen::IBaseConsts& consts, ::ILogger* logger) { Init(consts, logger); }
  // The units go in reverse order: unit 1, then unit 0.
  virtual ~CWavGenUnitManag() = default;
  CWavGenUnitManag(const CWavGenUnitManag&) = delete;
  CWavGenUnitManag& operator=(const CWavGenUnitManag&) = delete;

  // Unit 0, then unit 1, with the kind's share. The constants are borrowed.
  void Init(const KavorElectronics::WavGen::IBaseConsts& consts, ::ILogger* logger) {
    const std::uint32_t memory = Share.wholeCapacity ? CArbWaveBase::GetArbMemCapacity() : Share.memory;
    for (std::uint32_t part = 0; part < m_units.size(); ++part) {
      m_units[part].Init(part, consts, memory, Share.firstSeg, Share.numSegs, Share.sysSeq, Share.seqLines, logger);
    }
  }

  // The unit of part index & 1: any even index unit 0, any odd index unit 1.
  Unit& operator[](std::uint32_t index) { return m_units[index & 1]; }
  const Unit& operator[](std::uint32_t index) const { return m_units[index & 1]; }

 private:
  std::array<Unit, 2> m_units;
};
