// webresponder: the instrument's web pages, a FastCGI responder behind the web server.
//   webresponder [--root DIR] [--scpi-port N]
//   webresponder [--root DIR] --set-login USER     (the password is read from standard input)
// --root (or ARB_ROOT) is the instrument root of every file the pages read or write.
#include <fcgiapp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <iostream>
#include <string>

#include "platform/instrument_paths.h"
#include "platform/login_file.h"
#include "platform/net/SimNetwork.h"
#include "platform/usage_exit.h"
#include "services/scpilib/scpiLib.h"
#include "services/webresponder/CFcgiRequest.h"
#include "services/webresponder/LoginFields.h"
#include "services/webresponder/WebDispatch.h"

namespace {

constexpr const char* kUsage =
    "usage: webresponder [--root DIR] [--scpi-port N]\n"
    "       webresponder [--root DIR] --set-login USER   (password on standard input)\n"
    "The web pages' FastCGI responder: lighttpd starts it with the FastCGI socket as standard input.\n"
    "  --root DIR         the instrument root of every file the pages read or write (default: $ARB_ROOT\n"
    "                     or the build's state folder)\n"
    "  --scpi-port N      the SCPI port of arbmain (1 to 65535, default 5025)\n"
    "  --set-login USER   writes the web login (user USER, the password read from standard input)\n"
    "                     and ends\n"
    "  --help             this text\n"
    "Exit status: 0, 1 the login file cannot be written, 2 bad usage or a refused login.\n";

int help() { return platform::helpExit({kUsage}); }

int usage(const std::string& why) { return platform::usageExit("webresponder", why, kUsage); }

// Sets the web login from the command line; the password never appears in a message.
int setLogin(const std::string& user) {
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (user.empty() || checkUserName(user)) {
    std::fprintf(stderr, "webresponder: user name refused: at least 4 letters, digits or inner single hyphens\n");
    return 2;
  }
  if (password.empty() || checkPassword(password)) {
    std::fprintf(stderr, "webresponder: password refused: 6 to 32 letters, digits or inner single hyphens\n");
    return 2;
  }
  const std::string hash = platform::hashPassword(password);
  if (hash.empty() || platform::writeLoginFile(user, hash) != 0) {
    std::fprintf(stderr, "webresponder: the login file cannot be written\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* loginUser = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    const bool takesValue =
        std::strcmp(a, "--root") == 0 || std::strcmp(a, "--scpi-port") == 0 || std::strcmp(a, "--set-login") == 0;
    if (takesValue && next == nullptr) return usage(std::string(a) + " needs a value");
    if (std::strcmp(a, "--root") == 0) {
      platform::setInstrumentRoot(next);
      ++i;
    } else if (std::strcmp(a, "--scpi-port") == 0) {
      char* end = nullptr;
      const long port = std::strtol(next, &end, 10);
      if (*next == '\0' || *end != '\0' || port < 1 || port > 65535) {
        return usage(std::string("--scpi-port: not a port (1 to 65535): ") + next);
      }
      scpiLib_SetScpiPort(static_cast<int>(port));
      ++i;
    } else if (std::strcmp(a, "--set-login") == 0) {
      loginUser = next;
      ++i;
    } else if (std::strcmp(a, "--help") == 0) {
      return help();
    } else {
      return usage(std::string("unknown option: ") + a);
    }
  }
  if (loginUser != nullptr) return setLogin(loginUser);
  // The responder writes no log lines of its own; the library's stay quiet too.
  scpiLib_SetLogVerbosLevel(0);
  // The recorded network tools act on the simulated "eth0" that arbmain sees.
  platform::SimNetwork::registerWithRunner();
  webresponder_startup();

  if (FCGX_Init() != 0) return 1;
  FCGX_Request request;
  FCGX_InitRequest(&request, 0, 0);
  while (FCGX_Accept_r(&request) >= 0) {
    CFcgiRequest r(request);
    fcgi_perform_request(r);
    r.finish();
    FCGX_InitRequest(&request, 0, 0);
  }
  return 0;
}
