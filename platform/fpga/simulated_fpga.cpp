/*
 * Simulates the FPGA register window as 16-bit slots, one per 4-byte address, and hands each write
 * to the models that watch it. These are the serial-train monitor, the two SPI configuration
 * flashes, the temperature sensor, the MicroWire EEPROM and, inside the three banks, each bank's
 * data port and table port. A read returns the slot's last written value unless a model answers
 * it. Each write, and each read a model answers, gets the next sequence number and a log entry.
 * Runs of data-port words are only counted at first and enter the log when anything else is logged
 * or the log is read. Each public method takes mutex_, and writeLocked and flushPendingRuns run
 * under it.
 */
#include "platform/fpga/simulated_fpga.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::fpga {

namespace {
// Bank b covers kBankBase[b] up to kBankBase[b] + 0x8F.
constexpr std::uint16_t kBankSpan = 0x90;  // bank registers +0x00 .. +0x88
constexpr std::uint16_t kDataPort = 0x04;
constexpr std::uint16_t kRunControl = 0x08;
constexpr std::uint16_t kModeRegister = 0x10;
constexpr std::uint16_t kTablePort = 0x18;
constexpr std::uint16_t kJumpRegister = 0x20;
constexpr std::uint16_t kAnnounce = 0x50;
constexpr std::uint16_t kVersion = 0x54;
}  // namespace

SimulatedFpga::SimulatedFpga(SimulatedFpgaConfig config)
    : config_(std::move(config)), slots_(kWindowBytes / 4, 0), log_(config_.logCapacity) {
  if (config_.eepromFile.empty()) {
    eeprom_.setWords(config_.newEeprom);
  } else {
    // Held before the file is read: a writer from outside either finished before or is
    // refused while this FPGA lives.
    eepromLock_ = std::make_unique<EepromFileLock>(config_.eepromFile, EepromFileLock::Kind::Instrument);
    if (!eepromLock_->held()) {
      std::fprintf(stderr, "WRN: simulated EEPROM: cannot lock %s (%s); hwsim cannot tell that it is in use.\n",
                   EepromFileLock::lockPath(config_.eepromFile).c_str(), std::strerror(eepromLock_->error()));
    }
    // The file is read only after the lock attempt, whether or not the lock was taken.
    eeprom_.setWords(loadOrCreateEepromFile(config_.eepromFile, config_.newEeprom));
    eeprom_.onCommit([path = config_.eepromFile](const EepromWords& w) {
      // The chip keeps the value either way; without the file it is lost at the next start.
      if (!saveEepromFile(path, w)) {
        std::fprintf(stderr, "ERR: simulated EEPROM: cannot write %s; the change lasts until the next start.\n",
                     path.c_str());
      }
    });
  }
  // A flash kept in a file is there (erased) from the start.
  for (int b = 0; b < 2; ++b) {
    // File-backed flashes are created here; other flashes are created by spi() on first use.
    if (!config_.configFlashFiles[b].empty()) spi(b);
  }
}

SpiConfigFlash& SimulatedFpga::spi(int bank) {
  // bank & 1 folds any bank number to 0 or 1, so spi(2) is the same flash as spi(0).
  auto& f = spi_[bank & 1];
  if (!f) f = std::make_unique<SpiConfigFlash>(bank & 1, config_.configFlashFiles[bank & 1]);
  return *f;
}

int SimulatedFpga::spiBankOf(std::uint16_t slot, std::uint16_t* offset) {
  const int bank = bankOf(slot, offset);
  // -1 unless the slot is in bank 0 or 1 at a controller register offset, so bank 2 never reaches
  // a flash.
  return (bank == 0 || bank == 1) && SpiConfigFlash::isRegister(*offset) ? bank : -1;
}

int SimulatedFpga::bankOf(std::uint16_t slot, std::uint16_t* offset) {
  for (int b = 0; b < 3; ++b) {
    if (slot >= kBankBase[b] && slot < kBankBase[b] + kBankSpan) {
      *offset = static_cast<std::uint16_t>(slot - kBankBase[b]);
      return b;
    }
  }
  return -1;
}

