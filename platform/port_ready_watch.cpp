#include "platform/port_ready_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace platform {
namespace {
// A descriptor that reports a hang-up or an error without input is looked at again after
// this long (it stays in that state until the partner comes back).
constexpr auto kRetryAfter = std::chrono::milliseconds(200);
}  // namespace

int PortReadyWatch::start(int fd, tWakeFn wake) {
  stop();
  if (fd < 0 || wake == nullptr) return 0;
  m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stopFd < 0) return -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
  }
  try {
    m_thread = std::thread([this, fd, wake] { run(fd, wake); });
  } catch (const std::system_error& e) {
    ::close(m_stopFd);
    m_stopFd = -1;
    errno = e.code().value();
    return -1;
  }
  return 0;
}

void PortReadyWatch::stop() {
  if (!m_thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_cv.notify_all();
  const std::uint64_t one = 1;
  if (::write(m_stopFd, &one, sizeof one) < 0) {
    // The thread still sees the flag within its re-wake period.
  }
  m_thread.join();
  ::close(m_stopFd);
  m_stopFd = -1;
}

void PortReadyWatch::acknowledge() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_acks;
  }
  m_cv.notify_all();
}

void PortReadyWatch::run(int fd, tWakeFn wake) {
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stop) return;
      seen = m_acks;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nothing left to watch
    }
    if ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & POLLNVAL) != 0) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if ((fds[0].revents & POLLIN) != 0) {
      lock.unlock();
      wake();
      lock.lock();
      // The input stays visible until the owner reads: wait for that.
      m_cv.wait(lock, [&] { return m_stop || m_acks != seen; });
    } else {
      // A hang-up or an error without input: nothing to read, look again later.
      m_cv.wait_for(lock, kRetryAfter, [&] { return m_stop; });
    }
  }
}

}  // namespace platform
