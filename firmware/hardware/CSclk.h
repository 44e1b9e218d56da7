#pragma once
// The sample-clock settings of both parts (clock, source, reference oscillator and
// external reference, external clock and raster divider with pending values) and the
// clock arithmetic: divider step, DDS tuning numbers, clock range and calibration band.
// Setters return 0 unchanged, 1 changed, 2 out of range (nothing stored).
#include <array>
#include <cstdint>

#include "firmware/hardware/SclkTypes.h"

class CImageInstr;

class CSclk {
 public:
  static constexpr double kMinSclk = 75e6;
  static constexpr double kMaxSclk = 2.3e9;
  static constexpr double kDdsClock = 2.5e9;
  static constexpr std::uint16_t kInternalRef = 3;  // reference selection of the internal oscillator

  CSclk() { init(); }
  virtual ~CSclk() = default;
  CSclk(const CSclk&) = default;
  CSclk& operator=(const CSclk&) = default;

  void init();

  std::uint16_t setSclkVal(double f, std::uint16_t part);
  void setCalSclkVal(double f, std::uint16_t part);
  std::uint16_t setSclkSource(std::uint8_t source);
  std::uint16_t setRefOsc(std::uint8_t ref);
  std::uint16_t setExtRefValue(std::uint16_t v);
  void setDDSRefVal() { DDSrefVal = extRefValue; }
  std::uint16_t setTempExtSclkVal(double f);
  std::uint16_t setTempRasterDivider(std::uint16_t div);
  void setExtVal(double f, std::uint16_t div);
  void setTempExtVal(double f, std::uint16_t div);

  double getSclkVal(std::uint16_t part) const { return sclkVal[part & 1]; }
  std::uint8_t getSclkSource() const { return sclkSource; }
  std::uint8_t getRefOsc() const { return refOsc; }
  std::uint16_t getExtRefValue() const { return extRefValue; }
  std::uint16_t getRasterDivider() const { return rasterDivider; }
  std::uint16_t getTempRasterDivider() const { return tempRasterDivider; }
  std::uint16_t getRasterDividerIndex() const { return rasterDividerIndex; }
  double getExtSclkVal() const { return extSclkVal; }
  double getTempExtSclkVal() const { return tempExtSclkVal; }
  std::uint16_t getDDSrefVal() const { return refOsc == 0 ? kInternalRef : DDSrefVal; }

  // Arithmetic; no state is read.
  static std::uint8_t searchSclkDivider(double f);
  static void computeDDSNb(double f, _SSCLK_COMPUTE_2_* out);
  static std::uint8_t searchCS10RangeVal(double f, CImageInstr* image = nullptr);
  static void searchSclkRanges(double f, _SSCLK_RANGE_* out, CImageInstr* image = nullptr);

 private:
  static bool dividerIndex(std::uint16_t div, std::uint16_t* index);

  std::array<double, 2> sclkVal{};
  std::uint8_t refOsc = 0;
  std::uint8_t sclkSource = 0;
  std::uint16_t rasterDivider = 1;
  double extSclkVal = 0.0;
  std::uint16_t DDSrefVal = 0;
  double tempExtSclkVal = 0.0;
  std::uint16_t tempRasterDivider = 1;
  std::uint16_t extRefValue = 0;
  std::uint16_t rasterDividerIndex = 0;
};
