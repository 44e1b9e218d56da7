/*
 * Implements the bounded message ring: enqueue copies a text into the entry at the write index and
 * dequeue hands out the entry at the read index. One entry always stays unused, so equal indices
 * mean empty.
 */
#include "firmware/remotecore/CQueue.h"

#include <cstring>

// A request for n messages allocates n + 1 entries. With n = 8 the ring has 9 entries and reports
// full after the 8th message.
CQueue::CQueue(int n) : m_capacity((n > 0 ? n : 0) + 1) {
  m_entries = std::make_unique<Entry[]>(static_cast<std::size_t>(m_capacity));  // zeroed
}

int CQueue::enqueue(const char* text, unsigned long len) {
  if (len >= kTextSize || (text == nullptr && len > 0)) {
    m_status = kTooLong;
    return m_status;
  }
  // Full when advancing the write index would meet the read index.
  if ((m_write + 1) % m_capacity == m_read) {
    m_status = kFull;
    return m_status;
  }
  Entry& e = m_entries[static_cast<std::size_t>(m_write)];
  if (len > 0) std::memcpy(e.text, text, len);
  e.text[len] = '\0';
  e.len = static_cast<uint32_t>(len);
  m_write = (m_write + 1) % m_capacity;
  m_status = kOk;
  return m_status;
}

const char* CQueue::dequeue(unsigned long* len) {
  if (empty()) {
    m_status = kEmpty;
    return nullptr;
  }
  Entry& e = m_entries[static_cast<std::size_t>(m_read)];
  m_read = (m_read + 1) % m_capacity;
  if (len != nullptr) *len = e.len;
  // Only the length is cleared; the text itself stays readable until an enqueue reuses the entry.
  e.len = 0;
  m_status = kOk;
  return e.text;
}

void CQueue::clear() {
  m_read = 0;
  m_write = 0;
  m_status = kOk;
  std::memset(static_cast<void*>(m_entries.get()), 0, sizeof(Entry) * static_cast<std::size_t>(m_capacity));
}
