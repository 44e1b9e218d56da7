#pragma once
// The three seams of the LAN code, handed over together: the interface queries, the
// processes it signals and the host name. `simulated()` is the PC's simulated network of
// the running instrument root, `board()` the kernel's.
#include "platform/net/IHostName.h"
#include "platform/net/INetIf.h"
#include "platform/net/IProcesses.h"

namespace platform {

struct NetSeams {
  INetIf* netIf = nullptr;
  IProcesses* processes = nullptr;
  IHostName* hostName = nullptr;

  static NetSeams simulated();
  static NetSeams board();
};

}  // namespace platform
