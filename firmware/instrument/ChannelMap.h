#pragma once
// Channel numbering: users number channels 1..4; the instrument has part 0 (user
// channels 1 and 2) and part 1 (user channels 3 and 4), each with channel-in-part 0 and
// 1, and the firmware channel is 2 x part + channel-in-part.
#include <array>
#include <cstdint>

struct SChannelPlace {
  std::uint16_t part;
  std::uint16_t chanInPart;
  std::uint16_t firmwareChannel;
};

// Indexed by user channel - 1.
inline constexpr std::array<SChannelPlace, 4> kUserChannelMap = {{
    {0, 1, 1},  // user 1
    {0, 0, 0},  // user 2
    {1, 1, 3},  // user 3
    {1, 0, 2},  // user 4
}};

constexpr bool isUserChannel(std::uint16_t ch) { return ch >= 1 && ch <= 4; }

// The user channel of a firmware channel 0..3.
constexpr std::uint16_t userChannelOfFirmware(std::uint16_t fw) {
  for (std::uint16_t u = 1; u <= 4; ++u) {
    if (kUserChannelMap[u - 1].firmwareChannel == fw) return u;
  }
  return 0;
}

static_assert(kUserChannelMap[0].firmwareChannel == 2 * kUserChannelMap[0].part + kUserChannelMap[0].chanInPart);
static_assert(kUserChannelMap[3].firmwareChannel == 2 * kUserChannelMap[3].part + kUserChannelMap[3].chanInPart);
