/*
 * Generates one carrier cycle of samples for four shapes, and evaluates the periodic laws by
 * angle. WriteCycle guards its inputs, folds the phase into 0..360 and dispatches to a per-shape
 * writer. Sine and triangle take a quarter-wave path when n is a multiple of four and the phase is
 * zero: only the first quarter is computed and then mirrored, so the quarter points are exact.
 * Square and ramp rotate by a whole-sample offset. SineCycleValue repeats the sine writer's
 * branches for one index, so its result matches the writer's.
 */
#include "wavgen/digmod/WaveBuilder.h"

#include <cmath>

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// The four-way triangle law over one period, u in [0, 1).
double TriangleOfFraction(double u) {
  // The quarter points are 0.25 to 1, 0.5 to 0 and 0.75 to -1. Between them, 0.125 gives 0.5,
  // 0.625 gives -0.5 and 0.875 gives -0.5.
  if (u <= 0.25) return u * 4.0;
  if (u <= 0.5) return (0.5 - u) * 4.0;
  if (u <= 0.75) return (u - 0.5) * -4.0;
  return (u - 1.0) * 4.0;
}

// Fills the quarter-wave layout from v(1) .. v(q - 1).
template <class V>
void WriteQuarterWaves(double* buf, uint32_t n, V v) {
  const uint32_t q = n / 4;
  const uint32_t h = n / 2;
  buf[0] = 0.0;
  buf[q] = 1.0;
  buf[h] = 0.0;
  // 3 * n is computed in 64 bits, so it cannot overflow for n near the uint32_t limit.
  buf[static_cast<uint32_t>((3ull * n) / 4)] = -1.0;
  // Each v(i) fills four slots. With n = 8 and q = 2, v(1) goes to slots 1 and 3, and its negation
  // goes to slots 5 and 7.
  for (uint32_t i = 1; i < q; ++i) {
    const double x = v(i, q);
    buf[i] = x;
    buf[h - i] = x;
    buf[h + i] = -x;
    buf[n - i] = -x;
  }
}

bool QuarterWavePath(uint32_t n, double phase) { return n > 3 && n % 4 == 0 && phase == 0.0; }

// Rotation of square and ramp by whole samples: 0..n for a folded phase.
uint64_t SampleOffset(uint32_t n, double phase) {
  // This picks the nearest whole sample, with exact halves rounding down. Phase 90 with n = 10
  // gives floor(2.5 + 0.499999) = 2.
  const double k = std::floor((phase / 360.0) * n + 0.499999);
  // A NaN or negative result falls back to offset 0.
  if (!(k >= 0.0)) return 0;
  // A phase of 360 yields n, which the callers' modulo n turns back into 0.
  if (k >= static_cast<double>(n)) return n;
  return static_cast<uint64_t>(k);
}

}  // namespace

void WriteCycle(double* buf, uint32_t n, double phase, WaveShapeType shape) {
  if (n == 0 || buf == nullptr) return;
  if (n == 1) {
    buf[0] = 1.0;
    return;
  }
  if (!std::isfinite(phase)) phase = 0.0;
  // Folding shifts by whole turns: -90 becomes 270, and 360 becomes 0.
  phase = phase + std::floor(phase / 360.0) * -360.0;
  switch (shape) {
    case WaveShape::Sine:
      WriteSineCycle(buf, n, phase);
      break;
    case WaveShape::Square:
      WriteSquareCycle(buf, n, phase);
      break;
    case WaveShape::Triangle:
      WriteTriangleCycle(buf, n, phase);
      break;
    case WaveShape::Ramp:
      WriteRampCycle(buf, n, phase);
      break;
    default:
      break;  // no shape: the buffer keeps what it held
  }
}

double SineCycleValue(uint32_t n, double phase, uint32_t i) {
  if (n == 1) return 1.0;
  if (!std::isfinite(phase)) phase = 0.0;
  phase = phase + std::floor(phase / 360.0) * -360.0;
  if (QuarterWavePath(n, phase)) {
    const uint32_t q = n / 4;
    const uint32_t h = n / 2;
    const uint32_t t = static_cast<uint32_t>((3ull * n) / 4);
    const auto v = [q](uint32_t j) { return std::sin(j * (kHalfPi / q)); };
    if (i == 0 || i == h) return 0.0;
    if (i == q) return 1.0;
    if (i == t) return -1.0;
    if (i < q) return v(i);
    if (i < h) return v(h - i);
    if (i < t) return -v(i - h);
    return -v(n - i);
  }
  // This matches the writer's two-sample case exactly.
  if (n == 2) return i == 0 ? 1.0 : -1.0;
  const double step = kTwoPi / n;
  const double p = (phase * kPi) / 180.0;
  return std::sin(i * step + p);
}

void WriteSineCycle(double* buf, uint32_t n, double phase) {
  if (QuarterWavePath(n, phase)) {
    WriteQuarterWaves(buf, n, [](uint32_t i, uint32_t q) { return std::sin(i * (kHalfPi / q)); });
    return;
  }
  if (n == 2) {
    buf[0] = 1.0;
    buf[1] = -1.0;
    return;
  }
  const double step = kTwoPi / n;
  const double p = (phase * kPi) / 180.0;
  // This uses the same expression as SineCycleValue, so both produce identical bits.
  for (uint32_t i = 0; i < n; ++i) buf[i] = std::sin(i * step + p);
}

void WriteTriangleCycle(double* buf, uint32_t n, double phase) {
  if (QuarterWavePath(n, phase)) {
    WriteQuarterWaves(buf, n, [](uint32_t i, uint32_t q) { return static_cast<double>(i) / q; });
    return;
  }
  if (n == 2) {
    buf[0] = 1.0;
    buf[1] = -1.0;
    return;
  }
  for (uint32_t j = 0; j < n; ++j) {
    // The phase shift in turns is added and only the fractional part is kept; j/n + phase/360
    // stays below 2.
    const double x = static_cast<double>(j) / n + phase / 360.0;
    double whole;
    const double f = std::modf(x, &whole);
    buf[j] = TriangleOfFraction(f);
  }
}

void WriteSquareCycle(double* buf, uint32_t n, double phase) {
  const uint64_t offset = SampleOffset(n, phase);
  for (uint32_t i = 0; i < n; ++i) {
    // The offset and index are summed in 64 bits before the modulo. With n = 5, n/2 = 2, so
    // samples go +1, +1, -1, -1, -1.
    const uint64_t k = (offset + i) % n;
    buf[i] = k < n / 2 ? 1.0 : -1.0;
  }
}

void WriteRampCycle(double* buf, uint32_t n, double phase) {
  const uint64_t offset = SampleOffset(n, phase);
  for (uint32_t i = 0; i < n; ++i) {
    const double r = static_cast<double>((offset + i) % n) / n;
    // Maps 0..1 onto -1..+1; with n = 4 and offset 0 this gives -1, -0.5, 0, 0.5.
    buf[i] = (r + r) - 1.0;
  }
}

double SquareWave(double x) {
  double r = std::fmod(x, kTwoPi);
  // fmod keeps the sign of x, so a negative remainder is moved up by one period.
  if (r < 0) r += kTwoPi;
  // r equal to pi still gives +1.
  return r <= kPi ? 1.0 : -1.0;
}

double TriangleWave(double x) {
  double u = std::fmod(x, kTwoPi) / kTwoPi;
  if (u < 0) u += 1.0;
  return TriangleOfFraction(u);
}

double RampWave(double x) {
  double u = std::fmod(x, kTwoPi) / kTwoPi;
  if (u < 0) u += 1.0;
  return (u + u) - 1.0;
}

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
