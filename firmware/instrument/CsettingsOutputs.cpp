// The outputs of a part switched off and restored around a re-programming, the start of
// part 0 on the partner's enable, and the sync-output mode and address of a part.
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "firmware/waveunits/CWavGenUnit.h"
#include "platform/clock.h"

namespace {

using settings_steps::kSegJumpMarker;

// Pulsed, not held: sendEnable sets this bit and writes the register, then clears it and writes
// again.
constexpr std::uint16_t kSwTrigger = 0x0020;  // bank register +0x00 bit 5
constexpr std::uint32_t kEnableWaitMs = 10;
// Added in setSyncAdd after the position has been divided by 16, so the sync address always lies
// at least this many units past the segment start before wrapping.
constexpr std::uint32_t kSyncLead = 6;  // memory units from the segment start

// Firmware channels of a part in switching order: 1 then 0, 3 then 2.
std::array<std::uint16_t, 2> channelsOf(std::uint16_t part) {
  // The odd channel comes first, e.g. part 1 gives {3, 2}. Both output methods reject a part above
  // 1 before calling this.
  return {static_cast<std::uint16_t>(2 * part + 1), static_cast<std::uint16_t>(2 * part)};
}

// Queried on each call rather than cached. A nonzero value selects the per-channel path in
// TurnOutputStateOff and UpdateOutputState.
bool newOnOffAlgorithm() { return GetDevBitsOpts(kDevOptNewOutputOnOff) != 0; }

}  // namespace

// The counterpart of UpdateOutputState. The old path clears both relay bits of the part's train in
// one write and leaves the LEDs alone. The new path handles only channels whose output state reads
// 1, sending them amplitude/offset data 0 and switching their LED off.
void Csettings::TurnOutputStateOff(std::uint16_t part, CImageInstr* image) {
  try {
    // A null image or a part other than 0 or 1 returns silently, with no error row.
    if (image == nullptr || part > 1) return;
    if (!newOnOffAlgorithm()) {
      // The relays of both channels, whatever their state; the LEDs stay.
      if (part == 0) {
        image->m_trainPartA.setOutputStateBits(0, 0, 1);
      } else {
        image->m_trainPartB.setOutputStateBits(0, 0, 1);
      }
      return;
    }
    for (const std::uint16_t ch : channelsOf(part)) {
      if (image->m_output[ch].getOutpState() != 1) continue;
      image->m_output[ch].setHardAmpOffsData(0, ch, image);
      image->m_parallel.setOutputLeds(ch, 0, 1);
    }
  } catch (...) {
    // reportFailure gets the function name and line, and the exception does not reach the caller.
    reportFailure("TurnOutputStateOff", __LINE__, image);
  }
}

// Restores the outputs from each channel's output state. On the old path, states 1 and 0 on part 0
// give setOutputStateBits(1, 0, 1) and the same pair on the LEDs. The new path re-applies data 1
// only to channels whose state is 1.
void Csettings::UpdateOutputState(std::uint16_t part, CImageInstr* image) {
  try {
    if (image == nullptr || part > 1) return;
    // chA is the odd channel and chB the even one: for part 0, chA = 1 and chB = 0.
    const auto [chA, chB] = channelsOf(part);
    if (!newOnOffAlgorithm()) {
      const std::uint16_t a = image->m_output[chA].getOutpState();
      const std::uint16_t b = image->m_output[chB].getOutpState();
      if (part == 0) {
        image->m_trainPartA.setOutputStateBits(a, b, 1);
      } else {
        image->m_trainPartB.setOutputStateBits(a, b, 1);
      }
      // Takes the part and both states at once, unlike the per-channel LED call of the new path.
      image->m_parallel.setOutputLeds(part, a, b, 1);
      return;
    }
    for (const std::uint16_t ch : {chA, chB}) {
      if (image->m_output[ch].getOutpState() != 1) continue;
      image->m_output[ch].setHardAmpOffsData(1, ch, image);
      image->m_parallel.setOutputLeds(ch, 1, 1);
    }
  } catch (...) {
    reportFailure("UpdateOutputState", __LINE__, image);
  }
}

// Does nothing unless m_startTrigger[0] is 1. Otherwise it waits kEnableWaitMs, pulses the
// software-trigger bit of bank 0's register 0x00, and then writes the couple's fast count as the
// fast offset.
void Csettings::sendEnable(CImageInstr* image) {
  try {
    if (m_startTrigger[0] != 1) return;
    platform::settleMs(kEnableWaitMs);
    CCntrlReg* r00 = image->m_parallel.reg(0, 0x00);
    r00->setBits(kSwTrigger);
    // Each change is written out separately, so the register sees the bit set and then cleared,
    // and the cached word ends with it clear.
    r00->writeWord();
    r00->clearBits(kSwTrigger);
    r00->writeWord();
    image->m_parallel.writeFastOffset(image->m_couple.getRealfastNb());
  } catch (...) {
    reportFailure("sendEnable", __LINE__, image);
  }
}

