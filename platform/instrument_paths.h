#pragma once
// Fixed instrument paths ("/log/log.txt", "/opt/kavor/userData.txt", "/media/disk/")
// resolve under the running root, so a PC build keeps its state in one folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The running root: set once at start-up from --root or ARB_ROOT; defaults to the
// state folder of the build tree.
void setInstrumentRoot(const std::filesystem::path& root);
std::filesystem::path instrumentRoot();

// Maps an absolute instrument path to the host path under the root. A trailing
// "/" is kept. Throws std::invalid_argument for a relative path or one whose
// ".." would climb above the root.
std::string instrumentPath(std::string_view absolutePath);

// Creates the parent folders of instrumentPath(absolutePath) and returns it.
std::string instrumentPathForWrite(std::string_view absolutePath);

}  // namespace platform
