// The hardware update of one part: the pending requests of the part worked off in their
// fixed order, each cleared as it is handled.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

constexpr std::uint16_t kRowSettingsConflict = 16;
constexpr std::uint16_t kShapeRamp = 3;

// The ramp-check requests and the firmware channel each one checks.
struct RampCheck {
  SUpdateRequest request;
  std::uint16_t channel;
};
constexpr RampCheck kRampChecks[] = {
    {UPD_RAMP_CH1, 1}, {UPD_RAMP_CH2, 0}, {UPD_RAMP_CH3, 3}, {UPD_RAMP_CH4, 2}};

// The run mode that decides on a burst: part 0's while the parts are coupled.
std::uint16_t burstRunMode(const CImageInstr& img, std::uint16_t part) {
  const std::uint16_t q = img.m_couple.getState() == 1 ? 0 : part;
  return img.m_operatingMode[q].getRunMode();
}

}  // namespace

std::uint16_t CImageInstr::doUpdateHardware(SUPDATE_FLAG* flags, std::uint16_t part) {
  try {
    SUPDATE_FLAG& f = *flags;
    const std::uint16_t p = part & 1;
    // 1. Nothing pending: nothing is read.
    if (f.nothingPending()) return UPD_RESULT_DONE;
    COperatingMode& mode = m_operatingMode[p];
    CStdWaveManag& stdWave = m_stdWave[p];
    const std::uint16_t fm = mode.getFuncMode();

    // 5. Ramp times of firmware channels 1, 0, 3, 2: applied when they fit into one
    // period (the others stay pending for the next call when they do not).
    for (const auto& [request, channel] : kRampChecks) {
      if (!f.isPending(request)) continue;
      f.clear(request);
      if (m_ramp.checkParamValue(channel) != 1) return kRowSettingsConflict;
      const std::uint16_t ch = channel & 1;
      if (fm == 0 && stdWave.getActiveWaveShape(ch) == kShapeRamp) {
        f.raise(UPD_STD_WAVE);
        stdWave.addUpdateFlags(ch == 0 ? CStdWaveManag::kRebuildCh0 : CStdWaveManag::kRebuildCh1);
      }
    }

    // 11. Both markers' delays through the part's marker delay line, in one write.
    if (f.isPending(UPD_MARKER_DELAYS)) {
      const auto& markers = m_markers[p];
      const auto n0 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(markers[0].getCalVal(), markers[0].getDelay()));
      const auto n1 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(markers[1].getCalVal(), markers[1].getDelay()));
      m_markerDelay[p].sendHwValue(n0, n1, this);
      f.clear(UPD_MARKER_DELAYS);
    }

    // 13. The run mode; a short standard wave is prepared as a burst.
    if (const std::uint8_t v = f.runModeField(); v != 0) {
      const bool changed = mode.setRunMode();
      if (changed || v == 2 || v == 3) {
        const std::uint16_t rm = burstRunMode(*this, p);
        f.raise(UPD_SET_DEVICE);
        if (!f.isPending(UPD_STD_WAVE) && (rm == 1 || rm == 2) && fm == 0 &&
            stdWave.isStdShortWave(fm) == 1) {
          stdWave.setShortWaveBurst(p, mode.getTrgCount(), this);
        }
      }
      f.setRunModeField(0);
    }

    // 15. The standard wave, built in the standard-waveform mode only.
    if (f.isPending(UPD_STD_WAVE)) {
      if (fm == 0) {
        stdWave.createStdWaveForm(p, this);
        f.raise(UPD_SET_DEVICE);
      }
      if (burstRunMode(*this, p) == 2 && fm == 0 && stdWave.isStdShortWave(fm) == 1) {
        stdWave.setShortWaveBurst(p, mode.getTrgCount(), this);
      }
      f.clear(UPD_STD_WAVE);
      f.setMarkerField(0);
    }

    // 16. The built-in user waveform, built in the user-waveform mode only. A build
    // that fails leaves the segment as it was and reports its row to the sender.
    if (f.isPending(UPD_USER_WAVE)) {
      const std::uint16_t row = fm == 1 ? m_userWave[p].createUserWaveForm(this, p) : 0;
      f.clear(UPD_USER_WAVE);
      f.setMarkerField(0);
      if (row != 0) return row;
      if (fm == 1) f.raise(UPD_SET_DEVICE);
    }

    // 17. The dummy segment, in any function mode.
    if (f.isPending(UPD_DUMMY_WAVE)) {
      stdWave.CreateDummyWave(p, this);
      f.raise(UPD_SET_DEVICE);
      f.clear(UPD_DUMMY_WAVE);
    }

    // 18. The digital wave of part 0's active user segment (with the digital board).
    if (f.isPending(UPD_DIGITAL_WAVE)) {
      if (m_devOpts.GetDigDatOpt() == 1) {
        const CsegInf& table = m_segInf[0];
        const std::uint16_t seg = table.getActiveUserSegment();
        const CRAMSegEntry* entry = table.GetRamSegEntry(seg);
        const std::uint32_t length = entry != nullptr ? entry->getLength() : 0;
        m_digitalWave.createDigitalWaveForm(length / 2, seg, this);
      }
      f.raise(UPD_SET_DEVICE);
      f.clear(UPD_DIGITAL_WAVE);
    }

    // 20. Computed waveforms, for the active part in the request's function mode, unless
    // the unit is in set-up mode for the active user channel.
    struct Computed {
      SUpdateRequest request;
      std::uint16_t funcMode;
      std::uint16_t kind;
    };
    constexpr Computed kComputed[] = {
        {UPD_MODULATION_WAVE, 4, 3}, {UPD_PATTERN_WAVE, 6, 4}, {UPD_DPULSE_WAVE, 5, 5}};
    for (const Computed& c : kComputed) {
      if (!f.isPending(c.request)) continue;
      std::uint16_t r = 0;
      const std::uint16_t u = getUserActiveChannel();
      CWavGenUnit* unit = generatorUnit(c.funcMode, p);
      if (unit != nullptr && p == (getFirmwareActivePart() & 1) && fm == c.funcMode && !unit->IsInSetupMode(u)) {
        r = CreateWave(&f, p, u, c.kind, *unit);
      }
      f.clear(c.request);
      if (r != 0) return r;
    }

    // 32. Markers moved in the memory: on the standard wave in the standard mode,
    // otherwise on the active user segment, for the markers not taken from the user's data.
    if (std::uint8_t m = f.markerField(); m != 0) {
      std::uint16_t r = 0;
      if (fm == 0) {
        r = stdWave.changeControlsManager(p, m, this);
      } else {
        for (std::uint16_t k = 0; k < 2; ++k) {
          if (m_markers[p][k].getSource() == 1) m = static_cast<std::uint8_t>(m & ~(1u << k));
        }
        if (m != 0) r = m_userWave[p].changeControlsManager(p, m, this);
      }
      if (r != 0) f.raise(UPD_SET_DEVICE);
      f.setMarkerField(0);
    }

    // 33. Marker levels: the pending pair of each marker taken when its swing is valid
    // and sent to the level DAC (boards of revision 0 have none).
    if (f.markerLevelField() != 0) {
      if (getMainBoardRev() == 0) {
        f.setMarkerLevelField(0);
      } else {
        for (std::uint16_t k = 0; k < 2; ++k) {
          if ((f.markerLevelField() & (1u << k)) == 0) continue;
          f.setMarkerLevelField(static_cast<std::uint8_t>(f.markerLevelField() & ~(1u << k)));
          const std::uint16_t r = m_markers[p][k].setLevels();
          if (r == CControlBits::kLevelsRefused) return kRowSettingsConflict;
          if (r == 1) m_markers[p][k].sendLevelHW(k, p, this);
        }
      }
    }

    // 43.
    return UPD_RESULT_DONE;
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", "doUpdateHardware", __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", "doUpdateHardware", __LINE__);
  }
  return UPD_RESULT_DONE;
}
