/*
 * Keeps one marker output's settings and turns them into what the hardware needs. Setters check a
 * range and answer 0 unchanged, 1 changed or 2 refused. The two levels are staged by the temporary
 * setters, and only setLevels puts them in effect. amplitudeWord and lowLevelWord then derive the
 * DAC words that sendLevelHW shifts out. setControlParams turns position and width into the start
 * unit, first word and word count of the marker bits inside a segment.
 */
#include "firmware/wavemem/CControlBits.h"

#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/CArbWaveBase.h"

namespace {
// A segment's marker lies 12 points after its position.
constexpr std::uint32_t kMarkerLead = 12;

// The setters' 0/1 answer: 0 when the value is already held; otherwise the value is stored and 1
// is returned.
template <typename T>
std::uint16_t store(T& field, T v) {
  if (v == field) return 0;
  field = v;
  return 1;
}

// float -> 10-bit DAC code: truncation toward zero to 16 bits, negative values give 0.
std::uint16_t dacCode(float value) {
  // The negated test also sends NaN to 0, and the clamp keeps the cast defined. With levels in
  // range the code peaks at 1023 (a 1.2 V swing or a 0.8 V low), so the 10-bit mask cuts nothing.
  if (!(value > 0.0f)) return 0;
  if (value >= 65535.0f) value = 65535.0f;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) & 0x3FF);
}
}  // namespace

void CControlBits::init(std::uint16_t kind, std::uint16_t boardRevision) {
  if (kind == 3) return;
  m_position = m_prevPosition = 0;
  m_width = m_prevWidth = 4;
  m_source = 0;
  m_state = 0;
  m_delay = 0.0;
  m_calVal = 0;
  // A board of revision 0 has no level DAC.
  const float high = boardRevision == 0 ? 0.0f : kMinHighLevel;
  m_lowLevel = m_tempLowLevel = 0.0f;
  m_highLevel = m_tempHighLevel = high;
}

std::uint16_t CControlBits::setSource(std::uint16_t v) { return v <= 1 ? store(m_source, v) : 2; }

std::uint16_t CControlBits::setState(std::uint16_t v) { return v <= 1 ? store(m_state, v) : 2; }

std::uint16_t CControlBits::setDelay(double d) { return d >= 0.0 && d <= kMaxDelay ? store(m_delay, d) : 2; }

std::uint16_t CControlBits::setTempLowLevel(float v) {
  // The equality check comes first, so a value equal to the pending one answers 0 before any range
  // test.
  if (v == m_tempLowLevel) return 0;
  return v >= 0.0f && v <= kMaxLowLevel ? store(m_tempLowLevel, v) : 2;
}

std::uint16_t CControlBits::setTempHighLevel(float v) {
  if (v == m_tempHighLevel) return 0;
  return v >= kMinHighLevel && v <= kMaxHighLevel ? store(m_tempHighLevel, v) : 2;
}

std::uint16_t CControlBits::setPosition(std::uint32_t p) {
  // The capacity itself is allowed.
  if (!(p <= CArbWaveBase::GetArbMemCapacity())) return 2;
  if (p == m_position) return 0;
  m_prevPosition = m_position;
  m_position = p;
  return 1;
}

std::uint16_t CControlBits::setWidth(std::uint32_t w) {
  if (!(w >= 2 && w <= CArbWaveBase::GetArbMemCapacity())) return 2;
  // Rounded after the range check: 5 becomes 6 and is then compared with the width held.
  if ((w & 1u) != 0) ++w;
  if (w == m_width) return 0;
  m_prevWidth = m_width;
  m_width = w;
  return 1;
}

std::uint16_t CControlBits::setLevels() {
  // Example: 0.3 V low and 1.0 V high give a 0.7 V swing and are taken. 0.3 V and 0.5 V give 0.2 V
  // and return 5, leaving the levels in effect.
  const float swing = m_tempHighLevel - m_tempLowLevel;
  if (!(m_tempHighLevel > m_tempLowLevel && swing >= kMinSwing && swing <= kMaxSwing)) return kLevelsRefused;
  m_lowLevel = m_tempLowLevel;
  m_highLevel = m_tempHighLevel;
  return 1;
}

std::uint16_t CControlBits::amplitudeWord(std::uint16_t marker) const {
  // A 0.5 V swing gives 0.5 / 1.2 × 1023 = 426.25, code 426. The odd mask entry of the marker
  // selects its amplitude DAC.
  const float code = (m_highLevel - m_lowLevel) / 1.2f * 1023.0f;
  return static_cast<std::uint16_t>(dacCode(code) | marker_level_mask[2 * (marker & 1) + 1]);
}

std::uint16_t CControlBits::lowLevelWord(std::uint16_t marker) const {
  // A 0.3 V low level gives 383.6, code 383, with the even mask entry.
  const float code = m_lowLevel / 0.8f * 1023.0f;
  return static_cast<std::uint16_t>(dacCode(code) | marker_level_mask[2 * (marker & 1)]);
}

void CControlBits::sendLevelHW(std::uint16_t marker, std::uint16_t part, CImageInstr* image) const {
  // A failure while shifting is logged and not passed on; a null image sends nothing.
  try {
    if (image == nullptr) return;
    CSerialWord word;
    word.init(&image->m_serialCsReg, part == 0 ? kLevelStrobePart0 : kLevelStrobePart1, kLevelWordBits, 0, 1);
    word.setSerData(amplitudeWord(marker), 1);
    word.setSerData(lowLevelWord(marker), 1);
  } catch (const std::exception& e) {
    LOG_ERR_AT("CControlBits::", "%s.\n", e.what());
  } catch (...) {
    LOG_ERR_AT("CControlBits::", "unknown exception.\n");
  }
}

void CControlBits::setControlParams(std::uint16_t segment, std::uint32_t length,
                                    _SHW_CONTROLS_BITS_PARAM_& record) const {
  if (length == 0) return;
  if (segment > 2 && m_source != 0) {
    // The marker bits of that segment come with its own data.
    record = _SHW_CONTROLS_BITS_PARAM_{};
    return;
  }
  // A position past the end folds into the segment: position 200 in 192 points gives 8.
  const std::uint32_t p = m_position > length ? m_position % length : m_position;
  // 12 points later, wrapping at the segment end.
  const std::uint32_t q = length - p <= kMarkerLead ? kMarkerLead - (length - p) : p + kMarkerLead;
  // Each unit is 16 points and each word two points: q = 20 gives unit 1 and word 8 + 2 = 10.
  record.startUnit = q / 16;
  record.firstWord = static_cast<std::uint8_t>(8 + (q % 16) / 2);
  // The marker is cut at the segment end; it never wraps. A segment shorter than the
  // lead leaves no room for it.
  if (q >= length) {
    // Length 5 with position 0 gives q = 7, past the end.
    record.wordCount = 0;
  } else if (std::uint64_t{m_width} + q < length) {
    // Width 4 from q = 20 in 192 points gives 2 words.
    record.wordCount = m_width / 2;
  } else {
    // From q = 186 in 192 points a width of 10 would pass the end, so (192 − 186) / 2 = 3 words
    // remain. The 64-bit sum above keeps a huge width from wrapping.
    record.wordCount = (length - q) / 2;
  }
}
