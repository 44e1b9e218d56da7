#pragma once
// The message queue of the control's window thread: the threads of the link post their
// notifications here (message 1224 of the control: a code and a value) and the window
// thread handles them in order when it pumps the queue. A code-1 notification (redraw
// the LCD) that finds one still waiting is merged into it: one redraw serves both.
// A notification sent (SendNotify) from another thread waits until the window thread has
// handled it; sent on the window thread it is handled at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pc/control/IRemCtrlProc.h"

namespace pc {

class WindowMsgQueue final : public IMsgParentWin {
 public:
  using Handler = std::function<void(std::uint32_t code, std::uint32_t value)>;
  using Clock = std::chrono::steady_clock;

  // The thread that constructs the queue is its window thread.
  WindowMsgQueue() = default;
  void SetHandler(Handler handler) { m_handler = std::move(handler); }

  bool PostNotify(std::uint32_t code, std::uint32_t value) override;
  bool SendNotify(std::uint32_t code, std::uint32_t value) override;

  // On the window thread: handles the oldest message, waiting for one until `deadline`;
  // false when none came.
  bool HandleOne(Clock::time_point deadline);
  // On the window thread: handles messages until `deadline`.
  void PumpUntil(Clock::time_point deadline);
  // Messages waiting to be handled.
  std::size_t Pending() const;
  // Sent messages still waiting are answered false and later ones at once; posts are
  // dropped.
  void Close();

 private:
  struct Message {
    std::uint32_t code;
    std::uint32_t value;
    // For a sent message: set once it was handled.
    std::shared_ptr<bool> done;
  };

  const std::thread::id m_windowThread = std::this_thread::get_id();
  Handler m_handler;
  mutable std::mutex m_lock;
  std::condition_variable m_arrived;
  std::condition_variable m_handled;
  std::deque<Message> m_queue;
  bool m_closed = false;
};

}  // namespace pc
