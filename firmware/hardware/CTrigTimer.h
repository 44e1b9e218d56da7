#pragma once
// The internal trigger timer of a part: period, re-trigger delay count, mode, and the
// range and number the timer register takes.
#include <array>
#include <cstdint>

class CTrigTimer {
 public:
  static constexpr int kRanges = 7;
  // Upper bound of the period of each range (s), the timer step of the range (s) and
  // the trigger-source code that selects the range.
  static constexpr std::array<double, kRanges> internalTrigTimerRanges = {2e-5, 2e-4, 2e-3, 2e-2, 0.2, 2.0, 20.0};
  static constexpr std::array<double, kRanges> internalTrigTimerRangesCompute = {2e-8, 2e-7, 2e-6, 2e-5,
                                                                                 2e-4, 2e-3, 2e-2};
  static constexpr std::array<std::uint16_t, kRanges> internalTrigMode = {10, 11, 12, 13, 14, 15, 16};
  static constexpr double kMinPeriod = 2e-7;
  static constexpr double kMaxPeriodRevB = 2.0;   // main boards below revision 2
  static constexpr double kMaxPeriod = 20.01;     // revision 2 and above
  static constexpr std::uint32_t kMinDelay = 4;
  static constexpr std::uint32_t kMaxDelay = 4194304;

  CTrigTimer() = default;
  virtual ~CTrigTimer() = default;
  CTrigTimer(const CTrigTimer&) = default;
  CTrigTimer& operator=(const CTrigTimer&) = default;

  void init();
  std::uint16_t setTimeVal(double t, std::uint16_t boardRev);
  std::uint16_t setDelayVal(std::uint32_t count);
  std::uint16_t setMode(std::uint8_t mode);
  double getTimeVal() const { return timeVal; }
  std::uint32_t getDelayVal() const { return delayVal; }
  std::uint8_t getMode() const { return timerMode; }
  std::uint8_t getRange() const { return timerRange; }

  // The first range whose upper bound is not below t; periods above the last bound
  // (up to 20.01 s) and anything that matches no bound take the last range.
  std::uint8_t searchTimerRange(double t);
  // Stores the range of t and returns (t / step) truncated, minus 1.
  std::uint16_t computeInternalTriggerNb(double t);
  std::uint16_t computeInternalTriggerNb() { return computeInternalTriggerNb(timeVal); }

 private:
  std::uint8_t timerMode = 0;
  double timeVal = 0.0;
  std::uint8_t timerRange = 0;
  std::uint32_t delayVal = 0;
};
