#pragma once
// The simulated FPGA that stands behind the register window on a PC. Register a is the
// 32-bit slot at (a & ~3) of the window; a write stores its 16-bit value and a read
// returns it, except for the registers the firmware reads back, which answer from the
// device models: the temperature sensor (0x1068), the MicroWire EEPROM (0x1088), the
// data ports of the three banks (B+0x04), the FPGA version words (B+0x54) and the SPI
// controllers of the two configuration flashes (banks 0 and 1, B+0x4C..B+0x7C). Every
// access is atomic, and every write and every read of a read-back register is logged in
// order. Trains, table-port records and memory bursts are kept for inspection.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fpga/bounded_log.h"
#include "platform/fpga/microwire_eeprom.h"
#include "platform/fpga/serial_trains.h"
#include "platform/fpga/spi_config_flash.h"
#include "platform/fpga/table_port.h"
#include "platform/fpga/temperature_sensor.h"
#include "platform/fpga/waveform_memory.h"

namespace platform::fpga {

struct Access {
  enum class Kind : std::uint8_t { Write = 0, Read = 1 };
  std::uint64_t seq = 0;
  Kind kind = Kind::Write;
  std::uint16_t address = 0;  // slot address (low two bits clear)
  std::uint16_t value = 0;
};

// Register map facts the simulation relies on.
inline constexpr std::uint16_t kBankBase[3] = {0x1400, 0x1800, 0x0100};
inline constexpr std::uint16_t kTemperatureSelectRegister = 0x1064;
inline constexpr std::uint16_t kTemperatureDataRegister = 0x1068;
inline constexpr std::uint16_t kEepromRegister = 0x1088;
inline constexpr std::uint32_t kWindowBytes = 0x10000;  // every 16-bit register address

struct SimulatedFpgaConfig {
  // Host path of the EEPROM file; empty keeps the EEPROM in memory only.
  std::string eepromFile;
  // Content of a new EEPROM file (or of the in-memory EEPROM).
  EepromWords newEeprom = blankEeprom();
  // FPGA version words of banks 0, 1, 2 (registers 0x1454, 0x1854, 0x0154).
  std::array<std::uint16_t, 3> versionWords = {0x0019, 0x0019, 0x0019};
  // Host paths of the two configuration flashes (parts A and B); empty keeps a flash in
  // memory, made at its first access.
  std::array<std::string, 2> configFlashFiles;
  std::size_t logCapacity = 1u << 20;
  // Called with every access after it took effect (the trace file uses it).
  std::function<void(const Access&)> observer;
};

class SimulatedFpga {
 public:
  explicit SimulatedFpga(SimulatedFpgaConfig config = {});
  SimulatedFpga(const SimulatedFpga&) = delete;
  SimulatedFpga& operator=(const SimulatedFpga&) = delete;

  // Bus cycles; offset is the byte offset in the window.
  void write(std::uint32_t offset, std::uint16_t value);
  std::uint16_t read(std::uint32_t offset);
  // count writes of the values to one register under one lock: the same effects, log
  // entries and observer calls as that many write calls.
  void writeRun(std::uint32_t offset, const std::uint16_t* values, std::size_t count);

  // --- inspection (the memory inspections end open bursts first) ---
  std::vector<Access> log() const;
  std::vector<Access> writes() const;
  std::vector<std::uint16_t> writesTo(std::uint16_t address) const;
  std::uint64_t logDropped() const;
  // Running number of the last logged access (0 before the first).
  std::uint64_t accessCount() const;
  void clearLog();  // access log, trains, table-port entries and records, bursts

  std::uint16_t slot(std::uint16_t address) const;

  std::vector<SerialTrain> trains() const;
  std::uint64_t strayTrainBits() const;

  std::vector<TablePortEntry> tableEntries(int bank) const;
  std::vector<TableRecord> tableRecords(int bank) const;

  // Words of count units from the given unit (count x 32 words, or x 16 for bank 2).
  std::vector<std::uint16_t> memoryUnits(int bank, std::uint32_t unit, std::uint32_t count);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> memoryRanges(int bank);
  std::vector<Burst> bursts(int bank);
  std::uint64_t ignoredDataWrites(int bank);
  static std::uint32_t wordsPerUnit(int bank) { return bank == 2 ? 16 : 32; }

  // --- device models ---
  void setTemperature(double celsius);
  void setTemperatureRaw(std::uint16_t word);
  double temperature() const;

  EepromWords eepromWords() const;
  void setEepromWords(const EepromWords& words);  // also written to the file
  void setEepromFault(EepromFault fault);
  bool eepromWriteEnabled() const;
  std::uint32_t eepromRefusedWrites() const;

  void setVersionWord(int bank, std::uint16_t value);

  // The configuration flashes behind the SPI controllers of banks 0 and 1. Their read
  // select (0x000C to 0x1008, right before a controller's register is read) is no strobe
  // of a serial train.
  std::vector<std::uint8_t> configFlash(int bank);
  std::vector<SpiReload> configReloads();
  // Controller register reads that did not follow the read select, both controllers.
  std::uint64_t configUnselectedReads() const;
  std::uint64_t configErases(int bank);
  void setConfigNeverReady(int bank, bool never);
  void flipConfigBitWrittenAt(int bank, std::optional<std::uint32_t> address);

  // Bus-width configuration word of the static-memory controller, as the port layer set it.
  void setSmcConfig(std::uint32_t value);
  std::uint32_t smcConfig() const;

 private:
  static int bankOf(std::uint16_t slot, std::uint16_t* offset);
  void logAccess(Access::Kind kind, std::uint16_t address, std::uint16_t value);
  void writeLocked(std::uint16_t slot, std::uint16_t value);
  // Enters the words of the pending data-port runs in the access log.
  void flushPendingRuns() const;
  void endBursts();
  ModeSnapshot modes(int bank) const;

  mutable std::mutex mutex_;
  SimulatedFpgaConfig config_;
  std::vector<std::uint16_t> slots_;
  std::uint64_t seq_ = 0;
  // The log is brought up to date before every other access and every inspection, so
  // the const inspections update it too.
  mutable BoundedLog<Access> log_;
  // Words of data-port runs written in a row to one register and not yet in the log:
  // their count, the number of the first and the newest ones that the log can hold
  // (a stream costs a copy of its words, not a log entry per word, until it is looked at).
  mutable std::uint64_t pendingCount_ = 0;
  mutable std::uint64_t pendingFirstSeq_ = 0;
  mutable std::uint16_t pendingSlot_ = 0;
  mutable std::vector<std::uint16_t> pendingTail_;
  SerialTrainMonitor trains_;
  std::array<TablePortMonitor, 3> tables_;
  std::array<DataPort, 3> ports_{DataPort(32), DataPort(32), DataPort(16)};
  TemperatureSensor temperature_;
  MicrowireEeprom eeprom_;
  // The hold on the EEPROM file while this FPGA keeps its content (none without a file).
  std::unique_ptr<EepromFileLock> eepromLock_;
  std::uint32_t smcConfig_ = 0;
  SpiConfigFlash& spi(int bank);
  // -1 unless the slot is a controller register of bank 0 or 1.
  static int spiBankOf(std::uint16_t slot, std::uint16_t* offset);
  std::array<std::unique_ptr<SpiConfigFlash>, 2> spi_;
  bool spiLast_ = false;      // the last access went to a controller
  bool spiSelected_ = false;  // the read select was the last access
};

}  // namespace platform::fpga
