#pragma once
// A temporary folder for file tests, removed with everything in it at the end; it can
// also serve as the instrument root.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/instrument_paths.h"

namespace found3 {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "found3-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }

  void write(const std::string& rel, const std::string& text) const {
    const std::filesystem::path p(path(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::string dir_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The instrument root moved into a temporary folder for one test.
class ScopedRoot {
 public:
  ScopedRoot() : saved_(platform::instrumentRoot()) { platform::setInstrumentRoot(tree_.dir()); }
  ~ScopedRoot() { platform::setInstrumentRoot(saved_); }
  const TempTree& tree() const { return tree_; }

 private:
  TempTree tree_;
  std::filesystem::path saved_;
};

}  // namespace found3
