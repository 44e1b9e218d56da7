#pragma once
// The pattern generator unit of a part (one CPattGen, its table downloads and the items
// of the composed tables) and the manager of the two parts' units. The unit's share is
// the whole user area of the installed memory from table number 3 with system sequence
// 1000: a pattern build replaces the user's own segments.
#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/CWavGenUnitManag.h"
#include "wavgen/pattern/CPattGen.h"

using CPattGenUnit = CSingleGenUnit<KavorElectronics::WavGen::CPattGen, &KavorElectronics::WavGen::CPattGen::CopyInfo,
                                    kUnitTableDownloads | kUnitPatternItems>;
using CPattManag = CWavGenUnitManag<CPattGenUnit, kPattUnitShare>;
