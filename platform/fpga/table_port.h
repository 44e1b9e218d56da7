#pragma once
// The table port of a register bank (B+0x18): every word is logged with the mode
// registers in force (B+0x10, +0x1C, +0x24, +0x28, +0x48); writes of B+0x50 (which
// announce a three-word start record) and of B+0x20 are logged as events. Words are cut
// into records, and each record is classified from the whole snapshot taken at its first
// word: the sequencer rows 2, 6 and 11 also carry B+0x10 bit 4, so that bit alone does
// not mark a segment record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fpga/bounded_log.h"

namespace platform::fpga {

struct ModeSnapshot {
  std::uint16_t r10 = 0, r1C = 0, r24 = 0, r28 = 0, r48 = 0;
};

struct TablePortEntry {
  enum class Kind : std::uint8_t { Word, Announce /* B+0x50 */, JumpRegister /* B+0x20 */ };
  std::uint64_t seq = 0;
  Kind kind = Kind::Word;
  std::uint16_t value = 0;
  ModeSnapshot modes;
};

enum class RecordKind : std::uint8_t {
  Segment,          // segment record (table-port bit B+0x10 bit 4, B+0x1C bits 3 and 4 clear)
  SequenceLine,     // sequence line (sequencer mode 11)
  ExtJumpSegment,   // external-jump table of segments (sequencer mode 8)
  AdvancedStep,     // advanced-sequencer step (advanced mode 5)
  OnceCount,        // once count (B+0x48 bit 2)
  ExtStartAddress,  // external start address (B+0x1C bit 6)
  StartRecord,      // three-word start record after B+0x50 (advanced mode 1)
  Unknown,
};

const char* recordKindName(RecordKind k);

struct TableRecord {
  std::uint64_t seq = 0;           // running number of the first word
  RecordKind kind = RecordKind::Unknown;
  std::vector<std::uint16_t> words;
  ModeSnapshot modes;
  bool complete = false;            // false: cut short by an announcement

  // Segment, sequence line and external-jump segment: start, stop (21 bits), count (24
  // bits), flags (bits 2..7).
  std::uint32_t start() const;
  std::uint32_t stop() const;
  std::uint32_t count() const;
  std::uint16_t flags() const;
  // Advanced step: target line, count (20 bits), flags (bits 4..15).
  std::uint16_t advLine() const;
  std::uint32_t advCount() const;
  std::uint16_t advFlags() const;
  // Start record: line, count (20 bits), extra byte.
  std::uint16_t startLine() const;
  std::uint32_t startCount() const;
  std::uint8_t startExtra() const;
  std::string describe() const;
};

RecordKind classifyRecord(const ModeSnapshot& m, bool announced);

class TablePortMonitor {
 public:
  explicit TablePortMonitor(std::size_t capacity = 1u << 18) : entries_(capacity), records_(capacity) {}

  // Returns the record completed by this word, if any.
  std::optional<TableRecord> onWord(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m);
  void onAnnounce(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m);
  void onJumpRegister(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m);

  const BoundedLog<TablePortEntry>& entries() const { return entries_; }
  const BoundedLog<TableRecord>& records() const { return records_; }
  void clear();

 private:
  void cutShort();

  BoundedLog<TablePortEntry> entries_;
  BoundedLog<TableRecord> records_;
  bool announced_ = false;
  std::optional<TableRecord> current_;
};

}  // namespace platform::fpga
