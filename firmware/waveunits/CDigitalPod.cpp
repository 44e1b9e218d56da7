/*
 * Holds a digital pod's settings table (entry 0 common, entries 1 .. 14 per line) and its line-off
 * mask, and drives the delay, attenuator and offset trains. Setters check their ranges and store
 * into the table; they reach hardware only when the changed entry is the one the current delay or
 * level mode uses. A parameter table is decoded into a staged copy, checked entry by entry, and
 * then applied with a full restore of the mask, delays and levels. setPwrUpInf sets the trains up
 * once and then resets the pod.
 */
#include "firmware/waveunits/CDigitalPod.h"

#include "firmware/foundation/FloatCompare.h"
#include "firmware/hardware/CCntrlReg.h"
#include "firmware/waveunits/DigPodLines.h"
#include "firmware/waveunits/DigPodTableRecord.h"

namespace {
constexpr float kDefaultAmplitude = 0.5f;
constexpr float kDefaultOffset = 0.25f;
// Lines 1 .. 14 in the mask; bits 14 and 15 (lines 15, 16) have no table entry.
constexpr std::uint16_t kLineMaskBits = 0x3FFF;

// Every field of an entry inside its range (the pair not checked).
bool fieldsInRange(double delay, float low, float high, std::uint16_t state) {
  return (state == 0 || state == 1) && low >= CDigitalPod::kMinLow && low <= CDigitalPod::kMaxLow &&
         high >= CDigitalPod::kMinHigh && high <= CDigitalPod::kMaxHigh &&
         delay >= -CDigitalPod::kMaxAbsDelay && delay <= CDigitalPod::kMaxAbsDelay;
}
}  // namespace

// --- output state ---------------------------------------------------------------------

std::uint16_t CDigitalPod::setBitOutputState(std::uint16_t line, std::uint16_t state, std::uint16_t pod) {
  if (!(state == 0 || state == 1) || line > 16) return 2;
  if (line == 0) {
    for (auto& e : m_table) e.state = static_cast<std::uint8_t>(state);
    m_lineOffMask = state == 1 ? 0x0000 : kAllLinesOff;
  } else {
    if (line <= kDigPodLines) m_table[line].state = static_cast<std::uint8_t>(state);
    const auto bit = static_cast<std::uint16_t>(1u << (line - 1));
    m_lineOffMask = static_cast<std::uint16_t>(state == 1 ? m_lineOffMask & ~bit : m_lineOffMask | bit);
  }
  writeMask(pod);
  return 1;
}

std::uint16_t CDigitalPod::getBitOutputState(std::uint16_t line, std::uint16_t) const {
  if (line < kEntries) return m_table[line].state;
  if (line <= 16) return (m_lineOffMask & (1u << (line - 1))) == 0 ? 1 : 0;
  return 0;
}

void CDigitalPod::writeMask(std::uint16_t pod) const {
  if (pod > 1) return;
  CCntrlReg::writeWord(kMaskRegister[pod], m_lineOffMask);
}

void CDigitalPod::restoretBitOutputState(std::uint16_t write, std::uint16_t pod) {
  std::uint16_t mask = m_lineOffMask & static_cast<std::uint16_t>(~kLineMaskBits);
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) {
    if (m_table[line].state == 0) mask = static_cast<std::uint16_t>(mask | (1u << (line - 1)));
  }
  m_lineOffMask = mask;
  if (write != 0) writeMask(pod);
}

// --- levels ---------------------------------------------------------------------------

