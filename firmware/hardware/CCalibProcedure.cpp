// One step of the factory calibration: the image re-initialised in calibration mode and
// set up for the current point's measurement.
#include <array>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/Log.h"
#include "firmware/hardware/CCalib.h"
#include "firmware/instrument/CImageInstr.h"

namespace {

// Chooses which of the image's calibration setters a table point calls in doCalib; each setter
// takes a different subset of the PointSettings fields.
enum class Member : std::uint8_t { User, Standard, BothChannels, Coupled };

// The settings of one table point; fields that a member's setter does not take stay 0, such as
// length and cycles for the 10 MHz standard points.
struct PointSettings {
  Member member;
  std::uint16_t shape;  // 0 sine, 2 square
  double freqOrSclk;    // Hz: the standard wave's frequency, else the sample clock
  std::uint32_t length;
  std::uint16_t cycles;
  float ampl;
  float offs;
  std::uint8_t voltLimit;
  std::uint16_t markers;
  std::uint16_t run;
};

constexpr std::uint16_t kSine = 0;
constexpr std::uint16_t kSquare = 2;
// Offsets of points 7 to 14.
constexpr std::array<float, 8> offs_cal_val = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, -0.5f, -1.0f};

// A standard-wave point at 10 MHz; shape defaults to sine and markers to 0, so most entries give
// only amplitude, offset, limit and run.
constexpr PointSettings std10MHz(float ampl, float offs, std::uint8_t limit, std::uint16_t run,
                                 std::uint16_t shape = kSine, std::uint16_t markers = 0) {
  return {Member::Standard, shape, 10e6, 0, 0, ampl, offs, limit, markers, run};
}
// A point for the both-channels setter at the given sample clock: 1024 points, one cycle,
// amplitude 1, offset 0 and markers 1.
constexpr PointSettings clockPoint(std::uint16_t shape, double sclk) {
  return {Member::BothChannels, shape, sclk, 1024, 1, 1.0f, 0.0f, 0, 1, 0};
}
// A coupled point: square, 1024 points, amplitude 1, offset 0, no voltage limit and no markers.
constexpr PointSettings coupledPoint(double sclk, std::uint16_t cycles, std::uint16_t run) {
  return {Member::Coupled, kSquare, sclk, 1024, cycles, 1.0f, 0.0f, 0, 0, run};
}

// Points 1 to 36, by point - 1.
constexpr std::array<PointSettings, 36> kPointSettings = {{
    {Member::User, kSquare, 2e9, 1600, 80, 2.0f, 0.0f, 1, 0, 0},
    std10MHz(0.1f, 0.0f, 1, 1),
    std10MHz(2.0f, 0.0f, 0, 1),
    std10MHz(4.0f, 0.0f, 1, 1),
    {Member::Standard, kSine, 10e3, 0, 0, 2.0f, 0.0f, 0, 0, 0},
    {Member::Standard, kSine, 10e3, 0, 0, 4.0f, 0.0f, 1, 0, 0},
    std10MHz(0.1f, offs_cal_val[0], 1, 0),
    std10MHz(0.1f, offs_cal_val[1], 1, 0),
    std10MHz(0.1f, offs_cal_val[2], 1, 0),
    std10MHz(0.1f, offs_cal_val[3], 1, 0),
    std10MHz(0.1f, offs_cal_val[4], 1, 0),
    std10MHz(0.1f, offs_cal_val[5], 1, 0),
    std10MHz(0.1f, offs_cal_val[6], 1, 0),
    std10MHz(0.1f, offs_cal_val[7], 1, 0),
    std10MHz(1.0f, 0.0f, 0, 0, kSquare),
    std10MHz(2.0f, 0.0f, 1, 0, kSquare),
    clockPoint(kSquare, 1e9),
    clockPoint(kSquare, 100e6),
    clockPoint(kSquare, 1e9),
    clockPoint(kSine, 800e6),
    clockPoint(kSine, 1.0e9),
    clockPoint(kSine, 1.1e9),
    clockPoint(kSine, 1.2e9),
    clockPoint(kSine, 1.3e9),
    clockPoint(kSine, 1.4e9),
    clockPoint(kSine, 1.6e9),
    clockPoint(kSine, 1.8e9),
    clockPoint(kSine, 2.0e9),
    clockPoint(kSine, 2.2e9),
    clockPoint(kSine, 2.3e9),
    std10MHz(1.0f, 0.0f, 0, 0, kSquare, 1),
    coupledPoint(1e9, 16, 0),
    coupledPoint(100e6, 16, 0),
    coupledPoint(1e9, 16, 0),
    coupledPoint(500e6, 1, 1),
    coupledPoint(500e6, 1, 1),
}};

