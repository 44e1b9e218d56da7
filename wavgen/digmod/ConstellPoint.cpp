/*
 * Normalizes each point: a negative magnitude is negated with 180 degrees added, then the phase is
 * folded, e.g. -90 becomes 270.
 */
#include "wavgen/digmod/ConstellPoint.h"

#include <cmath>

namespace KavorElectronics::WavGen::ModCore {

ConstellPoint::ConstellPoint(double magnitude, double argument) : Magnitude(magnitude), Argument(argument) {
  if (Magnitude < 0.0) {
    Magnitude = -Magnitude;
    Argument += 180.0;
  }
  Argument = Argument + std::floor(Argument / 360.0) * -360.0;
}

}  // namespace KavorElectronics::WavGen::ModCore
