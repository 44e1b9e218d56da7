/*
 * Builds NetSeams whose three pointers all refer to one object implementing every seam: the
 * SimNetwork singleton, or a static HostNetwork created on first call.
 */
#include "platform/net/NetSeams.h"

#include "platform/net/HostNetwork.h"
#include "platform/net/SimNetwork.h"

namespace platform {

NetSeams NetSeams::simulated() {
  SimNetwork& net = SimNetwork::instance();
  return NetSeams{&net, &net, &net};
}

NetSeams NetSeams::board() {
  static HostNetwork net;
  return NetSeams{&net, &net, &net};
}

}  // namespace platform
