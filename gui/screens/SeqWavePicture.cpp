// The sequenced waveform of the sequence screen's preview. The steps: a two-cycle
// sine-like segment (128 samples) twice, a triangle (64) once, a square (64) twice and a
// pause at the centre (64): 512 samples.
#include "gui/screens/SeqWavePicture.h"

#include <cstddef>

namespace {

constexpr int kCentre = 8192;
constexpr int kSwing = 8191;  // 1 .. 16383
using Picture = std::array<std::uint16_t, kSeqPicturePoints>;

// A smooth bump per half cycle: 4x(1 - x), positive then negative, `cycles` in `n`.
constexpr int wave(int i, int n, int cycles) {
  const int half = n / (2 * cycles);
  const int k = i % half;
  const int bump = 4 * kSwing * k * (half - k) / (half * half);
  return (i / half) % 2 == 0 ? kCentre + bump : kCentre - bump;
}

constexpr int triangle(int i, int n) {
  const int quarter = n / 4;
  if (i < quarter) return kCentre + kSwing * i / quarter;
  if (i < 3 * quarter) return kCentre + kSwing - kSwing * (i - quarter) / quarter;
  return kCentre - kSwing + kSwing * (i - 3 * quarter) / quarter;
}

constexpr int square(int i, int n) { return i < n / 2 ? kCentre + kSwing : kCentre - kSwing; }

struct Step {
  int shape;  // 0 wave, 1 triangle, 2 square, 3 pause
  int length;
  int repeats;
};
constexpr std::array<Step, 4> kSteps = {{{0, 128, 2}, {1, 64, 1}, {2, 64, 2}, {3, 64, 1}}};

constexpr Picture makePicture() {
  Picture p{};
  std::size_t at = 0;
  for (const Step& step : kSteps)
    for (int r = 0; r < step.repeats; ++r)
      for (int i = 0; i < step.length; ++i) {
        int v = kCentre;
        if (step.shape == 0) v = wave(i, step.length, 2);
        if (step.shape == 1) v = triangle(i, step.length);
        if (step.shape == 2) v = square(i, step.length);
        p[at++] = static_cast<std::uint16_t>(v);
      }
  return p;
}

constexpr Picture kPicture = makePicture();
static_assert(kPicture[0] == kCentre && kPicture[16] == kCentre + kSwing && kPicture[48] == kCentre - kSwing, "the wave starts at the centre, peaks");
static_assert(kPicture[256 + 16] == kCentre + kSwing && kPicture[320] == kCentre + kSwing, "triangle, square");
static_assert(kPicture[511] == kCentre, "the pause ends the picture");

}  // namespace

const std::array<std::uint16_t, kSeqPicturePoints> dacwfmSeq = kPicture;
