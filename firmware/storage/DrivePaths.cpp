/*
 * Turns a drive path into folder descriptors. The path is split into components, and starting from
 * the mount point each component is opened with O_DIRECTORY and O_NOFOLLOW, so a link or a
 * non-folder anywhere on the way ends the walk with an invalid descriptor. OpenLeaf walks all but
 * the last component and returns that one as a name.
 */
#include "firmware/storage/DrivePaths.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

namespace drive_paths {
namespace {

// Drops empty and "." components: "/waves//./a.wav" gives "waves" and "a.wav".
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    const std::size_t end = next == std::string_view::npos ? path.size() : next;
    const std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

UniqueFd Walk(const std::string& mountPoint, const std::vector<std::string_view>& parts, std::size_t count) {
  UniqueFd dir(::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; dir.valid() && i < count; ++i) {
    const std::string name(parts[i]);
    dir.reset(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return dir;
}

}  // namespace

bool IsSafe(std::string_view path) {
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  std::size_t pos = 0;
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    const std::size_t end = next == std::string_view::npos ? path.size() : next;
    // Only a whole ".." component is refused; "a..b" passes.
    if (path.substr(pos, end - pos) == "..") return false;
    pos = end + 1;
  }
  return true;
}

UniqueFd OpenFolder(const std::string& mountPoint, std::string_view path) {
  if (!IsSafe(path)) {
    errno = EINVAL;
    return UniqueFd();
  }
  const auto parts = Components(path);
  return Walk(mountPoint, parts, parts.size());
}

Leaf OpenLeaf(const std::string& mountPoint, std::string_view path) {
  Leaf leaf;
  if (!IsSafe(path)) {
    errno = EINVAL;
    return leaf;
  }
  const auto parts = Components(path);
  // For the root, the folder is the mount point itself and the name is empty.
  if (parts.empty()) {
    leaf.folder = Walk(mountPoint, parts, 0);
    return leaf;
  }
  leaf.folder = Walk(mountPoint, parts, parts.size() - 1);
  leaf.name = std::string(parts.back());
  return leaf;
}

}  // namespace drive_paths
