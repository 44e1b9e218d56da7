#pragma once
// The description of a setup archive operation: its kind (0 store, 1 restore, 2 read the
// archive info, 3 delete), content option (0 for kinds 2 and 3), cell (0 the power-up
// setup) and the wave bytes it moves (0 while not known, or none).
#include <cstdint>

#include "firmware/storage/OprInf.h"

class SetupOpInf : public OprInf {
 public:
  SetupOpInf(std::int32_t type, std::uint16_t option, std::uint16_t cell, std::uint32_t waveBytes)
      : setupOpType(type), option(option), cell(cell), waveBytes(waveBytes) {}

  std::int32_t setupOpType;
  std::uint16_t option;
  std::uint16_t cell;
  std::uint32_t waveBytes;
};
