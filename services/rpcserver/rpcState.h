#pragma once
// The state of the VXI-11 server between calls: the one link, the connection it belongs
// to, its lock, the replies waiting for device_read, and where the abort channel's port
// comes from.
#include <rpc/rpc.h>

#include <csignal>
#include <cstdint>
#include <functional>

#include "services/rpcserver/CRpcReplyStore.h"

inline constexpr std::int64_t kLinkIdleMs = 15000;         // an idle link may be taken over
inline constexpr std::uint32_t kMaxRecvSize = 1024;        // announced to clients
inline constexpr std::size_t kWritePiece = 1024;           // pieces sent to the instrument
inline constexpr std::size_t kReplyLimit = 64u << 20;      // replies kept per write

struct VxiLinkState {
  volatile sig_atomic_t doLink = 1;  // 1: no link open, a new one may be created
  std::uint16_t linkId = 0;          // id of the last link created
  std::int64_t linkTimeMs = -1;      // last activity of the open link (clock seam), -1 none
  bool locked = false;               // the open link holds the device lock
  SVCXPRT* owner = nullptr;          // the connection that created the open link
};

VxiLinkState& vxiLink();
CRpcReplyStore& vxiReplies();

// Link state to "no link", ids from 0 again, the lock released.
void vxiResetLinks();

// The connection is closing: a link it owns ends as destroy_link would end it.
void vxiConnectionClosed(const SVCXPRT* connection);

// The port of the abort channel (DEVICE_ASYNC over TCP), 0 when unknown. The default
// asks the portmapper on 127.0.0.1; tests replace it (null restores the default).
using AbortPortLookup = std::function<unsigned short()>;
void setAbortPortLookup(AbortPortLookup lookup);
unsigned short lookupAbortPort();
