#include "firmware/storage/CFwUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/storage/SafeUnpack.h"
#include "firmware/storage/UpdatePackage.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"

namespace {

std::atomic<CFwUpdater::ExecFn> g_exec{::execv};

constexpr std::size_t kMaxProgressCommand = 255;
constexpr UnpackLimits kFirmwareLimits{10000, 256ull * 1024 * 1024};

// One progress value as the reader expects it: the digits and a zero byte, one write.
void writeProgress(int fd, const char* value) {
  const std::size_t n = std::strlen(value) + 1;
  while (::write(fd, value, n) < 0 && errno == EINTR) {
  }
}

// Replaces the process with the shell; on failure the message of the installer and an
// abort (without the program's crash handler).
[[noreturn]] void execShell(const std::string& script, const char* argument) {
  std::string shell = CFwUpdater::kShell;
  std::string scriptArg = script;
  std::string extra = argument != nullptr ? argument : "";
  char* argv[] = {shell.data(), scriptArg.data(), argument != nullptr ? extra.data() : nullptr, nullptr};
  g_exec.load()(shell.c_str(), argv);
  static const char kMessage[] = "an error occurred in execvp\n";
  (void)!::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

// A refused package is deleted; the parent learns of it through "-1".
[[noreturn]] void failChild(int fd, const char* what, const std::string& reason, const std::string& archive) {
  LOG_ERR("CFwUpdater::%s() (line %d): %s: %s.\n", "FwUpdateChildProcFunc", __LINE__, what, reason.c_str());
  if (!archive.empty()) ::unlink(archive.c_str());
  writeProgress(fd, "-1");
  ::_exit(1);
}

}  // namespace

void CFwUpdater::SetExecForTests(ExecFn exec) { g_exec.store(exec != nullptr ? exec : ::execv); }

pid_t CFwUpdater::RunFwUpdateProc(int* fd) {
  if (fd != nullptr) *fd = 0;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    FwUpdateChildProcFunc(pipeFds[1]);
  }
  ::close(pipeFds[1]);
  if (fd != nullptr) {
    *fd = pipeFds[0];
  } else {
    ::close(pipeFds[0]);
  }
  return pid;
}

void CFwUpdater::FwUpdateChildProcFunc(int fd) {
  writeProgress(fd, "20");
  std::string archivePath;
  std::string parent;
  try {
    archivePath = platform::instrumentPath(kFirmwareFile);
    parent = platform::instrumentPathForWrite(std::string(kUnpackParent) + "/");
  } catch (const std::exception& e) {
    failChild(fd, "no firmware path", e.what(), "");
  }
  ::dprintf(STDOUT_FILENO, "\nExtract the bin file  '%s'\n", archivePath.c_str());
  // The package is checked again from the descriptor that is unpacked: what was checked
  // is what is unpacked.
  const int archiveFd = ::open(archivePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (archiveFd < 0) failChild(fd, "the firmware package cannot be opened", std::strerror(errno), "");
  const UpdatePackageCheck check = CheckUpdatePackage(archiveFd, UpdatePackageKind::Firmware);
  if (!check.good) failChild(fd, "the firmware package is refused", check.reason, archivePath);
  const UnpackResult unpacked = SafeUnpack(archiveFd, check.payloadLength, parent, "firmware-", kFirmwareLimits);
  ::close(archiveFd);
  if (!unpacked.ok()) failChild(fd, "the firmware package cannot be unpacked", unpacked.reason, archivePath);
  ::dprintf(STDOUT_FILENO, "\nunpacked into '%s'\n\n", unpacked.directory.c_str());
  writeProgress(fd, "30");

  // The package's progress program, when it brings one, becomes executable.
  const std::string progbar = unpacked.directory + "/firmware/Progbar";
  const int progFd = ::open(progbar.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (progFd >= 0) {
    struct stat st {};
    if (::fstat(progFd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(progFd, (st.st_mode & 07777) | S_IXUSR);
    ::close(progFd);
  }
  // The script starts in its unpack folder with the root in its environment: relative
  // names stay inside the package's folder, instrument paths are "$ARB_ROOT/...".
  std::string root;
  std::string folder;
  try {
    root = std::filesystem::absolute(platform::instrumentRoot()).lexically_normal().string();
    folder = std::filesystem::absolute(unpacked.directory).lexically_normal().string();
  } catch (const std::exception& e) {
    failChild(fd, "no instrument root", e.what(), "");
  }
  if (::chdir(folder.c_str()) != 0) failChild(fd, "the unpack folder cannot be entered", std::strerror(errno), "");
  if (::setenv(kRootVariable, root.c_str(), 1) != 0) failChild(fd, "the root cannot be passed", std::strerror(errno), "");
  // The pipe goes to the script as a small descriptor: a shell redirects only to
  // descriptors 0-9 (dash: "Bad fd number"), and the pipe's own number depends on how
  // many files the program holds open.
  int progress = fd;
  if (fd != kScriptProgressFd && ::dup2(fd, kScriptProgressFd) == kScriptProgressFd) progress = kScriptProgressFd;
  std::fflush(nullptr);
  execShell(folder + "/firmware/install.sh", std::to_string(progress).c_str());
}

pid_t CFwUpdater::RunFwWatchdogProc() {
  std::string script;
  try {
    script = platform::instrumentPath(kWatchdogScript);
  } catch (const std::exception& e) {
    LOG_ERR("CFwUpdater::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    return -1;
  }
  if (::access(script.c_str(), X_OK) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) execShell(script, nullptr);
  return pid < 0 ? -1 : pid;
}

int CFwUpdater::ReportProg(const char* path, unsigned short percent, bool flag) {
  std::printf("\nprogress %u\n", static_cast<unsigned>(percent));
  std::fflush(stdout);
  if (path == nullptr || *path == '\0') return -1;
  const platform::Argv argv = {path, "-d", "KAVOR", "-r", "-1", "-k", "-1", "-p", std::to_string(percent)};
  if (platform::describeArgv(argv).size() > kMaxProgressCommand) return -1;
  struct stat st {};
  if (::lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;  // no progress program: nothing to run
  if (flag && ::chmod(path, (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0) return -1;
  return platform::CommandRunner::instance().run(argv);
}

int CFwUpdater::OpenInstallLogFile() {
  std::string path;
  try {
    path = platform::instrumentPathForWrite(kInstallLog);
  } catch (const std::exception& e) {
    LOG_ERR("CFwUpdater::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    return -1;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  ::fchmod(fd, 0644);
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Z %Y", &local);
  const std::string header = std::string("created on  ") + date + "\n\n";
  const bool written = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  ::close(fd);
  if (!written) return -1;
  const int log = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (log < 0) return -1;
  std::fflush(nullptr);
  ::dup2(log, STDOUT_FILENO);
  ::dup2(log, STDERR_FILENO);
  ::close(log);
  std::strftime(date, sizeof date, "%Y/%m/%d %H:%M:%S", &local);
  std::printf("\nInstallation started on %s\n", date);
  std::fflush(stdout);
  return 0;
}
