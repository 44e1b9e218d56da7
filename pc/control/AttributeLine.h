#pragma once
// The SCPI line of an attribute write or read: the short header of the command id, then
// its values (a blank before the first, commas between the others), and for a read the
// query mark.
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/ScpiTables.h"

namespace pc {

inline constexpr unsigned kMaxAttValues = 8;

struct ScpiHeader {
  std::string text;              // short form, ":OUTP:STAT"
  unsigned short meta = 0;       // access and parameter count (CInvParserTable)
  const CMD_INF* info = nullptr;  // parameter descriptors, null when the command has none
};

// The header of a command id from the keyword tree; nothing when the id has none.
std::optional<ScpiHeader> LookUpScpiHeader(std::uint16_t cmdId);

// Appends the values to the header into `line`: 0, or the row that refuses the line (115
// a header or line that does not fit or a value that cannot be formatted, or values
// without descriptors; 18 a value that may not go on the wire). A command without
// parameters is its header alone, whatever values come with it. With `query` the line
// ends in " ?", or in nothing more when the header already ends in '?'.
std::uint16_t BuildAttributeLine(const ScpiHeader& header, std::uint16_t cmdId, const _ALL_TYPE_* values,
                                 unsigned count, bool query, std::string& line);

}  // namespace pc
