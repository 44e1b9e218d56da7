#pragma once
// Files that others read while they change (login, resolver, service files) are replaced
// whole: the new text goes to a temporary file in the same folder, which is renamed over
// the old one, so a reader sees the old file or the new one and never a part.
#include <string>
#include <sys/types.h>

namespace platform {

// Writes text to hostPath with the given mode by rename; false (and nothing changed)
// when any step fails.
bool replaceFileAtomically(const std::string& hostPath, const std::string& text, mode_t mode);

}  // namespace platform
