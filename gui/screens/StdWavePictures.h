#pragma once
// The preview pictures of the standard waveforms: one period of each shape in 256
// samples of 14 bits (0 to 16383, centre 8192), made when the program is compiled. DC
// is 32 samples of 8192.
#include <array>
#include <cstdint>

inline constexpr int kStdPicturePoints = 256;
inline constexpr int kDcPicturePoints = 32;

using StdPicture = std::array<std::uint16_t, kStdPicturePoints>;

extern const StdPicture wfmSine;    // from 8192 up: 8192, 8393, 8594, ...
extern const StdPicture wfmTri;     // from 8192 up to 16383, down to 1, back up
extern const StdPicture wfmSquare;  // 1, then 16383 to the end of the first half, then 1
extern const StdPicture wfmRamp;    // rising from 1 to 16383
extern const StdPicture wfmSinc;    // four lobes on each side of the peak at sample 128
extern const StdPicture wfmGaus;    // a bell peaking at 16383 at sample 128
extern const StdPicture wfmExpU;    // rising exponential from 1 to 16383
extern const StdPicture wfmNoise;   // fixed pseudo-random values
extern const StdPicture wfmArb;     // a smooth curve of three harmonics from 8192 (user waveforms)
extern const std::array<std::uint16_t, kDcPicturePoints> wfmDC;
