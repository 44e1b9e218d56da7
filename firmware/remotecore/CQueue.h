#pragma once
// Bounded queue of received messages (each shorter than 256 bytes), filled by an
// interface's worker thread and emptied by the main thread. No lock of its own: the
// owner guards it with its queue mutex and copies a dequeued text out before releasing
// that mutex. Whether a message is dropped on a full queue is the owner's choice.
#include <cstdint>
#include <memory>

class CQueue {
 public:
  // Statuses of enqueue and dequeue.
  static constexpr int kOk = 0;
  static constexpr int kFull = -1;
  static constexpr int kEmpty = -2;
  static constexpr int kTooLong = -3;
  // Longest message plus its terminating NUL.
  static constexpr unsigned long kTextSize = 256;

  // A queue that holds at most n messages (n + 1 entries; a negative n counts as 0).
  explicit CQueue(int n);
  virtual ~CQueue() = default;
  CQueue(const CQueue&) = delete;
  CQueue& operator=(const CQueue&) = delete;

  // Stores a copy of len bytes of text, NUL-terminated. kOk; kFull when full (nothing
  // changes); kTooLong when len is 256 or more (or text is null with len above 0).
  int enqueue(const char* text, unsigned long len);
  // The text of the oldest message, which leaves the queue; its length goes to *len when
  // len is given. Null with status kEmpty (and *len untouched) when empty. The text stays
  // valid until a later enqueue reuses its entry.
  const char* dequeue(unsigned long* len);
  bool empty() const { return m_read == m_write; }
  // Both indices and the status 0, all entries zeroed.
  void clear();

  // Result of the last enqueue or dequeue.
  int lastStatus() const { return m_status; }
  // Messages held now.
  int count() const { return (m_write - m_read + m_capacity) % m_capacity; }

 private:
  struct Entry {
    char text[kTextSize];
    uint32_t len;
  };
  static_assert(sizeof(Entry) == 260, "an entry is 256 bytes of text and a 32-bit length");

  std::unique_ptr<Entry[]> m_entries;
  int m_read = 0;
  int m_write = 0;
  int m_status = kOk;
  int m_capacity;
};
