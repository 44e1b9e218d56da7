/*
 * Decodes and sorts the words written to a bank's table port. TablePortMonitor logs every word and
 * event, then gathers words into a record whose kind is fixed by classifyRecord from the mode
 * snapshot at its first word. A start record closes after 3 words and every other kind after 5. An
 * announcement cuts off any partial record and marks the next record as announced. TableRecord's
 * accessors pull bit fields out of the words and return 0 when too few words are present.
 */
#include "platform/fpga/table_port.h"

#include <cstdio>

namespace platform::fpga {

namespace {
constexpr std::uint16_t kAdvModeMask24 = 0x01FF;  // bits of B+0x24 the advanced modes set
constexpr std::uint16_t kAdvMode1Bits24 = 0x01F5;
constexpr std::uint16_t kAdvMode5Bits24 = 0x01F1;
constexpr std::uint16_t kSeqModeMask10 = 0xFFF0;  // bits of B+0x10 the sequencer modes set
constexpr std::uint16_t kSeqMode11Bits10 = 0xE650;
constexpr std::uint16_t kSeqMode8Bits10 = 0xF620;

// Unknown records also take 5 words, so unrecognised data still gets cut into fixed-size chunks.
std::size_t recordLength(RecordKind k) { return k == RecordKind::StartRecord ? 3 : 5; }
}  // namespace

const char* recordKindName(RecordKind k) {
  switch (k) {
    case RecordKind::Segment: return "segment";
    case RecordKind::SequenceLine: return "sequence-line";
    case RecordKind::ExtJumpSegment: return "ext-jump-segment";
    case RecordKind::AdvancedStep: return "advanced-step";
    case RecordKind::OnceCount: return "once-count";
    case RecordKind::ExtStartAddress: return "ext-start-address";
    case RecordKind::StartRecord: return "start-record";
    case RecordKind::Unknown: break;
  }
  return "unknown";
}

RecordKind classifyRecord(const ModeSnapshot& m, bool announced) {
  // A start record follows its announcement with advanced mode 1 in force; a segment
  // record (table-port bit set) never is one, even right after a sequencer-mode write.
  if (announced && (m.r24 & kAdvModeMask24) == kAdvMode1Bits24 && (m.r10 & 0x0010) == 0) {
    return RecordKind::StartRecord;
  }
  // The tests run in priority order and the first match wins. For example, B+0x48 bit 2 set
  // together with sequencer mode 11 yields OnceCount, not SequenceLine.
  if ((m.r48 & 0x0004) != 0) return RecordKind::OnceCount;
  if ((m.r1C & 0x0040) != 0) return RecordKind::ExtStartAddress;
  if ((m.r24 & kAdvModeMask24) == kAdvMode5Bits24) return RecordKind::AdvancedStep;
  if ((m.r10 & kSeqModeMask10) == kSeqMode11Bits10) return RecordKind::SequenceLine;
  if ((m.r10 & kSeqModeMask10) == kSeqMode8Bits10) return RecordKind::ExtJumpSegment;
  // Segment records are written with the table-port bit and B+0x1C bits 3 and 4 cleared;
  // sequencer rows 2 and 6 carry the table-port bit too, but not that B+0x1C.
  if ((m.r10 & 0x0010) != 0 && (m.r1C & 0x0018) == 0) return RecordKind::Segment;
  return RecordKind::Unknown;
}

std::uint32_t TableRecord::start() const {
  if (words.size() < 2) return 0;
  // Forms a 21-bit value: words[0]=0x1234 with words[1]=0x0003 gives 0x31234.
  return words[0] | (static_cast<std::uint32_t>(words[1] & 0x1F) << 16);
}
std::uint32_t TableRecord::stop() const {
  if (words.size() < 3) return 0;
  // Bits 5-15 of words[1] form the low 11 bits and bits 0-9 of words[2] the high 10 bits. For
  // example, words[1]=0x0040 and words[2]=0x0001 give 2 + 2048 = 2050.
  return (words[1] >> 5) | (static_cast<std::uint32_t>(words[2] & 0x3FF) << 11);
}
std::uint32_t TableRecord::count() const {
  if (words.size() < 5) return 0;
  // Six bits from words[2], sixteen from words[3] and two from words[4] form the 24-bit count.
  return (words[2] >> 10) | (static_cast<std::uint32_t>(words[3]) << 6) |
         (static_cast<std::uint32_t>(words[4] & 0x3) << 22);
}
// The flags stay in place (bits 2-7), not shifted down.
std::uint16_t TableRecord::flags() const { return words.size() < 5 ? 0 : words[4] & 0xFC; }
std::uint16_t TableRecord::advLine() const {
  if (words.size() < 3) return 0;
  // Twelve bits from words[1] and four from words[2] fill all 16 bits; bits 0-3 of words[1] go to
  // advCount instead.
  return static_cast<std::uint16_t>((words[1] >> 4) | ((words[2] & 0xF) << 12));
}
std::uint32_t TableRecord::advCount() const {
  if (words.size() < 2) return 0;
  return words[0] | (static_cast<std::uint32_t>(words[1] & 0xF) << 16);
}
std::uint16_t TableRecord::advFlags() const { return words.size() < 3 ? 0 : words[2] & 0xFFF0; }
std::uint16_t TableRecord::startLine() const { return advLine(); }
std::uint32_t TableRecord::startCount() const { return advCount(); }
std::uint8_t TableRecord::startExtra() const {
  // Uses bits 4-11 of words[2], which overlap the flags field an advanced step would use.
  return words.size() < 3 ? 0 : static_cast<std::uint8_t>((words[2] >> 4) & 0xFF);
}

std::string TableRecord::describe() const {
  // The same buffer is reused below to format each word.
  char buf[160];
  switch (kind) {
    case RecordKind::Segment:
    case RecordKind::SequenceLine:
    case RecordKind::ExtJumpSegment:
      std::snprintf(buf, sizeof buf, "%s start=%u stop=%u count=%u flags=0x%02X", recordKindName(kind),
                    static_cast<unsigned>(start()), static_cast<unsigned>(stop()), static_cast<unsigned>(count()),
                    static_cast<unsigned>(flags()));
      break;
    case RecordKind::AdvancedStep:
      std::snprintf(buf, sizeof buf, "%s line=%u count=%u flags=0x%03X", recordKindName(kind),
                    static_cast<unsigned>(advLine()), static_cast<unsigned>(advCount()),
                    static_cast<unsigned>(advFlags()));
      break;
    case RecordKind::OnceCount:
      std::snprintf(buf, sizeof buf, "%s count=%u", recordKindName(kind), static_cast<unsigned>(advCount()));
      break;
    case RecordKind::ExtStartAddress:
      std::snprintf(buf, sizeof buf, "%s line=%u", recordKindName(kind),
                    static_cast<unsigned>(words.empty() ? 0 : words[0]));
      break;
    case RecordKind::StartRecord:
      std::snprintf(buf, sizeof buf, "%s line=%u count=%u extra=%u", recordKindName(kind),
                    static_cast<unsigned>(startLine()), static_cast<unsigned>(startCount()),
                    static_cast<unsigned>(startExtra()));
      break;
    case RecordKind::Unknown:
      std::snprintf(buf, sizeof buf, "%s", recordKindName(kind));
      break;
  }
  std::string s(buf);
  s += " [";
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%04X", i == 0 ? "" : " ", words[i]);
    s += buf;
  }
  s += complete ? "]" : "] (incomplete)";
  return s;
}

