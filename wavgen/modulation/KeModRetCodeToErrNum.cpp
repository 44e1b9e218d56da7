/*
 * Turns a numeric engine's result code into the error row a modulation object reports, with a
 * single switch whose default sends every unlisted code to the build-error row.
 */
#include "wavgen/modulation/KeModRetCodeToErrNum.h"

#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/ModErrRows.h"

namespace KavorElectronics::WavGen {

uint16_t KeModRetCodeToErrNum(uint32_t code) {
  using ModCore::RetCode;
  switch (code) {
    case RetCode::RES_OK:
      return ModRow::kOk;
    // A bad argument and a bad pointer give the caller the same illegal-argument row.
    case RetCode::ERR_INVALIDARG:
    case RetCode::ERR_POINTER:
      return ModRow::kIllegalArgument;
    case RetCode::ERR_NOTIMPL:
      return ModRow::kNotImplemented;
    case RetCode::ERR_OUTOFMEMORY:
      return ModRow::kOutOfMemory;
    default:
      return ModRow::kBuildError;  // ERR_FAIL, ERR_CONFLICT, RES_INACCURTE and unknown codes
  }
}

}  // namespace KavorElectronics::WavGen
