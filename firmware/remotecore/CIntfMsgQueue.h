#pragma once
// The received-message queue of a device interface, shared by its receive thread and the
// main thread: a CQueue under its own mutex, an enqueue that waits for room instead of
// dropping a message, and the interface errors the receive thread found, kept in the order
// of the byte stream: an error is handed out only once the main thread has read (and so
// executed) every message queued before it, so it lands in the error queue after theirs.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "firmware/remotecore/CQueue.h"

class CIntfMsgQueue {
 public:
  explicit CIntfMsgQueue(int n) : m_queue(n) {}
  CIntfMsgQueue(const CIntfMsgQueue&) = delete;
  CIntfMsgQueue& operator=(const CIntfMsgQueue&) = delete;

  // Queues one message. While the queue is full it waits until the main thread has taken
  // one, or until `stop()` (asked again after every wakeUp()) is true. CQueue::kOk,
  // kFull (stopped while full) or kTooLong (256 bytes or more, never queued).
  int enqueue(const char* text, unsigned long len, const std::function<bool()>& stop);
  // Moves the oldest message into buf (NUL-terminated) when it is shorter than `size`;
  // otherwise buf becomes empty (when size is not 0) and *fits false. Returns the
  // message's length, 0 without one.
  long read(char* buf, unsigned long size, bool* fits = nullptr);
  bool hasMessage() const;
  int count() const;
  // Drops every message and every pending error.
  void clear();
  // Drops the oldest message, if any.
  void dropOldest();
  // Records an error found after the messages queued so far.
  void addError(int32_t code);
  // The errors whose preceding messages have all been read, in their order.
  std::vector<int32_t> takeDueErrors();
  // Wakes an enqueue that waits for room, so it asks its stop condition again.
  void wakeUp();

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_room;
  CQueue m_queue;
  int m_queued = 0;
  int m_read = 0;
  std::vector<std::pair<int, int32_t>> m_errors;
};
