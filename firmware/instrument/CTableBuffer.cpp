/*
 * Collects one received block either in memory or, for buffer type 1, in the firmware file, then
 * checks and delivers it. PrepareBuffer clears the counters, records the announced length and, for
 * type 1, creates the empty file. WriteBlockToBuffer adds the pieces, and EndOfBuffer compares the
 * count with the announced length before it runs the package check or hands the memory to the
 * device API. EndOfBuffer and AbortBuffer both end in Reset, so a type set by setDataBufferType
 * lasts for one block only.
 */
#include "firmware/instrument/CTableBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "firmware/storage/UpdatePackage.h"
#include "platform/instrument_paths.h"

namespace {
std::string FirmwarePath() { return platform::instrumentPath(CTableBuffer::kFirmwareFile); }

void QueueRow(long row) { GetBufferDevAPI().addError(row); }
}  // namespace

CTableBuffer::CTableBuffer(unsigned long size) {
  // The nothrow form yields null instead of throwing, so a failed allocation leaves a usable
  // object of size 0.
  m_memory.reset(new (std::nothrow) unsigned char[size]);
  if (!m_memory) {
    std::printf("CTableBuffer::CTableBuffer()\n  ERROR: Allocate memory for buffer!!!\n");
    m_size = 0;
  } else {
    m_size = static_cast<uint32_t>(size);
  }
}

int CTableBuffer::PrepareBuffer(unsigned long length, bufmode_t /*mode*/) {
  m_received = 0;
  m_expected = static_cast<uint32_t>(length);
  m_overflow = 0;
  if (m_dataBufferType == 1) {
    // Created or truncated, never through a link, readable by the owner only.
    const int fd = ::open(platform::instrumentPathForWrite(kFirmwareFile).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  return 0;
}

int CTableBuffer::WriteBlockToBuffer(const unsigned char* data, unsigned long length) {
  // A null pointer counts as an empty piece, so nothing is copied and the count stays the same.
  if (data == nullptr) length = 0;
  if (m_dataBufferType == 1) {
    const int fd = ::open(FirmwarePath().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    for (unsigned long done = 0; done < length;) {
      const ssize_t n = ::write(fd, data + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes is also treated as a failure, so the loop cannot spin forever.
      if (n <= 0) {
        ::close(fd);
        return -1;
      }
      done += static_cast<unsigned long>(n);
    }
    if (::close(fd) != 0) return -1;
    m_received += static_cast<uint32_t>(length);
    return 0;
  }
  // The sum is taken in 64 bits so that it cannot wrap. The count must stay below the size: with
  // size 800000 and 799990 received, a 10-byte piece sets the overflow flag.
  if (static_cast<uint64_t>(m_received) + length < m_size) {
    if (length) std::memcpy(m_memory.get() + m_received, data, length);
    m_received += static_cast<uint32_t>(length);
  } else {
    m_overflow = 1;
  }
  return 0;
}

int CTableBuffer::EndOfBuffer() {
  int result;
  // For example, with 1000 announced and 990 received, row 107 is queued and the result is -1.
  if (m_overflow != 0 || m_received != m_expected) {
    QueueRow(kRowRemoteIntfErr);
    if (m_dataBufferType == 1) std::remove(FirmwarePath().c_str());
    result = -1;
  } else if (m_dataBufferType == 1) {
    // A package that fails its check is deleted; the instrument goes on serving.
    if (CheckStagedUpdatePackage(FirmwarePath(), UpdatePackageKind::Firmware)) {
      result = 100;
    } else {
      QueueRow(kRowSystemUpdateFailed);
      result = -1;
    }
  } else {
    result = GetBufferDevAPI().writeDwlData(m_memory.get(), m_received);
  }
  // Reset runs on every outcome, so the next block starts in memory mode unless the type is set
  // again.
  Reset();
  return result;
}

void CTableBuffer::AbortBuffer() {
  // A firmware block staged its file when it was prepared: an abandoned one leaves none.
  if (m_dataBufferType == 1) std::remove(FirmwarePath().c_str());
  Reset();
}

void CTableBuffer::Reset() {
  m_received = 0;
  m_expected = 0;
  m_overflow = 0;
  m_dataBufferType = 0;
}
