#include "firmware/waveunits/CArbWaveBase.h"

#include "firmware/instrument/DevApi.h"

std::uint32_t CArbWaveBase::GetArbMemCapacity() { return dev_GetArbMemSize(); }
