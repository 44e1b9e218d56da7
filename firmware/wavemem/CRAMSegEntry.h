#pragma once
// One entry of a part's segment table: where a segment lies (start address in memory
// units of 16 points), how long it is (points), and its status word. The low 11 bits of
// the status word are the entry's state; the bits above are flags that the download and
// marker paths set, test and clear, and that any change of the entry drops.
#include <cstdint>

class CRAMSegEntry {
 public:
  // States (status & kStateMask).
  static constexpr std::uint16_t kStateMask = 0x07FF;
  static constexpr std::uint16_t kUndefined = 0;
  static constexpr std::uint16_t kDefined = 1;
  static constexpr std::uint16_t kDeleted = 2;
  // Flags.
  static constexpr std::uint16_t kDigitalInFlash = 0x0800;  // digital data held in flash
  static constexpr std::uint16_t kFirstInFlash = 0x1000;    // in-flash bit of the pair's first channel
  static constexpr std::uint16_t kSecondInFlash = 0x2000;   // in-flash bit of the pair's second channel
  static constexpr std::uint16_t kMarker1Data = 0x4000;     // the segment's data holds marker 1's bits
  static constexpr std::uint16_t kMarker2Data = 0x8000;     // the segment's data holds marker 2's bits

  CRAMSegEntry() = default;
  CRAMSegEntry(std::uint32_t start, std::uint32_t length, std::uint16_t status)
      : m_start(start), m_length(length), m_status(status) {}
  virtual ~CRAMSegEntry() = default;
  CRAMSegEntry(const CRAMSegEntry&) = default;
  CRAMSegEntry& operator=(const CRAMSegEntry&) = default;

  // A defined entry with the same length and start stays as it is (its flags kept);
  // otherwise start and length are stored and the status becomes "defined" without
  // flags. Returns 0.
  std::uint16_t defineEntry(std::uint32_t length, std::uint32_t start) {
    if ((m_status & 1u) != 0 && length == m_length && start == m_start) return 0;
    m_start = start;
    m_length = length;
    m_status = kDefined;
    return 0;
  }
  // A defined entry becomes deleted (flags dropped); start and length stay.
  void deleteEntry() {
    if (getStatus() == kDefined) m_status = kDeleted;
  }
  // Mode 3 keeps the entry; any other mode clears start, length and status.
  void init(std::uint16_t mode) {
    if (mode == 3) return;
    m_start = 0;
    m_length = 0;
    m_status = 0;
  }

  // The length of a defined or deleted entry; 0 for an undefined one.
  std::uint32_t getLength() const { return getStatus() != kUndefined ? m_length : 0; }
  std::uint32_t getStartAdd() const { return m_start; }
  std::uint16_t getStatus() const { return static_cast<std::uint16_t>(m_status & kStateMask); }
  std::uint16_t getStatus1() const { return m_status; }
  void setStatus(std::uint16_t word) { m_status = word; }
  std::uint16_t GetStatusBits(std::uint16_t mask) const { return static_cast<std::uint16_t>(m_status & mask); }
  void SetStatusBits(std::uint16_t mask, std::uint16_t on) {
    m_status = static_cast<std::uint16_t>(on != 0 ? (m_status | mask) : (m_status & ~mask));
  }
  bool isDefined() const { return getStatus() == kDefined; }

 private:
  std::uint32_t m_start = 0;   // memory units
  std::uint32_t m_length = 0;  // points
  std::uint16_t m_status = 0;
};
