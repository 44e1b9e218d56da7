// The standard waveforms' preview pictures, computed at compile time.
#include "gui/screens/StdWavePictures.h"

#include "gui/screens/PictureMath.h"

namespace {

using picture_math::expOf;
using picture_math::kCentre;
using picture_math::kPi;
using picture_math::kTop;
using picture_math::sample;
using picture_math::sinOf;

template <class F>
constexpr StdPicture picture(F f) {
  StdPicture p{};
  for (int i = 0; i < kStdPicturePoints; ++i) p[static_cast<std::size_t>(i)] = sample(f(i));
  return p;
}

constexpr double kSteps = kStdPicturePoints;

constexpr StdPicture kSine = picture([](int i) { return kCentre + (kTop - kCentre) * sinOf(2 * kPi * i / kSteps); });

constexpr StdPicture kTri = picture([](int i) {
  if (i < 64) return kCentre + (kTop - kCentre) * i / 64.0;
  if (i < 192) return kTop - (kTop - 1) * (i - 64) / 128.0;
  return 1 + (kCentre - 1) * (i - 192) / 64.0;
});

constexpr StdPicture kSquare = picture([](int i) { return i == 0 || i >= kStdPicturePoints / 2 ? 1.0 : kTop; });

constexpr StdPicture kRamp = picture([](int i) { return 1 + (kTop - 1) * i / (kSteps - 1); });

// Four zeros on each side of the peak; the lowest lobe stays above 1400.
constexpr double kSincBase = 4096.0;
constexpr StdPicture kSinc = picture([](int i) {
  const double x = (i - 128) * 4 * kPi / 128.0;
  const double s = i == 128 ? 1.0 : sinOf(x) / x;
  return kSincBase + (kTop - kSincBase) * s;
});

constexpr double kBellWidth = 32.0;  // samples of one standard deviation
constexpr StdPicture kGaus = picture([](int i) {
  const double d = (i - 128) / kBellWidth;
  return 1 + (kTop - 1) * expOf(-0.5 * d * d);
});

constexpr double kExpRate = 4.0;  // e^4 from the first sample to the last
constexpr StdPicture kExpU =
    picture([](int i) { return 1 + (kTop - 1) * (expOf(kExpRate * i / (kSteps - 1)) - 1) / (expOf(kExpRate) - 1); });

// A linear congruential generator from a fixed seed: the same noise on every build.
constexpr StdPicture noise() {
  StdPicture p{};
  std::uint32_t state = 0x5730D;
  for (auto& v : p) {
    state = state * 1103515245u + 12345u;
    v = static_cast<std::uint16_t>(1 + (state >> 8) % 16383u);
  }
  return p;
}

// The arbitrary-waveform screen's picture of "some user waveform": three harmonics of
// falling size, so it starts at the centre and stays inside the 14 bits.
constexpr StdPicture kArb = picture([](int i) {
  const double x = 2 * kPi * i / kSteps;
  return kCentre + 5000 * sinOf(x) - 2000 * sinOf(2 * x) + 1000 * sinOf(3 * x);
});

constexpr std::array<std::uint16_t, kDcPicturePoints> dc() {
  std::array<std::uint16_t, kDcPicturePoints> p{};
  for (auto& v : p) v = 8192;
  return p;
}

static_assert(kSine[0] == 8192 && kSine[1] == 8393 && kSine[2] == 8594 && kSine[64] == 16383);
static_assert(kSquare[0] == 1 && kSquare[1] == 16383 && kSquare[127] == 16383 && kSquare[128] == 1);
static_assert(kRamp[0] == 1 && kRamp[255] == 16383);
static_assert(kGaus[128] == 16383 && kSinc[128] == 16383);
static_assert(kArb[0] == 8192);
static_assert(kExpU[0] == 1 && kExpU[255] == 16383);

}  // namespace

const StdPicture wfmSine = kSine;
const StdPicture wfmTri = kTri;
const StdPicture wfmSquare = kSquare;
const StdPicture wfmRamp = kRamp;
const StdPicture wfmSinc = kSinc;
const StdPicture wfmGaus = kGaus;
const StdPicture wfmExpU = kExpU;
const StdPicture wfmNoise = noise();
const StdPicture wfmArb = kArb;
const std::array<std::uint16_t, kDcPicturePoints> wfmDC = dc();
