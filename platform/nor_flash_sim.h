#pragma once
// A NOR flash partition kept in a file, standing in for the instrument's MTD partition:
// a new file is all 0xFF; an erase sets whole erase blocks to 0xFF, 4 KiB at a time; a
// write ANDs the new bytes into what is there, so bits only clear (writing over a used
// spot gives the AND, as the chip does); a read returns the file.
//
// The device path "/dev/mtdN" is the file "/sim/mtdN.bin" under the instrument root.
// Layout of the partition used by the flash parameter store: 256 KiB in erase blocks of
// 64 KiB; region A at 0x00000, region B at 0x20000.
//
// Power cuts for tests: after a given number of program steps (one write call) and erase
// steps (one 4 KiB piece of an erase), the process ends at once with _exit; the file
// keeps what reached it.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/mtd_device.h"

namespace platform {

class NorFlashSim final : public IMtdDevice {
 public:
  static constexpr std::uint32_t kSize = 256 * 1024;
  static constexpr std::uint32_t kEraseSize = 64 * 1024;
  static constexpr std::uint32_t kEraseStep = 4 * 1024;
  static constexpr const char* kInstrumentPath = "/sim/mtd3.bin";
  // The exit status of a process whose power was cut.
  static constexpr int kPowerCutExitCode = 99;

  // hostFile empty: the file follows the device path under the instrument root.
  explicit NorFlashSim(std::string hostFile = "", std::uint32_t size = kSize, std::uint32_t eraseSize = kEraseSize);

  int openDevice(const char* devicePath) override;
  int getInfo(int fd, MtdInfo* info) override;
  int erase(int fd, std::uint32_t start, std::uint32_t length) override;
  off_t seek(int fd, off_t offset) override;
  ssize_t read(int fd, void* buffer, std::size_t length) override;
  ssize_t write(int fd, const void* buffer, std::size_t length) override;
  int closeDevice(int fd) override;

  // The host file of a device path ("/dev/mtd3" -> <root>/sim/mtd3.bin); empty for a path
  // outside "/dev/".
  static std::string hostPathFor(const char* devicePath);

  // Ends the process after `steps` more program or erase steps (0: never).
  void cutPowerAfter(std::uint64_t steps) { cutAfter_.store(steps == 0 ? 0 : steps_.load() + steps); }
  // Program and erase steps so far.
  std::uint64_t steps() const { return steps_.load(); }

 private:
  void step();

  std::string hostFile_;
  std::uint32_t size_;
  std::uint32_t eraseSize_;
  std::atomic<std::uint64_t> steps_{0};
  std::atomic<std::uint64_t> cutAfter_{0};
};

}  // namespace platform