std::optional<TableRecord> TablePortMonitor::onWord(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m) {
  // The word is logged before record assembly, so the entry log keeps every word even if the
  // record is later cut short.
  entries_.push({seq, TablePortEntry::Kind::Word, value, m});
  if (!current_) {
    TableRecord r;
    r.seq = seq;
    // The kind is decided once; mode changes in the middle of a record do not reclassify it.
    r.kind = classifyRecord(m, announced_);
    r.modes = m;
    announced_ = false;  // an announcement belongs to the record that follows it
    current_ = std::move(r);
  }
  current_->words.push_back(value);
  if (current_->words.size() < recordLength(current_->kind)) return std::nullopt;
  current_->complete = true;
  TableRecord done = std::move(*current_);
  current_.reset();
  // The finished record is stored and also returned to the caller.
  records_.push(done);
  return done;
}

void TablePortMonitor::cutShort() {
  if (current_) {
    // A cut record is kept with complete still false.
    records_.push(std::move(*current_));
    current_.reset();
  }
}

void TablePortMonitor::onAnnounce(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m) {
  entries_.push({seq, TablePortEntry::Kind::Announce, value, m});
  // The partial record is cut before the flag is set, so the announcement applies only to the next
  // record. Repeated announcements leave the flag set.
  cutShort();
  announced_ = true;
}

void TablePortMonitor::onJumpRegister(std::uint64_t seq, std::uint16_t value, const ModeSnapshot& m) {
  // Jump-register writes are only logged; they do not touch record assembly.
  entries_.push({seq, TablePortEntry::Kind::JumpRegister, value, m});
}

void TablePortMonitor::clear() {
  entries_.clear();
  records_.clear();
  current_.reset();
  announced_ = false;
}

}  // namespace platform::fpga
