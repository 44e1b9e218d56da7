// Process information, USB drive mount checks, descriptor flags and redirection of
// the standard streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "firmware/foundation/ke_util.h"
#include "platform/instrument_paths.h"

namespace {

// On a PC the drive is a folder under the instrument root; it counts as mounted
// while that folder exists.
int defaultUsbMountProbe(const char* mountPoint) {
  try {
    std::error_code ec;
    return std::filesystem::is_directory(platform::instrumentPath(mountPoint), ec) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

std::atomic<UsbMountProbe> g_usbMountProbe{&defaultUsbMountProbe};

int probeMount(const char* mountPoint) { return g_usbMountProbe.load()(mountPoint) != 0 ? 1 : 0; }

// The serial console of the instrument; a PC build keeps its own streams.
constexpr const char* kSerialConsole = "/dev/ttyAM0";

bool redirectOne(int srcFd, int targetFd, const char* streamName, const char* path, int cloexec) {
  dprintf(srcFd, "redirecting %s to '%s' .. ", streamName, path);
  std::fflush(targetFd == STDOUT_FILENO ? stdout : stderr);
  bool ok = ::dup2(srcFd, targetFd) >= 0;
  if (ok && cloexec != 0 && set_cloexec_flag(targetFd, 1) < 0) ok = false;
  if (targetFd == STDOUT_FILENO) {
    if (::write(STDOUT_FILENO, "done", 4) < 0) ok = false;
  } else {
    std::fputs("done", stderr);
    std::fflush(stderr);
  }
  if (::write(srcFd, "\n", 1) < 0) ok = false;
  return ok;
}

}  // namespace

void process_mem_usage(double* vm, double* resident) {
  if (vm != nullptr) *vm = 0.0;
  if (resident != nullptr) *resident = 0.0;

  std::ifstream in("/proc/self/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Field 2 is the program name in parentheses and may hold blanks: count the
  // fields from the last ')' on (field 3 is the first after it).
  const auto close = stat.rfind(')');
  std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 1));
  std::string skip;
  for (int field = 3; field <= 22; ++field) fields >> skip;
  unsigned long long vsizeBytes = 0;
  long long rssPages = 0;
  if (!(fields >> vsizeBytes)) vsizeBytes = 0;
  if (!(fields >> rssPages)) rssPages = 0;

  const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
  if (vm != nullptr) *vm = static_cast<double>(vsizeBytes) / 1024.0;
  if (resident != nullptr) *resident = static_cast<double>(rssPages) * static_cast<double>(pageKb);
}

int is_external_usb_disk_mounted() { return probeMount("/media/disk/"); }

int is_internal_usb_disk_mounted() { return probeMount("/media/storage"); }

void set_usb_mount_probe(UsbMountProbe probe) {
  g_usbMountProbe.store(probe != nullptr ? probe : &defaultUsbMountProbe);
}

int set_cloexec_flag(int fd, int on) {
  const int flags = ::fcntl(fd, F_GETFD, 0);
  if (flags < 0) return flags;
  const int wanted = on != 0 ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC);
  return ::fcntl(fd, F_SETFD, wanted);
}

int redirect_std_output(const char* path, int which, int truncate, int cloexec) {
  if (path == nullptr) return -1;
  if (std::strcmp(path, kSerialConsole) == 0) return 0;

  struct stat st {};
  const bool exists = ::stat(path, &st) == 0;
  if ((!exists && errno == ENOENT) || (exists && S_ISREG(st.st_mode) && truncate != 0)) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }

  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;

  int result = 0;
  if ((which & kRedirectStdout) != 0 && !redirectOne(fd, STDOUT_FILENO, "stdout", path, cloexec)) result = -1;
  if ((which & kRedirectStderr) != 0 && !redirectOne(fd, STDERR_FILENO, "stderr", path, cloexec)) result = -1;
  if (::close(fd) != 0) result = -1;
  return result;
}
