#pragma once
// The download mode (the low 12 bits of the download mode word) and the flag bits of
// the mode word that prepareDownloadSeg and StartWrArbMem take.
#include <cstdint>

enum DWM_MODE : std::uint16_t {
  DWM_SINGLE = 0,     // the addressed channel only; the partner keeps its data in that segment
  DWM_DUPLICATE = 1,  // both channels of the pair (digital: each word into both 16-bit halves)
  DWM_ZEROED = 2,     // the addressed channel; the partner gets mid-scale
  DWM_COMBINED = 3,   // both channels in 32-word groups: 16 samples of pair index 1, then 16 of pair index 0
  DWM_MAX = 4,        // no mode; also the mode of an idle download
  DWM_DOUBLE = 5,     // both channels, each from its own data (digital: 32-bit words, low half first)
};

// Flag bits of the download mode word.
inline constexpr std::uint16_t kDwmModeMask = 0x0FFF;     // the DWM_MODE value
inline constexpr std::uint16_t kDwmWaveRes = 0x1000;      // every received sample fills two points
inline constexpr std::uint16_t kDwmArbMemInFlash = 0x2000;  // memory held in flash (always cleared)
inline constexpr std::uint16_t kDwmMarkers = 0x4000;      // samples carry marker bits 12 and 13
inline constexpr std::uint16_t kDwm14Bit = 0x8000;        // 14-bit samples, shifted right by 2 before use

// The name of a mode ("DWM_SINGLE" ...), "??" for any other value.
constexpr const char* DwmModeToStr(std::uint16_t mode) {
  switch (mode) {
    case DWM_SINGLE: return "DWM_SINGLE";
    case DWM_DUPLICATE: return "DWM_DUPLICATE";
    case DWM_ZEROED: return "DWM_ZEROED";
    case DWM_COMBINED: return "DWM_COMBINED";
    case DWM_MAX: return "DWM_MAX";
    case DWM_DOUBLE: return "DWM_DOUBLE";
    default: return "??";
  }
}

// The sample format a mode word names: "32-bits" in DWM_DOUBLE, else "14-bits" with the
// 14-bit flag and "12-bits" without it.
constexpr const char* DwmSampleFormatToStr(std::uint16_t modeWord) {
  if ((modeWord & kDwmModeMask) == DWM_DOUBLE) return "32-bits";
  return (modeWord & kDwm14Bit) != 0 ? "14-bits" : "12-bits";
}
