#pragma once
// The result code of a numeric engine (ModCore::RetCode) as an error row. Every
// modulation object reports its engine's failures through this one table.
#include <cstdint>

namespace KavorElectronics::WavGen {

// RES_OK 0; ERR_FAIL 76; ERR_INVALIDARG and ERR_POINTER 123; ERR_NOTIMPL 116;
// ERR_OUTOFMEMORY 78; any other code (RES_INACCURTE included) 76.
uint16_t KeModRetCodeToErrNum(uint32_t code);

}  // namespace KavorElectronics::WavGen
