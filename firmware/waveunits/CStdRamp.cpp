/*
 * The setters validate into the pending record, checkParamValue commits or rolls it back as a
 * whole, and CreateWaveShape draws only the applied record: low delay, rising steps, high run,
 * falling steps, then low up to the period's end.
 */
#include "firmware/waveunits/CStdRamp.h"

#include "firmware/hardware/SettingResult.h"
#include "firmware/waveunits/ShapeCode.h"

void CStdRamp::init() {
  m_applied.fill(kInitialPulse);
  m_pending.fill(kInitialPulse);
}

std::uint16_t CStdRamp::setPending(float SW_PULSE::*field, float percent, std::uint16_t chan) {
  // An index beyond the records gives 2 and changes nothing.
  if (chan >= kShapeParamCount) return 2;
  return storeSetting(m_pending[chan].*field, percent, percent >= 0.0f && percent <= 100.0f);
}

std::uint16_t CStdRamp::setTempDelay(float percent, std::uint16_t chan) {
  return setPending(&SW_PULSE::delay, percent, chan);
}
std::uint16_t CStdRamp::setTempRise(float percent, std::uint16_t chan) {
  return setPending(&SW_PULSE::rise, percent, chan);
}
std::uint16_t CStdRamp::setTempFall(float percent, std::uint16_t chan) {
  return setPending(&SW_PULSE::fall, percent, chan);
}

const SW_PULSE& CStdRamp::getPending(std::uint16_t chan) const {
  return chan < kShapeParamCount ? m_pending[chan] : kInitialPulse;
}

std::int16_t CStdRamp::checkParamValue(std::uint16_t chan) {
  if (chan >= kShapeParamCount) return -1;
  SW_PULSE& pending = m_pending[chan];
  float sum = pending.delay + pending.fall;
  sum += pending.high;
  sum += pending.rise;
  if (sum <= 100.0f) {
    setInf(m_applied[chan], pending);
    return 1;
  }
  // The rollback leaves pending equal to applied, so later setters start from the accepted values.
  setInf(pending, m_applied[chan]);
  return -1;
}

void CStdRamp::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  const SW_PULSE& pulse = applied(chan);
  // A duration as a count of points.
  const auto count = [len](float percent) {
    // Rounds to the nearest point: 20 % of 1000 gives 200.5, truncated to 200.
    return static_cast<std::uint16_t>(shapeTruncate(static_cast<double>(len) * percent / 100 + 0.5));
  };
  const std::uint32_t D = count(pulse.delay);
  const std::uint32_t R = count(pulse.rise);
  const std::uint32_t H = count(pulse.high);
  const std::uint32_t F = count(pulse.fall);
  // The rounded counts may add up to more than the period: those points are not written.
  std::uint32_t i = 0;
  const auto put = [&](std::uint16_t value) {
    if (i < len) buf[i] = value;
    ++i;
  };

  for (std::uint32_t n = 0; n < D; ++n) put(kShapeCodeLow);

  if (R > 0) {
    const bool pulseEnds = H == 0 && F == 0;
    double r = 0.0;
    double value = 0.0;
    // After no delay the rise starts at 0; when nothing follows it uses R - 1 steps so the last
    // point is 4095, e.g. R = 3 gives 0, 2047.5, 4095.
    if (D == 0) {
      r = pulseEnds ? (R < 2 ? 1.0 : R - 1.0) : R;
    } else {
      // After a delay the rise starts one step above 0; R + 1 steps keep it below the top when
      // high or fall follow, e.g. R = 3 gives 1023.75, 2047.5, 3071.25.
      r = pulseEnds ? R : R + 1.0;
      value = 4095.0 / r;
    }
    const double rise = 4095.0 / r;
    for (std::uint32_t n = 0; n < R; ++n) {
      put(shapeLevel(value));
      value += rise;
    }
  }

  for (std::uint32_t n = 0; n < H; ++n) put(kShapeCodeHigh);

  if (i > len) return;  // the period is full
  std::uint16_t level = 0;
  // With no delay, rise or high, sample 0 is written low so the startsLow test reads a set value.
  if (i == 0) {
    buf[0] = kShapeCodeLow;
  } else {
    level = buf[i - 1];
  }
  if (F > 0) {
    const bool startsLow = buf[0] < kShapeCodeMid;
    double fall = 0.0;
    double value = 4095.0;
    // After a low level the fall starts at 4095; with sample 0 also low it uses F steps and stops
    // one step above 0, otherwise F - 1 steps reach 0.
    if (level < 2048) {
      fall = startsLow ? 4095.0 / F : (F < 2 ? 4095.0 : 4095.0 / (F - 1));
    } else {
      // After a high level the fall starts one step below 4095, e.g. F = 3 with sample 0 low gives
      // 3071.25, 2047.5, 1023.75.
      fall = startsLow ? 4095.0 / (F + 1) : 4095.0 / F;
      value = 4095.0 - fall;
    }
    for (std::uint32_t n = 0; n < F; ++n) {
      put(shapeLevel(value));
      value -= fall;
    }
  }
  while (i < len) put(kShapeCodeLow);
}