// Returns 0 when sync output is off, and 6 when its source is not this part. Otherwise the code
// comes from function mode F, run mode R and advance mode A, and it stays kNone when no case
// assigns one.
std::uint16_t Csettings::setHWsyncMode(std::uint16_t part, CImageInstr* image) {
  std::uint16_t code = kNone;
  try {
    // Only the low bit counts, so part 2 is handled as part 0.
    const std::uint16_t p = part & 1;
    const CsyncOut& sync = image->m_syncOut;
    if (sync.getState() == 0) return 0;
    if (sync.getSource() != p) return 6;
    const std::uint16_t F = image->m_operatingMode[p].getFuncMode();
    const std::uint16_t R = m_runMode[p];
    const std::uint16_t A = m_advanceMode[p];
    const std::uint16_t byType = sync.getType(p) == 0 ? 1 : 2;
    const bool trigPulse = sync.getTypeTrig(p) == 0;
    const std::uint16_t byTrig = trigPulse ? 1 : 4;
    // With R 0 the sync type decides (type 0 gives 1, any other 2); otherwise the trigger type
    // decides (pulse 1, else 4). E.g. R 1 with a non-pulse trigger gives 4.
    const std::uint16_t asUser = R == 0 ? byType : byTrig;
    const bool autoAdvance = A == 0 || A == 2 || A == 3;
    switch (F) {
      case 0: {
        const CStdWaveManag& sw = image->m_stdWave[p];
        // A short standard wave in run mode 1 or 2 takes its code from the burst status: 1 or 3
        // give the type code, 2 gives 4, 4 gives 3, and any other status leaves kNone.
        if ((R == 1 || R == 2) && sw.isStdShortWave(F) != 0) {
          switch (sw.getShortWaveBurstStatus()) {
            case 1:
            case 3: code = byType; break;
            case 2: code = 4; break;
            case 4: code = 3; break;
            default: break;
          }
        } else {
          code = asUser;
        }
        break;
      }
      case 1: code = asUser; break;
      // With R 0 or 1, advance values outside 0-3 leave kNone. E.g. R 0, A 2 and a pulse trigger
      // give 1. Any R above 1 always takes byTrig.
      case 2:
        if (R == 0) {
          if (autoAdvance) code = trigPulse ? 1 : 3;
          if (A == 1) code = byTrig;
        } else if (R == 1) {
          if (autoAdvance) code = byTrig;
          if (A == 1) code = 4;
        } else {
          code = byTrig;
        }
        break;
      case 3: code = R == 0 ? 3 : 4; break;
      case 4:
      case 5:
      case 6: {
        // With the sequencer in use, mode 5 gives 2 and modes 4 and 6 give 3.
        if (image->generatorUnit(F, p).IsSequencerUsed()) {
          code = F == 5 ? 2 : 3;
        } else {
          code = asUser;
        }
        break;
      }
      default: break;
    }
  } catch (...) {
    reportFailure("setHWsyncMode", __LINE__, image);
  }
  return code;
}

// Places the sync address inside the active segment. It reduces the position by the segment
// length, divides it by 16, adds kSyncLead to the start, and wraps past the stop. A missing entry,
// a status other than 1 or a zero length returns 0.
std::uint32_t Csettings::setSyncAdd(std::uint16_t part, CImageInstr* image) {
  std::uint32_t address = 0;
  try {
    const std::uint16_t p = part & 1;
    // The segment-jump marker has no entry: the address stays as it was.
    if (m_activeSeg[p] == kSegJumpMarker) return m_syncAdd[p];
    const CRAMSegEntry* e = image->m_segInf[p].GetRamSegEntry(m_activeSeg[p]);
    if (e == nullptr || e->getStatus() != 1) return 0;
    const std::uint32_t start = e->getStartAdd();
    const std::uint32_t length = e->getLength();
    if (length == 0) return 0;
    const std::uint32_t stop = CsegInf::computeStopAddr(start, length);
    std::uint32_t pos = 0;
    const std::uint16_t F = image->m_operatingMode[p].getFuncMode();
    // Modes 0-3 use the sync output's set position. Mode 4 asks the generator for marker info with
    // argument p + 2 and keeps position[p] only on a nonzero result. Other modes keep 0.
    if (F <= 3) {
      pos = image->m_syncOut.getPosition(p);
    } else if (F == 4) {
      std::uint32_t step[2] = {0, 0};
      std::uint32_t segment[2] = {0, 0};
      std::uint32_t position[2] = {0, 0};
      if (image->generatorUnit(F, p).GetMarkerInfo(static_cast<std::uint16_t>(p + 2), nullptr, step, segment,
                                                   position) != 0) {
        pos = position[p];
      }
    }
    // Reduced only when strictly larger than the length: with length 1000, pos 2500 becomes 500.
    if (pos > length) pos %= length;
    // E.g. start 100 and pos 500 give 100 + 31 + 6 = 137, since 500 / 16 truncates to 31.
    address = start + pos / 16 + kSyncLead;
    // Beyond stop + 1 it folds back from the start: with stop 130, 137 becomes 100 + 6 = 106. A
    // zero position is never folded.
    if (pos != 0 && address > stop + 1) address = start + (address - stop - 1);
  } catch (...) {
    reportFailure("setSyncAdd", __LINE__, image);
  }
  return address;
}
