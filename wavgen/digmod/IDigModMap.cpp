/*
 * Derives the smallest all-ones bit mask, at most eight bits wide, that covers the highest symbol
 * index n - 1; zero entries count as one.
 */
#include "wavgen/digmod/IDigModMap.h"

namespace KavorElectronics::WavGen::ModCore {

uint8_t IDigModMap::GetSymbolMask(uint32_t numOfSymbols) {
  const uint32_t n = numOfSymbols != 0 ? numOfSymbols : 1;
  uint32_t mask = 1;
  for (int i = 0; i < 7 && mask < n - 1; ++i) mask = mask * 2 + 1;
  return static_cast<uint8_t>(mask);
}

}  // namespace KavorElectronics::WavGen::ModCore