std::uint16_t CDigitalPod::CalcAmplAndOffset(float low, float high, float* amplitude, float* offset) {
  // Example: low -0.5 V, high 1.5 V gives amplitude 2.0 and offset 0.5.
  if (!(low < high)) return 2;
  const float a = high - low;
  const float o = (high + low) / 2.0f;
  // Computed values that miss a limit only by rounding count as on it.
  if (!BetweenOrAlmostEqual(kMinAmplitude, a, kMaxAmplitude)) return 2;
  if (!BetweenOrAlmostEqual(-kMaxAbsOffset, o, kMaxAbsOffset)) return 2;
  // Amplitude / 2 + offset equals the high level, so this bounds the high level itself.
  if (!LessOrAlmostEqual(a / 2.0f + o, kMaxLevel)) return 2;
  if (amplitude != nullptr) *amplitude = a;
  if (offset != nullptr) *offset = o;
  return 0;
}

std::uint16_t CDigitalPod::setAmplAndOffset(std::uint16_t line) {
  const std::uint16_t i = entryIndex(line);
  return CalcAmplAndOffset(m_table[i].low, m_table[i].high, &m_ampl[i], &m_offs[i]);
}

bool CDigitalPod::levelInUse(std::uint16_t line) const {
  // The common entry is in use only in common mode, and a line's entry only in separate mode.
  return line == 0 ? m_levelMode == kModeCommon : m_levelMode == kModeSeparate;
}

std::uint16_t CDigitalPod::setLevel(float S_DigPodDwellEntry::*field, float volts, std::uint16_t line,
                                    float min, float max) {
  if (!(volts >= min && volts <= max) || line > kDigPodLines) return 2;
  m_table[line].*field = volts;
  // An invalid pair keeps the new value; amplitude, offset and hardware keep the last
  // valid pair until the other level makes the pair valid again.
  if (setAmplAndOffset(line) != 0) return 2;
  // Returns 0 when the level is stored but its entry is not in use, so nothing is written.
  if (!levelInUse(line)) return 0;
  restoreOutputLevel(line);
  return 1;
}

std::uint16_t CDigitalPod::setHighLevel(float volts, std::uint16_t line) {
  return setLevel(&S_DigPodDwellEntry::high, volts, line, kMinHigh, kMaxHigh);
}

std::uint16_t CDigitalPod::setLowLevel(float volts, std::uint16_t line) {
  return setLevel(&S_DigPodDwellEntry::low, volts, line, kMinLow, kMaxLow);
}

void CDigitalPod::writeLineLevel(std::uint16_t line, float amplitude, float offset) {
  m_attenTrain[isSecondGroupLine(line) ? 1 : 0].wrAttenValue(amplitude, line);
  m_offsetTrain.wrOffsetNum(offset, line);
}

void CDigitalPod::restoreOutputLevel(std::uint16_t line) {
  if (m_podExist == 0) return;
  if (m_levelMode == kModeCommon) {
    // In common mode every line gets the common amplitude through its chip's train, and the offset
    // train gets the common offset once.
    for (std::uint16_t l : kLevelWriteOrder)
      m_attenTrain[isSecondGroupLine(l) ? 1 : 0].wrAttenValue(m_ampl[0], l);
    m_offsetTrain.wrOffsetNum(m_offs[0], 0);
  } else if (line == 0) {
    for (std::uint16_t l : kLevelWriteOrder) writeLineLevel(l, m_ampl[l], m_offs[l]);
  } else if (isPodLine(line)) {
    writeLineLevel(line, m_ampl[line], m_offs[line]);
  }
}

// --- delays -----------------------------------------------------------------------------

std::uint16_t CDigitalPod::setDelayLineVal(double seconds, std::uint16_t line, CImageInstr* image) {
  if (!(seconds >= -kMaxAbsDelay && seconds <= kMaxAbsDelay) || line > kDigPodLines) return 2;
  // An unchanged delay returns 0 and writes nothing.
  if (seconds == m_table[line].delay) return 0;
  m_table[line].delay = seconds;
  const bool inUse = line == 0 ? m_delayMode == kModeCommon : m_delayMode == kModeSeparate;
  if (!inUse) return 0;
  restoreDelayLineVal(line, image);
  return 1;
}

