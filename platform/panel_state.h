#pragma once
// The front-panel controller's system state ("/dev/inctrl" on the instrument). The
// device shutdown hands it state 1 at its start and state 2 at its end. A PC build
// accepts 1 and 2, records them and refuses anything else.
#include <vector>

extern "C" {
// 0 when the controller accepted the state, -1 (errno EINVAL or EIO) otherwise.
int inctrl_set_system_state(int state);
}

namespace platform {

// The states handed over so far (tests).
std::vector<int> panelStates();
void clearPanelStates();
// Makes the next hand-overs fail (tests).
void failPanelStates(bool fail);

}  // namespace platform
