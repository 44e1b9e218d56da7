/*
 * Answers whether an address appears on any "stations=" line of the simulated network file. A
 * missing file means no station answers.
 */
#include "platform/sim_network.h"

#include <fstream>

#include "platform/instrument_paths.h"

namespace platform {

bool simStationAnswers(const std::string& address) {
  if (address.empty()) return false;
  std::ifstream in(instrumentPath("/sim/net.conf"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("stations=", 0) != 0) continue;
    std::string list = line.substr(9);
    for (auto& c : list) {
      // Commas, semicolons, tabs and CRs become spaces. The empty tokens left by doubled
      // separators never match, since an empty address returned above.
      if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
    }
    std::size_t pos = 0;
    while (pos < list.size()) {
      const std::size_t end = list.find(' ', pos);
      if (list.substr(pos, end == std::string::npos ? std::string::npos : end - pos) == address) return true;
      if (end == std::string::npos) break;
      pos = end + 1;
    }
  }
  return false;
}

}  // namespace platform
