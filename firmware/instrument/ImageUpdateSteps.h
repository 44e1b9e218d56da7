#pragma once
// The parts of the hardware update that are more than a call or two: the amplitude and
// offset of one output, the coherent segment and sequence switches of a running part,
// and the set-device handshake with a coupled instrument. Each acts on the image it is
// given and is called by CImageInstr::doUpdateHardware only.
#include <array>
#include <cstdint>

#include "firmware/instrument/ErrorRows.h"

class CImageInstr;
struct SUPDATE_FLAG;

namespace image_update {

using instrument_rows::kRowSettingsConflict;

// Amplitude and offset of channel-in-part k of part p in function mode fm: the output's
// numbers computed and written; row 16 (the pending pair restored by the output) when
// the output refuses the pair, else 0. A standard DC wave plays at 0.1 V with its level
// as the offset, unchecked.
std::uint16_t applyAmplOffs(CImageInstr& img, std::uint16_t p, std::uint16_t k, std::uint16_t fm);

// The active user segment handed to the running part as one coherent record: of part p
// alone, or of both parts (part 0's run mode deciding the burst). False when the active
// segment has no entry (nothing written).
bool coherentSegSwitch(CImageInstr& img, std::uint16_t p, bool both);

// The start lines of the parts' active sequences (part 0, part 1).
std::array<std::uint32_t, 2> activeSeqStartLines(const CImageInstr& img);
// The active sequence's start line handed to the running part: of part p alone, or of
// both parts. A line above 65535 is logged and written truncated to 16 bits.
void coherentSeqSwitch(CImageInstr& img, std::uint16_t p, bool both, const std::array<std::uint32_t, 2>& lines);

// The re-programming of both coupled parts, paced by the inter-instrument handshake
// (3.80 of part 1); `flags` are part 1's requests.
void coupledSetDevice(CImageInstr& img, SUPDATE_FLAG& flags);
// The enable step of the handshake (5.80).
void xinstEnableStep(CImageInstr& img);

}  // namespace image_update
