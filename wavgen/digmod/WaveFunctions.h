#pragma once
// The sample function of each carrier shape, for writers that compute every sample from
// its own phase (in radians, one period 2 pi): 0 sine, 1 square, 2 triangle, 3 ramp; any
// other shape id gives the flat function.
#include "wavgen/core/WaveShapeType.h"

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {

using WaveFunction = double (*)(double);

WaveFunction GetWaveFunction(WaveShapeType shape);
// 0.0 for every x.
double FlatWave(double x);

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
