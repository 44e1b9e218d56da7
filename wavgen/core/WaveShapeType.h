#pragma once
// Carrier shape id of the engines: 0 sine, 1 square, 2 triangle, 3 ramp. Any other value
// is no shape (the cycle writer writes nothing for it, the shape function is flat). This
// is not the order of the generators' shape choices (sine, triangle, square, ramp).
#include <cstdint>

namespace KavorElectronics::WavGen {

using WaveShapeType = uint32_t;

namespace WaveShape {
inline constexpr WaveShapeType Sine = 0;
inline constexpr WaveShapeType Square = 1;
inline constexpr WaveShapeType Triangle = 2;
inline constexpr WaveShapeType Ramp = 3;
}  // namespace WaveShape

}  // namespace KavorElectronics::WavGen
