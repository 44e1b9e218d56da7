#pragma once
// One SPI controller of the simulated FPGA with the configuration flash behind it (2 MiB,
// kept in a file under the root, created erased). Registers, relative to the bank base
// (0x1400 for part A, 0x1800 for part B):
//   0x4C opcode (5 then 2: erase the whole flash), 0x58/0x5C/0x60 address bits 7-0, 15-8,
//   23-16, 0x64 burst length - 1, 0x68 write port (bit 9 writes the low byte at the current
//   address: the byte ANDs into the flash), 0x74 control (0x80 reset, 0x10 reload, 0x08
//   takes the next byte of a read burst), 0x78 read port, 0x7C status (bits 1-0 are 10
//   when ready; busy for a few reads after an erase or a byte write).
// A register read is expected right after the write of 0x000C to 0x1008 (the read
// select); reads without it are counted. Test hooks: a controller that never becomes
// ready, and a flipped bit in the byte written at a given address.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::fpga {

// Where an instrument keeps its two configuration flashes (instrument paths).
inline constexpr const char* kConfigFlashInstrumentPaths[2] = {"/sim/config-flash-a.bin", "/sim/config-flash-b.bin"};

struct SpiReload {
  std::uint64_t seq = 0;
  int bank = 0;                // 0 part A, 1 part B
  std::uint32_t bytes = 0;     // content length: up to the last byte that is not 0xFF
  std::uint32_t checksum = 0;  // FNV-1a over those bytes
};

class SpiConfigFlash {
 public:
  static constexpr std::uint32_t kSize = 2u * 1024 * 1024;
  static constexpr std::uint16_t kOpcode = 0x4C;
  static constexpr std::uint16_t kAddress0 = 0x58;
  static constexpr std::uint16_t kAddress1 = 0x5C;
  static constexpr std::uint16_t kAddress2 = 0x60;
  static constexpr std::uint16_t kLength = 0x64;
  static constexpr std::uint16_t kWritePort = 0x68;
  static constexpr std::uint16_t kControl = 0x74;
  static constexpr std::uint16_t kReadPort = 0x78;
  static constexpr std::uint16_t kStatus = 0x7C;
  static constexpr std::uint16_t kReadSelectRegister = 0x1008;
  static constexpr std::uint16_t kReadSelectValue = 0x000C;
  // Status reads that answer busy after a whole-flash erase and after a byte write.
  static constexpr int kEraseBusyReads = 4;
  static constexpr int kWriteBusyReads = 1;

  // hostFile empty: the flash lives in memory only.
  SpiConfigFlash(int bank, std::string hostFile);
  ~SpiConfigFlash();
  SpiConfigFlash(const SpiConfigFlash&) = delete;
  SpiConfigFlash& operator=(const SpiConfigFlash&) = delete;

  // True for the register offsets (relative to the bank base) of the controller.
  static bool isRegister(std::uint16_t offset);
  void write(std::uint64_t seq, std::uint16_t offset, std::uint16_t value);
  std::uint16_t read(std::uint16_t offset);
  // The read select was written (0x000C to 0x1008): the next register read is expected.
  void onReadSelect() { selected_ = true; }

  std::vector<std::uint8_t> content() const;
  std::vector<SpiReload> reloads() const { return reloads_; }
  std::uint64_t unselectedReads() const { return unselectedReads_; }
  std::uint64_t erases() const { return erases_; }

  void setNeverReady(bool never) { neverReady_ = never; }
  void flipBitWrittenAt(std::optional<std::uint32_t> address) { flipAt_ = address; }

 private:
  std::uint32_t address() const { return address_ & (kSize - 1); }
  std::uint8_t* flash() { return map_ != nullptr ? map_ : memory_.data(); }
  const std::uint8_t* flash() const { return map_ != nullptr ? map_ : memory_.data(); }

  int bank_;
  std::vector<std::uint8_t> memory_;
  std::uint8_t* map_ = nullptr;
  std::uint32_t address_ = 0;
  std::uint8_t length_ = 0;
  std::uint8_t lastOpcode_ = 0;
  std::uint32_t burstAt_ = 0;
  std::uint32_t burstLeft_ = 0;
  std::uint8_t readByte_ = 0xFF;
  int busy_ = 0;
  bool selected_ = false;
  bool neverReady_ = false;
  std::optional<std::uint32_t> flipAt_;
  std::uint64_t unselectedReads_ = 0;
  std::uint64_t erases_ = 0;
  std::vector<SpiReload> reloads_;
};

}  // namespace platform::fpga
