/*
 * Builds, at compile time, one 128-point sample picture per level count by holding each of five
 * levels for its step's span of points. The static_assert keeps the five spans summing to kPoints,
 * so steps() fills every sample and never writes past the array.
 */
#pragma once
// The predefined-pattern view's pictures of the level steps: 128 points on the 0..16383
// scale in five steps of 25, 26, 26, 26 and 25 points, for 2, 3, 4 and 5 levels.
#include <array>
#include <cstdint>

namespace pattern_pictures {

inline constexpr int kPoints = 128;
inline constexpr std::array<int, 5> kStepPoints = {25, 26, 26, 26, 25};

struct LevelPicture {
  std::uint32_t points;
  std::array<std::uint16_t, kPoints> samples;
};

// Example: wfmprbs3level holds 16382 in samples 0-24, 1 in 25-50, 8192 in 51-76, 1 in 77-102 and
// 16382 in 103-127.
constexpr LevelPicture steps(const std::array<std::uint16_t, 5>& levels) {
  LevelPicture p{kPoints, {}};
  std::size_t at = 0;
  for (std::size_t step = 0; step < levels.size(); ++step)
    for (int i = 0; i < kStepPoints[step]; ++i) p.samples[at++] = levels[step];
  return p;
}

static_assert(kStepPoints[0] + kStepPoints[1] + kStepPoints[2] + kStepPoints[3] + kStepPoints[4] == kPoints);

}  // namespace pattern_pictures

inline constexpr pattern_pictures::LevelPicture wfmprbs2level = pattern_pictures::steps({16382, 1, 16383, 1, 16382});
inline constexpr pattern_pictures::LevelPicture wfmprbs3level = pattern_pictures::steps({16382, 1, 8192, 1, 16382});
inline constexpr pattern_pictures::LevelPicture wfmprbs4level = pattern_pictures::steps({16382, 10921, 5463, 1, 16382});
inline constexpr pattern_pictures::LevelPicture wfmprbs5level = pattern_pictures::steps({16382, 12286, 1, 8192, 4097});
