#pragma once
// The tables owned by the generator units of a part (the pattern tables and the modulation
// tables): which generator mode's unit takes a table type, the request a changed table
// raises, the row of a refusal the unit gave no row for, and where the doubles of a row
// lie, whose two 32-bit words the instrument's own format holds in the other order.
#include <cstdint>

#include "firmware/instrument/SUPDATE_FLAG.h"

class CWavGenUnit;

struct SGenUnitTable {
  std::uint16_t funcMode;    // the generator mode whose unit owns the table
  SUpdateRequest request;    // raised when the unit's table changed
  std::uint16_t refusedRow;  // a refusal without a row of the unit's own
  std::uint8_t firstDouble;  // offset of the first double in a row
  std::uint8_t doubles;      // doubles per row, one after the other (0: no conversion)
};

// The table of `type`; null for a type that no generator unit owns.
const SGenUnitTable* genUnitTable(std::uint16_t type);

// Hands `length` bytes to the unit for user `channel` (native: the instrument's word
// order). A change raises the table's request in `flags`. The error row, 0 for none.
std::uint16_t writeGenUnitTable(const SGenUnitTable& table, CWavGenUnit& unit, std::uint16_t channel,
                                std::uint16_t type, const void* data, std::uint32_t length, bool native,
                                SUPDATE_FLAG& flags);

// Copies `rows` rows of `rowSize` bytes from `src` to `dst` with the two 32-bit words of
// each double of a row swapped: between a PC's order, in which the generators keep their
// tables on this machine, and the instrument's own order (high word first).
void copyRowsWordsSwapped(const SGenUnitTable& table, const std::uint8_t* src, std::uint8_t* dst, std::uint32_t rows,
                   std::uint32_t rowSize);