ModeSnapshot SimulatedFpga::modes(int bank) const {
  // Mode registers are read from the slots as last written, so a table word is decoded against the
  // modes in force when it arrived.
  const auto at = [&](std::uint16_t off) { return slots_[(kBankBase[bank] + off) / 4]; };
  return {at(0x10), at(0x1C), at(0x24), at(0x28), at(0x48)};
}

void SimulatedFpga::logAccess(Access::Kind kind, std::uint16_t address, std::uint16_t value) {
  // Flushing first keeps the log in sequence order, because the deferred run came before this
  // access.
  flushPendingRuns();
  log_.emplace(seq_, kind, address, value);
  if (config_.observer) config_.observer(log_.back());
}

void SimulatedFpga::write(std::uint32_t offset, std::uint16_t value) {
  std::lock_guard lock(mutex_);
  if (offset >= kWindowBytes) return;
  // The offset is rounded down to its slot; for example 0x1006 becomes 0x1004.
  writeLocked(static_cast<std::uint16_t>(offset & ~3u), value);
}

void SimulatedFpga::writeRun(std::uint32_t offset, const std::uint16_t* values, std::size_t count) {
  std::lock_guard lock(mutex_);
  // A zero count does nothing and uses no sequence number.
  if (offset >= kWindowBytes || count == 0) return;
  const auto slot = static_cast<std::uint16_t>(offset & ~3u);
  std::uint16_t off = 0;
  const int bank = bankOf(slot, &off);
  if (bank < 0 || off != kDataPort) {
    // Outside a bank's data port a run is count single writes.
    for (std::size_t i = 0; i < count; ++i) writeLocked(slot, values[i]);
    return;
  }
  // A data-port run ends any controller sequence, as a non-controller write does in writeLocked.
  spiLast_ = spiSelected_ = false;
  // A data port: the words go to the port's memory as one run. Only the first write can
  // strobe a pending serial train (later ones find none open).
  trains_.onWrite(seq_ + 1, slot, values[0]);
  ports_[bank].onDataWriteRun(values, count);
  // The slot keeps the run's last word, as single writes would leave it.
  slots_[slot / 4] = values[count - 1];
  // Runs to the same slot merge into one pending block; a run to another slot flushes the block
  // first.
  if (pendingCount_ != 0 && pendingSlot_ != slot) flushPendingRuns();
  if (pendingCount_ == 0) {
    pendingFirstSeq_ = seq_ + 1;
    pendingSlot_ = slot;
  }
  pendingCount_ += count;
  const std::size_t capacity = config_.logCapacity == 0 ? 1 : config_.logCapacity;
  if (count >= capacity) {
    // Only the newest logCapacity words can stay in the log; with capacity 4096, a 10000-word run
    // keeps words 5904-9999.
    pendingTail_.assign(values + (count - capacity), values + count);
  } else {
    pendingTail_.insert(pendingTail_.end(), values, values + count);
    // Trimmed now and then, so a stream of short runs copies each word about once.
    if (pendingTail_.size() > 2 * capacity) {
      // Trimming only past twice the capacity lets many short runs append cheaply before one
      // erase.
      pendingTail_.erase(pendingTail_.begin(), pendingTail_.end() - static_cast<std::ptrdiff_t>(capacity));
    }
  }
  if (config_.observer) {
    // The observer still sees each word with its own sequence number, although the log defers
    // them.
    for (std::size_t i = 0; i < count; ++i) config_.observer(Access{seq_ + 1 + i, Access::Kind::Write, slot, values[i]});
  }
  // seq_ counts every word of the run, so accessCount includes words not yet in the log.
  seq_ += count;
}

void SimulatedFpga::flushPendingRuns() const {
  if (pendingCount_ == 0) return;
  const std::size_t capacity = config_.logCapacity == 0 ? 1 : config_.logCapacity;
  const std::size_t kept = std::min(pendingTail_.size(), capacity);
  const std::size_t base = pendingTail_.size() - kept;
  // For example 10000 pending words with 4096 kept: older is 5904, and entry i is taken from tail
  // index base + i - 5904.
  const std::uint64_t older = pendingCount_ - kept;  // never made: pushed out at once
  log_.pushRun(static_cast<std::size_t>(pendingCount_), [&](std::size_t i) {
    return Access{pendingFirstSeq_ + i, Access::Kind::Write, pendingSlot_, pendingTail_[base + (i - older)]};
  });
  // Reset, so the next run starts a new block with its own first number.
  pendingCount_ = 0;
  pendingTail_.clear();
}

