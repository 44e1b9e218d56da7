/*
 * Builds the tabulated sine cycle once at start-up and gives each shape's phase function, which
 * first reduces its angle to one cycle, plus the selectors that map a shape id to a function
 * pointer.
 */
#include "wavgen/modulation/CStdWavCycl.h"

#include <cmath>
#include <numbers>

#include "wavgen/modulation/ExactFmod.h"

namespace KavorElectronics::WavGen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::array<double, CStdWavCycl::CycleLen> MakeSineSamples() {
  std::array<double, CStdWavCycl::CycleLen> t{};
  constexpr uint32_t kHalf = CStdWavCycl::CycleLen / 2;
  // Only half the cycle is computed; the other half is its exact negation.
  for (uint32_t i = 0; i < kHalf; ++i) {
    const double s = std::sin(kTwoPi * static_cast<double>(i) / CStdWavCycl::CycleLen);
    // Rounding to 8 decimals makes the quarter-cycle point i = 2048 exactly 1.0.
    t[i] = std::round(s * 1e8) / 1e8;
    t[i + kHalf] = -t[i];
  }
  return t;
}

// fmod(x, 2 pi), the same bits, faster for the writers' non-negative phases.
double FmodTwoPi(double x) { return x >= 0.0 ? ExactFmod(x, kTwoPi) : std::fmod(x, kTwoPi); }


}  // namespace

const std::array<double, CStdWavCycl::CycleLen> CStdWavCycl::SineSamples = MakeSineSamples();

double CStdWavCycl::Sine(double x) { return std::sin(x); }
// The reduced angle over pi/2 is in quarter cycles: x = 3 pi / 2 gives u = 3 and so -1.
double CStdWavCycl::Triangle(double x) { return CStdWavCycl::TriangleOfQuarters(FmodTwoPi(x) / (std::numbers::pi / 2.0)); }
double CStdWavCycl::Square(double x) { return FmodTwoPi(x) <= std::numbers::pi ? 1.0 : -1.0; }
// x = 0 gives -1, x = pi gives 0, and angles just below 2 pi approach +1.
double CStdWavCycl::Ramp(double x) { return FmodTwoPi(x) / std::numbers::pi - 1.0; }
double CStdWavCycl::Flat(double) { return 0.0; }


CStdWavCycl::PhaseFunc CStdWavCycl::GetCwFunc(uint32_t shape) {
  switch (shape) {
    case 0: return &Sine;
    case 1: return &Triangle;
    case 2: return &Square;
    case 3: return &Ramp;
    default: return &Flat;
  }
}

CStdWavCycl::IndexFunc CStdWavCycl::GetWavCwSampFunc(uint32_t shape) {
  switch (shape) {
    case 0: return &SinWav;
    case 1: return &TringWav;
    case 2: return &SquarWav;
    case 3: return &RampWav;
    default: return &FlatWav;
  }
}

}  // namespace KavorElectronics::WavGen
