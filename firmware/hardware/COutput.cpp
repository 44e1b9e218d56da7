/*
 * Keeps one output's amplitude and offset settings and turns them into hardware numbers. The
 * setters fill the pending tempAmpl and tempOffs, and checkAmpOffsValues commits or rolls them
 * back and sets the effective values. The four-argument setHardAmpOffsData derives the attenuator
 * step, DAC codes, offset range and write order into m_hardData. The three-argument overload hands
 * those numbers, or a fixed off set, to image->m_outputHard. Each step reads what the previous one
 * stored, so the order set, check, compute, write matters.
 */
#include "firmware/hardware/COutput.h"

#include <cmath>

#include "firmware/hardware/NumericConvert.h"
#include "firmware/hardware/OutputTables.h"
#include "firmware/hardware/SettingResult.h"
#include "firmware/instrument/CImageInstr.h"

using namespace output_tables;

void COutput::init(std::uint8_t channel) {
  m_hardData = {};
  // prevAttnStep 100 lies above every step searchAttnRange returns (0..31), so the first compute
  // after init sees a decrease and sets attnChange 3.
  m_hardData.hardOffs = 100.0f;
  m_hardData.prevAttnStep = 100;
  // ampl is copied from tempAmpl, so committed and pending amplitudes start equal in every mode.
  tempAmpl = {0.5f, 2.0f, 0.25f, 1.0f};
  tempOffs = 0.0f;
  voltLimit = 0;
  amplDouble = 0;
  outpState = 0;
  ampl = tempAmpl;
  offs = 0.0f;
  fwChannel = channel;
}

std::uint16_t COutput::setTempAmpl(float a, std::uint8_t mode) {
  // mode is checked before indexing, so tempAmpl, MinAmpl and MaxAmpl are never read past index 3.
  if (mode > 3) return 2;
  return storeInRange(tempAmpl[mode], a, MinAmpl[mode], MaxAmpl[mode]);
}

std::uint16_t COutput::setTempOffs(float o) {
  return storeInRange(tempOffs, o, -1.0f, 1.0f);
}

std::uint16_t COutput::setOutputState(std::uint8_t state) {
  return storeInRange<std::uint8_t>(outpState, state, 0, 1);
}

std::uint16_t COutput::setVoltLimit(std::uint16_t mode) {
  if (mode > 3) return 2;
  const auto m = static_cast<std::uint8_t>(mode);
  // Modes 2 and 3 double the amplitude; getVoltLimitCal uses voltLimit & 1, so modes 0 and 2 share
  // calibration row 0, and 1 and 3 row 1.
  const std::uint8_t dbl = mode >= 2 ? 1 : 0;
  if (m == voltLimit && dbl == amplDouble) return 0;
  voltLimit = m;
  amplDouble = dbl;
  return 1;
}

std::uint16_t COutput::checkAmpOffs(float a, float o, std::uint8_t /*unused*/) {
  const float half = a / 2;
  // Example: a 2.0 with o 1.0 sums to exactly 2.0 and passes; o 1.1 sums to 2.1 and gives 110.
  const double sum = std::fabs(static_cast<double>(o)) + static_cast<double>(half);
  return sum <= 2.0 ? 0 : kRowOutputConflict;
}

std::uint16_t COutput::checkAmpOffsValues() {
  const std::uint8_t m = voltLimit;
  const std::uint16_t r = checkAmpOffs(tempAmpl[m], tempOffs, m);
  if (r == 0) {
    ampl[m] = tempAmpl[m];
    offs = tempOffs;
  } else {
    tempAmpl[m] = ampl[m];
    tempOffs = offs;
  }
  // The effective values are recomputed in both branches; with doubling, a committed 1.5 becomes
  // 3.0, which computeAmplDacNb halves again.
  effAmpl = amplDouble == 1 ? ampl[m] * 2 : ampl[m];
  effOffs = offs;
  return r;
}

std::uint8_t COutput::searchAttnRange(float a, std::uint8_t row) {
  const auto& L = ampl_lim()[row & 1];
  // The limits fall with k: a below L[31] gives 31, and a in (L[k+1], L[k]] gives k; values above
  // L[0] or in [L[31], L[30]] fall through to 30.
  if (a < L[31]) return 31;
  for (std::uint8_t k = 0; k < 30; ++k) {
    if (L[k + 1] < a && a <= L[k]) return k;
  }
  return 30;
}

std::uint8_t COutput::searchOffsRange(float o) {
  // Negative offsets use range 6 down to -0.5 and range 7 below it; positive ones up to 0.5 use
  // range 0, then the offs_lim bands from 1, and anything past the last limit gives 5.
  if (o < 0) return -o <= 0.5f ? 6 : 7;
  if (o <= 0.5f) return 0;
  for (std::size_t k = 0; k + 1 < offs_lim.size(); ++k) {
    if (offs_lim[k] < o && o <= offs_lim[k + 1]) return static_cast<std::uint8_t>(k + 1);
  }
  return 5;
}

