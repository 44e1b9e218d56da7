#pragma once
// Access to the flash parameter partition ("/dev/mtd3"): one process-wide descriptor and
// the partition's MTD information. Results: 0 success; flash_init 1 on failure; erase 1
// on failure; read and write -1 when the seek failed, 1 on a short transfer (flash_write
// also on a chunk that does not read back as written).
#include <cstdint>

inline constexpr const char* kFlashMtdDevice = "/dev/mtd3";

extern "C" {

// Closes a descriptor still open, opens the partition and reads its MTD information.
int flash_init(void);
int flash_mtd_close(void);
// Erases from offset over length, extended to whole erase blocks.
int flash_mtd_erase(unsigned int offset, unsigned long length);
int flash_erase(unsigned int offset, unsigned long length);
int flash_mtd_read(unsigned int offset, unsigned char* buffer, int length);
int flash_mtd_write(unsigned int offset, const unsigned char* buffer, int length);
// On success the count (when given) receives the length.
int flash_read(unsigned int offset, int length, int* count, unsigned char* buffer);
// In chunks of 32 bytes, each read back and compared.
int flash_write(unsigned int offset, int length, int* count, const unsigned char* buffer);
// Hex dump of a buffer on standard output (diagnostics).
void flash_mtd_show_buffer(unsigned int offset, const unsigned char* buffer, int length);
// Size and erase-block size of the open partition (0 when none is open).
std::uint32_t flash_partition_size(void);
std::uint32_t flash_erase_block_size(void);

}  // extern "C"

// Reads the 32-byte spots of [base, base + length) in pieces of 4 KiB; a piece that cannot
// be read is read spot by spot. take(offset, spot, result) gets each spot, null when it
// could not be read (result: flash_read's), and returns false to stop the scan.
template <typename Take>
void flash_scan_spots(std::uint32_t base, std::uint32_t length, Take take) {
  constexpr std::uint32_t kChunk = 4096;
  constexpr std::uint32_t kSpot = 32;
  unsigned char chunk[kChunk];
  for (std::uint32_t at = base; at < base + length; at += kChunk) {
    for (auto& b : chunk) b = 0;
    const bool whole = flash_read(at, static_cast<int>(kChunk), nullptr, chunk) == 0;
    for (std::uint32_t s = 0; s < kChunk && at + s < base + length; s += kSpot) {
      int r = 0;
      if (!whole) r = flash_read(at + s, static_cast<int>(kSpot), nullptr, chunk + s);
      if (!take(at + s, r == 0 ? static_cast<const unsigned char*>(chunk + s) : nullptr, r)) return;
    }
  }
}
