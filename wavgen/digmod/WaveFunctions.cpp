/*
 * Selects the angle-to-sample function for a carrier shape. Sine goes through a local wrapper of
 * std::sin, and unknown shape ids get the constant-zero function.
 */
#include "wavgen/digmod/WaveFunctions.h"

#include <cmath>

#include "wavgen/digmod/WaveBuilder.h"

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {
namespace {

double SineWave(double x) { return std::sin(x); }

}  // namespace

double FlatWave(double /*x*/) { return 0.0; }

WaveFunction GetWaveFunction(WaveShapeType shape) {
  switch (shape) {
    case WaveShape::Sine:
      return &SineWave;
    case WaveShape::Square:
      return &SquareWave;
    case WaveShape::Triangle:
      return &TriangleWave;
    case WaveShape::Ramp:
      return &RampWave;
    default:
      return &FlatWave;
  }
}

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
