#pragma once
// The sample laws of the four carrier shapes (WaveShapeType: 0 sine, 1 square, 2 triangle,
// 3 ramp). Cycle writers fill a caller's buffer with one carrier cycle started at a phase
// in degrees; WriteCycle has the signature CWaveCycleBuff::Build expects. Wave functions
// map an angle in radians to a sample of period 2 pi. All values lie in -1..+1.
#include <cstdint>

#include "wavgen/core/WaveShapeType.h"

namespace KavorElectronics::WavGen::ModCore::WaveBuilder {

// Nothing for n = 0 or a null buffer; n = 1 gives 1.0 for every shape. The phase is
// folded into 0..360 (a phase that is not finite counts as 0); a shape other than 0..3
// writes nothing.
void WriteCycle(double* buf, uint32_t n, double phase, WaveShapeType shape);

// Sample i (< n) of the sine cycle WriteCycle(buf, n, phase, sine) writes, bit for bit,
// without the rest of the cycle: for a writer that needs only a few samples of a cycle.
double SineCycleValue(uint32_t n, double phase, uint32_t i);

// The writers expect a folded phase (0 <= phase <= 360).
// Sine and triangle with n a multiple of 4 (above 3) and phase exactly 0 are written by
// quarter waves: exact quarter points and an exactly odd-symmetric cycle.
void WriteSineCycle(double* buf, uint32_t n, double phase);
void WriteSquareCycle(double* buf, uint32_t n, double phase);
void WriteTriangleCycle(double* buf, uint32_t n, double phase);
void WriteRampCycle(double* buf, uint32_t n, double phase);

// +1.0 for 0 <= x mod 2 pi <= pi, else -1.0.
double SquareWave(double x);
// 0 at 0, +1 at a quarter period, 0 at half, -1 at three quarters.
double TriangleWave(double x);
// Rising from -1 at 0 to just below +1.
double RampWave(double x);

}  // namespace KavorElectronics::WavGen::ModCore::WaveBuilder
