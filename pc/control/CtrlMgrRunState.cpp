#include "pc/control/IRemCtrlProc.h"

namespace pc {

const char* CtrlMgrRunStateName(std::uint32_t state) {
  switch (state) {
    case CMR_OFF: return "CMR_OFF";
    case CMR_ON: return "CMR_ON";
    case CMR_STARTUP: return "CMR_STARTUP";
    case CMR_SHUTDWN: return "CMR_SHUTDWN";
    default: return "??";
  }
}

}  // namespace pc
