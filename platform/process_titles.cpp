/*
 * Lists the processes under the instrument's "/proc" by scanning its numeric entries and reading
 * each one's cmdline into a short title, sorted by pid. announcedMdnsName searches those titles
 * for the DNS-SD daemon and cuts the announced name out of its bracketed text.
 */
#include "platform/process_titles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/instrument_paths.h"

namespace platform {
namespace {

constexpr std::size_t kTitleLimit = 512;

bool isNumeric(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string readTitle(const std::filesystem::path& cmdline) {
  std::ifstream in(cmdline, std::ios::binary);
  std::string text(kTitleLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // The title stops at the first NUL or newline. A file shorter than 512 bytes keeps only the
  // bytes actually read, and a missing file gives an empty title.
  const auto end = text.find_first_of(std::string("\0\n", 2));
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

std::vector<ProcessTitle> processTitles() {
  std::vector<ProcessTitle> titles;
  std::error_code ec;
  const std::filesystem::path proc = instrumentPath("/proc");
  // The error_code constructor makes a missing or unreadable directory give an empty list instead
  // of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(proc, ec)) {
    const std::string name = entry.path().filename().string();
    // Names longer than nine digits are skipped, so the strtol below always fits in a long.
    if (!isNumeric(name) || name.size() > 9) continue;
    std::string title = readTitle(entry.path() / "cmdline");
    if (title.empty()) continue;
    titles.push_back({std::strtol(name.c_str(), nullptr, 10), std::move(title)});
  }
  std::sort(titles.begin(), titles.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return titles;
}

std::optional<std::string> announcedMdnsName(bool last) {
  std::optional<std::string> found;
  for (const auto& p : processTitles()) {
    if (p.title.find("avahi-daemon:") == std::string::npos) continue;
    std::string name;
    const auto open = p.title.find('[');
    if (open != std::string::npos) {
      const auto dot = p.title.find('.', open + 1);
      if (dot != std::string::npos) name = p.title.substr(open + 1, dot - open - 1);
    }
    // A matching process without "[...." still counts, yielding an empty name rather than nothing.
    // With last, each match overwrites found, so the highest pid wins.
    found = name;
    if (!last) break;
  }
  return found;
}

}  // namespace platform
