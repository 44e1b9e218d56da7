#pragma once
// Waveform memory behind a bank's data port (B+0x04). Memory is counted in units (32
// port words for the channel-pair banks 0x1400 and 0x1800, 16 for the digital bank
// 0x0100, whose 32-bit words arrive as two port writes, bits 15..0 first), addressed by
// 21-bit unit numbers, and kept sparse so a large memory costs nothing until written.
//
// A burst: the pulse of B+0x08 bit 4 latches the window of the last segment record
// written to the table port while B+0x10 bit 4 was set; in write mode consecutive port
// writes fill units from the window's start unit, without clipping at its stop unit (a
// burst runs one prefix unit past it). Every burst ends with six words of 0, which must
// not overwrite the next unit: the last six words are held back, committed when more
// data comes, and dropped at the end of the burst (next latch, a switch out of write
// mode, a port read, an inspection) when they are six zeros; they count as overrun.
// Writes outside write mode are never stored. In read mode every memory word is read
// twice: the first read of each pair answers a poison value and the second the word.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/fpga/bounded_log.h"

namespace platform::fpga {

inline constexpr std::uint32_t kUnitBits = 21;
inline constexpr std::uint32_t kUnitCount = 1u << kUnitBits;
inline constexpr std::uint16_t kReadPoison = 0xDEAD;

class SparseMemory {
 public:
  explicit SparseMemory(std::uint32_t wordsPerUnit) : wordsPerUnit_(wordsPerUnit) {}
  std::uint32_t wordsPerUnit() const { return wordsPerUnit_; }
  std::uint32_t wordCount() const { return kUnitCount * wordsPerUnit_; }
  // Word index wraps at the end of memory; unwritten words read 0.
  void write(std::uint32_t wordIndex, std::uint16_t value);
  // count consecutive words from wordIndex (wrapping at the end of memory).
  void writeRun(std::uint32_t wordIndex, const std::uint16_t* values, std::uint32_t count);
  std::uint16_t read(std::uint32_t wordIndex) const;
  bool unitWritten(std::uint32_t unit) const;
  // Runs of written units, as [first, last] pairs in ascending order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> writtenRanges() const;
  void clear() {
    pages_.clear();
    last_ = nullptr;
  }

 private:
  static constexpr std::uint32_t kUnitsPerPage = 64;
  struct Page {
    std::vector<std::uint16_t> words;
    std::uint64_t written = 0;  // one bit per unit of the page
  };
  Page& page(std::uint32_t pageNo);

  std::uint32_t wordsPerUnit_;
  std::map<std::uint32_t, Page> pages_;
  // Streams write page after page: the page last written is kept at hand.
  std::uint32_t lastNo_ = 0;
  Page* last_ = nullptr;
};

struct Burst {
  std::uint64_t seq = 0;            // running number of the latch
  std::uint32_t startUnit = 0;
  std::uint32_t stopUnit = 0;       // stop unit of the segment record that opened it
  std::uint64_t wordsStored = 0;
  std::uint32_t overrun = 0;        // trailing zero words dropped at the end (6 when closed properly)
  std::uint32_t unitsTouched(std::uint32_t wordsPerUnit) const {
    return static_cast<std::uint32_t>((wordsStored + wordsPerUnit - 1) / wordsPerUnit);
  }
};

class DataPort {
 public:
  enum class Mode : std::uint8_t { Idle, Read, Write };

  explicit DataPort(std::uint32_t wordsPerUnit) : memory_(wordsPerUnit) {}

  // Register writes of the bank that the port follows.
  void onRunControl(std::uint64_t seq, std::uint16_t value);   // B+0x08
  void onModeRegister(std::uint16_t value);                    // B+0x10
  // The last segment record written with the table-port bit.
  void onWindowRecord(std::uint32_t start, std::uint32_t stop) { window_ = {start, stop}; }

  void onDataWrite(std::uint16_t value);
  // count port writes in order, the same as that many onDataWrite calls.
  void onDataWriteRun(const std::uint16_t* values, std::size_t count);
  std::uint16_t onDataRead();

  // Ends an open burst (an inspection does this).
  void endBurst();

  Mode mode() const;
  const SparseMemory& memory() const { return memory_; }
  SparseMemory& memory() { return memory_; }
  const BoundedLog<Burst>& bursts() const { return bursts_; }
  std::uint64_t ignoredWrites() const { return ignoredWrites_; }
  void clearRecords() {
    bursts_.clear();
    ignoredWrites_ = 0;
  }

 private:
  void commitHeld(std::size_t keep);

  SparseMemory memory_;
  std::uint16_t r08_ = 0;
  std::uint16_t r10_ = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> window_;
  bool latched_ = false;
  std::uint32_t writePtr_ = 0;
  std::uint32_t readPtr_ = 0;
  bool readSecond_ = false;
  std::optional<Burst> burst_;
  std::deque<std::pair<std::uint32_t, std::uint16_t>> held_;
  BoundedLog<Burst> bursts_{1u << 16};
  std::uint64_t ignoredWrites_ = 0;
};

}  // namespace platform::fpga
