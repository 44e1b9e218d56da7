// Re-programming a part from the settings cache: the dispatch by device and option, the
// single-part sequence (one part, or part 0 with the digital bank) and a new sample
// clock of a part.
#include <array>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "platform/clock.h"

using namespace settings_steps;

namespace {

// Pause in milliseconds after the sequencer restart pulses and before the last rewrite of register
// kR20 and the run-bit clearing in setSegment.
constexpr std::uint32_t kSettleMs = 10;
// Pause in milliseconds between clearing CS2D9 and setting CS2D8 when a part is let run;
// setSegmentDigital also waits it once more after setting CS2D8.
constexpr std::uint32_t kEnableMs = 1;

// True for any digital data option other than DIG_OPT_NO; setDevice then sends device 0 and
// coupled parts down the paths that also program the digital bank.
bool digitalInstalled(const CImageInstr& image) { return image.m_devOpts.GetDigDatOpt() != CDevOpts::DIG_OPT_NO; }

}  // namespace

// Devices 0 and 1 re-program that part alone, device 0 together with the digital bank when that
// option is fitted, and device 3 or above re-programs the coupled parts; each bank programmed has
// its m_mustWrite entry cleared so it is not written again. Exceptions are reported and not passed
// on, so flags may stay set after a failure.
void Csettings::setDevice(CImageInstr* image, std::uint16_t device) {
  try {
    if (image == nullptr) return;
    const bool digital = digitalInstalled(*image);
    if (device == 0 || device == 1) {
      m_device = device;
      if (device == 0 && digital) {
        setSegmentDigital(image);
        m_mustWrite[0] = false;
        m_mustWrite[kDigitalBank] = false;
      } else {
        setSegment(image);
        m_mustWrite[device] = false;
      }
    } else if (device >= 3) {
      // For coupled parts the update flags are cleared before the coupled routines run as well as
      // after them.
      m_varsUpdated = false;
      m_segUpdated = false;
      if (digital) {
        SetDeviceCoupleDigital(image);
        m_mustWrite[kDigitalBank] = false;
      } else {
        SetDeviceCouple(image);
      }
      m_mustWrite[0] = false;
      m_mustWrite[1] = false;
    } else {
      return;  // no bank is re-programmed as device 2
    }
    // Reached for devices 0, 1 and 3 or above only; device 2 returns first and leaves every flag
    // as it was.
    m_varsUpdated = false;
    m_segUpdated = false;
  } catch (...) {
    // Flags cleared before the throw stay cleared, and those after it stay set.
    reportFailure("setDevice", __LINE__, image);
  }
}

// Step 6 for part p's bank: in the sequence modes, the arm source's bit and event slope.
void Csettings::writeArmSource(std::uint16_t p, CImageInstr* image) {
  // Only the sequence function modes 2 and 3 touch the arm bit; in other modes bit 4 of R00 is
  // left as it is.
  if (m_funcMode[p] != 2 && m_funcMode[p] != 3) return;
  CparalleleInfProg& par = image->m_parallel;
  // Arm source 1 sets bit 4 of R00 and writes the event slope; any other value clears bit 4 and
  // leaves the slope untouched.
  if (m_armSource[p] == 1) {
    setBit(par, p, kR00, bit(4));
    par.setHwEventSlope(p, m_HWEvenSlope[p], 1);
  } else {
    clearBit(par, p, kR00, bit(4));
  }
}

// Steps 10 and 11 of the single sequence for part p: DDS reference, sample clock and
// (part 0 only) the external clock source, each when its flag asks.
void Csettings::serveReferenceAndClock(std::uint16_t p, CImageInstr* image) {
  // Each request is served only when its flag is exactly 1, and the flag is reset to 0 afterwards,
  // so a second call without a new request writes nothing.
  CSclk& clk = image->m_sampleClock;
  if (m_mustUpRef[p] == 1) {
    image->m_dds.setDDSRef(p, ddsReference(clk), image);
    m_mustUpRef[p] = 0;
  }
  if (m_mustUpSclk[p] == 1) {
    setNewSclkVal(p, m_sclk[p], clk.getRefOsc(), image);
    m_mustUpSclk[p] = 0;
  }
  // Only part 0 has its external clock source served here; part 1's m_mustUpSrc entry is not read.
  if (p == 0 && m_mustUpSrc[0] == 1) {
    setSclkExternal(0, image);
    m_mustUpSrc[0] = 0;
  }
}

