#pragma once
// Argument records of the front panel's table write and read; header-only, so that the
// front-panel shell and the PC control use them without the instrument.
#include <cstdint>

#include "firmware/instrument/E_DatSrc.h"

// A table to write: count items of itemSize bytes in the given format.
struct S_TblWrArgs {
  std::uint16_t type = 0;  // DataDownloadType
  const void* data = nullptr;
  std::uint32_t count = 0;
  std::uint32_t itemSize = 0;
  E_DatSrc source = DAT_SRC_NATIVE;
};

// A table to read into the caller's buffer; count and itemSize are written back.
struct S_TblRdArgs {
  std::uint16_t type = 0;  // DataDownloadType
  E_DatSrc source = DAT_SRC_NATIVE;
  void* buffer = nullptr;
  std::uint32_t bufferSize = 0;
  std::uint32_t count = 0;
  std::uint32_t itemSize = 0;
};
