// Re-programming both parts as one coupled instrument (and the digital bank with them
// when the digital-data option is installed), with the start that the inter-instrument
// coupling status asks for.
#include <vector>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "platform/clock.h"

using namespace settings_steps;

namespace {

// The pause in milliseconds between the stop, enable and bit-clearing stages below.
constexpr std::uint32_t kStepMs = 1;


}  // namespace

// A null image does nothing; both public entries leave every step to programCoupled.
void Csettings::SetDeviceCouple(CImageInstr* image) {
  try {
    if (image != nullptr) programCoupled(false, image);
  } catch (...) {
    reportFailure("SetDeviceCouple", __LINE__, image);
  }
}

void Csettings::SetDeviceCoupleDigital(CImageInstr* image) {
  try {
    if (image != nullptr) programCoupled(true, image);
  } catch (...) {
    reportFailure("SetDeviceCoupleDigital", __LINE__, image);
  }
}

// The two coupled sequences side by side; `digital` adds the digital bank D where the
// digital sequence programs it.
void Csettings::programCoupled(bool digital, CImageInstr* image) {
  // Callers pass a non-null image; both public entries check this.
  CparalleleInfProg& par = image->m_parallel;
  constexpr std::uint16_t D = kDigitalBank;
  const CXInstCouple& xinst = image->m_xInstCouple;
  // banks lists every bank that is stopped, enabled and rewritten. bank0 lists the banks that
  // carry part 0's settings: bank 0, plus D in the digital sequence.
  const std::vector<std::uint16_t> banks = digital ? std::vector<std::uint16_t>{0, 1, D}
                                                   : std::vector<std::uint16_t>{0, 1};
  const std::vector<std::uint16_t> bank0 = digital ? std::vector<std::uint16_t>{0, D} : std::vector<std::uint16_t>{0};
  // The step runs once per bank, in list order, so bank 0 always goes before 1 and D.
  auto each = [](const std::vector<std::uint16_t>& list, auto&& step) {
    for (const std::uint16_t b : list) step(b);
  };
  const COperatingMode& om0 = image->m_operatingMode[0];
  const COperatingMode& om1 = image->m_operatingMode[1];
  const std::uint16_t rev = image->getMainBoardRev();

  each(banks, [&](std::uint16_t b) { clearBit(par, b, kR1C, bit(15)); });
  // Stopping resets CS2D8 on every bank before setting CS2D9; enableAll undoes this in the reverse
  // order, with a pause between.
  auto stopAll = [&] {
    each(banks, [&](std::uint16_t b) { par.resetCS2D8(b); });
    each(banks, [&](std::uint16_t b) { par.setCS2D9(b); });
  };
  // The digital sequence stops the banks before deriving the coupled variables, and the analog
  // sequence derives them first. Either way, all hardware writes below use the fresh values.
  if (digital) {
    stopAll();
    updateSettingsVariables(image);
  } else {
    updateSettingsVariables(image);
    stopAll();
  }
  each(banks, [&](std::uint16_t b) { R7FirstPart(b, image); });

  // Both parts (and D) with part 0's trigger slope.
  const std::uint16_t s0 = om0.getSlope();
  // Both parts and D take part 0's trigger slope; D also uses part 0's operating and slope codes
  // with its own trigger source.
  par.setHwArbTrigMode(0, m_HWOperatingMode[0], m_slopeType[0], s0, m_HWSourceType[0], 1);
  par.setHwArbTrigMode(1, m_HWOperatingMode[1], m_slopeType[1], s0, m_HWSourceType[1], 1);
  if (digital) par.setHwArbTrigMode(D, m_HWOperatingMode[0], m_slopeType[0], s0, kDigitalTrigSource, 1);
  writeArmSource(0, image);

  // A follower writes no trigger timing. On the re-trigger source, both parts get part 0's
  // re-trigger number. On an internal timer, only bank 0 gets the timer, but every bank has its
  // R28/R24 bits changed.
  if (!followsPartner(xinst.getStatus())) {
    if (m_HWSourceType[0] == kRetriggerSource) {
      for (const std::uint16_t b : {0, 1}) par.writeHwDelayNB(b, om0.getHWRetriggerNb(), kDelaySelector, 1);
    } else if (isIntTimerSource(m_HWSourceType[0])) {
      par.writeHWIntTime(0, om0.getHWIntTimerNb(), 1);
      each(banks, [&](std::uint16_t b) {
        clearBit(par, b, kR28, bit(15));
        setBit(par, b, kR24, bit(13));
      });
    } else {
      // Each delay is written when wantsTrigDelay asks for it. It is also written when
      // updateSettingsVariables flagged it, and then the flag is cleared, so the same number can
      // be written twice.
      if (wantsTrigDelay(rev, m_HWOperatingMode[0], om0.getDelay(), !digital)) {
        each(bank0, [&](std::uint16_t b) { par.writeHwDelayNB(b, om0.getHWTrigDelNb(), kDelaySelector, 1); });
      }
      if (wantsTrigDelay(rev, m_HWOperatingMode[1], om1.getDelay(), !digital)) {
        par.writeHwDelayNB(1, om1.getHWTrigDelNb(), kDelaySelector, 1);
      }
      if (m_mustWriteTrigDel[0] != 0) {
        each(bank0, [&](std::uint16_t b) { par.writeHwDelayNB(b, om0.getHWTrigDelNb(), kDelaySelector, 1); });
        m_mustWriteTrigDel[0] = 0;
      }
      if (m_mustWriteTrigDel[1] != 0) {
        par.writeHwDelayNB(1, om1.getHWTrigDelNb(), kDelaySelector, 1);
        m_mustWriteTrigDel[1] = 0;
      }
    }
  }

  par.setHwSmartlogic(0, m_smartTrgType[0], image, 1);
  // Only part 0's smart trigger type is written; part 1 and D get 0.
  par.setHwSmartlogic(1, 0, image, 1);
  if (digital) par.setHwSmartlogic(D, 0, image, 1);

  CSclk& clk = image->m_sampleClock;
  // Part 0's flag alone decides. Both DDS references then take the same value, and both flags are
  // cleared.
  if (m_mustUpRef[0] == 1) {
    const std::uint16_t r = ddsReference(clk);
    image->m_dds.setDDSRef(0, r, image);
    image->m_dds.setDDSRef(1, r, image);
    m_mustUpRef[0] = 0;
    m_mustUpRef[1] = 0;
  }
  // Part 1 is always reprogrammed from part 0's clock through setSclkSlave. Only part 0's clock
  // and source flags are cleared here.
  if (m_mustUpSclk[0] == 1 || m_mustUpSrc[0] == 1) {
    // A follower takes its clock from the partner, whatever its own source.
    if (followsPartner(xinst.getStatus()) || clk.getSclkSource() != 0) {
      setSclkExternal(0, image);
    } else {
      setNewSclkVal(0, m_sclk[0], clk.getRefOsc(), image);
    }
    setSclkSlave(image);
    m_mustUpSclk[0] = 0;
    m_mustUpSrc[0] = 0;
  }

  par.setHWSeqMode(0, m_HWSeqMode[0], 1);
  par.setHWSeqMode(1, m_HWSeqMode[1], 1);
  if (digital) par.setHWSeqMode(D, m_HWSeqMode[0], 1);
  par.setHWAdvSeqMode(0, m_HWAdvSeqMode[0], 1);
  par.setHWAdvSeqMode(1, m_HWAdvSeqMode[1], 1);
  if (digital) par.setHWAdvSeqMode(D, m_HWAdvSeqMode[0], 1);
  // An advanced-sequence start clears R24 bit 3 and R10 bit 8 before the once count is written.
  auto advancedStart = [&](std::uint16_t b, std::uint32_t count) {
    clearBit(par, b, kR24, bit(3));
    clearBit(par, b, kR10, bit(8));
    par.writeOnceCountAdvSeq(b, count);
  };
  // Function mode 3 is the advanced sequence; D is started with part 0's count.
  if (m_funcMode[0] == 3) each(bank0, [&](std::uint16_t b) { advancedStart(b, m_HWSeqCount[0]); });
  if (m_funcMode[1] == 3) advancedStart(1, m_HWSeqCount[1]);
  // R20 is rewritten on every bank here, after the markers, and again after the restart pulses.
  each(banks, [&](std::uint16_t b) { rewrite(par, b, kR20); });
  for (const std::uint16_t p : {0, 1}) {
    par.setHwSyncMode(p, m_HWsyncMode[p], 1);
    par.writeSyncAdd(p, m_syncAdd[p]);
  }
  // The jump setup uses part 0's sequence codes for every bank listed.
  jumpSetup(par, banks, m_HWSeqMode[0], m_HWAdvSeqMode[0]);
  par.setHwSegmJumpMode(0, m_jumpMode[0], 1);
  par.setHwSegmJumpMode(1, m_jumpMode[1], 1);
  if (digital) par.setHwSegmJumpMode(D, m_jumpMode[0], 1);

  // The DDS that does not make the clock is powered down.
  CDDSInf& dds = image->m_dds;
  // Only a follower powers down DDS 0, since its clock comes from the partner. DDS 1 is powered
  // down whenever it is on.
  if (followsPartner(xinst.getStatus()) && dds.getDDSPowerMode(0) != 0) {
    par.setDDSPowerDown(0);
    dds.setDDSPowerMode(0, 0);
  }
  if (dds.getDDSPowerMode(1) != 0) {
    par.setDDSPowerDown(1);
    dds.setDDSPowerMode(1, 0);
  }
  // Couple bits go to part 1 and D only; part 0 is the reference they couple to.
  par.setHWCoupleBits(1, m_runMode[1], m_jumpMode[1]);
  if (digital) par.setHWCoupleBits(D, m_runMode[0], m_jumpMode[0]);
  // A zero coupling status skips the inter-instrument bits and the skew.
  if (xinst.getStatus() != 0) setHwXInstCoupleBits(image);

  UpdateOutputState(0, image);
  UpdateOutputState(1, image);
  for (const std::uint16_t p : {0, 1}) {
    par.setHwMarkerState(p, image->m_markers[p][0].getState(), image->m_markers[p][1].getState());
  }
  each(banks, [&](std::uint16_t b) { rewrite(par, b, kR20); });
  if (restartsSequencer(m_HWSeqMode[0], m_HWAdvSeqMode[0])) {
    each(bank0, [&](std::uint16_t b) { restartPulses(par, b); });
  }
  // Part 1's test reads part 0's advanced code.
  if (restartsSequencer(m_HWSeqMode[1], m_HWAdvSeqMode[0])) restartPulses(par, 1);
  each(banks, [&](std::uint16_t b) { rewrite(par, b, kR20); });
  platform::settleMs(kStepMs);

  // The digital sequence clears bit 14 on bank 0, then D, then part 1, with a pause before D and
  // before part 1. The analog sequence clears it on part 1 first and then part 0, without pauses.
  if (digital) {
    if (clearsR24Bit14(m_HWOperatingMode[0])) {
      clearBit(par, 0, kR24, bit(14));
      platform::settleMs(kStepMs);
      clearBit(par, D, kR24, bit(14));
    }
    if (clearsR24Bit14(m_HWOperatingMode[1])) {
      platform::settleMs(kStepMs);
      clearBit(par, 1, kR24, bit(14));
    }
  } else {
    if (clearsR24Bit14(m_HWOperatingMode[1])) clearBit(par, 1, kR24, bit(14));
    if (clearsR24Bit14(m_HWOperatingMode[0])) clearBit(par, 0, kR24, bit(14));
  }
  // Bit 14 of R00 is cleared on the banks whose operating mode does not keep it.
  if (!keepsR00Bit14(m_HWOperatingMode[0])) each(bank0, [&](std::uint16_t b) { clearBit(par, b, kR00, bit(14)); });
  if (!keepsR00Bit14(m_HWOperatingMode[1])) clearBit(par, 1, kR00, bit(14));

  // The start, by the inter-instrument coupling status.
  const std::uint16_t s = xinst.getStatus();
  auto enableAll = [&] {
    each(banks, [&](std::uint16_t b) { par.resetCS2D9(b); });
    platform::settleMs(kStepMs);
    each(banks, [&](std::uint16_t b) { par.setCS2D8(b); });
  };
  // Statuses 0 and 3 enable, then fire a software trigger after kTriggerMs when part 0 has a start
  // trigger. Every other status enables too, except status 1 with a start trigger, which leaves
  // the banks stopped.
  if (s == 0 || s == 3) {
    enableAll();
    if (m_startTrigger[0] == 1) {
      platform::settleMs(kTriggerMs);
      softwareTrigger(par, 0);
      par.writeFastOffset(image->m_couple.getRealfastNb());
    }
  } else if (m_startTrigger[0] != 1 || s != 1) {
    // Status 1 with a start trigger: both parts wait for the partner's enable.
    enableAll();
  }
}
