#include "platform/shutdown_signals.h"

#include <csignal>

#include "platform/main_wake.h"

namespace platform {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onShutdownSignal(int sig) {
  g_signal = sig;
  raiseMainWake();  // the main loop sees the request at once, not after its idle wait
}

}  // namespace

void installShutdownSignals() {
  struct sigaction action {};
  action.sa_handler = onShutdownSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool shutdownRequested() { return g_signal != 0; }

int shutdownSignal() { return g_signal; }

}  // namespace platform
