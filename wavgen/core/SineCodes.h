#pragma once
// DAC codes of a sine at consecutive points x(n) = n * step + phase, exactly those the
// library's sine gives, at a fraction of its cost.
//
// The sines of a block of points come from the sine and cosine at the block's start and a
// table of the step's multiples (independent products, which the compiler vectorises); the
// block start advances by rotation and takes the library's sine and cosine afresh every
// kAnchorBlocks blocks, so a value differs from the library's sine of the rounded argument
// by far less than 1e-10. A code is the truncation (toward zero) of a level continuous in
// the sine: a level farther than kGuard from a whole number truncates as the exact one
// would; the few closer ones take the exact code.
#include <algorithm>
#include <cmath>
#include <math.h>  // sincos
#include <cstdint>

namespace KavorElectronics::WavGen {

struct SineCodes {
  static constexpr uint32_t kBlock = 32;
  static constexpr uint32_t kAnchorBlocks = 32;
  static constexpr double kGuard = 1e-6;

  // Codes of the points first .. first + count - 1 into out. level(sine) is the value a
  // code truncates (its integer part must fit 32 bits), exact(n) the code of point n from
  // the library's sine.
  template <class Level, class Exact>
  static void Write(uint16_t* out, uint32_t count, uint32_t first, double step, double phase, Level&& level,
                    Exact&& exact) {
    if (count == 0) return;
    const uint32_t k = std::min(count, kBlock);
    // sin and cos of 0 .. k steps.
    double sk[kBlock + 1];
    double ck[kBlock + 1];
    sk[0] = 0.0;
    ck[0] = 1.0;
    double sd = 0.0;
    double cd = 1.0;
    ::sincos(step, &sd, &cd);
    for (uint32_t j = 1; j <= k; ++j) {
      sk[j] = sk[j - 1] * cd + ck[j - 1] * sd;
      ck[j] = ck[j - 1] * cd - sk[j - 1] * sd;
    }
    double s0 = 0.0;
    double c0 = 1.0;
    uint32_t n = first;
    for (uint32_t block = 0; count > 0; ++block) {
      if (block % kAnchorBlocks == 0) {
        ::sincos(static_cast<double>(n) * step + phase, &s0, &c0);
      }
      const uint32_t m = std::min(count, k);
      // Separate simple loops, so that each vectorises.
      double lv[kBlock];
      int32_t t[kBlock];
      for (uint32_t j = 0; j < m; ++j) lv[j] = level(s0 * ck[j] + c0 * sk[j]);
      for (uint32_t j = 0; j < m; ++j) t[j] = static_cast<int32_t>(lv[j]);
      int32_t near = 0;
      for (uint32_t j = 0; j < m; ++j) {
        const double f = lv[j] - static_cast<double>(t[j]);
        near |= static_cast<int32_t>(f < kGuard) | static_cast<int32_t>(f > 1.0 - kGuard);
      }
      for (uint32_t j = 0; j < m; ++j) out[j] = static_cast<uint16_t>(t[j]);
      if (near != 0) {
        for (uint32_t j = 0; j < m; ++j) {
          const double f = lv[j] - static_cast<double>(t[j]);
          if (f < kGuard || f > 1.0 - kGuard) out[j] = exact(n + j);
        }
      }
      const double s1 = s0 * ck[k] + c0 * sk[k];
      c0 = c0 * ck[k] - s0 * sk[k];
      s0 = s1;
      out += m;
      n += m;
      count -= m;
    }
  }
};

}  // namespace KavorElectronics::WavGen
