#pragma once
// Lookups in the choice table and the command-information table, as the parser and the
// converter use them.
#include <cstdint>
#include <string_view>

#include "firmware/scpi/ScpiTables.h"

namespace scpi {

// Matches a choice word (spaces removed, upper case) against the list of the command
// on keyword-tree row `treeRow` (1-based row number). A name's short form is its
// leading run of upper-case letters and digits, its long form the whole name in upper
// case; the word must be one of the two. A word that begins with a short form of three
// characters without being that name goes on with the next name; any other such word
// ends the search (so "AUTOM" fails against "AUTOmatic"). When the list is used up and
// the next choice row serves the same tree row, its names are tried too. Returns the
// value text of the matching name, or null.
const char* MatchScpiChoice(uint16_t treeRow, std::string_view word);

// The command-information row of a command id, or null when the id takes no
// parameters (or is unknown).
const CMD_INF* FindScpiCmdInf(uint16_t id);

}  // namespace scpi
