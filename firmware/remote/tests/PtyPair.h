#pragma once
// A pseudo-terminal pair standing for the serial cable: the interface under test opens
// "/dev/ttyAM1" of a temporary instrument root, which links to the pair's second side;
// the test plays the partner on the first side.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/instrument_paths.h"

namespace remote_test {

class PtyPair {
 public:
  PtyPair() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) throw std::runtime_error("no pty");
    m_slaveName = ::ptsname(m_master);
    // The second side stays open, so nothing is lost while the interface reopens it.
    m_slave = ::open(m_slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    ::tcgetattr(m_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_master, TCSANOW, &t);
  }
  ~PtyPair() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Links "/dev/ttyAM1" under the current instrument root to the second side.
  void linkPort() const {
    const std::filesystem::path link = platform::instrumentPathForWrite("/dev/ttyAM1");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(m_slaveName, link);
  }
  // Bytes from the partner.
  void send(std::string_view bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("pty write failed");
      done += static_cast<std::size_t>(n);
    }
    ::tcdrain(m_master);
  }
  // What the interface sent, read until `want` bytes came or nothing more came for
  // `quietMs`.
  std::string receive(std::size_t want, int quietMs = 200) const {
    std::string got;
    char buf[4096];
    while (got.size() < want) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) break;
      const ssize_t n = ::read(m_master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // Waits until the interface's side holds input (the partner's bytes have arrived).
  bool arrived(int ms = 2000) const {
    pollfd p{m_slave, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_slaveName;
};

// A temporary instrument root for one test.
class TempRoot {
 public:
  TempRoot() : m_saved(platform::instrumentRoot()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "arb_asrl_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    platform::setInstrumentRoot(m_dir);
  }
  ~TempRoot() {
    platform::setInstrumentRoot(m_saved);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

 private:
  std::filesystem::path m_saved;
  std::filesystem::path m_dir;
};

}  // namespace remote_test
