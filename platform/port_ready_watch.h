#pragma once
// Tells a sleeping main loop that a descriptor it polls has input. A small thread waits
// until the descriptor is readable and then calls the wake-up function once; it looks
// again only after the owner has read (acknowledge()), so input left unread for a while
// costs no CPU. The thread never reads the descriptor itself. The serial link's port and
// the simulated panel's key FIFO are watched this way.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class PortReadyWatch {
 public:
  using tWakeFn = void (*)();

  PortReadyWatch() = default;
  ~PortReadyWatch() { stop(); }
  PortReadyWatch(const PortReadyWatch&) = delete;
  PortReadyWatch& operator=(const PortReadyWatch&) = delete;

  // Starts watching `fd` (a watch in progress is stopped first). Nothing happens for a
  // negative fd or a null wake-up function. 0, or -1 with errno set when the thread
  // cannot be set up (the owner logs it).
  int start(int fd, tWakeFn wake);
  // Ends the thread (at once, also while it waits on the descriptor) and joins it.
  void stop();
  // The owner has read the descriptor: the thread looks at it again.
  void acknowledge();
  bool running() const { return m_thread.joinable(); }

 private:
  void run(int fd, tWakeFn wake);

  std::thread m_thread;
  int m_stopFd = -1;  // an eventfd that ends the descriptor wait
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::uint64_t m_acks = 0;
  bool m_stop = false;
};

}  // namespace platform
