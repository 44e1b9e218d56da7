// arbmain: the instrument's main program on the simulated hardware.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "firmware/main/app_options.h"
#include "firmware/main/MainProgram.h"
#include "firmware/foundation/build_info.h"
#include "platform/console.h"
#include "platform/instrument_paths.h"
#include "platform/shutdown_signals.h"

// Turns the arguments after the program name into options. A parse failure prints the error and
// usage and exits with 2, and help prints usage and exits with 0. Otherwise it sets the instrument
// root when one was given and installs the shutdown signal handlers before anything long runs. It
// then logs the thread id and build identity after redirecting output to the console, flushes it
// so the banner precedes everything `RunArbMain` prints, and returns that run's code, naming the
// signal when a shutdown was requested.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = parseAppOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "arbmain: %s\n%s", error.c_str(), appUsage());
    return 2;
  }
  if (options->showHelp) {
    std::fputs(appUsage(), stdout);
    return 0;
  }
  if (!options->root.empty()) platform::setInstrumentRoot(options->root);

  platform::installShutdownSignals();
  const auto mainThreadId = static_cast<unsigned long>(::syscall(SYS_gettid));
  platform::redirectToConsole();
  std::printf("INF: %s() (line %d): Thread-Id=0x%04lx, SW-Ver=%s (SVN %s), SW-Date: %s.\n", __func__,
              __LINE__, mainThreadId, kSwVersion, kSwSvnRevision, GetFwBuildDateTimeStr());

  std::fflush(stdout);
  const int code = RunArbMain(*options);
  if (platform::shutdownRequested()) {
    std::printf("INF: %s() (line %d): End of arbmain (signal %d).\n", __func__, __LINE__,
                platform::shutdownSignal());
  }
  std::fflush(nullptr);
  return code;
}
