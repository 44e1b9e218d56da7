#pragma once
// The client connections of the server. Each is one libtirpc transport (SVCXPRT): a call
// comes on the transport of its request, and the transport is destroyed when libtirpc
// closes the connection (the peer closed it, a record broke the protocol, a reply could
// not be sent).
#include <rpc/rpc.h>

// The connection a call came on; null for a call made without a request (in-process).
SVCXPRT* callConnection(const svc_req* rqstp);

// From now on the connection's end is told to vxiConnectionClosed, before its transport
// is freed (so before the transport's memory can stand for another connection). Its
// destroy operation is wrapped; calling this again for the same connection does nothing.
void watchConnectionEnd(SVCXPRT* xprt);

// Both connections come from the same host (same address family and address, any port).
bool sameClientHost(const SVCXPRT* a, const SVCXPRT* b);

// The largest call record a connection may send (bytes). Larger records close the
// connection; a record that has not fully arrived waits without holding up anyone.
inline constexpr int kMaxCallRecord = 1 << 20;
