#pragma once
// The clock compensation of a register bank: frequency bands derived once from
// calibrated clocks, and for a sample clock the value of the 7-bit compensation register
// (one count 35.5 ps). The analog variant (two channel parts) uses four bands, a coarse
// count and the gaps between bands; the digital variant six bands.
#include <array>
#include <cstdint>

class CCompensation {
 public:
  static constexpr double kCount = 35.5;       // ps per compensation count
  static constexpr double kDigitalScale = 28.17;
  static constexpr double kAnalogWindow = 4508.0;  // ps
  static constexpr double kDigitalWindow = 4.5;    // ns
  static constexpr std::uint16_t kMaxValue = 127;

  struct Range {
    double rangeHigh = 0.0;
    double rangeLow = 0.0;
    double rangeCycles = 0.0;
  };

  CCompensation() = default;
  virtual ~CCompensation() = default;
  CCompensation(const CCompensation&) = default;
  CCompensation& operator=(const CCompensation&) = default;

  void computeRanges(double f1, double f2);  // analog, calibrated clocks in Hz
  void computeRanges(double f);              // digital
  void computeCompensationValue(double f);
  void computeCompensationValueDig(double f);
  std::uint16_t getCompensationValue(std::uint16_t i) const { return compValue[i & 1]; }

  const Range& range(int i) const { return compRanges[i]; }
  double gap(int i) const { return rangeGap[i]; }
  std::uint16_t getCoarseNb() const { return coarseNb; }
  double getPeriod4() const { return period4; }

 private:
  std::array<Range, 6> compRanges{};
  std::array<double, 3> rangeGap{};
  std::uint16_t coarseNb = 0;
  double period4 = 0.0;
  std::array<std::uint16_t, 2> compValue{};
};
