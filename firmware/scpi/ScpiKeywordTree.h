#pragma once
// Matching SCPI header text against the keyword tree.
//
// The walk works on a prepared message (upper case outside quotes; every header opened
// by ':' or '*', a relative header having had a ':' put in front of it). Its results
// depend on the order of the table: an absolute header is searched among the root rows
// and their descendants in table order, optional keywords that were left out are
// stepped into, and a relative header is searched forward from the row of the previous
// command of the message (the context row).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firmware/scpi/ScpiTables.h"

namespace scpi {

// Parser error ids produced by the header walk.
inline constexpr uint16_t kErrInvalidSeparator = 9996;  // node without command below it
inline constexpr uint16_t kErrSyntax = 9997;            // keyword not among the children
inline constexpr uint16_t kErrCommand = 9999;           // no row matched

inline constexpr uint16_t kNoRow = 0xffff;

enum class HeaderOutcome : uint8_t {
  End,        // ';' or the end of the text follows the header
  Query,      // '?' follows the header
  Parameter,  // a parameter follows (with or without a space)
  Error,      // the header failed; errorId tells why
};

// Numeric suffixes of one header ("BIT5" gives "5"). A suffix row written without
// digits gives an empty suffix; a skipped optional suffix row gives "1".
struct HeaderSuffixes {
  static constexpr int kMax = 4;
  uint8_t count = 0;
  char digits[kMax][3] = {};
  bool overflow = false;  // a suffix of more than two digits, or more than four suffixes
};

struct HeaderWalk {
  HeaderOutcome outcome = HeaderOutcome::Error;
  uint16_t errorId = 0;          // 9996, 9997 or 9999 when outcome is Error
  uint16_t matchedRow = kNoRow;  // 0-based index of the row the header ended on
  uint16_t commandRow = kNoRow;  // 0-based index of the row carrying the command
  std::size_t pos = 0;           // read position after the header
  HeaderSuffixes suffixes;
};

// Walks the header that starts at `pos` (on its ':' or '*'). `relative` tells that the
// header was written without a leading ':' (after a ';') and that the ':' at `pos` was
// put there by the caller. `contextRow` (0-based) is the row of the previous command of
// the message: read for a relative header and updated by every match; start a message
// with 0.
HeaderWalk WalkScpiHeader(std::string_view text, std::size_t pos, bool relative, uint16_t& contextRow);

// Precomputed facts of the keyword tree, by 0-based row index.
unsigned ScpiTreeRowCount();
const SCPI_FORMAT& ScpiTreeRow(unsigned index);
// The short form (leading upper case, digits, ':' and '*') and the long form (the
// whole keyword in upper case, without a trailing '?') of a row's keyword.
std::string_view ScpiShortForm(unsigned index);
std::string_view ScpiLongForm(unsigned index);
// Index of the first row after the row's subtree.
unsigned ScpiSubtreeEnd(unsigned index);
// The command a header ending on this row selects: the row itself when it carries a
// command, else the first command reached through optional rows only; kNoRow if none.
uint16_t ScpiCommandRowOf(unsigned index);

}  // namespace scpi
