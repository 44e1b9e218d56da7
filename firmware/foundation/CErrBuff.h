#pragma once
// Error queues: error rows that executed commands produce, read later one at a time by
// the SCPI error query or shown by the front panel.
//
// CErrBuff<N> is a fixed ring of N rows. A full queue keeps its size: the oldest entry
// is replaced by row 23 ("Query queue overflow") and the new row is dropped.
// The queues have no lock of their own; the owner serialises access. Append returns the
// row it recorded as last added, so a sender can append and learn the row in one call.
#include <array>
#include <cstdint>

// Abstract error queue.
class IErrBuff {
 public:
  virtual ~IErrBuff() = default;
  // Number of queued rows.
  virtual int Count() const = 0;
  // True when no further row fits.
  virtual bool IsFull() const = 0;
  // Queues the row of `code` (normalised: values outside 0..125 become 125; row 0 is
  // never queued). Returns the normalised row, which LastAdded() gives from now on, also
  // when the queue dropped it.
  virtual uint16_t Append(long code) = 0;
  // Removes and returns the oldest row; 0 when the queue is empty.
  virtual uint16_t PopFirst() = 0;
  // Empties the queue and sets the last-added row to 0.
  virtual void Clear() = 0;
  // The i-th oldest row; 0 when i is negative or not below Count().
  virtual uint16_t Read(int i) const = 0;
  // The row given to the latest Append, after normalisation.
  virtual uint16_t LastAdded() const = 0;
};

// Row that replaces the oldest entry of a full queue ("Query queue overflow").
inline constexpr uint16_t kErrBuffOverflowRow = 23;

// The error row of a code (the error table's normalisation).
uint16_t ErrBuffNormalizeRow(long code);

template <unsigned N>
class CErrBuff final : public IErrBuff {
  static_assert(N > 0, "an error queue holds at least one row");

 public:
  CErrBuff() { Clear(); }

  int Count() const override { return m_count; }
  bool IsFull() const override { return m_count == static_cast<int32_t>(N); }

  uint16_t Append(long code) override {
    const uint16_t row = ErrBuffNormalizeRow(code);
    m_lastAdded = row;
    if (row == 0) return row;
    const auto slot = static_cast<unsigned>(m_first + m_count) % N;
    if (!IsFull()) {
      m_rows[slot] = row;
      ++m_count;
    } else {
      // The slot after the newest entry is the oldest one.
      m_rows[slot] = kErrBuffOverflowRow;
    }
    return row;
  }

  uint16_t PopFirst() override {
    if (m_count == 0) return 0;
    const uint16_t row = m_rows[static_cast<unsigned>(m_first)];
    --m_count;
    m_first = static_cast<int32_t>((static_cast<unsigned>(m_first) + 1) % N);
    return row;
  }

  void Clear() override {
    m_first = 0;
    m_count = 0;
    m_lastAdded = 0;
  }

  uint16_t Read(int i) const override {
    if (i < 0 || i >= m_count) return 0;
    return m_rows[(static_cast<unsigned>(m_first) + static_cast<unsigned>(i)) % N];
  }

  uint16_t LastAdded() const override { return m_lastAdded; }

 private:
  int32_t m_first = 0;
  int32_t m_count = 0;
  std::array<uint16_t, N> m_rows{};
  uint16_t m_lastAdded = 0;
};
