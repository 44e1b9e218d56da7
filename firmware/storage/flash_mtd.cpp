/*
 * Wraps one MTD flash partition behind C entry points that share a single process-wide descriptor
 * and its MTD information, guarded by one mutex. flash_init must succeed first: until then the
 * transfers return -1, erase returns 1 and the size queries return 0. flash_write cuts its data
 * into 32-byte chunks, writing each through flash_mtd_write and reading it back through
 * flash_mtd_read. Each entry point takes the lock on its own, so a chunk's write and its read-back
 * are two separate locked calls.
 */
#include "firmware/storage/flash_mtd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/mtd_device.h"

namespace {

// Chunk size of flash_write's write-then-compare loop, and the size of its read-back buffer on the
// stack.
constexpr int kVerifyChunk = 32;

// fd -1 together with zeroed info is the "nothing open" state that every entry point checks.
struct FlashDevice {
  std::mutex mutex;  // the descriptor's position is shared: one transfer at a time
  int fd = -1;
  platform::MtdInfo info;
};

FlashDevice& device() {
  static FlashDevice d;
  return d;
}

// Caller must hold d.mutex. Leaves the closed state behind even when nothing was open, and always
// returns 0.
int closeLocked(FlashDevice& d) {
  if (d.fd >= 0) platform::mtdDevice().closeDevice(d.fd);
  d.fd = -1;
  d.info = {};
  return 0;
}

}  // namespace

extern "C" {

int flash_init(void) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  // A second flash_init first closes the descriptor it replaces.
  closeLocked(d);
  platform::IMtdDevice& mtd = platform::mtdDevice();
  d.fd = mtd.openDevice(kFlashMtdDevice);
  if (d.fd < 0) {
    std::printf("\n%s: Opening the %s is fail.\n", "flash_init", kFlashMtdDevice);
    return 1;
  }
  // An erase size of 0 would make flash_mtd_erase's rounding divide by zero, so such a device is
  // closed and refused.
  if (mtd.getInfo(d.fd, &d.info) != 0 || d.info.eraseSize == 0) {
    std::printf("\n%s: This doesn't seem to be a valid '%s' MTD flash device!\n", "flash_init", kFlashMtdDevice);
    closeLocked(d);
    return 1;
  }
  return 0;
}

int flash_mtd_close(void) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  return closeLocked(d);
}

int flash_mtd_erase(unsigned int offset, unsigned long length) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  if (d.fd < 0 || d.info.eraseSize == 0) return 1;
  const unsigned long block = d.info.eraseSize;
  // Rounds outward to whole blocks, e.g. block 0x10000, offset 0x12345, length 0x100: start
  // 0x10000, end (0x12445 + 0xFFFF) / 0x10000 * 0x10000 = 0x20000. Length 0 at a block boundary
  // gives start == end.
  const unsigned long start = offset - offset % block;
  const unsigned long end = ((offset + length + block - 1) / block) * block;
  if (platform::mtdDevice().erase(d.fd, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)) !=
      0) {
    std::printf("While erasing blocks from 0x%.8x-0x%.8x on %s: %s\n", static_cast<unsigned>(start),
                static_cast<unsigned>(end), kFlashMtdDevice, std::strerror(errno));
    return 1;
  }
  return 0;
}

int flash_erase(unsigned int offset, unsigned long length) { return flash_mtd_erase(offset, length); }

int flash_mtd_read(unsigned int offset, unsigned char* buffer, int length) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  platform::IMtdDevice& mtd = platform::mtdDevice();
  // A failed seek returns -1 before any transfer, unlike the 1 of a short read.
  if (d.fd < 0 || mtd.seek(d.fd, static_cast<off_t>(offset)) != static_cast<off_t>(offset)) return -1;
  int done = 0;
  // Reads can return less than asked: EINTR is retried, while end of data or another error stops
  // the loop and yields 1. A negative length also yields 1, because done (0) never equals it.
  while (done < length) {
    const ssize_t n = mtd.read(d.fd, buffer + done, static_cast<std::size_t>(length - done));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<int>(n);
  }
  return done == length ? 0 : 1;
}

int flash_mtd_write(unsigned int offset, const unsigned char* buffer, int length) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  platform::IMtdDevice& mtd = platform::mtdDevice();
  if (d.fd < 0 || mtd.seek(d.fd, static_cast<off_t>(offset)) != static_cast<off_t>(offset)) return -1;
  // One write call with no retry, so a short write is reported as 1.
  const ssize_t n = mtd.write(d.fd, buffer, static_cast<std::size_t>(length));
  return n == length ? 0 : 1;
}

// A null buffer or a negative length is refused before the device is touched, and count is left as
// it was on any failure.
int flash_read(unsigned int offset, int length, int* count, unsigned char* buffer) {
  if (buffer == nullptr || length < 0) return 1;
  const int r = flash_mtd_read(offset, buffer, length);
  if (r == 0 && count != nullptr) *count = length;
  return r;
}

int flash_write(unsigned int offset, int length, int* count, const unsigned char* buffer) {
  if (buffer == nullptr || length < 0) return 1;
  unsigned char back[kVerifyChunk];
  // E.g. length 70 is written as chunks of 32, 32 and 6 bytes at offset, offset + 32 and offset +
  // 64.
  for (int done = 0; done < length; done += kVerifyChunk) {
    const int n = length - done < kVerifyChunk ? length - done : kVerifyChunk;
    const unsigned int at = offset + static_cast<unsigned int>(done);
    if (flash_mtd_write(at, buffer + done, n) != 0) {
      std::printf("\n%s: ERROR - The writing to 0x%08lX address is wrong.\n", "flash_write",
                  static_cast<unsigned long>(at));
      return 1;
    }
    // Only a successful read-back is compared; when the read itself fails, the chunk passes
    // without a comparison.
    if (flash_mtd_read(at, back, n) == 0) {
      for (int i = 0; i < n; ++i) {
        if (back[i] != buffer[done + i]) {
          std::printf("\n%s: ERROR - The verifying at data into 0x%08lX address is failed.\n", "flash_write",
                      static_cast<unsigned long>(at + static_cast<unsigned int>(i)));
          return 1;
        }
      }
    }
  }
  if (count != nullptr) *count = length;
  return 0;
}

// Each 16-byte row starts with its hex offset, and a bar precedes the ninth byte. A null buffer
// prints only the header and the final newline.
void flash_mtd_show_buffer(unsigned int offset, const unsigned char* buffer, int length) {
  std::printf("\nAddress: %08Xh      Total: %d\n", offset, length);
  for (int i = 0; buffer != nullptr && i < length; ++i) {
    if (i % 16 == 0) {
      std::printf("\n%04X:  %02X  ", static_cast<unsigned>(i), buffer[i]);
    } else {
      if (i % 8 == 0) std::printf("|  ");
      std::printf("%02X  ", buffer[i]);
    }
  }
  std::printf("\n");
}

std::uint32_t flash_partition_size(void) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  return d.fd >= 0 ? d.info.size : 0;
}

std::uint32_t flash_erase_block_size(void) {
  FlashDevice& d = device();
  std::lock_guard lock(d.mutex);
  return d.fd >= 0 ? d.info.eraseSize : 0;
}

}  // extern "C"
