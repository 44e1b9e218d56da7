/*
 * Maps fixed absolute instrument paths onto a host folder. The root is read once, on first use,
 * from ARB_ROOT or else the built-in default, and setInstrumentRoot may replace it; each access
 * holds one mutex. instrumentPath resolves "." and ".." textually before appending the parts to
 * the root, and instrumentPathForWrite adds folder creation on top of it.
 */
#include "platform/instrument_paths.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#ifndef ARB_DEFAULT_ROOT
#define ARB_DEFAULT_ROOT "state"
#endif

namespace platform {
namespace {

std::mutex& rootMutex() {
  static std::mutex m;
  return m;
}

std::filesystem::path& rootStorage() {
  static std::filesystem::path root = [] {
    // An empty ARB_ROOT is treated as unset.
    if (const char* env = std::getenv("ARB_ROOT"); env != nullptr && *env != '\0') {
      return std::filesystem::path(env);
    }
    return std::filesystem::path(ARB_DEFAULT_ROOT);
  }();
  return root;
}

}  // namespace

void setInstrumentRoot(const std::filesystem::path& root) {
  std::lock_guard lock(rootMutex());
  // Stored absolute and normalised, so later changes of the working directory do not move the
  // root.
  rootStorage() = std::filesystem::absolute(root).lexically_normal();
}

std::filesystem::path instrumentRoot() {
  std::lock_guard lock(rootMutex());
  return rootStorage();
}

std::string instrumentPath(std::string_view absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    throw std::invalid_argument("instrument path must be absolute: " + std::string(absolutePath));
  }
  // Walk the components so that ".." can never climb above the root.
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  // Example: "/a/./b/../c/" leaves the parts a and c; "/.." throws because there is nothing to
  // pop.
  while (pos < absolutePath.size()) {
    const std::size_t next = absolutePath.find('/', pos);
    const std::size_t end = next == std::string_view::npos ? absolutePath.size() : next;
    const std::string_view part = absolutePath.substr(pos, end - pos);
    if (part == "..") {
      if (parts.empty()) {
        throw std::invalid_argument("instrument path leaves the root: " + std::string(absolutePath));
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }

  std::string result = instrumentRoot().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  for (const auto part : parts) {
    result += '/';
    result += part;
  }
  if (absolutePath.back() == '/' && !parts.empty()) result += '/';
  // A path that resolves to the root itself, such as "/", maps to the root followed by "/".
  if (parts.empty()) result += '/';
  return result;
}

std::string instrumentPathForWrite(std::string_view absolutePath) {
  std::string mapped = instrumentPath(absolutePath);
  std::filesystem::path p(mapped);
  std::error_code ec;
  // A mapped path ending in "/" is itself a folder and is created whole. Creation errors are
  // ignored; the later write reports any failure.
  std::filesystem::create_directories(mapped.back() == '/' ? p : p.parent_path(), ec);
  return mapped;
}

}  // namespace platform