void CDigitalPod::wrDelayLineVal(double seconds, std::uint16_t line, std::uint16_t send, CImageInstr* image) {
  m_delayTrain.setDelay(seconds, line, send, image);
}

void CDigitalPod::restoreDelayLineVal(std::uint16_t line, CImageInstr* image) {
  if (m_podExist == 0) return;
  if (m_delayMode == kModeSeparate && line != 0) {
    if (isPodLine(line)) wrDelayLineVal(m_table[line].delay, line, 1, image);
    return;
  }
  // Every line loaded, the whole train sent once with line 14.
  for (std::uint16_t l = 1; l <= kDigPodLines; ++l) {
    const double delay = m_delayMode == kModeSeparate ? m_table[l].delay : m_table[0].delay;
    wrDelayLineVal(delay, l, l == kDigPodLines ? 1 : 0, image);
  }
}

// --- pod-wide settings --------------------------------------------------------------------

std::uint16_t CDigitalPod::setDelayMode(std::uint16_t mode, CImageInstr* image) {
  if (mode > 1) return 2;
  // Setting the current mode returns 0 and sends nothing.
  if (mode == m_delayMode) return 0;
  m_delayMode = mode;
  restoreDelayLineVal(0, image);
  return 1;
}

std::uint16_t CDigitalPod::setLevelMode(std::uint16_t mode) {
  if (mode > 1) return 2;
  if (mode == m_levelMode) return 0;
  m_levelMode = mode;
  restoreOutputLevel(0);
  return 1;
}

std::uint16_t CDigitalPod::setClkRate(std::uint16_t rate) {
  if (rate > 1) return 2;
  if (rate == m_clkRate) return 0;
  m_clkRate = rate;
  // The rate is stored even for an absent pod, and it reaches hardware at a later reset or
  // restore.
  if (m_podExist != 0) m_delayTrain.setClkRate(rate, 1);
  return 1;
}

// --- parameter table -------------------------------------------------------------------------

bool CDigitalPod::ValidateTblEntryFields(double delay, float low, float high, std::uint16_t state) {
  return fieldsInRange(delay, low, high, state) && CalcAmplAndOffset(low, high, nullptr, nullptr) == 0;
}

std::uint16_t CDigitalPod::_checkParamTableEntry(const S_DigPodDwellEntry& e, std::uint16_t line,
                                                 std::uint16_t) {
  return isPodLine(line) && fieldsInRange(e.delay, e.low, e.high, e.state) ? 0 : kRowIllegalValue;
}

std::uint16_t CDigitalPod::setParamTable(const std::uint8_t* data, std::uint32_t size, std::uint16_t source,
                                         std::uint16_t pod, CImageInstr* image, std::uint16_t& error) {
  error = 0;
  // Size is checked before the source and data pointer, so a bad size reports kRowInvalidSize.
  if (size < kTableBytesMin || size > kTableBytesMax) {
    error = kRowInvalidSize;
    return 2;
  }
  if (!(source == 1 || source == 2) || data == nullptr) {
    error = kRowAssertion;
    return 2;
  }
  const auto order =
      source == 2 ? dig_pod_record::DoubleOrder::Remote : dig_pod_record::DoubleOrder::Instrument;
  // Changes go to a copy, so a failing entry leaves the live table and the hardware untouched;
  // entry 0 is copied unchanged.
  std::array<S_DigPodDwellEntry, kEntries> staged = m_table;
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) {
    // Line n's record starts at (n - 1) x kSize bytes.
    const S_DigPodDwellEntry e = dig_pod_record::decode(data + (line - 1) * dig_pod_record::kSize, order);
    if (_checkParamTableEntry(e, line, source) != 0) {
      error = kRowIllegalValue;
      return 2;
    }
    if (CalcAmplAndOffset(e.low, e.high, nullptr, nullptr) != 0) {
      error = kRowSettingsConflict;
      return 2;
    }
    staged[line] = e;
  }
  error = replaceLineEntries(staged, pod, image);
  // A conflict from applying returns 2, but the new entries are already in the table.
  return error != 0 ? 2 : 0;
}

