#pragma once
// Data source and format of a data transfer (who sent a table, in which layout).
#include <cstdint>

enum E_DatSrc : std::uint32_t {
  DAT_SRC_NATIVE = 1,  // the instrument's own format
  DAT_SRC_PC = 2,      // a remote computer's format
};
