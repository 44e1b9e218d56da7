#pragma once
// Names on a removable drive, reached below its mount point only. A drive path is the
// text of a name from the drive's root ("/waves/a.wav"); it never leaves the drive: a
// ".." component or a control character makes it unusable, and every component is
// opened without following a symbolic link, so a link on the drive leads nowhere.
#include <string>
#include <string_view>

#include "firmware/storage/UniqueFd.h"

namespace drive_paths {

// True when no component of `path` is ".." and no character is a control character.
bool IsSafe(std::string_view path);

// The folder at `path` below the folder `mountPoint` (a host path), every component
// opened as a folder without following links. Invalid with errno set on failure.
UniqueFd OpenFolder(const std::string& mountPoint, std::string_view path);

// The folder holding the last component of `path`, and that component ("" when the
// path is the drive's root). Invalid with errno set when a folder on the way fails.
struct Leaf {
  UniqueFd folder;
  std::string name;
};
Leaf OpenLeaf(const std::string& mountPoint, std::string_view path);

}  // namespace drive_paths
