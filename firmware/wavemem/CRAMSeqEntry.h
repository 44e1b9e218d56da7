#pragma once
// One step of a sequence list: the step number that keys the entry within its list, the
// segment-table number it plays (in an advanced list: the sequence number 1..1003), how
// often it plays and its jump flag.
#include <concepts>
#include <cstdint>

class CRAMSeqEntry {
 public:
  CRAMSeqEntry() = default;
  CRAMSeqEntry(const CRAMSeqEntry&) = default;
  CRAMSeqEntry(std::uint16_t step, std::uint16_t segNb, std::uint32_t repeat, std::uint8_t jumpFlag)
      : step(step), segNb(segNb), repeat(repeat), jumpFlag(jumpFlag) {}

  void setEntry(std::uint16_t s, std::uint16_t seg, std::uint32_t rep, std::uint8_t jump) {
    step = s;
    segNb = seg;
    repeat = rep;
    jumpFlag = jump;
  }
  std::uint16_t getStep() const { return step; }
  std::uint16_t getSegNb() const { return segNb; }
  std::uint32_t getRepeat() const { return repeat; }
  std::uint8_t getJumpFlag() const { return jumpFlag; }

  // True when the entry's step number is v.
  bool operator==(std::uint16_t v) const { return step == v; }
  CRAMSeqEntry& operator=(const CRAMSeqEntry&) = default;
  // Copies the entry pointed to (a null pointer changes nothing). A template, so that
  // assigning the literal 0 picks the 16-bit form below.
  template <class P>
    requires std::same_as<P, const CRAMSeqEntry*> || std::same_as<P, CRAMSeqEntry*>
  CRAMSeqEntry& operator=(P other) {
    if (other != nullptr) *this = *other;
    return *this;
  }
  // Step, segment and repeat count take v, the jump flag its low byte: 0 gives the
  // all-zero entry.
  CRAMSeqEntry& operator=(std::uint16_t v) {
    step = v;
    segNb = v;
    repeat = v;
    jumpFlag = static_cast<std::uint8_t>(v & 0xFF);
    return *this;
  }

  std::uint16_t step = 0;
  std::uint16_t segNb = 0;
  std::uint32_t repeat = 0;
  std::uint8_t jumpFlag = 0;
};