// The part is held with CS2D8 reset and CS2D9 set while its registers are written, and released at
// the end by resetting CS2D9, waiting kEnableMs and setting CS2D8.
void Csettings::setSegment(CImageInstr* image) {
  try {
    if (image == nullptr) return;
    CparalleleInfProg& par = image->m_parallel;
    // m_device & 1 selects part 0 or 1; setDevice only calls this for devices 0 and 1.
    const std::uint16_t p = m_device & 1;
    const COperatingMode& om = image->m_operatingMode[p];

    clearBit(par, p, kR1C, bit(15));
    updateSettingsVariables(p, 0, image);
    par.resetCS2D8(p);
    par.setCS2D9(p);
    R7FirstPart(p, image);
    par.setHwArbTrigMode(p, m_HWOperatingMode[p], m_slopeType[p], m_HWTrgSlope[p], m_HWSourceType[p], 1);
    writeArmSource(p, image);
    // Trigger delay, retrigger or internal timer numbers.
    if (m_HWSourceType[p] == kRetriggerSource) {
      // With the retrigger source the delay register takes the retrigger number, and a pending
      // m_mustWriteTrigDel request is neither served nor cleared.
      par.writeHwDelayNB(p, om.getHWRetriggerNb(), kDelaySelector, 1);
    } else {
      // Internal timer sources clear bit 15 of R28 and set bit 13 of R24 before the timer number
      // is written.
      if (isIntTimerSource(m_HWSourceType[p])) {
        clearBit(par, p, kR28, bit(15));
        setBit(par, p, kR24, bit(13));
        par.writeHWIntTime(p, om.getHWIntTimerNb(), 1);
      } else if (wantsTrigDelay(image->getMainBoardRev(), m_HWOperatingMode[p], om.getDelay(), true)) {
        par.writeHwDelayNB(p, om.getHWTrigDelNb(), kDelaySelector, 1);
      }
      // A pending request writes the delay number even when it was just written above, and also
      // under an internal timer source.
      if (m_mustWriteTrigDel[p] != 0) {
        par.writeHwDelayNB(p, om.getHWTrigDelNb(), kDelaySelector, 1);
        m_mustWriteTrigDel[p] = 0;
      }
    }
    par.setHwSmartlogic(p, m_smartTrgType[p], image, 1);
    serveReferenceAndClock(p, image);
    par.setHWSeqMode(p, m_HWSeqMode[p], 1);
    par.setHWAdvSeqMode(p, m_HWAdvSeqMode[p], 1);
    // Function mode 3 clears the bit 3 of R24 that R7FirstPart set for it, clears bit 8 of R10,
    // then writes the once count.
    if (m_funcMode[p] == 3) {
      clearBit(par, p, kR24, bit(3));
      clearBit(par, p, kR10, bit(8));
      par.writeOnceCountAdvSeq(p, m_HWSeqCount[p]);
    }
    rewrite(par, p, kR20);
    par.setHwSyncMode(p, m_HWsyncMode[p], 1);
    par.writeSyncAdd(p, m_syncAdd[p]);
    jumpSetup(par, std::array{p}, m_HWSeqMode[p], m_HWAdvSeqMode[p]);
    // Jump mode 4 has R14 rewritten before the jump mode itself is set.
    if (m_jumpMode[p] == 4) rewrite(par, p, kR14);
    par.setHwSegmJumpMode(p, m_jumpMode[p], 1);
    UpdateOutputState(p, image);
    par.setHwMarkerState(p, image->m_markers[p][0].getState(), image->m_markers[p][1].getState());
    rewrite(par, p, kR20);
    // Jump mode 8 skips the restart pulses even when the sequencer modes ask for them.
    if (restartsSequencer(m_HWSeqMode[p], m_HWAdvSeqMode[p]) && m_jumpMode[p] != 8) restartPulses(par, p);
    platform::settleMs(kSettleMs);
    rewrite(par, p, kR20);
    if (clearsR24Bit14(m_HWOperatingMode[p])) clearBit(par, p, kR24, bit(14));
    if (!keepsR00Bit14(m_HWOperatingMode[p])) clearBit(par, p, kR00, bit(14));
    // The part runs.
    par.resetCS2D9(p);
    platform::settleMs(kEnableMs);
    par.setCS2D8(p);
    // m_startTrigger is set by updateHWOperatingMode and updateHWSourceType; only the value 1
    // fires the software trigger.
    if (m_startTrigger[p] == 1) softwareTrigger(par, p);
  } catch (...) {
    reportFailure("setSegment", __LINE__, image);
  }
}

