/*
 * Wraps a CQueue in a mutex and one condition variable. The receive thread blocks in enqueue while
 * the queue is full, and read, dropOldest, clear and wakeUp each notify after unlocking. The
 * counters m_queued and m_read tag each error with the number of messages queued before it.
 * takeDueErrors hands the error out once that many messages have been read.
 */
#include "firmware/remotecore/CIntfMsgQueue.h"

#include <cstring>

int CIntfMsgQueue::enqueue(const char* text, unsigned long len, const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The loop tries again after every notify. With an empty stop function the `stop &&` test is
  // false, so a full queue waits until a reader makes room.
  int r;
  while ((r = m_queue.enqueue(text, len)) == CQueue::kFull && !(stop && stop())) m_room.wait(lock);
  if (r == CQueue::kOk) ++m_queued;
  return r;
}

long CIntfMsgQueue::read(char* buf, unsigned long size, bool* fits) {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';
  if (fits != nullptr) *fits = true;
  unsigned long len = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const char* text = m_queue.dequeue(&len);
    if (text == nullptr) return 0;
    ++m_read;
    // The strict `<` leaves room for the NUL. A message of exactly `size` bytes is still dequeued
    // and counted as read, but it is not copied.
    if (len < size) {
      std::memcpy(buf, text, len);
      buf[len] = '\0';
    } else if (fits != nullptr) {
      *fits = false;
    }
  }
  m_room.notify_all();
  return static_cast<long>(len);
}

bool CIntfMsgQueue::hasMessage() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_queue.empty();
}

int CIntfMsgQueue::count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.count();
}

void CIntfMsgQueue::clear() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_errors.clear();
    m_queued = 0;
    m_read = 0;
  }
  m_room.notify_all();
}

void CIntfMsgQueue::dropOldest() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.dequeue(nullptr) != nullptr) ++m_read;
  }
  m_room.notify_all();
}

void CIntfMsgQueue::addError(int32_t code) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errors.emplace_back(m_queued, code);
}

std::vector<int32_t> CIntfMsgQueue::takeDueErrors() {
  std::vector<int32_t> due;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_errors.empty()) return due;
  // For example, an error added after 3 messages were queued is due once m_read reaches 3.
  auto isDue = [&](const std::pair<int, int32_t>& e) { return e.first <= m_read; };
  for (const auto& e : m_errors) {
    if (isDue(e)) due.push_back(e.second);
  }
  std::erase_if(m_errors, isDue);
  return due;
}

void CIntfMsgQueue::wakeUp() {
  { std::lock_guard<std::mutex> lock(m_mutex); }
  m_room.notify_all();
}
