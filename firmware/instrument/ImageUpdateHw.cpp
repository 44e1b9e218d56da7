// The hardware update of one part: the pending requests of the part worked off in their
// fixed order, each cleared as it is handled.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/ImageUpdateSteps.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "firmware/waveunits/CWavGenUnit.h"

namespace {

using settings_steps::kDigitalBank;
using settings_steps::kMinExtSclk;

using image_update::kRowSettingsConflict;
constexpr std::uint16_t kShapeRamp = 3;
constexpr std::uint16_t kTimerSourceFirst = 10;
constexpr std::uint16_t kTimerSourceLast = 16;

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

    // 2. The set-up of the selected calibration point. It re-initialises the image and
    // may change the function mode and the coupling, so what the later steps read of
    // them is read after it.
    if (f.isPending(UPD_CALIB)) {
      f.clear(UPD_CALIB);
      if (const std::uint16_t r = m_calib.doCalib(this, &f); r != 0) return r;
    }

    COperatingMode& mode = m_operatingMode[p];
    CStdWaveManag& stdWave = m_stdWave[p];
    Csettings& settings = m_settings;
    const std::uint16_t fm = mode.getFuncMode();
    const std::uint16_t fm0 = m_operatingMode[0].getFuncMode();
    const bool coupled = m_couple.getState() == 1;
    // The sequence requests act in the part's own sequence mode, or in part 0's while
    // the parts are coupled.
    const auto inSeqMode = [&](std::uint16_t m) { return fm == m || (coupled && fm0 == m); };
    const auto setDevicePending = [&f]() {
      return f.isPending(UPD_SET_DEVICE) || f.isPending(UPD_COUPLED_SET_DEVICE);
    };

    // 3. The DDS reference of the part.
    if (f.isPending(UPD_DDS_REF)) {
      m_dds.setDDSRef(p, m_sampleClock.getDDSrefVal(), this);
      f.raise(UPD_SET_DEVICE);
      f.clear(UPD_DDS_REF);
    }

    // 4. Trigger and event source, taken together: a bus trigger needs an event source
    // other than the bus.
    if (f.isPending(UPD_TRIG_ARM_SOURCE)) {
      Carm& arm = m_arm[p];
      if (mode.getTempSource() == 1 && arm.getTempSource() == 0) {
        mode.setTempSourceDirect(mode.getSource());
        arm.setTempSourceDirect(arm.getSource());
        f.clear(UPD_TRIG_ARM_SOURCE);
        return kRowSettingsConflict;
      }
      mode.setSource(mode.getTempSource());
      arm.setSource(arm.getTempSource());
      f.raise(UPD_SETTINGS_VARS);
      f.clear(UPD_TRIG_ARM_SOURCE);
    }

    // 5. Ramp times of firmware channels 1, 0, 3, 2: applied when they fit into one
    // period (the others stay pending for the next call when they do not).
    for (const auto& [request, channel] : kRampChecks) {
      if (!f.isPending(request)) continue;
      const std::int16_t r = m_ramp.checkParamValue(channel);
      f.clear(request);
      if (r != 1) return kRowSettingsConflict;
      const std::uint16_t ch = channel & 1;
      if (fm == 0 && stdWave.getActiveWaveShape(ch) == kShapeRamp) {
        f.raise(UPD_STD_WAVE);
        stdWave.addUpdateFlags(ch == 0 ? CStdWaveManag::kRebuildCh0 : CStdWaveManag::kRebuildCh1);
      }
    }

    // 6. Amplitude and offset of channel-in-part 0, then 1.
    for (std::uint16_t k = 0; k < 2; ++k) {
      const SUpdateRequest request = SUPDATE_FLAG::amplOffs(k);
      if (!f.isPending(request)) continue;
      const std::uint16_t r = image_update::applyAmplOffs(*this, p, k, fm);
      f.clear(request);
      if (r != 0) return r;
    }

