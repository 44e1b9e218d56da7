/*
 * Turns key names into panel key codes and writes codes into the simulated keypad's FIFO.
 * parsePanelKey tries a single key character first, then the named keys, then a number.
 * sendPanelKeys opens the FIFO under the instrument root without blocking and checks that it is a
 * FIFO. It then writes every code and reports the reason through error when any step fails.
 */
#include "platform/panel_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/instrument_paths.h"
#include "platform/sim_panel.h"

namespace platform {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Reads decimal digits, or hex digits after 0x. For example, "0x1F" gives 31, while "256" or any
// stray character gives nothing.
std::optional<std::uint8_t> parseCode(std::string_view text) {
  unsigned base = 10;
  // The prefix counts only with at least one digit after it; a bare "0x" stays decimal and fails
  // on the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  unsigned value = 0;
  for (char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : -1;
    if (digit < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
    // Checked after each digit, so the running value is refused long before unsigned could
    // overflow.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::uint8_t> parsePanelKey(std::string_view text) {
  // A single character is a key only when it is listed; "7" then gives 55, the character's own
  // code, never 7.
  if (text.size() == 1) {
    if (kPanelKeyCharacters.find(text[0]) == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(text[0]);
  }
  for (const PanelKeyName& k : kPanelKeyNames) {
    if (sameIgnoringCase(text, k.name)) return k.code;
  }
  // Only empty text fails this test, because single characters have already returned.
  if (text.size() >= 2) return parseCode(text);
  return std::nullopt;
}

bool sendPanelKeys(std::span<const std::uint8_t> codes, std::string* error) {
  const auto failed = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  std::string path;
  try {
    path = instrumentPath(SimPanel::kKeysPath);
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  // Without a reader a FIFO refuses a writer that will not wait (ENXIO).
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // ENOENT means the FIFO has not been created yet; both cases mean no instrument is running.
    if (errno == ENXIO || errno == ENOENT) return failed("no instrument reads the keypad");
    return failed(path + ": " + std::strerror(errno));
  }
  struct stat st {};
  // O_NOFOLLOW has already refused a symlink; this also refuses a regular file or anything else at
  // that path, closing it first.
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    ::close(fd);
    return failed(path + " is no key FIFO");
  }
  std::size_t done = 0;
  while (done < codes.size()) {
    const ssize_t n = ::write(fd, codes.data() + done, codes.size() - done);
    // An interrupted write is retried; done holds the bytes already written, so no code is sent
    // twice.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      // A full pipe gives EAGAIN under O_NONBLOCK; each code is one byte, so done counts the keys
      // that got through.
      if (err == EAGAIN) return failed("the keypad's queue is full after " + std::to_string(done) + " keys");
      return failed(path + ": " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

}  // namespace platform
