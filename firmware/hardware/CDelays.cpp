/*
 * Converts calibration numbers and user delays into signed line numbers and moves the line there.
 * A number's sign picks which half of the line gets its magnitude. sendNewDelay keeps delayNb and
 * delayInt equal to the last number written.
 */
#include "firmware/hardware/CDelays.h"

#include <cmath>
#include <cstdlib>

#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/hardware/NumericConvert.h"
#include "firmware/hardware/SettingResult.h"
#include "firmware/instrument/CImageInstr.h"
#include "platform/clock.h"

void CDelays::init(std::uint16_t strobe) {
  delayDouble = 0.0;
  delayNb = 0;
  delayInt = 0;
  strobeAddr = strobe;
}

std::uint16_t CDelays::setDelayDouble(double s) {
  return storeInRange(delayDouble, s, kMinDelay, kMaxDelay);
}

std::int16_t CDelays::computeDelayNumber(std::int16_t cal, double seconds) {
  const int base = truncToSigned<std::int16_t>(cal / kCalibUnit);
  // The magnitude is rounded before the sign is applied: cal 22 gives base 20, and ±55 ps then
  // gives 25 or 15.
  const int steps = truncToSigned<std::int16_t>(std::fabs(seconds) / kStep + 0.5);
  return static_cast<std::int16_t>(seconds >= 0 ? base + steps : base - steps);
}

std::int16_t CDelays::computeDelayNumber(std::int16_t cal, std::int16_t correction) {
  const int base = truncToSigned<std::int16_t>(cal / kCalibUnit);
  // Here the correction is in calibration units too, so −11 gives 10 steps below the base.
  const int steps = truncToSigned<std::int16_t>(std::abs(int{correction}) / kCalibUnit + 0.5);
  return static_cast<std::int16_t>(correction >= 0 ? base + steps : base - steps);
}

std::int16_t CDelays::computeDelayComp(std::int16_t calLow, std::int16_t calHigh, double fraction,
                                       std::uint8_t /*unused*/) {
  if (fraction == 0.0) return computeDelayNumber(std::int16_t{0}, calLow);
  const auto span = static_cast<std::int16_t>(calHigh - calLow);
  // Interpolates between the two calibration numbers: calLow 11, calHigh 33 and fraction 0.5 give
  // 22, which becomes line number 20.
  const auto x = static_cast<std::int16_t>(calLow + truncToSigned<std::int16_t>(span * fraction));
  return computeDelayNumber(std::int16_t{0}, x);
}

void CDelays::sendWords(std::uint16_t w1, std::uint16_t w2, CImageInstr* image) const {
  CSerialWord word;
  word.init(&image->m_serialCsReg, strobeAddr, kWordBits, 0, 0);
  word.setSerData(w1, 1);
  word.setSerData(w2, 1);
}

void CDelays::sendHwValue(std::uint16_t first, std::uint16_t second, CImageInstr* image) const {
  sendWords(lineWord(true, first), lineWord(false, second), image);
}

void CDelays::sendHwValue(std::int16_t v, CImageInstr* image) const {
  // A non-negative number goes to the half with select 0 and a zero to the other half; a negative
  // number's magnitude goes to the select-1 half.
  if (v >= 0) {
    sendWords(lineWord(false, static_cast<unsigned>(v)), lineWord(true, 0), image);
  } else {
    sendWords(lineWord(true, static_cast<unsigned>(-int{v})), lineWord(false, 0), image);
  }
}

void CDelays::sendNewDelay(std::int16_t target, std::uint8_t force, CImageInstr* image) {
  if (target == delayNb && force == 0) return;
  const int step = target > delayNb ? kMaxMove : -kMaxMove;
  // Moving from 0 to 25 writes 10 and 20 here, then 25 in the final block. Forcing an unchanged
  // target gives a single write.
  while (std::abs(int{delayNb} - int{target}) > kMaxMove) {
    delayNb = static_cast<std::int16_t>(delayNb + step);
    sendHwValue(delayNb, image);
    platform::settleMs(1);
    delayInt = delayNb;
  }
  if (target != delayNb || force != 0) {
    sendHwValue(target, image);
    platform::settleMs(1);
    delayNb = target;
    delayInt = target;
  }
}
