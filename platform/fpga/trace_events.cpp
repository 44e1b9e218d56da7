/*
 * Turns recorded register accesses and clock waits into the event lines, in order. formatEvents
 * walks the accesses, first putting out the waits noted before each one, then hands the access to
 * an EventFolder. The folder drops reads, the EEPROM register and the temperature sensor's
 * traffic. It passes every write to a SerialTrainMonitor and prints each finished train as one
 * decoded line from describeTrain. It counts consecutive data-port writes of one bank into a
 * single "data" line and feeds table-port words, with a snapshot of that bank's mode registers, to
 * one TablePortMonitor per bank. Every other write is printed by register name. The folder's
 * answer says whether the access was shown, and a wait made after a hidden access is dropped.
 */
#include "platform/fpga/trace_events.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "platform/fpga/pod_trains.h"
#include "platform/fpga/serial_trains.h"
#include "platform/fpga/table_port.h"

namespace platform::fpga {

namespace {

// Each bank covers offsets 0x00..0x8F from its entry in kBankBase.
constexpr std::uint16_t kBankSpan = 0x90;
constexpr std::uint16_t kDataPort = 0x04;
constexpr std::uint16_t kTablePort = 0x18;
constexpr std::uint16_t kJumpRegister = 0x20;
constexpr std::uint16_t kAnnounce = 0x50;
constexpr std::uint16_t kTempSelectBit = 0x0004;  // 0: the sensor is selected

// The attribute lets the compiler check the arguments against the format string; vsnprintf cuts
// longer output at 511 characters.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Tries the first three bank bases in order and answers the first bank whose span holds the
// address, storing the offset. For example, an address 0x04 past kBankBase[1] gives bank 1 with
// offset 0x04. Outside every bank it answers -1 and leaves the offset as it was.
int bankOf(std::uint16_t address, std::uint16_t* offset) {
  for (int b = 0; b < 3; ++b) {
    if (address >= kBankBase[b] && address < kBankBase[b] + kBankSpan) {
      *offset = static_cast<std::uint16_t>(address - kBankBase[b]);
      return b;
    }
  }
  return -1;
}

// Chip-select and data-bit writes only build a train, so they are never printed as writes of their
// own.
bool isSerialPort(std::uint16_t address) {
  if (address == SerialTrainMonitor::kChipSelectRegister) return true;
  for (const auto& r : SerialTrainMonitor::kDataRegisters) {
    if (r.address == address) return true;
  }
  return false;
}

struct NamedStrobe {
  std::uint16_t strobe;
  const char* name;
};

// An 11-bit train on one of these strobes is read least significant bit first; every other decoded
// field is read most significant bit first.
constexpr std::array<NamedStrobe, 8> kDelayLines = {{{0x1028, "clock-compensation part0"},
                                                     {0x1070, "clock-compensation part1"},
                                                     {0x1040, "marker part0"},
                                                     {0x1074, "marker part1"},
                                                     {0x1044, "skew part0"},
                                                     {0x1078, "skew part1"},
                                                     {0x101C, "inter-instrument skew"},
                                                     {0x106C, "couple skew"}}};
constexpr std::array<std::uint16_t, 4> kPreampStrobes = {0x1030, 0x1034, 0x1048, 0x104C};
constexpr std::array<std::uint16_t, 4> kAttenuatorStrobes = {0x1020, 0x1038, 0x103C, 0x102C};

template <std::size_t N>
bool contains(const std::array<std::uint16_t, N>& a, std::uint16_t v) {
  for (auto x : a) {
    if (x == v) return true;
  }
  return false;
}

// Picks a decoder by strobe address and bit count, and the first match wins. For example, 16 bits
// on 0x1008 print as two trimmer bytes taken from bits 0..7 and 8..15. A 15-bit train on the same
// strobe matches nothing here and falls through to the pod decoder, then to the raw bit string.
std::string describeTrain(const SerialTrain& t) {
  const std::size_t n = t.bits.size();
  if (!t.strobed) return format("train (no strobe) bits %zu", n);
  const std::uint16_t s = t.strobe;
  // A part train is decoded only when partTrainWords finds words in it; an empty result falls
  // through to the later cases.
  if ((s == 0x1000 || s == 0x1004) && !partTrainWords(t.bits).empty()) {
    std::string line = format("train 0x%04X part%d words", s, s == 0x1000 ? 0 : 1);
    for (auto w : partTrainWords(t.bits)) line += format(" %04X", w);
    return line;
  }
  if ((s == 0x1008 || s == 0x100C) && n == 16) {
    return format("train 0x%04X trimmers part%d 0x%02X 0x%02X", s, s == 0x1008 ? 0 : 1,
                  static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 8)), static_cast<unsigned>(bitsMsbFirst(t.bits, 8, 8)));
  }
  if ((s == 0x1014 || s == 0x1018) && n == 40) {
    return format("train 0x%04X dds part%d register %u data %u", s, s == 0x1014 ? 0 : 1,
                  static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 8)), static_cast<unsigned>(bitsMsbFirst(t.bits, 8, 32)));
  }
  if ((s == 0x107C || s == 0x1060) && n == 24) {
    return format("train 0x%04X reference part%d 0x%06X", s, s == 0x107C ? 0 : 1,
                  static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 24)));
  }
  for (const auto& d : kDelayLines) {
    if (d.strobe == s && n == 11) {
      return format("train 0x%04X delay %s word 0x%03X", s, d.name, static_cast<unsigned>(bitsLsbFirst(t.bits, 0, 11)));
    }
  }
  if (contains(kPreampStrobes, s) && n == 8) {
    return format("train 0x%04X preamplifier 0x%02X", s, static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 8)));
  }
  if (contains(kAttenuatorStrobes, s) && n == 6) {
    return format("train 0x%04X attenuator word %u", s, static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 6)));
  }
  if ((s == 0x10A0 || s == 0x10A4) && n == 14) {
    return format("train 0x%04X marker level part%d 0x%04X", s, s == 0x10A0 ? 0 : 1,
                  static_cast<unsigned>(bitsMsbFirst(t.bits, 0, 14)));
  }
  // The pod decoder is tried only after every fixed strobe has failed to match.
  if (const auto pod = describePodTrain(t)) return format("train 0x%04X %s", s, pod->c_str());
  std::string bits;
  for (auto b : t.bits) bits += b ? '1' : '0';
  return format("train 0x%04X bits %zu %s", s, n, bits.c_str());
}

