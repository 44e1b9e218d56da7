/*
 * Simulates a NOR flash device on a regular file: a "/dev/NAME" path maps to "/sim/NAME.bin" under
 * the instrument root unless a host file was given to the constructor. Opening pads a short file
 * with 0xFF so unwritten cells read as erased. Erase writes 0xFF in kEraseStep pieces, and write
 * ANDs the new bytes into the cells already there, so programming can only clear bits. Reads and
 * writes use the descriptor's file position, set by seek, and are clamped to the device size. Each
 * erase piece and each write counts one step, and when the count reaches cutAfter_ the process
 * exits at once with kPowerCutExitCode, as a power cut would.
 */
#include "platform/nor_flash_sim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/instrument_paths.h"

namespace platform {
namespace {

constexpr std::string_view kDevPrefix = "/dev/";

// One erase step's worth of erased cells.
const std::array<std::uint8_t, NorFlashSim::kEraseStep>& erasedPiece() {
  // Built once, on first use, and shared by every erase.
  static const auto piece = [] {
    std::array<std::uint8_t, NorFlashSim::kEraseStep> a{};
    a.fill(0xFF);
    return a;
  }();
  return piece;
}

// Writes all bytes at offset; false on failure (errno set).
bool writeAt(int fd, const std::uint8_t* data, std::size_t length, off_t offset) {
  // pwrite may write only part of the bytes, so the loop advances past what was written, and
  // retries when a signal interrupts it.
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, data, length, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

NorFlashSim::NorFlashSim(std::string hostFile, std::uint32_t size, std::uint32_t eraseSize)
    : hostFile_(std::move(hostFile)), size_(size), eraseSize_(eraseSize) {}

// Only one non-empty name directly under "/dev/" is accepted: "/dev/mtd0" gives "/sim/mtd0.bin"
// under the root, while null, "/dev/", "/dev/a/b" and any path with ".." give the empty text.
std::string NorFlashSim::hostPathFor(const char* devicePath) {
  const std::string_view path = devicePath != nullptr ? devicePath : "";
  if (path.substr(0, kDevPrefix.size()) != kDevPrefix || path.size() == kDevPrefix.size() ||
      path.find('/', kDevPrefix.size()) != std::string_view::npos || path.find("..") != std::string_view::npos) {
    return "";
  }
  return instrumentPathForWrite("/sim/" + std::string(path.substr(kDevPrefix.size())) + ".bin");
}

int NorFlashSim::openDevice(const char* devicePath) {
  // A host file given to the constructor takes the place of the mapped path.
  const std::string file = hostFile_.empty() ? hostPathFor(devicePath) : hostFile_;
  if (file.empty()) {
    errno = ENOENT;
    return -1;
  }
  // O_CREAT makes the first open create the image, and O_NOFOLLOW refuses a symbolic link as the
  // last component.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  // A directory or device at the path is refused; ENODEV is reported if fstat left errno at zero.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno != 0 ? errno : ENODEV;
    ::close(fd);
    errno = err;
    return -1;
  }
  // A new (or short) file is erased flash.
  if (static_cast<std::uint64_t>(st.st_size) < size_) {
    const std::vector<std::uint8_t> ff(size_ - static_cast<std::uint32_t>(st.st_size), 0xFF);
    if (!writeAt(fd, ff.data(), ff.size(), st.st_size)) {
      const int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
  }
  return fd;
}

int NorFlashSim::getInfo(int fd, MtdInfo* info) {
  if (fd < 0 || info == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // The geometry comes from the constructor, not from the file.
  info->size = size_;
  info->eraseSize = eraseSize_;
  return 0;
}

int NorFlashSim::erase(int fd, std::uint32_t start, std::uint32_t length) {
  // The range check is written as length > size_ - start so that start + length cannot overflow.
  // With size_ 65536 and eraseSize_ 4096, start 61440 with length 4096 passes, but length 8192
  // gives EINVAL.
  if (fd < 0 || start % eraseSize_ != 0 || length % eraseSize_ != 0 || start > size_ || length > size_ - start) {
    errno = EINVAL;
    return -1;
  }
  const auto& ff = erasedPiece();
  for (std::uint32_t at = start; at < start + length; at += kEraseStep) {
    if (!writeAt(fd, ff.data(), ff.size(), at)) return -1;
    // A step after each piece lets a power cut fall in the middle of an erase, leaving part of the
    // range erased.
    step();
  }
  return 0;
}

off_t NorFlashSim::seek(int fd, off_t offset) {
  // An offset equal to size_ is allowed; a read there returns 0.
  if (offset < 0 || offset > static_cast<off_t>(size_)) {
    errno = EINVAL;
    return -1;
  }
  return ::lseek(fd, offset, SEEK_SET);
}

ssize_t NorFlashSim::read(int fd, void* buffer, std::size_t length) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  if (at >= static_cast<off_t>(size_)) return 0;
  length = std::min<std::size_t>(length, size_ - static_cast<std::uint32_t>(at));
  return ::read(fd, buffer, length);
}

ssize_t NorFlashSim::write(int fd, const void* buffer, std::size_t length) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  if (at >= static_cast<off_t>(size_)) {
    errno = ENOSPC;
    return -1;
  }
  length = std::min<std::size_t>(length, size_ - static_cast<std::uint32_t>(at));
  // Small writes (the store's records) need no heap: a cut child then touches few pages.
  std::array<std::uint8_t, 256> small;
  std::vector<std::uint8_t> large;
  std::uint8_t* cells = small.data();
  if (length > small.size()) {
    large.resize(length);
    cells = large.data();
  }
  // Bytes past the end of the file, which pread does not fill, then count as erased cells.
  std::memset(cells, 0xFF, length);
  const ssize_t got = ::pread(fd, cells, length, at);
  if (got < 0) return -1;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  // For example, a cell holding 0xF0 written with 0x3C becomes 0x30.
  for (std::size_t i = 0; i < length; ++i) cells[i] &= in[i];  // programming only clears bits
  if (!writeAt(fd, cells, length, at)) return -1;
  // pread and pwrite leave the file position alone, so it is moved past the written bytes the way
  // a plain write would move it.
  if (::lseek(fd, at + static_cast<off_t>(length), SEEK_SET) < 0) return -1;
  // The step comes after the data is on the file, so a cut here leaves this write complete.
  step();
  return static_cast<ssize_t>(length);
}

int NorFlashSim::closeDevice(int fd) { return ::close(fd); }

void NorFlashSim::step() {
  const std::uint64_t n = ++steps_;
  const std::uint64_t cut = cutAfter_.load();
  // A cutAfter_ of zero never cuts. _exit skips destructors and atexit handlers, as a power cut
  // would.
  if (cut != 0 && n >= cut) ::_exit(kPowerCutExitCode);
}

}  // namespace platform
