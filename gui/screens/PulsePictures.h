/*
 * Builds the four 256-point pulse sketches at compile time. Each sketch is a list of stretches
 * that together cover points 0 to 255 with no gaps, and draw fills every stretch by straight-line
 * interpolation. For the inverted sketches, draw mirrors each level within the 1..16383 scale. The
 * static_asserts pin sample points, so a stretch table that moves a breakpoint stops compiling.
 */
#pragma once
// The pulse screen's sketches: one pulse and a double pulse, each normal and inverted,
// 256 points on the 0..16383 scale with straight lines between their breakpoints.
#include <array>
#include <cstdint>

namespace pulse_pictures {

inline constexpr int kPoints = 256;
inline constexpr std::uint16_t kLow = 1;
inline constexpr std::uint16_t kHigh = 16383;

// One stretch of a sketch: from point `first` to `last` the level goes from `from` to `to`.
struct Stretch {
  int first, last;
  std::uint16_t from, to;
};

template <std::size_t N>
constexpr std::array<std::uint16_t, kPoints> draw(const std::array<Stretch, N>& stretches, bool inverted) {
  // Points that no stretch covers would stay 0; both tables cover 0..255 end to end, so every
  // point is set.
  std::array<std::uint16_t, kPoints> out{};
  for (const Stretch& s : stretches)
    for (int i = s.first; i <= s.last && i < kPoints; ++i) {
      const int span = s.last - s.first;
      // Integer division truncates toward zero. In kSingle's falling stretch {90,128}, point 109
      // gives 16383 + (-16382*19)/38 = 16383 - 8191 = 8192. A one-point stretch (span 0) takes
      // `to`, which avoids dividing by zero.
      const int v = span == 0 ? s.to : s.from + (static_cast<int>(s.to) - s.from) * (i - s.first) / span;
      // Inverting maps v to 16384 - v, so 1 and 16383 swap and every level stays within the scale.
      out[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(inverted ? kLow + kHigh - v : v);
    }
  return out;
}

inline constexpr std::array<Stretch, 4> kSingle = {{
    {0, 39, kLow, kHigh}, {40, 89, kHigh, kHigh}, {90, 128, kHigh, kLow}, {129, 255, kLow, kLow}}};
inline constexpr std::array<Stretch, 8> kDouble = {{{0, 13, kLow, kHigh},
                                                    {14, 38, kHigh, kHigh},
                                                    {39, 52, kHigh, kLow},
                                                    {53, 75, kLow, kLow},
                                                    {76, 88, kLow, kHigh},
                                                    {89, 113, kHigh, kHigh},
                                                    {114, 127, kHigh, kLow},
                                                    {128, 255, kLow, kLow}}};

}  // namespace pulse_pictures

inline constexpr auto wfmPulseGSN = pulse_pictures::draw(pulse_pictures::kSingle, false);
inline constexpr auto wfmPulseGSI = pulse_pictures::draw(pulse_pictures::kSingle, true);
inline constexpr auto wfmPulseGDN = pulse_pictures::draw(pulse_pictures::kDouble, false);
inline constexpr auto wfmPulseGDI = pulse_pictures::draw(pulse_pictures::kDouble, true);

static_assert(wfmPulseGSN[0] == 1 && wfmPulseGSN[39] == 16383 && wfmPulseGSN[89] == 16383 &&
              wfmPulseGSN[128] == 1 && wfmPulseGSN[255] == 1);
static_assert(wfmPulseGSI[0] == 16383 && wfmPulseGSI[60] == 1 && wfmPulseGSI[200] == 16383);
static_assert(wfmPulseGDN[13] == 16383 && wfmPulseGDN[60] == 1 && wfmPulseGDN[100] == 16383 &&
              wfmPulseGDN[127] == 1);
static_assert(wfmPulseGDI[13] == 1 && wfmPulseGDI[200] == 16383);
