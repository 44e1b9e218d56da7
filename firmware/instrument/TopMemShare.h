#pragma once
// The memory share of one process in the output of `top -b -n 1`: the line whose text
// (after leading blanks) starts with the process id, read at the column that the list's
// header names "%MEM".
#include <optional>
#include <string_view>

// The share in percent; none without the header, without the process's line, or when
// that line has no number in the column.
std::optional<double> TopMemShare(std::string_view topOutput, long pid);
