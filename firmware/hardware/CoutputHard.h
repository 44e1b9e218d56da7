#pragma once
// Writes the hardware numbers of an analog output: offset trimmer, attenuator and DAC
// numbers, in the order that never passes through a larger amplitude.
#include <cstdint>

class CImageInstr;
struct _SHARD_AMPL_OFFS_DATA_;

class CoutputHard {
 public:
  CoutputHard() = default;
  virtual ~CoutputHard() = default;

  void writeAmplOffsNumbers(_SHARD_AMPL_OFFS_DATA_* d, std::uint16_t channel, CImageInstr* image);
  // Trimmer 1 or 2 of firmware channel 0..3 on the part's control train.
  void updateOffsetCalibTrimmer(std::uint16_t value, std::uint16_t channel, std::uint16_t trimmer, std::uint8_t send,
                                CImageInstr* image);
  // Amplitude and offset DAC numbers of firmware channel 0..3 on the part's control train.
  void updateSerialTrain(std::uint16_t ampl, std::uint16_t offs, std::uint16_t channel, std::uint8_t send,
                         CImageInstr* image);
  // The attenuator byte (step x 2) of firmware channel c: 6 bits, drop 2, msb first.
  void sendAttenuator(std::uint8_t step, std::uint16_t channel, CImageInstr* image);
};
