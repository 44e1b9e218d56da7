/*
 * PC form of the controller's state call. The call and every test hook share one mutex. Accepted
 * states are appended to a list that tests read back, and a test switch makes valid states fail
 * with EIO.
 */
#include "platform/panel_state.h"

#include <cerrno>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<int> g_states;
bool g_fail = false;

}  // namespace

extern "C" int inctrl_set_system_state(int state) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An invalid state gives EINVAL even while the failure switch is on.
  if (state != 1 && state != 2) {
    errno = EINVAL;
    return -1;
  }
  if (g_fail) {
    errno = EIO;
    return -1;
  }
  g_states.push_back(state);
  return 0;
}

namespace platform {

std::vector<int> panelStates() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_states;
}

void clearPanelStates() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_states.clear();
}

void failPanelStates(bool fail) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail = fail;
}

}  // namespace platform
