#pragma once
// Stores one sample as a 16-bit little-endian word, the layout of the download buffers.
#include <bit>
#include <cstdint>
#include <cstring>

namespace KavorElectronics::WavGen {

inline void StoreSampleLE(uint16_t* slot, uint16_t sample) {
  if constexpr (std::endian::native == std::endian::big) {
    sample = static_cast<uint16_t>((sample >> 8) | (sample << 8));
  }
  std::memcpy(slot, &sample, sizeof sample);
}

}  // namespace KavorElectronics::WavGen
