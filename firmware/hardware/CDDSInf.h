#pragma once
// The DDS programming of both parts: the reference synthesiser words, the DDS reset,
// power-up and the set-up and tuning words, and the tuning numbers power-up uses.
#include <array>
#include <cstdint>

#include "firmware/hardware/SclkTypes.h"

class CImageInstr;

class CDDSInf {
 public:
  static constexpr std::array<std::uint16_t, 2> kDdsStrobe = {0x1014, 0x1018};
  static constexpr std::array<std::uint16_t, 2> kRefStrobe = {0x107C, 0x1060};
  static constexpr std::array<std::uint16_t, 2> kResetRegister = {0x1080, 0x1084};
  static constexpr std::uint32_t kFractionDenominator = 0x3B9ACA00;  // 1 000 000 000
  // Reference-synthesiser words by reference selection (10, 20, 50, 100 MHz / internal).
  static constexpr std::array<std::array<std::uint32_t, 4>, 4> kRefWords = {{
      {0x5FF8D3, 0x5FF8D2, 0x100004, 0x000F29},
      {0x5FF8A3, 0x5FF8A2, 0x100008, 0x000F29},
      {0x5FF8A3, 0x5FF8A2, 0x100004, 0x000309},
      {0x5FF8A3, 0x5FF8A2, 0x100008, 0x000309},
  }};

  CDDSInf() { init(); }
  virtual ~CDDSInf() = default;
  CDDSInf(const CDDSInf&) = default;
  CDDSInf& operator=(const CDDSInf&) = default;

  void init();
  void setSettingDDSNb(std::uint16_t part, const _SSCLK_COMPUTE_2_* nb) { settingDDSNb[part & 1] = *nb; }
  const _SSCLK_COMPUTE_2_* getSettingDDSNb(std::uint16_t part) const { return &settingDDSNb[part & 1]; }
  // The numbers of the sample clock of the part's last standard-wave build (kept by init,
  // as the standard-waveform manager keeps its sample clock).
  void setStandardDDSnb(std::uint16_t part, const _SSCLK_COMPUTE_2_* nb) { standardDDSNb[part & 1] = *nb; }
  const _SSCLK_COMPUTE_2_* getStandardDDSnb(std::uint16_t part) const { return &standardDDSNb[part & 1]; }
  void setDDSPowerMode(std::uint16_t part, std::uint8_t flag) { DDSPowerMode[part & 1] = flag; }
  std::uint8_t getDDSPowerMode(std::uint16_t part) const { return DDSPowerMode[part & 1]; }

  // Reference selection 0..3; a selection above 3 sends nothing.
  void setDDSRef(std::uint16_t part, std::uint16_t selection, CImageInstr* image);
  // Writes 0 to the part's DDS reset strobe.
  void resetDDS(std::uint16_t part);
  void updateDDSNb(std::uint16_t part, const _SSCLK_COMPUTE_2_* nb, std::uint8_t refOsc, std::uint8_t source,
                   CImageInstr* image);

 private:
  std::array<std::uint8_t, 2> DDSPowerMode{};
  std::array<_SSCLK_COMPUTE_2_, 2> settingDDSNb{};
  std::array<_SSCLK_COMPUTE_2_, 2> standardDDSNb{};
};
