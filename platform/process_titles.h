#pragma once
// The titles of the running processes, read from "/proc/<pid>/cmdline" under the
// instrument root (on the board the root is "/"). A title is the command line's first
// line up to its first NUL, at most 512 bytes: the program's name and arguments, or
// the text a daemon puts there ("avahi-daemon: running [name.local]").
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessTitle {
  long pid = 0;
  std::string title;
};

// Every numeric entry of "/proc" with a non-empty title, in ascending process id.
std::vector<ProcessTitle> processTitles();

// The name the DNS-SD daemon announces, from the title of an "avahi-daemon:" process:
// the text between the first '[' and the next '.' ("name" of "[name.local]"), empty when
// the title has no '[' ... '.'. `last` chooses the last such process instead of the
// first. Nothing when no such process runs.
std::optional<std::string> announcedMdnsName(bool last);

}  // namespace platform
