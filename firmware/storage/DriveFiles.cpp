/*
 * Reads and replaces files below a drive folder, reaching each one through the folder descriptor
 * returned by drive_paths::OpenLeaf. OpenForReading opens the last component without following
 * links, and ReadFull keeps reading until it has the count or reaches the end of the file. A
 * ReplacingFile is used in the order Open, Write any number of times, then Commit or Discard. Open
 * creates a temporary file beside the target and keeps the folder descriptor; Commit flushes the
 * file and renames it over the name through that same descriptor. Discard, which Open and the
 * destructor also run, removes a temporary file that was not committed.
 */
#include "firmware/storage/DriveFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace drive_files {
namespace {

// Permissions of a file written on the drive.
constexpr mode_t kFileMode = 0644;
// Attempts at a free name for the new file.
constexpr int kTempNameTries = 16;

// Shared by every ReplacingFile; together with the process id it keeps each temporary name of this
// process different.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

UniqueFd OpenForReading(const std::string& folder, std::string_view path) {
  const drive_paths::Leaf leaf = drive_paths::OpenLeaf(folder, path);
  if (!leaf.folder.valid()) return UniqueFd();
  if (leaf.name.empty()) {
    errno = EISDIR;
    return UniqueFd();
  }
  // O_NONBLOCK keeps the open from waiting for a writer on a FIFO.
  UniqueFd fd(::openat(leaf.folder.get(), leaf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fd;
  // Reads block again once the file is open (a FIFO answers no size later on).
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A short count means the end of the file: with n of 100 and reads of 60 then 0 bytes, 60 is
// returned. An error after some bytes still gives -1.
long ReadFull(int fd, void* buf, std::size_t n) {
  auto* at = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, at + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return static_cast<long>(done);
}

bool ReplacingFile::Open(const std::string& folder, std::string_view path) {
  Discard();
  drive_paths::Leaf leaf = drive_paths::OpenLeaf(folder, path);
  if (!leaf.folder.valid()) return false;
  if (leaf.name.empty()) {
    errno = EISDIR;
    return false;
  }
  for (int i = 0; i < kTempNameTries; ++i) {
    char temp[64];
    std::snprintf(temp, sizeof temp, ".save-%ld-%u.tmp", static_cast<long>(::getpid()), g_tempCounter++);
    const int fd = ::openat(leaf.folder.get(), temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
      m_folder = std::move(leaf.folder);
      m_fd.reset(fd);
      m_name = std::move(leaf.name);
      m_tempName = temp;
      return true;
    }
    // Only a taken name leads to another try; after 16 taken names in a row, Open fails with errno
    // EEXIST.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ReplacingFile::Write(const void* data, std::size_t n) {
  if (!m_fd.valid()) {
    errno = EBADF;
    return false;
  }
  const auto* at = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(m_fd.get(), at, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    at += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (!m_fd.valid()) {
    errno = EBADF;
    return false;
  }
  bool ok = ::fsync(m_fd.get()) == 0;
  int err = ok ? 0 : errno;
  if (::close(m_fd.release()) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The rename replaces a link of that name itself, never what it points at.
  if (ok && ::renameat(m_folder.get(), m_tempName.c_str(), m_folder.get(), m_name.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (ok) {
    ::fsync(m_folder.get());
    m_tempName.clear();
  }
  Discard();
  if (!ok) errno = err;
  return ok;
}

void ReplacingFile::Discard() {
  m_fd.reset();
  if (m_folder.valid() && !m_tempName.empty()) {
    const int saved = errno;
    ::unlinkat(m_folder.get(), m_tempName.c_str(), 0);
    errno = saved;
  }
  m_tempName.clear();
  m_name.clear();
  m_folder.reset();
}

}  // namespace drive_files