void SimulatedFpga::writeLocked(std::uint16_t slot, std::uint16_t value) {
  // The number is taken before any model sees the write, so all of them record this access under
  // the same number.
  ++seq_;
  slots_[slot / 4] = value;
  // The read select of a controller comes right after a controller access; the same
  // register is a train strobe otherwise.
  const bool spiSelect = spiLast_ && slot == SpiConfigFlash::kReadSelectRegister &&
                         value == SpiConfigFlash::kReadSelectValue;
  // The select flag lasts only until the next access; a read consumes it and any other write
  // clears it.
  spiSelected_ = spiSelect;
  // The read-select write goes to the flash instead of the train monitor, where it would close a
  // train as its strobe.
  if (!spiSelect) trains_.onWrite(seq_, slot, value);
  std::uint16_t spiOff = 0;
  if (const int b = spiBankOf(slot, &spiOff); b >= 0) {
    spi(b).write(seq_, spiOff, value);
    spiLast_ = true;
  } else if (!spiSelect) {
    // A read-select write leaves spiLast_ as it was.
    spiLast_ = false;
  }
  if (slot == kTemperatureSelectRegister) temperature_.onSelectRegister(value);
  if (slot == kEepromRegister) eeprom_.onPortWrite(value);
  std::uint16_t off = 0;
  if (const int bank = bankOf(slot, &off); bank >= 0) {
    switch (off) {
      case kDataPort: ports_[bank].onDataWrite(value); break;
      case kRunControl: ports_[bank].onRunControl(seq_, value); break;
      case kModeRegister: ports_[bank].onModeRegister(value); break;
      case kTablePort:
        if (auto rec = tables_[bank].onWord(seq_, value, modes(bank));
            rec && rec->words.size() == 5 && (rec->modes.r10 & 0x0010) != 0) {
          ports_[bank].onWindowRecord(rec->start(), rec->stop());
        }
        break;
      case kJumpRegister: tables_[bank].onJumpRegister(seq_, value, modes(bank)); break;
      case kAnnounce: tables_[bank].onAnnounce(seq_, value, modes(bank)); break;
      default: break;
    }
  }
  // The write is logged after all the models have seen it.
  logAccess(Access::Kind::Write, slot, value);
}

std::uint16_t SimulatedFpga::read(std::uint32_t offset) {
  std::lock_guard lock(mutex_);
  // Reads outside the window give 0xFFFF without a number or a log entry.
  if (offset >= kWindowBytes) return 0xFFFF;
  const auto slot = static_cast<std::uint16_t>(offset & ~3u);
  std::uint16_t value = slots_[slot / 4];
  bool readBack = false;
  const bool selected = spiSelected_;
  // Any read clears the select and the controller sequence; only a controller read right after the
  // select write calls onReadSelect.
  spiSelected_ = false;
  spiLast_ = false;
  std::uint16_t spiOff = 0;
  if (const int b = spiBankOf(slot, &spiOff); b >= 0) {
    SpiConfigFlash& f = spi(b);
    if (selected) f.onReadSelect();
    value = f.read(spiOff);
    readBack = true;
    spiLast_ = true;
  } else if (slot == kTemperatureDataRegister) {
    value = temperature_.readData();
    readBack = true;
  } else if (slot == kEepromRegister) {
    // Only the DO bit is replaced; for example slot 0x0007 with DO low reads 0x0007, and with DO
    // high 0x000F.
    value = static_cast<std::uint16_t>((value & ~MicrowireEeprom::kDO) |
                                       (eeprom_.dataOut() != 0 ? MicrowireEeprom::kDO : 0));
    readBack = true;
  } else {
    std::uint16_t off = 0;
    if (const int bank = bankOf(slot, &off); bank >= 0) {
      if (off == kDataPort) {
        value = ports_[bank].onDataRead();
        readBack = true;
      } else if (off == kVersion) {
        value = config_.versionWords[bank];
        readBack = true;
      }
    }
  }
  // Plain slot reads get no sequence number and no log entry; only reads a model answers are
  // counted.
  if (readBack) {
    ++seq_;
    logAccess(Access::Kind::Read, slot, value);
  }
  return value;
}

