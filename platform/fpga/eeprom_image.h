#pragma once
// The content of the board's 93Cxx EEPROM (256 16-bit words) and the file that keeps it
// under the instrument root, so calibration, serial number and options survive a restart
// of the simulated instrument. The file holds the words little-endian, word 0 first.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_lock.h"

namespace platform::fpga {

using EepromWords = std::array<std::uint16_t, 256>;

// The instrument path of the EEPROM file (resolved with platform::instrumentPath).
inline constexpr const char* kEepromInstrumentPath = "/sim/eeprom.bin";

// All words erased (0xFFFF): revision B, no options; the first start writes the default
// calibration.
EepromWords blankEeprom();

// What a factory gives a new board.
struct FactoryIdentity {
  std::uint32_t serialNumber = 0;
  std::string hwVersion = "C";   // one or two letters or digits
  char memoryOption = '0';        // '0' 16M, '1' 32M, '2' 64M points
  char digitalOption = '0';       // '0' none, '1' digital board fitted
  std::uint16_t deviceOptions = 0;
  // Calibration date (day 1..31, month 1..12, year); none leaves the words erased.
  std::optional<std::array<std::uint16_t, 3>> calibrationDate;
};

// A blank image with the identity fields set: serial number in words 0-1, version in
// word 2, options in word 4 (memory low byte, digital high byte), the complement of the
// device-option bits in word 6, the packed calibration date in words 8-9. Throws
// std::invalid_argument for values the fields cannot hold.
EepromWords factoryEeprom(const FactoryIdentity& identity);

// Reads an image file; nothing when it is missing or not exactly 512 bytes.
std::optional<EepromWords> loadEepromFile(const std::string& hostPath);
// Writes the whole image (through a temporary file and a rename). False on failure.
bool saveEepromFile(const std::string& hostPath, const EepromWords& words);
// The image of the file, or `fresh` written to a new file when there is none. A file that
// is there but cannot be read as an image is moved aside to "<file>.bad" (and reported
// on standard error) instead of being overwritten, so no identity or calibration is lost.
EepromWords loadOrCreateEepromFile(const std::string& hostPath, const EepromWords& fresh);

// A program's hold on an EEPROM file: an advisory lock on "<file>.lock" beside it (the
// image itself is replaced whole at every write, so it cannot carry a lock). An
// instrument holds it shared for as long as its simulated FPGA lives, so that a writer
// from outside can tell that the file is in use: the instrument keeps the content in
// memory and writes all of it back at its next change, over anything written meanwhile.
// The system drops the lock when the process ends, in whatever way.
class EepromFileLock {
 public:
  enum class Kind {
    Instrument,  // shared; waits while a writer holds the file (a writer's hold is short)
    Writer,      // exclusive; refused at once while an instrument holds the file
  };

  EepromFileLock(const std::string& eepromFile, Kind kind);

  bool held() const { return lock_.held(); }
  // Why it is not held: EWOULDBLOCK while an instrument holds the file, else the error
  // of the lock file's open or lock; 0 when held.
  int error() const { return lock_.error(); }
  static std::string lockPath(const std::string& eepromFile) { return eepromFile + ".lock"; }

 private:
  FileLock lock_;
};

}  // namespace platform::fpga
