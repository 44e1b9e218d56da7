#include "wavgen/digmod/CalcCwOffset.h"

#include <cmath>

#include "wavgen/core/NumericHelpers.h"

namespace KavorElectronics::WavGen::ModCore {

uint32_t CalcCwOffset(double phase, uint32_t cwLen) {
  if (cwLen == 0) return 0;
  double a = phase;
  if (a < 0 || a >= 360) a = NormalizeAngle(a);
  const double k = std::floor(cwLen * a / 360.0 + 0.5);
  // A folded phase gives 0..cwLen; anything else came from a non-finite phase.
  if (!(k >= 0) || !(k < 4294967296.0 * 2)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(k) % cwLen);
}

}  // namespace KavorElectronics::WavGen::ModCore