// Folds one access after the other into event lines.
class EventFolder {
 public:
  explicit EventFolder(std::vector<std::string>& out) : out_(out), trains_(1u << 12) {}

  // True when the access is one the events show (waits after hidden accesses go too).
  bool add(const Access& a) {
    // A read is never shown, and because it answers false, a wait right after it is dropped too.
    if (a.kind != Access::Kind::Write) return false;
    if (a.address == kEepromRegister) return false;
    // Only the sensor's own select and release writes are hidden; other writes of this register go
    // on and are printed.
    if (a.address == kTemperatureSelectRegister && hideTemperatureSelect(a.value)) return false;
    // The sensor is clocked by writes of its data register while it is selected: they
    // belong to the reading, and the release that follows is hidden with it even when a
    // trace cut begins inside the reading.
    if (a.address == kTemperatureDataRegister) {
      sensorSelected_ = true;
      return false;
    }
    // Every write goes past the train monitor: the write that ends a train (its strobe,
    // or a dropped chip select) is shown as the train.
    const std::size_t before = trains_.trains().size();
    trains_.onWrite(a.seq, a.address, a.value);
    if (trains_.trains().size() != before) {
      flushData();
      out_.push_back(describeTrain(trains_.trains().back()));
      // A strobe that finishes a train is shown as the train line alone, not as a separate write
      // line.
      if (!isSerialPort(a.address)) return true;
    }
    // Serial-port writes answer true even without a finished train, so the waits between the bits
    // of a train are still shown.
    if (isSerialPort(a.address)) return true;
    std::uint16_t off = 0;
    const int bank = bankOf(a.address, &off);
    // A bank's data-port writes only count up. A write to another bank's data port first puts out
    // the count so far.
    if (bank >= 0 && off == kDataPort) {
      if (dataBank_ != bank) flushData();
      dataBank_ = bank;
      ++dataWords_;
      return true;
    }
    // Any other shown write closes the data run, so the "data" line comes before this write's
    // line.
    flushData();
    if (bank >= 0) {
      // Offsets 0x10, 0x1C, 0x24, 0x28 and 0x48 each keep their last value per bank; every other
      // offset shares slot 5, which snapshot leaves out.
      modes_[bank][slotOf(off)] = a.value;
      if (off == kTablePort) {
        // A table-port word prints a line only when the monitor completes a record with it; the
        // word itself is never printed as a write.
        if (auto rec = tables_[bank].onWord(a.seq, a.value, snapshot(bank))) {
          out_.push_back(format("table bank%d %s", bank, rec->describe().c_str()));
        }
        return true;
      }
      // Announce and jump writes reach the table monitor and are also printed below as plain
      // writes.
      if (off == kAnnounce) tables_[bank].onAnnounce(a.seq, a.value, snapshot(bank));
      if (off == kJumpRegister) tables_[bank].onJumpRegister(a.seq, a.value, snapshot(bank));
    }
    out_.push_back(format("write %s = 0x%04X", registerName(a.address).c_str(), a.value));
    return true;
  }

