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
  static double TringWav(uint32_t i);
  static double SquarWav(uint32_t i);
  static double RampWav(uint32_t i);
  static double FlatWav(uint32_t i);

  // f(i), with the sine (the usual shape) read from the table without a call.
  static double Eval(IndexFunc f, uint32_t i) { return f == &SinWav ? SinWav(i) : f(i); }

  // Selectors by shape id; an unknown id gives the flat function.
  static PhaseFunc GetCwFunc(uint32_t shape);
  static PhaseFunc GetMwFunc(uint32_t shape) { return GetCwFunc(shape); }
  static IndexFunc GetWavCwSampFunc(uint32_t shape);
  static IndexFunc GetWavMwSampFunc(uint32_t shape) { return GetWavCwSampFunc(shape); }
};

}  // namespace KavorElectronics::WavGen
