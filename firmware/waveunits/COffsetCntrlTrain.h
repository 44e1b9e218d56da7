#pragma once
// The offset-DAC train of a digital pod (64 bits): two 32-bit DAC frames, frame A in
// bits 0 .. 31 (lines 5 and 10 .. 14) and frame B in bits 32 .. 63 (lines 1 .. 4 and
// 6 .. 9). A frame holds the command in its bits 8 .. 11, the DAC address in 12 .. 15 and
// the 12-bit data in 16 .. 27, each most significant bit first.
#include <cstdint>

#include "firmware/waveunits/CDigPodBaseSerialTrain.h"

class COffsetCntrlTrain : public CDigPodBaseSerialTrain {
 public:
  static constexpr std::uint16_t kBits = 64;
  static constexpr std::uint16_t kCommandAll = 2;    // every channel of both DACs
  static constexpr std::uint16_t kCommandOne = 3;    // the addressed channel
  static constexpr std::uint16_t kCommandNone = 15;  // the frame's DAC does nothing
  static constexpr std::uint16_t kAddressAll = 15;
  static constexpr float kPowerUpOffset = 0.25f;

  // Strobe 0x18C (first pod) or 0x1A0 (second).
  void setPwrUpInf(std::uint16_t pod);
  // Line 0: command 2 in both frames; otherwise the command in the line's frame and 15
  // in the other.
  void setCommandCode(std::uint16_t command, std::uint16_t line);
  // Line 0: address 15 in both frames; otherwise the line's address in its frame and 15
  // in the other.
  void setCommandAddr(std::uint16_t line);
  // The code of the offset, (volts x 3 + 5) x 409.6 in single precision, into both
  // frames (line 0) or the line's frame; the other frame keeps its data.
  void setOffsetNum(float volts, std::uint16_t line);
  // Command 3 (2 for line 0), address, data, sent.
  void wrOffsetNum(float volts, std::uint16_t line);
  static std::uint16_t offsetCode(float volts);
  // All offsets at 0.25 V.
  void initHw() { wrOffsetNum(kPowerUpOffset, 0); }
  // Image cleared, then initHw.
  void resetInf();

 private:
  // Frames the line uses: bit 0 frame A, bit 1 frame B.
  static unsigned framesOf(std::uint16_t line);
  void putField(unsigned frames, std::uint16_t first, std::uint16_t width, std::uint32_t value);
};
