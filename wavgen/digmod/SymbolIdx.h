#pragma once
// One entry of a symbol map table, indexed by the masked symbol value.
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

struct SymbolIdx {
  uint32_t ConstellId = 0;  // point of the symbol; only the low 8 bits are used
  uint32_t ILevelId = 0;    // level of the in-phase value
  uint32_t QLevelId = 0;    // level of the quadrature value

  constexpr SymbolIdx() = default;
  constexpr SymbolIdx(uint32_t constellId, uint32_t iLevelId, uint32_t qLevelId)
      : ConstellId(constellId), ILevelId(iLevelId), QLevelId(qLevelId) {}
  friend constexpr bool operator==(const SymbolIdx&, const SymbolIdx&) = default;
};

}  // namespace KavorElectronics::WavGen::ModCore
