/*
 * Reads one process's %MEM value from top output. Lines are taken one by one: until a line has a
 * "%MEM" field, each line only searches for that field to fix the column; after that, the first
 * line whose first field equals the pid gives the value.
 */
#include "firmware/instrument/TopMemShare.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Splits on spaces and tabs; runs of blanks yield no empty fields, so a blank line gives none.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) out.push_back(line.substr(start, at - start));
  }
  return out;
}

}  // namespace

std::optional<double> TopMemShare(std::string_view topOutput, long pid) {
  const std::string id = std::to_string(pid);
  std::optional<std::size_t> column;
  std::size_t at = 0;
  while (at < topOutput.size()) {
    std::size_t end = topOutput.find('\n', at);
    if (end == std::string_view::npos) end = topOutput.size();
    const auto f = fields(topOutput.substr(at, end - at));
    at = end + 1;
    if (f.empty()) continue;
    if (!column) {
      for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == "%MEM") column = i;
      }
      continue;
    }
    if (f[0] != id) continue;
    // The first matching line decides: a row too short for the column yields none rather than
    // searching on.
    if (*column >= f.size()) return std::nullopt;
    const std::string cell(f[*column]);
    char* stop = nullptr;
    const double share = std::strtod(cell.c_str(), &stop);
    // The whole cell must parse, so "1.5" gives 1.5 but "1.5x" or "" gives none.
    if (stop == cell.c_str() || *stop != '\0') return std::nullopt;
    return share;
  }
  return std::nullopt;
}
