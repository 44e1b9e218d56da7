// rpcserver: the instrument's VXI-11 server.
//   rpcserver [--root DIR] [--scpi-port N] [--verbosity N]
// --root (or ARB_ROOT) is the instrument root of its control files and log; --scpi-port
// moves the SCPI target.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "firmware/foundation/build_info.h"
#include "platform/instrument_paths.h"
#include "platform/usage_exit.h"
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcLog.h"
#include "services/rpcserver/rpcService.h"
#include "services/rpcserver/rpcState.h"
#include "services/scpilib/scpiLib.h"

namespace {

constexpr const char* kUsage =
    "usage: rpcserver [--root DIR] [--scpi-port N] [--verbosity N]\n"
    "The instrument's VXI-11 server; it registers with rpcbind and passes each link's messages to\n"
    "arbmain's SCPI port.\n"
    "  --root DIR       the instrument root of its control files (/var/run/) and log (default:\n"
    "                   $ARB_ROOT or the build's state folder)\n"
    "  --scpi-port N    the SCPI port of arbmain (1 to 65535, default 5025)\n"
    "  --verbosity N    the log level at the start (0 to 9, default 2); /var/run/vxi11.log_level,\n"
    "                   when present, sets it after that\n"
    "  --help           this text\n"
    "Exit status: 0 ended by a signal, 1 the services ended, 2 bad usage; otherwise the\n"
    "registration's failure.\n";

int help() { return platform::helpExit({kUsage}); }

int usage(const std::string& why) { return platform::usageExit("rpcserver", why, kUsage); }

// Accepts only a whole decimal text within [min, max]. An empty text, trailing characters as in
// "80x", or an out-of-range value leaves out unchanged and returns false.
bool number(const char* text, long min, long max, long& out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// Flushes standard output before handing back the status, so buffered output is written on every
// exit after the options are parsed.
int finish(int status) {
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  long scpiPort = scpi_port;
  // -1 means no --verbosity was given, in which case init_rpcserver_conf receives 2.
  long verbosity = -1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    const bool takesValue =
        std::strcmp(a, "--root") == 0 || std::strcmp(a, "--scpi-port") == 0 || std::strcmp(a, "--verbosity") == 0;
    // Checked before dispatching, so each value-taking branch below can use next as non-null.
    if (takesValue && next == nullptr) return usage(std::string(a) + " needs a value");
    if (std::strcmp(a, "--root") == 0) {
      // The root is set as soon as it is parsed. If it is given twice the later one wins, because
      // the control-file paths are only built later in init_rpcserver_conf.
      platform::setInstrumentRoot(next);
      ++i;
    } else if (std::strcmp(a, "--scpi-port") == 0) {
      if (!number(next, 1, 65535, scpiPort)) return usage(std::string("--scpi-port: not a port (1 to 65535): ") + next);
      ++i;
    } else if (std::strcmp(a, "--verbosity") == 0) {
      if (!number(next, 0, 9, verbosity)) return usage(std::string("--verbosity: not a level (0 to 9): ") + next);
      ++i;
    } else if (std::strcmp(a, "--help") == 0) {
      return help();
    } else {
      return usage(std::string("unknown option: ") + a);
    }
  }
  // Line-buffered from here on, so each output line goes out when it ends.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  scpiLib_SetScpiPort(static_cast<int>(scpiPort));

  // Links and stored replies are reset before the services are registered, so the first call finds
  // no link and no replies.
  vxiResetLinks();
  init_rpcserver_conf(true, verbosity >= 0 ? static_cast<int>(verbosity) : 2);
  vxiReplies().clear();

  // A failed registration ends the process with its own nonzero code; 0, 1 and 2 are the statuses
  // for the other cases.
  if (const int rc = rpc_register_services(); rc != 0) return finish(rc);
  VXI11_INF("starting rpcserver pid=%d (svn-rev=%s, build-date=%s).", static_cast<int>(::getpid()), kSwSvnRevision,
            GetFwBuildDateTimeStr());
  // 0 means a signal ended the loop and nonzero means the services ended. Either way the
  // registrations are removed and the SCPI connection is closed before exit.
  const int rc = rpc_run_loop();
  rpc_unregister_services();
  scpi_closeConn();
  if (rc != 0) {
    VXI11_WRN("rpcserver's services ended.");
    return finish(1);
  }
  VXI11_INF("rpcserver ends (signal), registrations removed.");
  return finish(0);
}
