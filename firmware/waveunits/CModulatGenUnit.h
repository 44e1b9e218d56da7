#pragma once
// The modulation unit of a part (its modulation generator over the part's modulation area:
// 16,000,000 points from segment 32010, 1000 segments, system sequence 1002) and the
// manager of the two parts' units (image member m_modulat).
#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/CWavGenUnitManag.h"
#include "wavgen/modulation/CModulatGen.h"

using CModulatGenUnit = CSingleGenUnit<KavorElectronics::WavGen::CModulatGen, &KavorElectronics::WavGen::CModulatGen::Copy,
                                       kUnitIqCompatInit | kUnitTableDownloads>;
using CModulatManag = CWavGenUnitManag<CModulatGenUnit, kModulatUnitShare>;
