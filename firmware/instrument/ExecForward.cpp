// The forwarding decision taken at the head of every setting while two instruments are
// coupled.
#include "firmware/foundation/CFastCmdConverter.h"
#include "firmware/instrument/CInstrument.h"

// Decides whether a setting is forwarded while the instruments are coupled. Link status 0 forwards
// nothing. Status 1 forwards a SCPI or panel setting whose converted id differs, returning 1.
// Status 2 refuses local settings that convert, or ids 1500..1596, with -1, but accepts those from
// the master.
std::int16_t CInstrument::prepareCmdCode4Slave(std::uint16_t linkStatus, CEXE_CMD* cmd, fastCmd_t* fast) {
  if (cmd == nullptr || fast == nullptr) return 0;
  switch (linkStatus) {
    case 0:
      fast->setId(0);
      return 0;
    case 1: {
      const std::uint16_t fastId = CFastCmdConverter::FromScpi(cmd->id);
      if ((cmd->origin == kCmdOriginScpi || cmd->origin == kCmdOriginPanel) && fastId != cmd->id) {
        fast->setId(fastId);
        fast->setFlag(fastCmd_t::kFlagForwarded);
        return 1;
      }
      fast->setId(0);
      return 0;
    }
    case 2:
      fast->setId(0);
      if (cmd->origin == kCmdOriginMaster || cmd->origin == kCmdOriginMasterXfer) return 0;
      if (cmd->id >= 1500 && cmd->id <= 1596) return -1;
      return CFastCmdConverter::FromScpi(cmd->id) != cmd->id ? -1 : 0;
    default:
      return 0;
  }
}
