#pragma once
// Files of a removable drive read and replaced below the drive's folder only (names as
// drive_paths takes them). A file is read only when it is a regular file reached without
// a symbolic link; a file is replaced by writing a new one beside it, which is flushed
// and renamed over the name only when complete, so a failed write leaves the old file.
#include <cstddef>
#include <string>
#include <string_view>

#include "firmware/storage/DrivePaths.h"
#include "firmware/storage/UniqueFd.h"

namespace drive_files {

// Opens the file at `path` below `folder` (a host path) for reading, without following
// links and without blocking. Invalid with errno set when it cannot be opened.
UniqueFd OpenForReading(const std::string& folder, std::string_view path);

// Reads up to `n` bytes, going on after interrupted or partial reads: the count read
// (less at the end of the file), -1 on an error (errno set).
long ReadFull(int fd, void* buf, std::size_t n);

// The new content of one file of the drive, committed under its name at the end.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the new file beside `path` below `folder`. False with errno set.
  bool Open(const std::string& folder, std::string_view path);
  // Appends n bytes: false (errno set) when fewer were written.
  bool Write(const void* data, std::size_t n);
  // Flushes and closes the new file and renames it over the name. False (errno set) when
  // one of the steps fails; the new file is then removed.
  bool Commit();
  // Removes the new file unless it was committed.
  void Discard();

 private:
  UniqueFd m_folder;
  UniqueFd m_fd;
  std::string m_name;
  std::string m_tempName;
};

}  // namespace drive_files
