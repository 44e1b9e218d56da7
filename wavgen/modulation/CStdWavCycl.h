#pragma once
// The cycle functions of the analog waves' carrier and modulating shapes, numbered as the
// generator's shape choices: 0 sine, 1 triangle, 2 square, 3 ramp; any other id is flat.
//
// Each shape has two forms:
// - a phase function of an angle x in radians (the carrier writer of the bare carrier);
// - an index function of a point i of one tabulated cycle of CycleLen points (AM, FM,
//   sweep and chirp); the sine comes from SineSamples.
// Over one cycle the triangle rises from 0 to +1, falls to -1 and rises back to 0; the
// square is +1 up to and including the half-cycle point, then -1; the ramp rises from -1
// to +1.
#include <array>
#include <cstdint>

namespace KavorElectronics::WavGen {

class CStdWavCycl {
 public:
  using PhaseFunc = double (*)(double x);
  using IndexFunc = double (*)(uint32_t i);

  static constexpr uint32_t CycleLen = 8192;
  // sin(2 pi i / CycleLen) rounded to 8 decimal places, built once at start-up; the
  // second half is the negated first, so entry CycleLen / 2 is -0.0.
  static const std::array<double, CycleLen> SineSamples;

  virtual ~CStdWavCycl() = default;

  // Phase functions.
  static double Sine(double x);
  static double Triangle(double x);
  static double Square(double x);
  static double Ramp(double x);
  static double Flat(double x);

  // Index functions (i taken modulo the cycle).
  static double SinWav(uint32_t i) { return SineSamples[i % CycleLen]; }
  static double TringWav(uint32_t i) { return TriangleOfQuarters(4.0 * CycleFraction(i)); }
  static double SquarWav(uint32_t i) { return CycleFraction(i) <= 0.5 ? 1.0 : -1.0; }
  static double RampWav(uint32_t i) { return 2.0 * CycleFraction(i) - 1.0; }
  static double FlatWav(uint32_t) { return 0.0; }

  // f(i) for the index functions above without a call, so that the writers' loops keep
  // their state in registers; any other function counts as flat.
  static double Eval(IndexFunc f, uint32_t i) {
    if (f == &SinWav) return SinWav(i);
    if (f == &TringWav) return TringWav(i);
    if (f == &SquarWav) return SquarWav(i);
    if (f == &RampWav) return RampWav(i);
    return 0.0;
  }

  // Position within the tabulated cycle as a fraction in [0, 1): fmod(i / 8192, 1), exact
  // (the division by a power of two and the remainder are exact).
  static double CycleFraction(uint32_t i) { return static_cast<double>(i % CycleLen) / CycleLen; }
  // The triangle over u in quarter cycles [0, 4).
  static double TriangleOfQuarters(double u) {
    if (u <= 1.0) return u;
    if (u <= 3.0) return 2.0 - u;
    return u - 4.0;
  }

  // Selectors by shape id; an unknown id gives the flat function.
  static PhaseFunc GetCwFunc(uint32_t shape);
  static PhaseFunc GetMwFunc(uint32_t shape) { return GetCwFunc(shape); }
  static IndexFunc GetWavCwSampFunc(uint32_t shape);
  static IndexFunc GetWavMwSampFunc(uint32_t shape) { return GetWavCwSampFunc(shape); }
};

}  // namespace KavorElectronics::WavGen
