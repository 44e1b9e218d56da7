/*
 * init sets the defaults: mode 0, a 15 µs period and a delay of 152. The setters validate through
 * the shared range helper, with the maximum period depending on the board revision.
 * computeInternalTriggerNb picks the range and stores it in timerRange, so getRange reports the
 * range of the last computation.
 */
#include "firmware/hardware/CTrigTimer.h"

#include "firmware/hardware/NumericConvert.h"
#include "firmware/hardware/SettingResult.h"

void CTrigTimer::init() {
  timerMode = 0;
  timeVal = 15e-6;
  delayVal = 152;
}

std::uint16_t CTrigTimer::setTimeVal(double t, std::uint16_t boardRev) {
  // Revisions 0 and 1 are limited to 2 s; later boards allow up to 20.01 s.
  return storeInRange(timeVal, t, kMinPeriod, boardRev < 2 ? kMaxPeriodRevB : kMaxPeriod);
}

std::uint16_t CTrigTimer::setDelayVal(std::uint32_t count) {
  return storeInRange(delayVal, count, kMinDelay, kMaxDelay);
}

std::uint16_t CTrigTimer::setMode(std::uint8_t mode) {
  return storeInRange<std::uint8_t>(timerMode, mode, 0, 1);
}

std::uint8_t CTrigTimer::searchTimerRange(double t) {
  for (int i = 0; i < kRanges; ++i) {
    if (internalTrigTimerRanges[i] >= t) return static_cast<std::uint8_t>(i);
  }
  return kRanges - 1;
}

std::uint16_t CTrigTimer::computeInternalTriggerNb(double t) {
  timerRange = searchTimerRange(t);
  // Example: 15 µs falls in range 0 (bound 20 µs, step 20 ns), which gives about 750 steps before
  // the minus 1.
  const std::uint32_t steps = truncToUnsigned<std::uint32_t>(t / internalTrigTimerRangesCompute[timerRange]);
  return static_cast<std::uint16_t>(steps - 1u);
}
