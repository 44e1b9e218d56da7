/*
 * Runs Euclid with fmod on the absolute values, treating a remainder within a tolerance (epsilon
 * times the larger value) of zero or of the divisor as exact.
 */
#include "wavgen/core/GcdEvaluator.h"

#include <cmath>
#include <limits>
#include <utility>

namespace KavorElectronics::WavGen {

double GcdEvaluator<double>::operator()(double a, double b) const {
  if (!std::isfinite(a) || !std::isfinite(b)) return 0.0;
  a = std::fabs(a);
  b = std::fabs(b);
  if (a == 0.0) return b;
  if (b == 0.0) return a;
  if (a == b) return a;
  if (a < b) std::swap(a, b);
  const double tol = std::numeric_limits<double>::epsilon() * a;
  if (b <= tol || a >= 1e19) return 0.0;
  constexpr int kMaxSteps = 49;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double r = std::fabs(std::fmod(a, b));
    if (r <= tol || std::fabs(b - r) <= tol) {
      // When the divisor has shrunk to within 100 tolerances, an inexact remainder means noise
      // rather than a divisor.
      return (r != 0.0 && 100.0 * tol >= b) ? 0.0 : b;
    }
    a = b;
    b = r;
  }
  return 0.0;
}

}  // namespace KavorElectronics::WavGen
