#pragma once
// The digital pulse generator unit of a part (one CDPulseGen, no extras) and the manager
// of the two parts' units. The unit's share: 16,000,400 points of the user area from
// table number 3 with system sequence 1001 (a pulse build replaces the user's segments).
#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/CWavGenUnitManag.h"
#include "wavgen/pattern/CDPulseGen.h"

using CDPulsGenUnit = CSingleGenUnit<KavorElectronics::WavGen::CDPulseGen, &KavorElectronics::WavGen::CDPulseGen::CopyInfo>;
using CDPulsManag = CWavGenUnitManag<CDPulsGenUnit, kDPulsUnitShare>;