    // 7. Inter-channel skew.
    if (f.isPending(UPD_INTER_CHAN_SKEW)) {
      settings.setInterChanSkewVal(p, this);
      f.clear(UPD_INTER_CHAN_SKEW);
    }

    // 8. The couple-skew delay line, for either part and whatever the coupling state.
    if (f.isPending(UPD_COUPLE_SKEW)) {
      const std::int16_t n = CDelays::computeDelayNumber(m_couple.getSkewCalib(), -m_couple.getSKew());
      m_coupleSkewDelay.sendNewDelay(n, 0, this);
      f.clear(UPD_COUPLE_SKEW);
    }

    // 9. The clock-compensation delay.
    if (f.isPending(UPD_DELAY_CLKX)) {
      settings.setDelayClkx(p, this);
      f.clear(UPD_DELAY_CLKX);
    }

    // 10. The inter-instrument skew.
    if (f.isPending(UPD_XINST_SKEW)) {
      settings.setXinstSkew(p, this);
      f.clear(UPD_XINST_SKEW);
    }

    // 11. Both markers' delays through the part's marker delay line, in one write.
    if (f.isPending(UPD_MARKER_DELAYS)) {
      const auto& markers = m_markers[p];
      const auto n0 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(markers[0].getCalVal(), markers[0].getDelay()));
      const auto n1 = static_cast<std::uint16_t>(CDelays::computeDelayNumber(markers[1].getCalVal(), markers[1].getDelay()));
      m_markerDelay[p].sendHwValue(n0, n1, this);
      f.clear(UPD_MARKER_DELAYS);
    }

    // 12. The pending external sample clock and raster divider: the divided clock must
    // reach 75 MHz.
    if (f.isPending(UPD_EXT_SCLK)) {
      CSclk& clk = m_sampleClock;
      if (clk.getSclkSource() == 1) {
        const double divided = clk.getTempExtSclkVal() / static_cast<double>(clk.getTempRasterDivider());
        if (divided < kMinExtSclk) {
          clk.setTempExtVal(clk.getExtSclkVal(), clk.getRasterDivider());
          f.clear(UPD_EXT_SCLK);
          return kRowSettingsConflict;
        }
        clk.setExtVal(clk.getTempExtSclkVal(), clk.getTempRasterDivider());
        f.raise(UPD_SET_DEVICE);
        settings.setMustUpSrc(p, 1);
      }
      f.clear(UPD_EXT_SCLK);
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

    // 14. The internal trigger timer; left for a later update while a re-programming is
    // pending (which writes it).
    if (f.isPending(UPD_INT_TIMER) && !f.isPending(UPD_SET_DEVICE)) {
      const std::uint16_t code = settings.getHWSourceType(p);
      if (code >= kTimerSourceFirst && code <= kTimerSourceLast) {
        CTrigTimer& timer = mode.timer();
        const std::uint16_t n = timer.computeInternalTriggerNb();
        mode.setHwIntTimerNb(n);
        m_parallel.writeHWIntTime(p, n, 1);
        m_parallel.setHwTrigSource(p, CTrigTimer::internalTrigMode.at(timer.getRange()), 1);
      }
      f.clear(UPD_INT_TIMER);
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

    // 19. The segment jump table in the extended memory (user mode); part 0's also for
    // the digital bank.
    if (f.isPending(UPD_SEG_JUMP_TABLE)) {
      CsegInf& table = m_segInf[p];
      if (fm == 1) {
        if (table.getMustWriteExtMem() == 1) {
          table.writeExtJumpInf(p, this);
          if (p == 0) table.writeExtJumpInf(kDigitalBank, this);
          table.setMustWriteExtMem(0);
        }
        f.raise(UPD_SET_DEVICE);
      }
      f.clear(UPD_SEG_JUMP_TABLE);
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
      CWavGenUnit& unit = generatorUnit(c.funcMode, p);
      if (p == (getFirmwareActivePart() & 1) && fm == c.funcMode && !unit.IsInSetupMode(u)) {
        r = CreateWave(&f, p, u, c.kind, unit);
      }
      f.clear(c.request);
      if (r != 0) return r;
    }

    // 21. Changed sequence tables.
    if (f.isPending(UPD_SEQ_TABLE)) {
      if (inSeqMode(2)) {
        const int r = m_seqInf[p].seqManager(p, 1, this);
        if (r < 0) {
          f.clear(UPD_SEQ_TABLE);
          return static_cast<std::uint16_t>(-r);
        }
        if (r == 1) f.raise(UPD_SET_DEVICE);
      }
      f.clear(UPD_SEQ_TABLE);
    }

    // 22. The advanced-sequence table.
    if (f.isPending(UPD_ASEQ_TABLE)) {
      if (inSeqMode(3)) {
        const int r = m_advSeqInf[p].seqWriteManager(p, this);
        if (r < 0) {
          f.clear(UPD_ASEQ_TABLE);
          return static_cast<std::uint16_t>(-r);
        }
        if (r == 1) f.raise(UPD_SET_DEVICE);
      }
      f.clear(UPD_ASEQ_TABLE);
    }

    // 23, 24. Re-programming after a sequence or advanced-sequence reset.
    if (f.isPending(UPD_SEQ_RESET)) {
      if (inSeqMode(2)) f.raise(UPD_SET_DEVICE);
      f.clear(UPD_SEQ_RESET);
    }
    if (f.isPending(UPD_ASEQ_RESET)) {
      if (inSeqMode(3)) f.raise(UPD_SET_DEVICE);
      f.clear(UPD_ASEQ_RESET);
    }

    // 25. A sequence selected: the changed sequences and the sequence jump table.
    if (f.isPending(UPD_SEQ_SELECT)) {
      f.clear(UPD_SEQ_SELECT);
      CseqInf& seq = m_seqInf[p];
      if (fm == 2) {
        if (const int r = seq.seqManager(p, 2, this); r < 0) return static_cast<std::uint16_t>(-r);
      }
      if (seq.getMustWriteExtMem() == 1) {
        seq.writeExtJumpInf(p, this);
        if (p == 0) seq.writeExtJumpInf(kDigitalBank, this);
        seq.setMustWriteExtMem(0);
      }
      f.raise(UPD_SET_DEVICE);
    }

    // 26. Sync-output mode and address, unless a re-programming (which writes both) is
    // pending.
    if (f.isPending(UPD_SYNC_OUT)) {
      f.clear(UPD_SYNC_OUT);
      if (!f.isPending(UPD_SET_DEVICE)) {
        const std::uint16_t m = settings.setHWsyncMode(p, this);
        if (m != settings.getHWsyncMode(p)) {
          settings.setHWsyncMode(p, m);
          m_parallel.setHwSyncMode(p, m, 1);
        }
        const std::uint32_t a = settings.setSyncAdd(p, this);
        if (a != settings.getSyncAdd(p)) {
          settings.setSyncAdd(p, a);
          m_parallel.writeSyncAdd(p, a);
        }
      }
    }

    // 27. The derived settings variables; a change asks for the re-programming.
    if (f.isPending(UPD_SETTINGS_VARS)) {
      if (settings.updateSettingsVariables(p, 1, this) != 0) f.raise(UPD_SET_DEVICE);
      f.clear(UPD_SETTINGS_VARS);
    }

    // 28. Another segment: coherent in user mode with the coherent jump mode, else by
    // re-programming when the playing segment changed.
    if (f.isPending(UPD_SEG_CHANGE)) {
      f.clear(UPD_SEG_CHANGE);
      if (!f.isPending(UPD_SET_DEVICE)) {
        if (fm == 1 && settings.getJumpMode(p) == 1) {
          f.setMarkerField(0);
          if (!image_update::coherentSegSwitch(*this, p, false)) f.raise(UPD_SET_DEVICE);
        } else if (settings.updateSettingsSeg(p, this) != 0) {
          f.raise(UPD_SET_DEVICE);
        }
      }
    }

    // 29. Another segment of both coupled parts; either part's change re-programs.
    if (f.isPending(UPD_SEG_CHANGE_COUPLED)) {
      f.clear(UPD_SEG_CHANGE_COUPLED);
      if (coupled && !setDevicePending()) {
        if (fm0 == 1 && settings.getJumpMode(0) == 1) {
          f.setMarkerField(0);
          if (!image_update::coherentSegSwitch(*this, p, true)) f.raise(UPD_SET_DEVICE);
        } else {
          const std::uint16_t c0 = settings.updateSettingsSeg(0, this);
          const std::uint16_t c1 = settings.updateSettingsSeg(1, this);
          if (c0 != 0 || c1 != 0) f.raise(UPD_SET_DEVICE);
        }
      }
    }

    // 30. Another sequence: coherent in sequence mode with the coherent jump mode.
    if (f.isPending(UPD_SEQ_CHANGE)) {
      f.clear(UPD_SEQ_CHANGE);
      if (!f.isPending(UPD_SET_DEVICE)) {
        if (fm == 2 && settings.getJumpMode(p) == 3) {
          f.setMarkerField(0);
          image_update::coherentSeqSwitch(*this, p, false, image_update::activeSeqStartLines(*this));
        } else if (settings.updateSettingsSeg(p, this) != 0) {
          f.raise(UPD_SET_DEVICE);
        }
      }
    }

    // 31. Another sequence of both coupled parts.
    if (f.isPending(UPD_SEQ_CHANGE_COUPLED)) {
      f.clear(UPD_SEQ_CHANGE_COUPLED);
      if (coupled && !setDevicePending()) {
        if (fm0 == 2 && settings.getJumpMode(0) == 3) {
          f.setMarkerField(0);
          image_update::coherentSeqSwitch(*this, p, true, image_update::activeSeqStartLines(*this));
        } else {
          const std::uint16_t c0 = settings.updateSettingsSeg(0, this);
          const std::uint16_t c1 = settings.updateSettingsSeg(1, this);
          if (c0 != 0 || c1 != 0) f.raise(UPD_SET_DEVICE);
        }
      }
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

    // 34. The start offset between the coupled parts: part 1 applies it.
    if (f.isPending(UPD_COUPLE_OFFSET)) {
      f.clear(UPD_COUPLE_OFFSET);
      if (coupled) {
        if (p == 0) return UPD_RESULT_COUPLE_OFFSET;
        const std::uint16_t r = m_couple.setHWOffset();
        if (r == 1) {
          f.raise(UPD_COUPLED_SET_DEVICE);
        } else if (r == 2) {
          m_parallel.writeFastOffset(m_couple.getFastOffsNb());
        }
      }
    }

    const std::uint16_t q = coupled ? 0 : p;  // the part whose trigger settings count

    // 35. Trigger slope, unless a re-programming is pending.
    if (f.isPending(UPD_TRIG_SLOPE)) {
      f.clear(UPD_TRIG_SLOPE);
      const std::uint16_t slope = m_operatingMode[q].getSlope();
      if (!setDevicePending() && settings.getHWOperatingMode(q) >= 2 && settings.getHWSourceType(q) <= 7 &&
          settings.getHWTrgSlope(q) != slope) {
        settings.setHWTrgSlope(q, slope);
        if (coupled) settings.setHWTrgSlope(1, slope);
        const std::uint16_t st = settings.setSlopetype(q, this);
        if (st != settings.getSlopeType(q)) {
          settings.setSlopetype(q, st);
          m_parallel.setHwSlopeType(q, st, 1);
          if (coupled) m_parallel.setHwSlopeType(1, st, 1);
        }
        m_parallel.setHwTrgSlope(q, settings.getHWTrgSlope(q), 1);
        if (coupled) m_parallel.setHwTrgSlope(1, settings.getHWTrgSlope(1), 1);
      }
    }

    // 36. Event (arm) slope, unless a re-programming is pending.
    if (f.isPending(UPD_EVENT_SLOPE)) {
      f.clear(UPD_EVENT_SLOPE);
      const std::uint16_t fmq = m_operatingMode[q].getFuncMode();
      const bool seqMode = fmq == 3 || fmq == 2;
      const bool triggeredByEvent = settings.getHWOperatingMode(q) == 1 && settings.getHWSourceType(q) == 1;
      const std::uint16_t slope = m_arm[q].getSlope();
      if (!setDevicePending() && (triggeredByEvent || (seqMode && m_arm[q].getSource() == 1)) &&
          settings.getHWEvenSlope(q) != slope) {
        settings.setHWEvenSlope(q, slope);
        if (settings.getHWOperatingMode(q) == 1) m_parallel.setHwTrgSlope(q, slope, 1);
        if (seqMode) m_parallel.setHwEventSlope(q, slope, 1);
      }
    }

    // 37. Abort: the re-programming restarts the part.
    if (f.isPending(UPD_ABORT)) {
      settings.setAbortArrivedFlag(p);
      f.raise(coupled ? UPD_COUPLED_SET_DEVICE : UPD_SET_DEVICE);
      f.clear(UPD_ABORT);
    }

    // 38. The re-programming of the part; coupled parts are re-programmed together by
    // part 1.
    if (f.isPending(UPD_SET_DEVICE)) {
      f.clear(UPD_SET_DEVICE);
      if (m_couple.getState() != 0) {
        if (p == 1) f.raise(UPD_COUPLED_SET_DEVICE);
        return UPD_RESULT_COUPLED_SET_DEVICE;
      }
      settings.setDevice(this, p);
    }

    // 39. The part's serial control train.
    if (f.isPending(UPD_PART_TRAIN)) {
      if (p == 0) {
        m_trainPartA.writeSerInf();
      } else {
        m_trainPartB.writeSerInf();
      }
      f.clear(UPD_PART_TRAIN);
    }

    // 40. Both coupled parts re-programmed, paced by the inter-instrument handshake.
    if (f.isPending(UPD_COUPLED_SET_DEVICE)) {
      f.clear(UPD_COUPLED_SET_DEVICE);
      if (p == 0) return UPD_RESULT_COUPLED_SET_DEVICE;
      image_update::coupledSetDevice(*this, f);
    }

    // 41. Bus and manual triggers: a coupled pair's go to bank 0 through part 1's update,
    // by part 0's operating mode.
    if (f.isPending(UPD_BUS_TRIGGER)) {
      f.clear(UPD_BUS_TRIGGER);
      if (coupled && p == 0) return UPD_RESULT_COUPLED_BUS_TRIGGER;
      const std::int16_t k = m_operatingMode[q].isBusRelevant(q, this);
      if (k == 0 || k == 1) m_parallel.sendBusTrig(q, k);
    }
    if (f.isPending(UPD_MANUAL_TRIGGER)) {
      f.clear(UPD_MANUAL_TRIGGER);
      if (coupled && p == 0) return UPD_RESULT_COUPLED_MANUAL_TRIGGER;
      const std::int16_t k = m_operatingMode[q].isManualRelevant(q, this);
      if (k == 0 || k == 1) m_parallel.sendBusTrig(q, k);
    }

    // 42. The enable step of the inter-instrument handshake.
    if (f.isPending(UPD_XINST_ENABLE)) {
      f.clear(UPD_XINST_ENABLE);
      image_update::xinstEnableStep(*this);
    }

    // 43.
    return UPD_RESULT_DONE;
  } catch (...) {
    // The requests not reached stay pending for the next update; the failure is
    // reported once by the executor.
    reportCaughtException("CImageInstr", "doUpdateHardware", __LINE__, &m_failureMark);
  }
  return UPD_RESULT_DONE;
}