constexpr std::uint16_t kFirstPodPoint = 37;   // pod 0, lines 1..14
constexpr std::uint16_t kSecondPodPoint = 51;  // pod 1, lines 1..14
constexpr std::uint16_t kPodResetLow = 65;
constexpr std::uint16_t kPodResetHigh = 66;
constexpr std::uint16_t kDigitalClockPoint = 67;

}  // namespace

// Sets up calibration point calNb + 1. Points 1 to 36 come from kPointSettings and 37 to 50 are
// the pod 0 lines. Only with the digital option fitted do 51 to 64 give the pod 1 lines, 65 and 66
// the pod reset points and 67 the digital clock. Any other point leaves the image just
// re-initialised.
std::uint16_t CCalib::doCalib(CImageInstr* image, SUPDATE_FLAG* flags) {
  LOG_INF("Beginning of CCalib::%s() (line=%d): calNb=%u.\n", "doCalib", __LINE__, unsigned{calNb});
  image->init(1);
  const auto point = static_cast<std::uint16_t>(calNb + 1);
  const bool digital = image->m_devOpts.GetDigDatOpt() == CDevOpts::DIG_OPT_YES;
  std::uint16_t result = 0;
  // calNb is zero-based, so calNb 0 selects table entry 0, which is point 1.
  if (point <= kPointSettings.size()) {
    const PointSettings& s = kPointSettings[point - 1];
    switch (s.member) {
      case Member::Standard:
        image->setCalibSettings(s.shape, s.freqOrSclk, s.run, s.ampl, s.offs, s.voltLimit, s.markers, flags);
        break;
      case Member::User:
        image->setCalibSettings(s.shape, s.length, s.cycles, s.freqOrSclk, s.ampl, s.offs, s.voltLimit, s.markers,
                                flags);
        break;
      case Member::BothChannels:
        image->setCalibSettingsSclk(s.shape, s.length, s.cycles, s.freqOrSclk, s.ampl, s.offs, s.voltLimit,
                                    s.markers, flags);
        break;
      case Member::Coupled:
        // Only the coupled setter's result is kept; the other three table setters' results are not
        // looked at.
        result = image->setCalibSettingsCouple(s.shape, s.length, s.cycles, s.freqOrSclk, s.run, s.ampl, s.offs,
                                               s.voltLimit, flags);
        break;
    }
  } else if (point < kSecondPodPoint) {
    // The member checks the option itself; the pod value goes out regardless.
    result = image->setCalibSettingsDigital(1e9, 400, 1, 0);
    // The calibration value is cast to 16 bits, so a negative stored value goes out modulo 65536;
    // the line number runs from 1 at point 37.
    podCalValue(static_cast<std::uint16_t>(getCalibValues(0)), static_cast<std::uint8_t>(point - kFirstPodPoint + 1),
                1, 0);
  } else if (digital && point < kPodResetLow) {
    result = image->setCalibSettingsDigital(1e9, 400, 1, 1);
    podCalValue(static_cast<std::uint16_t>(getCalibValues(1)), static_cast<std::uint8_t>(point - kSecondPodPoint + 1),
                1, 1);
  } else if (digital && (point == kPodResetLow || point == kPodResetHigh)) {
    result = point == kPodResetLow ? image->setCalibSettingsDigital(40.96e6, 4096, 50, 2)
                                   : image->setCalibSettingsDigital(960e6, 96, 50, 2);
    podCalValue(0, 1, 0, 0);
    podCalValue(0, 1, 0, 1);
  } else if (digital && point == kDigitalClockPoint) {
    // The stored value is read as MHz, so 800 gives 800e6; 0 falls back to 1 GHz.
    const std::int16_t v = getCalibValues(0);
    result = image->setCalibSettingsDigital(v == 0 ? 1e9 : v * 1e6, 1024);
  }
  LOG_INF("End of CCalib::%s() (line=%d): %s.\n", "doCalib", __LINE__, GetErrMsgStr(result));
  // Points below 32 report 0. Every setter whose result is kept is reached only from point 32 on,
  // the coupled points being 32 to 36.
  return point >= 32 ? result : 0;
}
