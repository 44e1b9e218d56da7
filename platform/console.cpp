#include "platform/console.h"

#include <cstdio>

namespace platform {

int redirectToConsole() {
  // The PC's console is the terminal (or pipe) the program was started from.
  setConsoleLineBuffered();
  return 0;
}

void setConsoleLineBuffered() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

}  // namespace platform
