/*
 * Adapts the image to the function-mode interface: each call masks the part index to 0 or 1 and
 * forwards to that part's member. On a mode change it clears the generator units being left and
 * raises the waveform request of the mode being entered.
 */
#include "firmware/instrument/CImageFuncModeUnits.h"

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

constexpr std::uint16_t kUserSegsAndMarkers = 4;  // keeps the standard-wave and marker entries
constexpr std::uint16_t kModeModulation = 4;
constexpr std::uint16_t kModeDigitalPulse = 5;
constexpr std::uint16_t kModePattern = 6;

// The waveform request of a generator mode, none for the other modes.
const SUpdateRequest* generatorRequest(std::uint16_t mode) {
  switch (mode) {
    case kModeModulation:
      return &UPD_MODULATION_WAVE;
    case kModeDigitalPulse:
      return &UPD_DPULSE_WAVE;
    case kModePattern:
      return &UPD_PATTERN_WAVE;
    default:
      return nullptr;
  }
}

}  // namespace

std::uint16_t CImageFuncModeUnits::stdWaveShape(std::uint16_t part, std::uint16_t chanInPart) const {
  // The mask maps part 2 to 0 and part 3 to 1; no index is rejected.
  return m_img.m_stdWave[part & 1].getActiveWaveShape(chanInPart);
}

void CImageFuncModeUnits::setStdWaveChannelFlags(std::uint16_t part, std::uint8_t flags) {
  m_img.m_stdWave[part & 1].setUpdateFlags(flags);
}

void CImageFuncModeUnits::clearUserSegmentsAndSequences(std::uint16_t part) {
  const std::uint16_t p = part & 1;
  m_img.m_segInf[p].initUserTable(kUserSegsAndMarkers);
  // The node pool is emptied before the sequence tables are set up again on that same pool.
  m_img.m_seqNodePool[p].Reset();
  m_img.m_seqInf[p].init(0, &m_img.m_seqNodePool[p]);
}

void CImageFuncModeUnits::onChangeActFuncModule(CInstrument& exec, std::uint16_t oldPart,
                                                std::uint16_t oldMode, std::uint16_t newPart,
                                                std::uint16_t newMode) {
  const bool coupled = m_img.m_couple.getState() == 1;
  if (generatorRequest(oldMode) != nullptr) {
    for (std::uint16_t p = 0; p < 2; ++p) {
      // Example: uncoupled, oldPart 1, oldMode 5 clears only part 1's digital-pulse unit; an old
      // mode outside 4..6 clears nothing.
      if (!coupled && p != (oldPart & 1)) continue;
      m_img.generatorUnit(oldMode, p).ClearTempInfo();
    }
  }
  if (const SUpdateRequest* r = generatorRequest(newMode)) {
    for (std::uint16_t p = 0; p < 2; ++p) {
      // If the new mode is outside 4..6, nothing is raised. If the old and new modes are the same
      // generator mode, its units are cleared and the request is raised again.
      if (coupled || p == (newPart & 1)) exec.updateFlag(p).raise(*r);
    }
  }
}
