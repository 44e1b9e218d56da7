#pragma once
// The preview picture of the sequence screen: a sequenced waveform, three segments of
// different shapes played one after another with repeats, in 512 samples of 14 bits
// (0 to 16383, centre 8192), made when the program is compiled.
#include <array>
#include <cstdint>

inline constexpr int kSeqPicturePoints = 512;

extern const std::array<std::uint16_t, kSeqPicturePoints> dacwfmSeq;
