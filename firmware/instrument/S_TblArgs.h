#pragma once
// Argument records of the front panel's table write and read (the front panel builds
// them without the executor's headers).
#include <cstdint>

// Data source and format of a data transfer.
enum E_DatSrc : std::uint32_t {
  DAT_SRC_NATIVE = 1,  // the instrument's own format
  DAT_SRC_PC = 2,      // a remote computer's format
};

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
