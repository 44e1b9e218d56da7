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
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcLog.h"
#include "services/rpcserver/rpcService.h"
#include "services/rpcserver/rpcState.h"
#include "services/scpilib/scpiLib.h"

namespace {

int usage(FILE* out) {
  std::fprintf(out, "usage: rpcserver [--root DIR] [--scpi-port N] [--verbosity N]\n");
  return out == stdout ? 0 : 2;
}

bool number(const char* text, long min, long max, long& out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

int finish(int status) {
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  long scpiPort = scpi_port;
  long verbosity = -1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--root") == 0 && next != nullptr) {
      platform::setInstrumentRoot(next);
      ++i;
    } else if (std::strcmp(a, "--scpi-port") == 0) {
      if (!number(next, 1, 65535, scpiPort)) return usage(stderr);
      ++i;
    } else if (std::strcmp(a, "--verbosity") == 0) {
      if (!number(next, 0, 9, verbosity)) return usage(stderr);
      ++i;
    } else if (std::strcmp(a, "--help") == 0) {
      return usage(stdout);
    } else {
      return usage(stderr);
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  scpiLib_SetScpiPort(static_cast<int>(scpiPort));

  vxiResetLinks();
  init_rpcserver_conf(true, verbosity >= 0 ? static_cast<int>(verbosity) : 2);
  vxiReplies().clear();

  if (const int rc = rpc_register_services(); rc != 0) return finish(rc);
  VXI11_INF("starting rpcserver pid=%d (svn-rev=%s, build-date=%s).", static_cast<int>(::getpid()), kSwSvnRevision,
            GetFwBuildDateTimeStr());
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