std::uint16_t CDigitalPod::replaceLineEntries(const std::array<S_DigPodDwellEntry, kEntries>& entries,
                                              std::uint16_t pod, CImageInstr* image) {
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) m_table[line] = entries[line];
  return ApplyParmsTableChanges(pod, image);
}

std::uint16_t CDigitalPod::ApplyParmsTableChanges(std::uint16_t pod, CImageInstr* image) {
  // The mask is rebuilt without a write; it is written once at the end, after the delays and
  // levels.
  restoretBitOutputState(0, pod);
  std::uint16_t result = 0;
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) {
    // A conflict on one line does not stop the others from being computed.
    if (setAmplAndOffset(line) != 0) result = kRowSettingsConflict;
  }
  restoreDelayLineVal(0, image);
  restoreOutputLevel(0);
  writeMask(pod);
  return result;
}

void CDigitalPod::setDefaults(std::uint16_t firstEntry) {
  // firstEntry 1 keeps the common entry; 0 resets it too.
  for (std::uint16_t i = firstEntry; i < kEntries; ++i) {
    m_table[i] = S_DigPodDwellEntry{};
    m_ampl[i] = kDefaultAmplitude;
    m_offs[i] = kDefaultOffset;
  }
}

std::uint16_t CDigitalPod::resetParamTable(std::uint16_t pod, CImageInstr* image) {
  setDefaults(1);
  m_lineOffMask = kAllLinesOff;
  restoreDelayLineVal(0, image);
  restoreOutputLevel(0);
  writeMask(pod);
  return 1;
}

// --- power-up and reset -------------------------------------------------------------------------

void CDigitalPod::setPwrUpInf(std::uint16_t pod, CImageInstr* image) {
  // The trains are set up only on the first call; later calls recompute only the minimum trim.
  if (m_pwrUpPending != 0) {
    m_delayTrain.setPwrUpInf(pod, image);
    m_attenTrain[0].setPwrUpInf(0, pod);
    m_attenTrain[1].setPwrUpInf(1, pod);
    m_offsetTrain.setPwrUpInf(pod);
    m_pwrUpPending = 0;
  } else {
    // The trims may have been calibrated since.
    m_delayTrain.calcMinDelOffs(image);
  }
  resetInf(pod, image);
}

void CDigitalPod::resetInf(std::uint16_t pod, CImageInstr* image) {
  // The pod is marked present before initHw, so the restore paths write hardware from then on.
  m_podExist = 1;
  m_lineOffMask = kAllLinesOff;
  m_delayMode = kModeSeparate;
  m_levelMode = kModeSeparate;
  m_clkRate = kClockDdr;
  // Every entry, the common one included, goes back to its defaults.
  setDefaults(0);
  initHw(pod, image);
}

void CDigitalPod::initHw(std::uint16_t pod, CImageInstr* image) {
  m_delayTrain.resetInf(image);
  m_attenTrain[0].resetInf(0);
  m_attenTrain[1].resetInf(1);
  m_offsetTrain.resetInf();
  writeMask(pod);
}

void CDigitalPod::setCalValue(std::uint16_t value, std::uint16_t line, std::uint16_t mode,
                              std::uint16_t pod) {
  setAllBitOutputState(1, pod);
  m_levelMode = kModeCommon;
  const bool narrow = mode != 0 && line == 1;
  // High is set before low; if the new high and the old low form no valid pair, the high is still
  // stored and the low call then completes the pair.
  setHighLevel(narrow ? 0.5f : 1.0f, 0);
  setLowLevel(narrow ? -0.5f : -1.0f, 0);
  // value counts trim steps, so value 10 is a 23 ps delay; it is coded without any trim.
  if (mode != 0) m_delayTrain.__wrCalDelay(value * CDelayLineTrain::kTrimStep, line);
}
