#pragma once
// Decoders of the control trains of the two digital output pods. Each pod has four
// trains, told apart by their strobe register: the delay lines with the clock rate
// (141 bits), two level attenuators (16 bits) and the offset DACs (64 bits, two DAC
// frames). The first pod shifts its bits into 0x180 (data in bit 0), the second into
// 0x194 (data in bit 1).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fpga/serial_trains.h"

namespace platform::fpga {

enum class PodTrainKind : std::uint8_t { Delay, Attenuator, Offset };

struct PodTrainId {
  int pod = 0;  // 0 first, 1 second
  PodTrainKind kind = PodTrainKind::Delay;
  int attenuator = 0;  // Attenuator: 0 (lines 1-4, 6-9) or 1 (lines 5, 10-14)
};

// The pod train a strobe register closes, if any.
std::optional<PodTrainId> podTrainOf(std::uint16_t strobe);
// The strobe register of a pod train.
std::uint16_t podTrainStrobe(PodTrainId id);
// The data register of a pod (0x180, 0x194).
std::uint16_t podDataRegister(int pod);

inline constexpr std::size_t kPodDelayTrainBits = 141;
inline constexpr std::size_t kPodAttenTrainBits = 16;
inline constexpr std::size_t kPodOffsetTrainBits = 64;
inline constexpr int kPodLines = 14;

// First bit of line n's 10-bit delay code (least significant bit first), n = 1 .. 14.
inline constexpr std::array<std::uint16_t, kPodLines> kPodDelayBitOfLine = {111, 101, 71, 61, 41, 131, 121,
                                                                            91,  81,  51, 31, 21, 11,  1};
// Attenuator channel and offset-DAC address of line n, n = 1 .. 14.
inline constexpr std::array<std::uint16_t, kPodLines> kPodChannelOfLine = {2, 3, 6, 7, 1, 0, 1,
                                                                           4, 5, 0, 2, 3, 4, 5};

struct PodDelayTrain {
  std::uint8_t clockRate = 0;                    // bit 0: 1 DDR, 0 SDR
  std::array<std::uint16_t, kPodLines> codes{};  // codes[n - 1] of line n
};
PodDelayTrain decodePodDelayTrain(const SerialTrain& t);

struct PodAttenTrain {
  std::uint8_t code = 0;     // bits 0-7, least significant first
  std::uint8_t channel = 0;  // bits 8-10
  std::uint16_t value = 0;   // the 12 bits shifted out
};
PodAttenTrain decodePodAttenTrain(const SerialTrain& t);

struct PodDacFrame {
  std::uint8_t command = 0;  // frame bits 8-11, most significant first
  std::uint8_t address = 0;  // frame bits 12-15
  std::uint16_t data = 0;    // frame bits 16-27
};
struct PodOffsetTrain {
  PodDacFrame a;  // train bits 0-31: lines 5, 10-14
  PodDacFrame b;  // train bits 32-63: lines 1-4, 6-9
};
PodOffsetTrain decodePodOffsetTrain(const SerialTrain& t);

// One line of text for a pod train ("pod 0 delay: clock 1, lines ..."), or nothing for
// another train.
std::optional<std::string> describePodTrain(const SerialTrain& t);

}  // namespace platform::fpga
