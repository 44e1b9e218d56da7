/*
 * Applies the shared offset rule: a value within the arbitrary-memory capacity replaces the
 * offset, and the old offset moves to prev.
 */
#include "firmware/instrument/CouplingOffset.h"

#include <cstdlib>

#include "firmware/waveunits/CArbWaveBase.h"

namespace coupling_offset {

std::uint16_t store(std::int32_t& offset, std::int32_t& prev, std::int32_t value) {
  // The value is widened to long long so that taking the magnitude of the most negative 32-bit
  // value cannot overflow.
  if (std::llabs(static_cast<long long>(value)) > static_cast<long long>(CArbWaveBase::GetArbMemCapacity())) return 2;
  if (value == offset) return 0;
  prev = offset;
  offset = value;
  return 1;
}

}  // namespace coupling_offset
