/*
 * Reads a waveform file whole into the sample buffer and adds the DAC offset to each little-endian
 * 16-bit word in place. ArbitraryWave only opens the path. LoadFromDescriptor checks the file,
 * sizes the buffer to the file length, reads the even part and converts the words that arrived,
 * closing the descriptor on every path.
 */
#include "firmware/storage/CLoadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "firmware/remotecore/IntfCodes.h"

namespace {

constexpr auto kFileNotFound = static_cast<std::uint32_t>(UFD_ERROR_FILE_NFOUND);
constexpr auto kAlloc = static_cast<std::uint32_t>(UFD_ERROR_ALLOC);

}  // namespace

std::uint32_t CLoadFile::ArbitraryWave(const char* path, dac_offs_t offset) {
  if (path == nullptr) return kFileNotFound;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kFileNotFound;
  return LoadFromDescriptor(fd, offset);
}

std::uint32_t CLoadFile::LoadFromDescriptor(int fd, dac_offs_t offset) {
  struct stat st {};
  // Only a regular file: a device or a pipe on a drive would never end.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(UINT32_MAX)) {
    ::close(fd);
    return kFileNotFound;
  }
  const auto size = static_cast<std::uint32_t>(st.st_size);
  m_samples.clear();
  m_samples.shrink_to_fit();
  try {
    // Bytes a short read leaves are zero.
    m_samples.assign(size, 0);
  } catch (const std::bad_alloc&) {
    m_size = 0;
    ::close(fd);
    return kAlloc;
  }
  m_size = size;
  // Only whole words are read: a 5-byte file gives wanted 4, so its fifth byte is never read and
  // stays zero.
  const std::size_t wanted = size / 2 * 2;
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::read(fd, m_samples.data() + got, wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::size_t words = got / 2;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint8_t* p = m_samples.data() + 2 * i;
    const auto w = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    // The sum wraps modulo 65536: word 0xFFF0 with offset 0x20 becomes 0x0010.
    const auto v = static_cast<std::uint16_t>(w + offset);
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  // A byte of a word read only half stays zero as well.
  if (got % 2 != 0) m_samples[got - 1] = 0;
  // The flag is only ever set here, so a load that yields no whole word leaves its earlier value.
  if (words > 0) m_loaded = 1;
  return 0;
}
