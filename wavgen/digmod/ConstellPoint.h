#pragma once
// One constellation point: a relative magnitude (never negative) and a phase in degrees.
namespace KavorElectronics::WavGen::ModCore {

struct ConstellPoint {
  double Magnitude = 0.0;
  double Argument = 0.0;

  ConstellPoint() = default;
  // A negative magnitude becomes its absolute value with 180 degrees added; the phase is
  // brought into [0, 360) (a tiny negative phase such as -1e-20 rounds to 360.0).
  ConstellPoint(double magnitude, double argument);
};

}  // namespace KavorElectronics::WavGen::ModCore
