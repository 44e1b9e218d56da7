/*
 * Turns a result code into a fixed English message for reports; each text is a string literal, so
 * callers never free it.
 */
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {

const char* RetCode::ToString(uint32_t code) {
  switch (code) {
    case RES_OK:
      return "Operation successful.";
    case ERR_NOTIMPL:
      return "Not implemented.";
    case ERR_POINTER:
      return "Invalid pointer.";
    case ERR_FAIL:
      return "Unspecified failure.";
    case ERR_CONFLICT:
      return "Settings conflict.";
    case ERR_OUTOFMEMORY:
      return "Not enough memory.";
    case ERR_INVALIDARG:
      return "Invalid argument(s).";
    // Any value not listed, success or failure, gets this one text, so different unlisted codes
    // cannot be told apart by it.
    default:
      return "Unknown RetCode.";  // RES_INACCURTE has no text of its own
  }
}

}  // namespace KavorElectronics::WavGen::ModCore
