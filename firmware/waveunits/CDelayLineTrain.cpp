/*
 * Turns per-line delays into 10-bit codes in a pod's delay train. setPwrUpInf must run first: it
 * fixes the pod and strobe and caches the smallest calibration trim. Each line's code then offsets
 * its trim against that minimum, so the line with the smallest trim sits at the base code.
 */
#include "firmware/waveunits/CDelayLineTrain.h"

#include <algorithm>
#include <cmath>

#include "firmware/instrument/CImageInstr.h"
#include "firmware/waveunits/DigPodLines.h"

namespace {
// Calibration numbers of line 1 of each pod (lines 1 .. 14 follow).
constexpr std::uint16_t kFirstTrim[2] = {36, 50};
constexpr std::uint16_t kCodeMask = 0x03FF;
}  // namespace

void CDelayLineTrain::setPwrUpInf(std::uint16_t pod, CImageInstr* image) {
  m_pod = pod;
  initParam(kBits, pod != 0 ? 0x198 : 0x184, pod);
  calcMinDelOffs(image);
}

std::uint16_t CDelayLineTrain::trimOf(std::uint16_t line, CImageInstr* image) const {
  if (image == nullptr || m_pod > 1 || !isPodLine(line)) return 0;
  const auto v = static_cast<std::uint16_t>(image->calib().getCalibValues(0, kFirstTrim[m_pod] + line - 1));
  return std::min<std::uint16_t>(v, 255);
}

void CDelayLineTrain::calcMinDelOffs(CImageInstr* image) {
  if (image == nullptr || m_pod > 1) {
    m_minTrim = 0;
    return;
  }
  // Starts at 255, the cap of every trim, so the minimum never exceeds a real trim.
  std::uint16_t smallest = 255;
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line)
    smallest = std::min(smallest, trimOf(line, image));
  m_minTrim = smallest;
}

std::uint32_t CDelayLineTrain::delayCode(double seconds, int trimAboveMin) {
  // Example: 0 s with no trim above the minimum gives 2e-9 / 4.5078e-12 = 443.68, plus 0.5,
  // floored to 444.
  const double code = std::floor((trimAboveMin * kTrimStep + seconds + kDelayRange) / kCodeStep + 0.5);
  // A trim below the smallest one (calibration changed since) cannot give a negative code.
  return code > 0.0 ? static_cast<std::uint32_t>(std::min(code, 65535.0)) : 0u;
}

void CDelayLineTrain::setDelay(double seconds, std::uint16_t line, std::uint16_t send, CImageInstr* image) {
  wrDelay(delayCode(seconds, int{trimOf(line, image)} - int{m_minTrim}), line, send);
}

void CDelayLineTrain::wrDelay(std::uint32_t code, std::uint16_t line, std::uint16_t send) {
  // Codes above 10 bits lose their high bits; a line outside 1 .. 14 writes nothing but still
  // sends when asked.
  if (isPodLine(line)) _serialisedWord(10, code & kCodeMask, delayLineTrainIndexBuff[line - 1]);
  if (send != 0) sendTrain();
}

void CDelayLineTrain::__wrCalDelay(double seconds, std::uint16_t line) {
  wrDelay(delayCode(seconds, 0), line, 1);
}

void CDelayLineTrain::setClkRate(std::uint16_t rate, std::uint16_t send) {
  putBit(0, (rate & 1u) != 0);
  if (send != 0) sendTrain();
}

void CDelayLineTrain::resetInf(CImageInstr* image) {
  clearImage();
  // Each line is loaded without a send; setClkRate then sends the full train once.
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) setDelay(0.0, line, 0, image);
  setClkRate(1, 1);
}
