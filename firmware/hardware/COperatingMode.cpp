/*
 * Holds the trigger and run-mode settings of one part and turns them into the numbers the hardware
 * and the trigger logic read. init loads defaults and derives the smart-trigger hardware numbers,
 * and the setters check and store user values. The argument-less setRunMode then folds
 * initContState, gateState and trgCount into runMode. getGUIRunMode, isBusRelevant and
 * isManualRelevant read only runMode, so setRunMode() must run after those fields change.
 * computeTrigDelay is pure arithmetic on a delay count.
 */
#include "firmware/hardware/COperatingMode.h"

#include "firmware/hardware/SettingResult.h"
#include "firmware/instrument/CImageInstr.h"

void COperatingMode::init(std::uint16_t boardRev) {
  trigTimer.init();
  smartTrig[kLowPass].init(1e-3, 0);
  smartTrig[kHighPass].init(100e-3, 0);
  smartTrig[kHoldOff].init(0.0, 0);
  level = 1.6f;
  delay = 0;
  source = 0;
  tempSource = 0;
  initContState = 1;
  gateState = 0;
  slope = 0;
  trigMode = 0;
  trgCount = 1;
  funcMode = 0;
  runMode = 0;
  // The smart-trigger widths are initialised above first, so the hardware numbers derived here
  // match them.
  hwSmartLPassNb = smartTrig[kLowPass].computeDValue();
  hwSmartHPassNb = smartTrig[kHighPass].computeDValue();
  hwHoldOffNb = smartTrig[kHoldOff].computeDValue();
  // Board revision 0 starts at impedance 2, which lies outside the 0..1 range setInputImpedance
  // takes; every other revision starts at 1.
  inputImpedance = boardRev == 0 ? 2 : 1;
}

std::uint16_t COperatingMode::setLevel(float v) {
  return storeInRange(level, v, -5.0f, 5.0f);
}

std::uint16_t COperatingMode::setDelay(std::uint32_t count) {
  // Zero is accepted besides the 4..4194304 range; computeTrigDelay treats 0 the same as counts
  // 1..3, giving n = 1.
  return storeSetting(delay, count, count == 0 || (count >= kMinDelay && count <= kMaxDelay));
}

std::uint16_t COperatingMode::SetTempSource(std::uint16_t v) { return storeInRange<std::uint16_t>(tempSource, v, 0, 3); }
std::uint16_t COperatingMode::SetInitContState(std::uint8_t v) { return storeInRange<std::uint8_t>(initContState, v, 0, 1); }
std::uint16_t COperatingMode::SetGateState(std::uint8_t v) { return storeInRange<std::uint8_t>(gateState, v, 0, 1); }
std::uint16_t COperatingMode::setSlope(std::uint16_t v) { return storeInRange<std::uint16_t>(slope, v, 0, 2); }

std::uint16_t COperatingMode::setMode(std::uint16_t v) {
  // v is tested before the narrowing cast, so 256 is refused instead of being stored as 0.
  return storeSetting(trigMode, static_cast<std::uint8_t>(v), v <= 1);
}

std::uint16_t COperatingMode::SetTrgCount(std::uint32_t v) {
  return storeInRange<std::uint32_t>(trgCount, v, 1, kMaxTrgCount);
}

std::uint16_t COperatingMode::setInputImpedance(std::uint16_t v) { return storeInRange<std::uint16_t>(inputImpedance, v, 0, 1); }

std::uint16_t COperatingMode::setFuncMode(std::uint16_t v) {
  if (v > 6) return 2;
  if (v == funcMode) return 0;
  const std::uint16_t old = funcMode;
  funcMode = v;
  return (old >= 1 && old <= 3) ? 1 : 3;
}

std::uint16_t COperatingMode::setRunMode(std::uint16_t choice) {
  // Starts from the current states, so choice 0 leaves gateState as it was; runMode itself is only
  // updated by setRunMode().
  std::uint8_t cont = initContState;
  std::uint8_t gate = gateState;
  switch (choice) {
    case 0: cont = 1; break;
    case 1: cont = 0; gate = 0; break;
    case 2: cont = 0; gate = 1; break;
    default: return 2;
  }
  if (cont == initContState && gate == gateState) return 0;
  initContState = cont;
  gateState = gate;
  return 1;
}

bool COperatingMode::setRunMode() {
  std::uint16_t mode;
  // Continuous outranks gate, and gate outranks the count: cont 0, gate 0, trgCount 5 gives
  // runMode 2, while the same with trgCount 1 gives 1.
  if (initContState == 1) {
    mode = 0;
  } else if (gateState == 1) {
    mode = 3;
  } else if (trgCount == 1) {
    mode = 1;
  } else {
    mode = 2;
  }
  const bool changed = mode != runMode;
  runMode = mode;
  return changed;
}

std::uint16_t COperatingMode::getGUIRunMode() const {
  // runMode 1 and 2 both map to GUI choice 1, so the GUI value cannot tell them apart.
  switch (runMode) {
    case 0: return 0;
    case 3: return 2;
    default: return 1;
  }
}

DWORD_FIELDS COperatingMode::computeTrigDelay(std::uint32_t count) {
  // count / 4 is integer division: counts 4..7 give n 2, and 4194304 gives 1048577, which is then
  // held at kMaxDelayN.
  const double x = count == 0 ? 1.0 : static_cast<double>(count / 4) + 1.0;
  std::uint32_t n = static_cast<std::uint32_t>(x);
  if (n > kMaxDelayN) n = kMaxDelayN;
  std::uint32_t high = (n / 16) & 0xFFFF;
  // Example: n 32 gives high 2, lowered to 1, so result 0x10000, the same as n 16; n 35 gives
  // 0x20003.
  if (n % 16 == 0 && high > 1) --high;
  std::uint32_t result = (n % 16) | (high << 16);
  // Every n below 16 sets bit 15; count 0 gives n 1 and result 0x8001.
  if (n < 16) result |= 0x8000;
  return DWORD_FIELDS(result);
}

std::int16_t COperatingMode::isBusRelevant(std::uint16_t part, CImageInstr* image) const {
  // part indexes m_arm directly, while m_seqInf and m_advSeqInf are indexed by part & 1.
  const Carm& arm = image->m_arm[part];
  switch (runMode) {
    case 3: return -1;
    case 0:
      if (funcMode == 2 || funcMode == 3) return arm.getSource() == 0 ? 1 : -1;
      return (arm.getSource() == 0 && arm.getState() == 1) ? 0 : -1;
    default:
      // In the remaining run modes, source 1 gives the trigger before funcMode is looked at.
      if (source == 1) return 0;
      if (funcMode == 2) {
        return (image->m_seqInf[part & 1].getAdvanceMode() != 0 && arm.getSource() == 0) ? 1 : -1;
      }
      if (funcMode == 3) {
        return (image->m_advSeqInf[part & 1].getAdvanceMode() != 0 && arm.getSource() == 0) ? 1 : -1;
      }
      return -1;
  }
}

// part and image are ignored; only runMode, funcMode and source decide.
std::int16_t COperatingMode::isManualRelevant(std::uint16_t /*part*/, CImageInstr* /*image*/) const {
  switch (runMode) {
    case 0: return (funcMode == 2 || funcMode == 3) ? 1 : 0;
    case 3: return -1;
    default: return source == 0 ? 0 : -1;
  }
}