std::uint16_t COutput::computeAmplDacNb(float a, std::uint8_t step, double scale, std::uint8_t cal) const {
  const double g = std::pow(kAttnStepGain, static_cast<double>(step));
  // cal 127 is neutral (c = 1), and each count moves the gain by 1/1270, so cal 255 gives about
  // 1.1008.
  const double c = (static_cast<double>(cal) - 127.0) / 1270.0 + 1.0;
  std::uint32_t n = truncToUnsigned<std::uint32_t>(scale * (c * a) * g);
  // Halving here undoes the doubling already applied to effAmpl.
  if (amplDouble == 1) n >>= 1;
  // A calibration byte near 255 at full scale gives more than 14 bits; the code is
  // held at full scale instead of wrapping to a small amplitude.
  if (n > kMaxDacCode) n = kMaxDacCode;
  // Multiplying by 4 left-justifies the 14-bit code; 16383 becomes 65532.
  return static_cast<std::uint16_t>(n * 4);
}

std::uint16_t COutput::computeOffsDacNb(float o) {
  // o 0 gives code 8191, i.e. 0x7FFC, the same offset number the switched-off output writes.
  const float v = o * 8192.0f + 8191.0f;
  std::uint32_t n = truncToUnsigned<std::uint32_t>(static_cast<double>(v));
  if (n > kMaxDacCode) n = kMaxDacCode;
  return static_cast<std::uint16_t>(n * 4);
}

std::uint16_t COutput::computeOffsTrimmerVal(float o, std::uint8_t range, std::uint16_t calLow,
                                             std::uint16_t calHigh) {
  double t = 0.0;
  // Ranges 0 and 6 return calLow as is; ranges 1..5 and 7 interpolate from calLow towards calHigh
  // by t (range 7 with o -0.75 gives t 0.5, the midpoint); any other range returns 128.
  if (range == 0 || range == 6) return calLow;
  if (range >= 1 && range <= 5) {
    t = (o - offs_lim[range - 1]) / 0.1;
  } else if (range == 7) {
    t = (-0.5 - o) / 0.5;
  } else {
    return 128;
  }
  const double v = (static_cast<double>(calHigh) - static_cast<double>(calLow)) * t + calLow;
  // The result is held to 16 bits and rounded half up.
  if (v < 0) return 0;
  if (v > 65535) return 65535;
  return static_cast<std::uint16_t>(v + 0.5);
}

void COutput::setHardAmpOffsData(float a, float o, std::uint8_t row, std::uint8_t cal) {
  _SHARD_AMPL_OFFS_DATA_& d = m_hardData;
  d.hardAmpl = a;
  d.hardOffs = o;
  d.attnStep = searchAttnRange(a, row);
  // The scale is 7450 for row 0 and 3725 for row 1.
  d.amplDacNb = computeAmplDacNb(a, d.attnStep, 7450.0 / (row + 1), cal);
  d.offsDacNb = computeOffsDacNb(o);
  d.offsRange = searchOffsRange(o);
  if (d.prevAttnStep == d.attnStep) {
    d.attnChange = 1;
  } else if (d.prevAttnStep < d.attnStep) {
    d.attnChange = 2;
  } else {
    d.attnChange = 3;
  }
  // Stored after the comparison, so the next call compares against this step.
  d.prevAttnStep = d.attnStep;
}

void COutput::setHardAmpOffsData(std::int16_t state, std::uint16_t c, CImageInstr* image) {
  if (c > 3) return;
  // State 0 writes a fixed off set through amplifier type 8 + c and leaves m_hardData untouched.
  if (state == 0) {
    image->m_parallel.setHWAmplType(static_cast<std::uint16_t>(8 + c), 1);
    _SHARD_AMPL_OFFS_DATA_ off{};
    off.amplDacNb = 0x0C00;
    off.offsDacNb = 0x7FFC;
    off.attnStep = 31;
    off.attnChange = 2;
    off.offsRange = 0;
    off.hardAmpl = 0.05f;
    off.hardOffs = 0.0f;
    image->m_outputHard.writeAmplOffsNumbers(&off, c, image);
    return;
  }
  // Switching on marks the previous step as 31, the off step, so the next compute compares against
  // it; the amplifier type is c at voltLimit 0, else 4 + c.
  m_hardData.prevAttnStep = 31;
  m_hardData.attnChange = 3;
  image->m_parallel.setHWAmplType(static_cast<std::uint16_t>(voltLimit == 0 ? c : 4 + c), 1);
  image->m_outputHard.writeAmplOffsNumbers(&m_hardData, c, image);
}
