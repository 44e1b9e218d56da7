// The hardware update of one part: the pending requests of the part worked off in their
// fixed order, each cleared as it is handled.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

// The run mode that decides on a burst: part 0's while the parts are coupled.
std::uint16_t burstRunMode(const CImageInstr& img, std::uint16_t part) {
  const std::uint16_t q = img.couplingInputs().partsCoupleState() == 1 ? 0 : part;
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

    // 43.
    return UPD_RESULT_DONE;
  } catch (const std::exception& e) {
    LOG_ERR("CImageInstr::%s() (line %d): %s.\n", "doUpdateHardware", __LINE__, e.what());
  } catch (...) {
    LOG_ERR("CImageInstr::%s() (line %d): unknown exception.\n", "doUpdateHardware", __LINE__);
  }
  return UPD_RESULT_DONE;
}
