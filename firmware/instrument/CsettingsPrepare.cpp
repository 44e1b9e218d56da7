// Stopping a bank before its memory or tables are written.
#include "firmware/instrument/CImageInstr.h"
#include "firmware/instrument/SettingsBankSteps.h"
#include "platform/clock.h"

namespace {
using settings_steps::kDelaySelector;
using settings_steps::kDigitalBank;
constexpr std::uint16_t kNeutralTrigMode = 3;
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
  } catch (...) {
    reportFailure("prepHw4Settings", __LINE__, image);
  }
}
