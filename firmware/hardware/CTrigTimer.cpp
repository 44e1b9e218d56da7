#include "firmware/hardware/CTrigTimer.h"

#include "firmware/hardware/NumericConvert.h"

void CTrigTimer::init() {
  timerMode = 0;
  timeVal = 15e-6;
  delayVal = 152;
}

std::uint16_t CTrigTimer::setTimeVal(double t, std::uint16_t boardRev) {
  const double max = boardRev < 2 ? kMaxPeriodRevB : kMaxPeriod;
  if (!(t >= kMinPeriod && t <= max)) return 2;
  if (t == timeVal) return 0;
  timeVal = t;
  return 1;
}

std::uint16_t CTrigTimer::setDelayVal(std::uint32_t count) {
  if (!(count >= kMinDelay && count <= kMaxDelay)) return 2;
  if (count == delayVal) return 0;
  delayVal = count;
  return 1;
}

std::uint16_t CTrigTimer::setMode(std::uint8_t mode) {
  if (mode > 1) return 2;
  if (mode == timerMode) return 0;
  timerMode = mode;
  return 1;
}

std::uint8_t CTrigTimer::searchTimerRange(double t) {
  for (int i = 0; i < kRanges; ++i) {
    if (internalTrigTimerRanges[i] >= t) return static_cast<std::uint8_t>(i);
  }
  return kRanges - 1;
}

std::uint16_t CTrigTimer::computeInternalTriggerNb(double t) {
  timerRange = searchTimerRange(t);
  const std::uint32_t steps = truncToUnsigned<std::uint32_t>(t / internalTrigTimerRangesCompute[timerRange]);
  return static_cast<std::uint16_t>(steps - 1u);
}
