/*
 * Keeps a window-thread message queue. PostNotify appends a message under the lock and wakes the
 * pump, and it merges a redraw into one already waiting. SendNotify from another thread appends a
 * message with a shared done flag and blocks until HandleOne sets that flag or Close runs.
 * HandleOne pops a message under the lock but calls the handler outside it, so the handler can
 * post again.
 */
#include "pc/control/WindowMsgQueue.h"

#include <algorithm>

namespace pc {

bool WindowMsgQueue::PostNotify(std::uint32_t code, std::uint32_t value) {
  {
    std::lock_guard lock(m_lock);
    if (m_closed) return false;
    const bool merged = code == kNotifyLcdChanged && std::any_of(m_queue.begin(), m_queue.end(), [](const Message& m) {
                          // A waiting sent redraw (done set) is not merged into; only a posted one
                          // absorbs the new redraw.
                          return m.code == kNotifyLcdChanged && !m.done;
                        });
    if (merged) return true;
    m_queue.push_back({code, value, nullptr});
  }
  m_arrived.notify_one();
  return true;
}

bool WindowMsgQueue::SendNotify(std::uint32_t code, std::uint32_t value) {
  if (std::this_thread::get_id() == m_windowThread) {
    if (m_handler) m_handler(code, value);
    return true;
  }
  auto done = std::make_shared<bool>(false);
  std::unique_lock lock(m_lock);
  if (m_closed) return false;
  m_queue.push_back({code, value, done});
  m_arrived.notify_one();
  // The wait releases the lock so the window thread can pop and handle the message. Close makes
  // this return false.
  m_handled.wait(lock, [&] { return *done || m_closed; });
  return *done;
}

bool WindowMsgQueue::HandleOne(Clock::time_point deadline) {
  Message message;
  {
    std::unique_lock lock(m_lock);
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_queue.empty(); })) return false;
    message = m_queue.front();
    m_queue.pop_front();
  }
  if (m_handler) m_handler(message.code, message.value);
  if (message.done) {
    {
      // Setting the flag under the lock keeps the sender from missing the wake-up between checking
      // its predicate and sleeping.
      std::lock_guard lock(m_lock);
      *message.done = true;
    }
    m_handled.notify_all();
  }
  return true;
}

void WindowMsgQueue::PumpUntil(Clock::time_point deadline) {
  // The clock is checked first, so a steady stream of messages cannot keep the loop past the
  // deadline.
  while (Clock::now() < deadline && HandleOne(deadline)) {
  }
}

std::size_t WindowMsgQueue::Pending() const {
  std::lock_guard lock(m_lock);
  return m_queue.size();
}

void WindowMsgQueue::Close() {
  {
    std::lock_guard lock(m_lock);
    m_closed = true;
    m_queue.clear();
  }
  m_handled.notify_all();
}

}  // namespace pc
