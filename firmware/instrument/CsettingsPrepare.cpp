// Stopping a bank before its memory or tables are written.
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/instrument/CImageInstr.h"
#include "platform/clock.h"

namespace {
constexpr std::uint16_t kDigitalBank = 2;
constexpr std::uint16_t kNeutralTrigMode = 3;
constexpr std::uint16_t kDelaySelector = 2;  // trigger delay and re-trigger numbers
constexpr std::uint16_t kPrepared = 0x0001;  // +0x08 bit 0 during a memory access
constexpr std::uint32_t kOutputsOffMs = 10;
}  // namespace

void Csettings::prepHw4Settings(std::uint16_t bank, CImageInstr* image) {
  try {
    if (image == nullptr || bank > kDigitalBank || m_mustWrite[bank]) return;
    CparalleleInfProg& p = image->m_parallel;
    if (bank != kDigitalBank) {
      p.resetCS2D8(bank);
      TurnOutputStateOff(bank, image);
      p.setHwMarkerState(bank, 0, 0);
      platform::settleMs(kOutputsOffMs);
    } else {
      // The digital bank runs during the access, where the part banks stop.
      p.setCS2D8(bank);
    }
    p.setHwArbTrigMode(bank, kNeutralTrigMode, 0, 0, 0, 1);
    p.setHwSmartlogic(bank, 0, image, 1);
    p.writeHwDelayNB(bank, COperatingMode::computeTrigDelay(0), kDelaySelector, 1);
    p.setHwSegmJumpMode(bank, 0, 1);
    CCntrlReg* r08 = p.reg(bank, 0x08);
    r08->setBits(kPrepared);
    r08->writeWord();
    m_mustWrite[bank] = true;
  } catch (const std::exception& e) {
    LOG_ERR_AT("CSettings::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CSettings::", "unknown exception.\n");
  }
}

void Csettings::TurnOutputStateOff(std::uint16_t part, CImageInstr* image) {
  try {
    if (image == nullptr || part > 1) return;
    if (GetDevBitsOpts(kDevOptNewOutputOnOff) == 0) {
      // The relays of both channels, whatever their state; the LEDs stay.
      if (part == 0) {
        image->m_trainPartA.setOutputStateBits(0, 0, 1);
      } else {
        image->m_trainPartB.setOutputStateBits(0, 0, 1);
      }
      return;
    }
    // Firmware channel 1 then 0 (part 0), 3 then 2 (part 1); channels already off stay.
    for (const std::uint16_t ch : {static_cast<std::uint16_t>(2 * part + 1), static_cast<std::uint16_t>(2 * part)}) {
      if (image->m_output[ch].getOutpState() != 1) continue;
      image->m_output[ch].setHardAmpOffsData(0, ch, image);
      image->m_parallel.setOutputLeds(ch, 0, 1);
    }
  } catch (const std::exception& e) {
    LOG_ERR_AT("CSettings::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CSettings::", "unknown exception.\n");
  }
}
