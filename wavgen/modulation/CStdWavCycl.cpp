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
  for (uint32_t i = 0; i < kHalf; ++i) {
    const double s = std::sin(kTwoPi * static_cast<double>(i) / CStdWavCycl::CycleLen);
    t[i] = std::round(s * 1e8) / 1e8;
    t[i + kHalf] = -t[i];
  }
  return t;
}

// Position within the tabulated cycle as a fraction in [0, 1).
// (fmod(i / 8192, 1): the division by a power of two and the remainder are exact.)
double CycleFraction(uint32_t i) {
  return static_cast<double>(i % CStdWavCycl::CycleLen) / CStdWavCycl::CycleLen;
}

// fmod(x, 2 pi), the same bits, faster for the writers' non-negative phases.
double FmodTwoPi(double x) { return x >= 0.0 ? ExactFmod(x, kTwoPi) : std::fmod(x, kTwoPi); }

// The triangle over u in quarter cycles [0, 4).
double TriangleOfQuarters(double u) {
  if (u <= 1.0) return u;
  if (u <= 3.0) return 2.0 - u;
  return u - 4.0;
}

}  // namespace

const std::array<double, CStdWavCycl::CycleLen> CStdWavCycl::SineSamples = MakeSineSamples();

double CStdWavCycl::Sine(double x) { return std::sin(x); }
double CStdWavCycl::Triangle(double x) { return TriangleOfQuarters(FmodTwoPi(x) / (std::numbers::pi / 2.0)); }
double CStdWavCycl::Square(double x) { return FmodTwoPi(x) <= std::numbers::pi ? 1.0 : -1.0; }
double CStdWavCycl::Ramp(double x) { return FmodTwoPi(x) / std::numbers::pi - 1.0; }
double CStdWavCycl::Flat(double) { return 0.0; }

double CStdWavCycl::TringWav(uint32_t i) { return TriangleOfQuarters(4.0 * CycleFraction(i)); }
double CStdWavCycl::SquarWav(uint32_t i) { return CycleFraction(i) <= 0.5 ? 1.0 : -1.0; }
double CStdWavCycl::RampWav(uint32_t i) { return 2.0 * CycleFraction(i) - 1.0; }
double CStdWavCycl::FlatWav(uint32_t) { return 0.0; }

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
