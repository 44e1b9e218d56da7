#pragma once
// Firmware installation and the watchdog start. The installer is a child process: it
// checks the staged package "/tmp/firmware.bin" again from the descriptor it then
// unpacks, unpacks it into a fresh private directory below the root's "/tmp/", and
// replaces itself with "/bin/sh" running the package's "firmware/install.sh" with the
// progress pipe's write descriptor (kScriptProgressFd) as its only argument, in the
// unpack folder (the script's own folder is "firmware/" there) and with the instrument
// root's absolute path in the environment variable ARB_ROOT ("/" on the instrument).
// Progress values go through the pipe as decimal text with a terminating zero byte ("20"
// at the start, "30" after unpacking; "-1" when the package is refused). No state:
// everything is static.
#include <sys/types.h>

class CFwUpdater {
 public:
  static constexpr const char* kFirmwareFile = "/tmp/firmware.bin";
  static constexpr const char* kUnpackParent = "/tmp";
  static constexpr const char* kWatchdogScript = "/opt/kavor/watchdog.sh";
  static constexpr const char* kInstallLog = "/log/install_log.txt";
  static constexpr const char* kShell = "/bin/sh";
  // The descriptor of the progress pipe in the install script.
  static constexpr int kScriptProgressFd = 3;
  // The install script's environment variable that holds the instrument root.
  static constexpr const char* kRootVariable = "ARB_ROOT";

  CFwUpdater() = delete;

  // Starts the installer child: its pid, with the read end of the progress pipe in *fd
  // (0 when there is none); -1 when the pipe or the fork fails.
  static pid_t RunFwUpdateProc(int* fd);
  // The installer child's work, given the pipe's write end; never returns.
  [[noreturn]] static void FwUpdateChildProcFunc(int fd);
  // Starts "/bin/sh <root>/opt/kavor/watchdog.sh" as a child when the script is
  // executable: its pid, or -1.
  static pid_t RunFwWatchdogProc();
  // Prints the progress and runs the progress program "<path> -d KAVOR -r -1 -k -1 -p N"
  // (flag: made executable first). -1 for a too long command or when it cannot run.
  static int ReportProg(const char* path, unsigned short percent, bool flag);
  // Creates "/log/install_log.txt" (mode 0644) with its header and makes it standard
  // output and standard error of the process. 0, or -1.
  static int OpenInstallLogFile();

  // What replaces the process with the shell (execv by default); tests record the
  // argument vector instead.
  using ExecFn = int (*)(const char* path, char* const argv[]);
  static void SetExecForTests(ExecFn exec);
};
