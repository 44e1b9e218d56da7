#pragma once
// The firmware installer run after a firmware image arrived: a child process that
// reports its progress as decimal numbers (0 to 100, 100 done, -1 failed) on a pipe.
#include <sys/types.h>

#include <functional>
#include <string_view>
#include <vector>

// Reads the progress numbers out of what the pipe delivers: every number of a read.
class FwProgressReader {
 public:
  // The numbers in one read, in order.
  std::vector<int> feed(std::string_view chunk) const;
};

// Starts the installer: its pid and the read end of its progress pipe (0: no pipe), or a
// negative pid when it was not started.
struct FwInstallerProc {
  pid_t pid = -1;
  int fd = 0;
};
using FwInstallerStart = std::function<FwInstallerProc()>;

// The installer start of this build: CFwUpdater::RunFwUpdateProc.
FwInstallerProc StartFwUpdateProc();

// Runs the installer and shows its progress on the GUI controller's bar.
void launch_fw_updater(const FwInstallerStart& start = StartFwUpdateProc);
