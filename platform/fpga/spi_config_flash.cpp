/*
 * Models one SPI controller and the 2 MiB configuration flash behind it, kept either in a shared
 * mapping of a host file or in a vector; flash() picks whichever exists. Writes build a 24-bit
 * address byte by byte, program bytes by ANDing them in, erase everything on opcode 5 then 2, and
 * log reloads. Reads answer status from a busy countdown and return the byte latched by the last
 * read strobe.
 */
#include "platform/fpga/spi_config_flash.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace platform::fpga {

namespace {
constexpr std::uint16_t kWriteStrobe = 0x0200;
constexpr std::uint16_t kControlReload = 0x10;
constexpr std::uint16_t kControlReadStrobe = 0x08;
constexpr std::uint16_t kControlReset = 0x80;
constexpr std::uint16_t kReady = 0x0002;
constexpr std::uint16_t kBusy = 0x0001;
}  // namespace

SpiConfigFlash::SpiConfigFlash(int bank, std::string hostFile) : bank_(bank) {
  if (!hostFile.empty()) {
    const int fd = ::open(hostFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      bool ready = static_cast<std::uint64_t>(st.st_size) == kSize;
      // Only an empty file is grown to kSize and erased. A file of any other size, or a failed
      // ftruncate or mmap, leaves map_ null, and the flash falls back to memory.
      if (!ready && st.st_size == 0 && ::ftruncate(fd, kSize) == 0) {
        ready = true;
        void* m = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
          std::fill_n(static_cast<std::uint8_t*>(m), kSize, 0xFF);  // a new flash is erased
          map_ = static_cast<std::uint8_t*>(m);
        }
      } else if (ready) {
        void* m = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) map_ = static_cast<std::uint8_t*>(m);
      }
    }
    // The shared mapping stays valid after the descriptor is closed.
    if (fd >= 0) ::close(fd);
    if (map_ == nullptr) {
      std::fprintf(stderr, "ERR: simulated configuration flash: cannot use %s; kept in memory.\n", hostFile.c_str());
    }
  }
  if (map_ == nullptr) memory_.assign(kSize, 0xFF);
}

SpiConfigFlash::~SpiConfigFlash() {
  if (map_ != nullptr) ::munmap(map_, kSize);
}

bool SpiConfigFlash::isRegister(std::uint16_t offset) {
  switch (offset) {
    case kOpcode: case kAddress0: case kAddress1: case kAddress2: case kLength:
    case kWritePort: case kControl: case kReadPort: case kStatus:
      return true;
    default:
      return false;
  }
}

void SpiConfigFlash::write(std::uint64_t seq, std::uint16_t offset, std::uint16_t value) {
  const auto byte = static_cast<std::uint8_t>(value & 0xFF);
  switch (offset) {
    case kOpcode:
      // Any opcode 2 whose previous opcode write was 5 erases the flash, and the next
      // kEraseBusyReads status reads then answer busy.
      if (lastOpcode_ == 5 && byte == 2) {
        std::fill_n(flash(), kSize, 0xFF);
        ++erases_;
        busy_ = kEraseBusyReads;
      }
      lastOpcode_ = byte;
      break;
    case kAddress0: address_ = (address_ & 0xFFFF00u) | byte; break;
    case kAddress1: address_ = (address_ & 0xFF00FFu) | (static_cast<std::uint32_t>(byte) << 8); break;
    // address() keeps only the low 21 bits: writing 0x25 here gives address_ 0x250000 but flash
    // offset 0x050000.
    case kAddress2: address_ = (address_ & 0x00FFFFu) | (static_cast<std::uint32_t>(byte) << 16); break;
    case kLength:
      length_ = byte;
      burstAt_ = address();
      // A length byte of 0xFF starts a 256-byte burst at the current address; read strobes past
      // its end latch 0xFF.
      burstLeft_ = static_cast<std::uint32_t>(length_) + 1;
      break;
    case kWritePort:
      if ((value & kWriteStrobe) != 0) {
        std::uint8_t cell = byte;
        if (flipAt_ && *flipAt_ == address()) cell ^= 0x01;
        // ANDing can only clear bits, so a byte can be rewritten to a higher value only after an
        // erase.
        flash()[address()] &= cell;
        busy_ = kWriteBusyReads;
      }
      break;
    case kControl:
      // Reset is handled before the read strobe, so a control write carrying both bits latches
      // 0xFF.
      if ((value & kControlReset) != 0) {
        busy_ = 0;
        burstLeft_ = 0;
      }
      if ((value & kControlReadStrobe) != 0) {
        if (burstLeft_ > 0) {
          readByte_ = flash()[burstAt_ & (kSize - 1)];
          ++burstAt_;
          --burstLeft_;
        } else {
          readByte_ = 0xFF;
        }
      }
      if ((value & kControlReload) != 0) {
        const std::uint8_t* f = flash();
        std::uint32_t n = kSize;
        while (n > 0 && f[n - 1] == 0xFF) --n;
        std::uint32_t h = 2166136261u;
        for (std::uint32_t i = 0; i < n; ++i) h = (h ^ f[i]) * 16777619u;
        reloads_.push_back({seq, bank_, n, h});
      }
      break;
    default:
      break;
  }
}

std::uint16_t SpiConfigFlash::read(std::uint16_t offset) {
  // Every read consumes the select, so only the first read after it counts as selected.
  if (!selected_) ++unselectedReads_;
  selected_ = false;
  switch (offset) {
    case kStatus:
      if (neverReady_) return kBusy;
      if (busy_ > 0) {
        --busy_;
        return kBusy;
      }
      return kReady;
    case kReadPort:
      return readByte_;
    default:
      return 0;
  }
}

std::vector<std::uint8_t> SpiConfigFlash::content() const { return {flash(), flash() + kSize}; }

}  // namespace platform::fpga