void SimulatedFpga::endBursts() {
  // Open bursts are ended so that memory and burst queries see all the data written so far.
  for (auto& p : ports_) p.endBurst();
}

std::vector<Access> SimulatedFpga::log() const {
  std::lock_guard lock(mutex_);
  flushPendingRuns();
  return log_.snapshot();
}

std::vector<Access> SimulatedFpga::writes() const {
  std::lock_guard lock(mutex_);
  std::vector<Access> out;
  flushPendingRuns();
  // The flush above puts pending run words into the entries before the filter sees them.
  for (const auto& a : log_.entries()) {
    if (a.kind == Access::Kind::Write) out.push_back(a);
  }
  return out;
}

std::vector<std::uint16_t> SimulatedFpga::writesTo(std::uint16_t address) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> out;
  // The address is rounded down to its slot, as write does.
  const auto slot = static_cast<std::uint16_t>(address & ~3u);
  flushPendingRuns();
  for (const auto& a : log_.entries()) {
    if (a.kind == Access::Kind::Write && a.address == slot) out.push_back(a.value);
  }
  return out;
}

std::uint64_t SimulatedFpga::accessCount() const {
  std::lock_guard lock(mutex_);
  // seq_ counts deferred run words and model-answered reads, but not plain slot reads.
  return seq_;
}

std::uint64_t SimulatedFpga::logDropped() const {
  std::lock_guard lock(mutex_);
  flushPendingRuns();
  return log_.dropped();
}

void SimulatedFpga::clearLog() {
  std::lock_guard lock(mutex_);
  // Bursts are ended before the records are cleared; slots, seq_, port memory and EEPROM content
  // are kept.
  endBursts();
  flushPendingRuns();
  log_.clear();
  trains_.clear();
  for (auto& t : tables_) t.clear();
  for (auto& p : ports_) p.clearRecords();
}

std::uint16_t SimulatedFpga::slot(std::uint16_t address) const {
  std::lock_guard lock(mutex_);
  return slots_[(address & ~3u) / 4];
}

std::vector<SerialTrain> SimulatedFpga::trains() const {
  std::lock_guard lock(mutex_);
  return trains_.trains().snapshot();
}

std::uint64_t SimulatedFpga::strayTrainBits() const {
  std::lock_guard lock(mutex_);
  return trains_.strayBits();
}

std::vector<TablePortEntry> SimulatedFpga::tableEntries(int bank) const {
  std::lock_guard lock(mutex_);
  // Banks outside 0-2 give empty results here and in the queries below.
  if (bank < 0 || bank > 2) return {};
  return tables_[bank].entries().snapshot();
}

std::vector<TableRecord> SimulatedFpga::tableRecords(int bank) const {
  std::lock_guard lock(mutex_);
  if (bank < 0 || bank > 2) return {};
  return tables_[bank].records().snapshot();
}

