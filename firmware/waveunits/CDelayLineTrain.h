#pragma once
// The delay-line train of a digital pod (141 bits): bit 0 the clock rate (1 DDR, 0 SDR),
// then the 10-bit delay code of each of the 14 lines. A line's code comes from its delay
// and its calibration trim (2.3 ps per trim step, 4.5078 ps per code step, 0 s at code
// 444 for the line with the smallest trim).
#include <cstdint>

#include "firmware/waveunits/CDigPodBaseSerialTrain.h"

class CImageInstr;

class CDelayLineTrain : public CDigPodBaseSerialTrain {
 public:
  static constexpr std::uint16_t kBits = 141;
  static constexpr double kTrimStep = 2.3e-12;
  static constexpr double kCodeStep = 4.5078e-12;
  static constexpr double kDelayRange = 2e-9;

  // Keeps the pod, sets the train up (strobe 0x184 first pod, 0x198 second) and finds the
  // smallest trim of its lines.
  void setPwrUpInf(std::uint16_t pod, CImageInstr* image);
  // The smallest of the pod's 14 trims (calibration numbers 36 .. 49 first pod, 50 .. 63
  // second, each at most 255); 0 without an image or for another pod.
  void calcMinDelOffs(CImageInstr* image);
  // The code of the delay (seconds) for line 1 .. 14 with its trim, into the image; sent
  // when `send` is not 0.
  void setDelay(double seconds, std::uint16_t line, std::uint16_t send, CImageInstr* image);
  // The low 10 bits of code into line 1 .. 14's place; sent when `send` is not 0.
  void wrDelay(std::uint32_t code, std::uint16_t line, std::uint16_t send);
  // A calibration delay: the code of the delay without trim, into the line's place, sent.
  void __wrCalDelay(double seconds, std::uint16_t line);
  // Bit 0 = rate & 1; sent when `send` is not 0.
  void setClkRate(std::uint16_t rate, std::uint16_t send);
  // Image cleared, every line at 0 s with its trim, clock DDR, one send.
  void resetInf(CImageInstr* image);
  void initHw() {}

  std::uint16_t minTrim() const { return m_minTrim; }
  std::uint16_t trimOf(std::uint16_t line, CImageInstr* image) const;
  // The code of a delay (seconds) for a trim above the smallest one.
  static std::uint32_t delayCode(double seconds, int trimAboveMin);

 private:
  std::uint16_t m_minTrim = 0;
  std::uint16_t m_pod = 0;
};
