#pragma once
// The waveform units of the instrument image as a function-mode change sees them: the
// parts' standard-waveform managers, the user segment tables with the sequence stores,
// and the generator units of the generator modes (modulation, digital pulse, pattern).
#include "firmware/instrument/IFuncModeUnits.h"

class CImageInstr;

class CImageFuncModeUnits final : public IFuncModeUnits {
 public:
  explicit CImageFuncModeUnits(CImageInstr& img) : m_img(img) {}

  std::uint16_t stdWaveShape(std::uint16_t part, std::uint16_t chanInPart) const override;
  void setStdWaveChannelFlags(std::uint16_t part, std::uint8_t flags) override;
  void clearUserSegmentsAndSequences(std::uint16_t part) override;
  // Leaving a generator mode clears the temporary design of that mode's units (both parts
  // while the parts are coupled, else the old part's); entering one requests its waveform
  // (both parts while coupled, else the new part).
  void onChangeActFuncModule(CInstrument& exec, std::uint16_t oldPart, std::uint16_t oldMode,
                             std::uint16_t newPart, std::uint16_t newMode) override;

 private:
  CImageInstr& m_img;
};