// Runs the setSegment sequence for part 0 with the digital bank kept in step through forBanks, the
// digital bank taking part 0's cached settings except for its own trigger source and smart trigger
// type 0.
void Csettings::setSegmentDigital(CImageInstr* image) {
  try {
    if (image == nullptr) return;
    CparalleleInfProg& par = image->m_parallel;
    constexpr std::uint16_t D = kDigitalBank;
    const auto both = {std::uint16_t{0}, D};
    const COperatingMode& om = image->m_operatingMode[0];

    forBanks(both, [&](std::uint16_t b) { clearBit(par, b, kR1C, bit(15)); });
    updateSettingsVariables(0, 0, image);
    forBanks(both, [&](std::uint16_t b) { par.resetCS2D8(b); });
    forBanks(both, [&](std::uint16_t b) { par.setCS2D9(b); });
    R7FirstPart(0, image);
    R7FirstPart(D, image);
    // The slope comes from part 0's operating mode here, not from m_HWTrgSlope as in setSegment.
    const std::uint16_t slope = om.getSlope();
    par.setHwArbTrigMode(0, m_HWOperatingMode[0], m_slopeType[0], slope, m_HWSourceType[0], 1);
    par.setHwArbTrigMode(D, m_HWOperatingMode[0], m_slopeType[0], slope, kDigitalTrigSource, 1);
    writeArmSource(0, image);
    if (m_HWSourceType[0] == kRetriggerSource) {
      par.writeHwDelayNB(0, om.getHWRetriggerNb(), kDelaySelector, 1);
    } else if (isIntTimerSource(m_HWSourceType[0])) {
      // Unlike setSegment, a pending m_mustWriteTrigDel request is not served under an internal
      // timer source, since it sits in the last else branch.
      par.writeHWIntTime(0, om.getHWIntTimerNb(), 1);
      forBanks(both, [&](std::uint16_t b) {
        clearBit(par, b, kR28, bit(15));
        setBit(par, b, kR24, bit(13));
      });
    } else {
      if (wantsTrigDelay(image->getMainBoardRev(), m_HWOperatingMode[0], om.getDelay(), false)) {
        forBanks(both, [&](std::uint16_t b) { par.writeHwDelayNB(b, om.getHWTrigDelNb(), kDelaySelector, 1); });
      }
      if (m_mustWriteTrigDel[0] != 0) {
        forBanks(both, [&](std::uint16_t b) { par.writeHwDelayNB(b, om.getHWTrigDelNb(), kDelaySelector, 1); });
        m_mustWriteTrigDel[0] = 0;
      }
    }
    par.setHwSmartlogic(0, m_smartTrgType[0], image, 1);
    par.setHwSmartlogic(D, 0, image, 1);
    serveReferenceAndClock(0, image);
    forBanks(both, [&](std::uint16_t b) { par.setHWSeqMode(b, m_HWSeqMode[0], 1); });
    forBanks(both, [&](std::uint16_t b) { par.setHWAdvSeqMode(b, m_HWAdvSeqMode[0], 1); });
    if (m_funcMode[0] == 3) {
      forBanks(both, [&](std::uint16_t b) {
        clearBit(par, b, kR24, bit(3));
        clearBit(par, b, kR10, bit(8));
        par.writeOnceCountAdvSeq(b, m_HWSeqCount[0]);
      });
    }
    forBanks(both, [&](std::uint16_t b) { rewrite(par, b, kR20); });
    // Sync mode and sync address are written to bank 0 only.
    par.setHwSyncMode(0, m_HWsyncMode[0], 1);
    par.writeSyncAdd(0, m_syncAdd[0]);
    jumpSetup(par, both, m_HWSeqMode[0], m_HWAdvSeqMode[0]);
    forBanks(both, [&](std::uint16_t b) { par.setHwSegmJumpMode(b, m_jumpMode[0], 1); });
    // The digital bank's couple bits follow part 0's run and jump modes.
    par.setHWCoupleBits(D, m_runMode[0], m_jumpMode[0]);
    UpdateOutputState(0, image);
    UpdateOutputState(1, image);
    par.setHwMarkerState(0, image->m_markers[0][0].getState(), image->m_markers[0][1].getState());
    forBanks(both, [&](std::uint16_t b) { rewrite(par, b, kR20); });
    // No jump-mode-8 exception and no kSettleMs pause here, unlike setSegment.
    if (restartsSequencer(m_HWSeqMode[0], m_HWAdvSeqMode[0])) {
      forBanks(both, [&](std::uint16_t b) { restartPulses(par, b); });
    }
    forBanks(both, [&](std::uint16_t b) { rewrite(par, b, kR20); });
    if (clearsR24Bit14(m_HWOperatingMode[0])) forBanks(both, [&](std::uint16_t b) { clearBit(par, b, kR24, bit(14)); });
    if (!keepsR00Bit14(m_HWOperatingMode[0])) forBanks(both, [&](std::uint16_t b) { clearBit(par, b, kR00, bit(14)); });
    forBanks(both, [&](std::uint16_t b) { par.resetCS2D9(b); });
    platform::settleMs(kEnableMs);
    forBanks(both, [&](std::uint16_t b) { par.setCS2D8(b); });
    platform::settleMs(kEnableMs);
    // The software trigger waits kTriggerMs, and the fast offset is written only after a trigger
    // has been sent.
    if (m_startTrigger[0] == 1) {
      platform::settleMs(kTriggerMs);
      softwareTrigger(par, 0);
      par.writeFastOffset(image->m_couple.getFastOffsNb());
    }
  } catch (...) {
    reportFailure("setSegmentDigital", __LINE__, image);
  }
}

// part & 1 maps any part number to 0 or 1; the DDS numbers are computed into a zeroed struct,
// loaded with the given reference oscillator and the current clock source, then setCLKXComp runs
// for the same sample clock.
void Csettings::setNewSclkVal(std::uint16_t part, double sclk, std::uint8_t refOsc, CImageInstr* image) {
  try {
    if (image == nullptr) return;
    const std::uint16_t p = part & 1;
    _SSCLK_COMPUTE_2_ numbers{};
    CSclk::computeDDSNb(sclk, &numbers);
    image->m_dds.updateDDSNb(p, &numbers, refOsc, image->m_sampleClock.getSclkSource(), image);
    setCLKXComp(p, sclk, image);
  } catch (...) {
    reportFailure("setNewSclkVal", __LINE__, image);
  }
}
