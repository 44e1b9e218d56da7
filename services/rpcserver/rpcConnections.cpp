/*
 * Reports the end of each watched connection by swapping the transport's libtirpc operations table
 * for a copy whose destroy entry is destroyWatched. The copies live in a list, whose elements keep
 * their addresses, with one copy per original table. destroyWatched finds the original through the
 * copy's address, reports the close, restores the original table and calls its destroy.
 */
#include "services/rpcserver/rpcConnections.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <type_traits>

#include "services/rpcserver/rpcState.h"

namespace {

using XpOps = std::remove_const_t<std::remove_pointer_t<decltype(SVCXPRT::xp_ops)>>;

// An operations table of libtirpc with our destroy in place of its own. Tables are kept
// for the life of the process (transports point at them); there is one per original
// table, so in practice one, shared by every TCP connection.
struct WatchedOps {
  const XpOps* original;
  XpOps ops;
};

std::list<WatchedOps>& watchedOps() {
  static std::list<WatchedOps> tables;
  return tables;
}

void destroyWatched(SVCXPRT* xprt) {
  const XpOps* original = nullptr;
  for (const WatchedOps& w : watchedOps()) {
    if (&w.ops == xprt->xp_ops) original = w.original;
  }
  vxiConnectionClosed(xprt);
  if (original != nullptr) {
    // xp_ops is restored before the original destroy runs, so that destroy sees its own table.
    xprt->xp_ops = original;
    original->xp_destroy(xprt);
  }
}

}  // namespace

SVCXPRT* callConnection(const svc_req* rqstp) { return rqstp == nullptr ? nullptr : rqstp->rq_xprt; }

void watchConnectionEnd(SVCXPRT* xprt) {
  if (xprt == nullptr || xprt->xp_ops == nullptr) return;
  WatchedOps* table = nullptr;
  for (WatchedOps& w : watchedOps()) {
    if (&w.ops == xprt->xp_ops) return;  // watched already
    // An existing copy for the same original table is reused, so watching many connections adds no
    // further tables.
    if (w.original == xprt->xp_ops) table = &w;
  }
  if (table == nullptr) {
    table = &watchedOps().emplace_back(WatchedOps{xprt->xp_ops, *xprt->xp_ops});
    table->ops.xp_destroy = destroyWatched;
  }
  xprt->xp_ops = &table->ops;
}

bool sameClientHost(const SVCXPRT* a, const SVCXPRT* b) {
  if (a == nullptr || b == nullptr) return a == b;
  const netbuf& na = a->xp_rtaddr;
  const netbuf& nb = b->xp_rtaddr;
  // An address too short to hold a family counts as a different host, even when both addresses are
  // short.
  if (na.buf == nullptr || nb.buf == nullptr || na.len < sizeof(sa_family_t) ||
      nb.len < sizeof(sa_family_t)) {
    return false;
  }
  sockaddr_storage sa{};
  sockaddr_storage sb{};
  // Copied into storage sized for any address, clamped to its size, before being read as a typed
  // address.
  std::memcpy(&sa, na.buf, std::min<std::size_t>(na.len, sizeof sa));
  std::memcpy(&sb, nb.buf, std::min<std::size_t>(nb.len, sizeof sb));
  if (sa.ss_family != sb.ss_family) return false;
  if (sa.ss_family == AF_INET && na.len >= sizeof(sockaddr_in) && nb.len >= sizeof(sockaddr_in)) {
    return reinterpret_cast<const sockaddr_in&>(sa).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(sb).sin_addr.s_addr;
  }
  if (sa.ss_family == AF_INET6 && na.len >= sizeof(sockaddr_in6) && nb.len >= sizeof(sockaddr_in6)) {
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(sb).sin6_addr, sizeof(in6_addr)) == 0;
  }
  // Any other family, or an address shorter than its family's structure, counts as a different
  // host.
  return false;
}