std::vector<std::uint16_t> SimulatedFpga::memoryUnits(int bank, std::uint32_t unit, std::uint32_t count) {
  std::lock_guard lock(mutex_);
  if (bank < 0 || bank > 2) return {};
  endBursts();
  const SparseMemory& mem = ports_[bank].memory();
  std::vector<std::uint16_t> out;
  out.reserve(static_cast<std::size_t>(count) * mem.wordsPerUnit());
  for (std::uint32_t u = 0; u < count; ++u) {
    // Units wrap modulo kUnitCount, so a range that runs past the end continues at unit 0.
    const std::uint32_t base = ((unit + u) % kUnitCount) * mem.wordsPerUnit();
    for (std::uint32_t w = 0; w < mem.wordsPerUnit(); ++w) out.push_back(mem.read(base + w));
  }
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SimulatedFpga::memoryRanges(int bank) {
  std::lock_guard lock(mutex_);
  if (bank < 0 || bank > 2) return {};
  endBursts();
  return ports_[bank].memory().writtenRanges();
}

std::vector<Burst> SimulatedFpga::bursts(int bank) {
  std::lock_guard lock(mutex_);
  if (bank < 0 || bank > 2) return {};
  endBursts();
  return ports_[bank].bursts().snapshot();
}

std::uint64_t SimulatedFpga::ignoredDataWrites(int bank) {
  std::lock_guard lock(mutex_);
  if (bank < 0 || bank > 2) return 0;
  return ports_[bank].ignoredWrites();
}

void SimulatedFpga::setTemperature(double celsius) {
  std::lock_guard lock(mutex_);
  temperature_.setCelsius(celsius);
}

void SimulatedFpga::setTemperatureRaw(std::uint16_t word) {
  std::lock_guard lock(mutex_);
  temperature_.setRawWord(word);
}

double SimulatedFpga::temperature() const {
  std::lock_guard lock(mutex_);
  return temperature_.celsius();
}

EepromWords SimulatedFpga::eepromWords() const {
  std::lock_guard lock(mutex_);
  return eeprom_.words();
}

void SimulatedFpga::setEepromWords(const EepromWords& words) {
  std::lock_guard lock(mutex_);
  eeprom_.setWords(words);
  // A direct change is saved to the file but does not go through the chip, so commits are not
  // counted; a failed save is not reported.
  if (!config_.eepromFile.empty()) saveEepromFile(config_.eepromFile, words);
}

void SimulatedFpga::setEepromFault(EepromFault fault) {
  std::lock_guard lock(mutex_);
  eeprom_.setFault(fault);
}

bool SimulatedFpga::eepromWriteEnabled() const {
  std::lock_guard lock(mutex_);
  return eeprom_.writeEnabled();
}

std::uint32_t SimulatedFpga::eepromRefusedWrites() const {
  std::lock_guard lock(mutex_);
  return eeprom_.refusedWrites();
}

void SimulatedFpga::setVersionWord(int bank, std::uint16_t value) {
  std::lock_guard lock(mutex_);
  if (bank >= 0 && bank <= 2) config_.versionWords[bank] = value;
}

std::vector<std::uint8_t> SimulatedFpga::configFlash(int bank) {
  std::lock_guard lock(mutex_);
  // spi() creates the flash if it does not exist yet, so the query itself can create it.
  return spi(bank).content();
}

std::vector<SpiReload> SimulatedFpga::configReloads() {
  std::lock_guard lock(mutex_);
  std::vector<SpiReload> out;
  for (const auto& f : spi_) {
    if (!f) continue;
    const auto r = f->reloads();
    out.insert(out.end(), r.begin(), r.end());
  }
  // The reloads of both flashes are merged by sequence number, giving their order across both
  // banks.
  std::sort(out.begin(), out.end(), [](const SpiReload& a, const SpiReload& b) { return a.seq < b.seq; });
  return out;
}

std::uint64_t SimulatedFpga::configUnselectedReads() const {
  std::lock_guard lock(mutex_);
  std::uint64_t n = 0;
  // Flashes never created add 0.
  for (const auto& f : spi_) n += f ? f->unselectedReads() : 0;
  return n;
}

std::uint64_t SimulatedFpga::configErases(int bank) {
  std::lock_guard lock(mutex_);
  return spi(bank).erases();
}

void SimulatedFpga::setConfigNeverReady(int bank, bool never) {
  std::lock_guard lock(mutex_);
  spi(bank).setNeverReady(never);
}

void SimulatedFpga::flipConfigBitWrittenAt(int bank, std::optional<std::uint32_t> address) {
  std::lock_guard lock(mutex_);
  spi(bank).flipBitWrittenAt(address);
}

void SimulatedFpga::setSmcConfig(std::uint32_t value) {
  std::lock_guard lock(mutex_);
  // store32 calls this while holding smcMutex_, so the locks are taken in that order: SMC first,
  // then mutex_.
  smcConfig_ = value;
}

std::uint32_t SimulatedFpga::smcConfig() const {
  std::lock_guard lock(mutex_);
  return smcConfig_;
}

}  // namespace platform::fpga