  // Resets the bank to -1, so the next data write starts a fresh count even if it goes to the same
  // bank.
  void flushData() {
    if (dataWords_ != 0) out_.push_back(format("data bank%d %" PRIu64 " words", dataBank_, dataWords_));
    dataWords_ = 0;
    dataBank_ = -1;
  }

 private:
  // A write with the select bit clear is hidden and marks the sensor selected. A write with the
  // bit set is hidden only as the release after a selection. For example, 0x0000 is hidden, the
  // following 0x0004 is hidden, and a second 0x0004 is shown.
  bool hideTemperatureSelect(std::uint16_t value) {
    if ((value & kTempSelectBit) == 0) {
      sensorSelected_ = true;
      return true;
    }
    if (sensorSelected_) {
      sensorSelected_ = false;
      return true;
    }
    return false;
  }

  static int slotOf(std::uint16_t off) {
    switch (off) {
      case 0x10: return 0;
      case 0x1C: return 1;
      case 0x24: return 2;
      case 0x28: return 3;
      case 0x48: return 4;
      default: return 5;
    }
  }
  // The snapshot holds slots 0..4 in the order slotOf gives them.
  ModeSnapshot snapshot(int bank) const {
    const auto& m = modes_[bank];
    return {m[0], m[1], m[2], m[3], m[4]};
  }

  std::vector<std::string>& out_;
  SerialTrainMonitor trains_;
  std::array<TablePortMonitor, 3> tables_{TablePortMonitor(1u << 10), TablePortMonitor(1u << 10),
                                          TablePortMonitor(1u << 10)};
  std::array<std::array<std::uint16_t, 6>, 3> modes_{};
  bool sensorSelected_ = false;
  int dataBank_ = -1;
  std::uint64_t dataWords_ = 0;
};

// 2000 us gives "wait 2 ms", 1500 us gives "wait 1500 us", and 0 gives "wait 0 ms".
std::string waitLine(std::uint32_t us) {
  if (us % 1000 == 0) return format("wait %u ms", static_cast<unsigned>(us / 1000));
  return format("wait %u us", static_cast<unsigned>(us));
}

}  // namespace

std::string registerName(std::uint16_t address) {
  std::uint16_t off = 0;
  const int bank = bankOf(address, &off);
  if (bank >= 0) return format("bank%d+0x%02X", bank, static_cast<unsigned>(off));
  return format("0x%04X", static_cast<unsigned>(address));
}

// The waits must be sorted by afterSeq, because the shared index w only moves forward and puts out
// each wait at most once.
std::vector<std::string> formatEvents(const std::vector<Access>& accesses, const std::vector<TraceWait>& waits) {
  std::vector<std::string> out;
  EventFolder folder(out);
  std::size_t w = 0;
  bool lastShown = true;  // waits before the first access are shown
  const auto emitWaits = [&](std::uint64_t upTo) {
    for (; w < waits.size() && waits[w].afterSeq <= upTo; ++w) {
      if (!lastShown) continue;  // a wait of a hidden device (the EEPROM driver)
      folder.flushData();
      out.push_back(waitLine(waits[w].microseconds));
    }
  };
  for (const Access& a : accesses) {
    // Puts out the waits made after the previous access and before this one, kept or dropped by
    // whether the previous access was shown.
    emitWaits(a.seq - 1);
    lastShown = folder.add(a);
  }
  // Waits after the last access follow whether that access was shown.
  emitWaits(UINT64_MAX);
  folder.flushData();
  return out;
}

}  // namespace platform::fpga
