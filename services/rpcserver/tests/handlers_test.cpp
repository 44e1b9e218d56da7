// The VXI-11 procedures called directly (no portmapper), with the fake SCPI server and
// the virtual clock. Calls without a request come from one in-process connection; a
// FakeConnection stands for a client's TCP connection as libtirpc hands it over.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcState.h"
#include "services/rpcserver/vxi11.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

// A transport as libtirpc makes one for an accepted connection: a peer address and an
// operations table whose destroy is counted. close() is what libtirpc does when the
// peer has closed the connection.
class FakeConnection {
 public:
  // xp_rtaddr points at the object's own peer address, and req_.rq_xprt at its own transport, so
  // every call made with req() carries this transport and address.
  explicit FakeConnection(const char* peer) {
    addr_.sin_family = AF_INET;
    addr_.sin_port = htons(40000);
    ::inet_pton(AF_INET, peer, &addr_.sin_addr);
    xprt_.xp_ops = &ops();
    xprt_.xp_rtaddr.buf = &addr_;
    xprt_.xp_rtaddr.len = xprt_.xp_rtaddr.maxlen = sizeof addr_;
    req_.rq_xprt = &xprt_;
  }
  // Copying is disabled because req_ and xprt_ point into the object itself, and a copy would
  // still point at the original.
  FakeConnection(const FakeConnection&) = delete;
  FakeConnection& operator=(const FakeConnection&) = delete;

  svc_req* req() { return &req_; }
  // SVC_DESTROY calls through xp_ops, so the destroy installed in the table at that moment is the
  // one that runs.
  void close() { SVC_DESTROY(&xprt_); }
  // One counter for all FakeConnections; tests compare values taken before and after.
  static int& destroyed() {
    static int count = 0;
    return count;
  }

 private:
  using XpOps = std::remove_const_t<std::remove_pointer_t<decltype(SVCXPRT::xp_ops)>>;
  // One shared table; only xp_destroy is set and the other operations stay null.
  static const XpOps& ops() {
    static const XpOps table = [] {
      XpOps t{};
      t.xp_destroy = [](SVCXPRT*) { ++destroyed(); };
      return t;
    }();
    return table;
  }

  sockaddr_in addr_{};
  SVCXPRT xprt_{};
  svc_req req_{};
};

class HandlersTest : public scpitest::ScpiFixture {
 protected:
  // The abort port is fixed at 4321 so create_link does not ask a portmapper. Links and replies
  // are process-wide, so they are reset before and after each test; nullptr restores the default
  // lookup.
  void SetUp() override {
    ScpiFixture::SetUp();
    setAbortPortLookup([] { return static_cast<unsigned short>(4321); });
    vxiResetLinks();
    vxiReplies().clear();
  }
  void TearDown() override {
    setAbortPortLookup(nullptr);
    vxiResetLinks();
    vxiReplies().clear();
    ScpiFixture::TearDown();
  }

  // A null from stands for the one in-process connection.
  Create_LinkResp link(bool lock = false, svc_req* from = nullptr) {
    Create_LinkParms p{};
    p.lockDevice = lock;
    p.device = const_cast<char*>("inst0");
    return *create_link_1_svc(&p, from);
  }

  Device_WriteResp write(Device_Link lid, const std::string& data, long flags = 0, unsigned long ioTimeout = 300,
                         svc_req* from = nullptr) {
    Device_WriteParms p{};
    p.lid = lid;
    p.io_timeout = ioTimeout;
    p.flags = flags;
    p.data.data_len = static_cast<u_int>(data.size());
    p.data.data_val = const_cast<char*>(data.data());
    return *device_write_1_svc(&p, from);
  }

  struct Read {
    long error;
    long reason;
    std::string data;
  };
  // data_val may be null for an empty reply; building the string with data_len keeps NUL bytes.
  Read read(Device_Link lid, unsigned long size = 1000, svc_req* from = nullptr) {
    Device_ReadParms p{};
    p.lid = lid;
    p.requestSize = size;
    const Device_ReadResp* r = device_read_1_svc(&p, from);
    return {r->error, r->reason, std::string(r->data.data_val == nullptr ? "" : r->data.data_val, r->data.data_len)};
  }

  long clear(Device_Link lid, svc_req* from = nullptr) {
    Device_GenericParms p{};
    p.lid = lid;
    return device_clear_1_svc(&p, from)->error;
  }

  // ScopedClock installs the virtual clock for the test, so advanceMs moves link idle time without
  // sleeping.
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
};

// The first link gets id 1. At 14000 ms idle it still answers 29, and at 15000 ms (kLinkIdleMs)
// the link is taken over with id 2.
TEST_F(HandlersTest, SecondClientGetsChannelEstablishedUntilTheLinkIdled15Seconds) {
  const auto a = link();
  ASSERT_EQ(a.error, 0);
  EXPECT_EQ(a.lid, 1);
  EXPECT_EQ(a.abortPort, 4321);
  EXPECT_EQ(a.maxRecvSize, 1024u);
  EXPECT_EQ(link().error, 29);
  clock.advanceMs(14000);
  EXPECT_EQ(link().error, 29);
  clock.advanceMs(1000);
  const auto b = link();
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.lid, 2);
}

// Even after 60 s, a locked link refuses a plain request with 29 and a locking one with 11.
TEST_F(HandlersTest, LockedLinkIsNotTakenOver) {
  ASSERT_EQ(link(true).error, 0);
  clock.advanceMs(60000);
  EXPECT_EQ(link().error, 29);
  EXPECT_EQ(link(true).error, 11);
}

// Unlocking without holding the lock gives 12. While locked, the link is not taken over after 20
// s; after unlock and destroy, a new link succeeds.
TEST_F(HandlersTest, LockAndUnlock) {
  const auto a = link();
  Device_Link lid = a.lid;
  EXPECT_EQ(device_unlock_1_svc(&lid, nullptr)->error, 12);
  Device_LockParms lp{};
  lp.lid = lid;
  EXPECT_EQ(device_lock_1_svc(&lp, nullptr)->error, 0);
  clock.advanceMs(20000);
  EXPECT_EQ(link().error, 29);
  EXPECT_EQ(device_unlock_1_svc(&lid, nullptr)->error, 0);
  EXPECT_EQ(destroy_link_1_svc(&lid, nullptr)->error, 0);
  EXPECT_EQ(link().error, 0);
}

// A reload calls vxiResetLinks through the configuration path, so ids start from 1 again.
TEST_F(HandlersTest, ConfigurationReloadRestartsTheLinkIds) {
  ASSERT_EQ(link().lid, 1);
  init_rpcserver_conf(false);
  EXPECT_EQ(link().lid, 1);
}

// An abort port of 0 makes create_link fail with 3.
TEST_F(HandlersTest, NoAbortPortIsDeviceNotAccessible) {
  setAbortPortLookup([] { return static_cast<unsigned short>(0); });
  EXPECT_EQ(link().error, 3);
}

// 10000 plus 5000 ms equals exactly 15000 ms since creation, so the takeover at the end succeeds
// only if none of the refused calls stamped the link's activity time.
TEST_F(HandlersTest, WrongLinkIdIsRefusedWithoutTrafficOrStamp) {
  server.answer("*IDN?", "ID\n");
  const auto a = link();
  clock.advanceMs(10000);
  Device_Link other = a.lid + 1;
  EXPECT_EQ(write(other, "*IDN?\n").error, 4);
  EXPECT_EQ(read(other).error, 4);
  EXPECT_EQ(clear(other), 4);
  EXPECT_EQ(destroy_link_1_svc(&other, nullptr)->error, 4);
  Device_GenericParms g{};
  g.lid = other;
  EXPECT_EQ(device_trigger_1_svc(&g, nullptr)->error, 4);
  clock.advanceMs(5000);
  EXPECT_EQ(link().error, 0);  // the idle time was not renewed by the refused calls
  EXPECT_EQ(server.receivedCount(), 0u);
}

// readstb, remote and local answer 8 even on a valid link.
TEST_F(HandlersTest, UnsupportedProceduresAnswer8) {
  const auto a = link();
  Device_GenericParms g{};
  g.lid = a.lid;
  EXPECT_EQ(device_readstb_1_svc(&g, nullptr)->error, 8);
  EXPECT_EQ(device_remote_1_svc(&g, nullptr)->error, 8);
  EXPECT_EQ(device_local_1_svc(&g, nullptr)->error, 8);
}

// 2500 bytes go out as 1024 + 1024 + 452. Level 3 makes the debug lines carrying inDatLen appear
// on stdout, and wire() must still show the bytes whole and in order.
TEST_F(HandlersTest, WriteGoesOutIn1024BytePieces) {
  const auto a = link();
  const std::string data(2500, 'A');
  scpiLib_SetLogVerbosLevel(3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(write(a.lid, data).size, 2500u);
  const std::string log = testing::internal::GetCapturedStdout();
  scpiLib_SetLogVerbosLevel(0);
  EXPECT_NE(log.find("inDatLen=1024, "), std::string::npos);
  EXPECT_NE(log.find("inDatLen=452, "), std::string::npos);
  EXPECT_EQ(wire(data), data);
}

// Each query's reply is read separately, with reason 4 on the first. Once both are read, the next
// read gives 15.
TEST_F(HandlersTest, TwoQueriesInOneWriteAreReadInOrder) {
  server.answer("*ESE?", "8\n");
  server.answer("*OPC?", "1\n");
  const auto a = link();
  EXPECT_EQ(write(a.lid, "*ESE?\n*OPC?\n").error, 0);
  const auto r1 = read(a.lid);
  EXPECT_EQ(r1.data, "8\n");
  EXPECT_EQ(r1.reason, 4);
  EXPECT_EQ(read(a.lid).data, "1\n");
  EXPECT_EQ(read(a.lid).error, 15);
}

// "#3100" announces 100 bytes, split into 50 newlines in the first write and 50 '?' in the second.
// None of them counts as a query end, so only the *OPC? after the block is answered.
TEST_F(HandlersTest, BlockSplitOverWritesArrivesWhole) {
  server.answer("*OPC?", "1\n");
  const auto a = link();
  const std::string first = ":TRAC:DATA #3100" + std::string(50, '\n');
  const std::string second = std::string(50, '?') + "\n*OPC?\n";
  write(a.lid, first);
  EXPECT_EQ(read(a.lid).error, 15);
  write(a.lid, second);
  EXPECT_EQ(read(a.lid).data, "1\n");
  EXPECT_EQ(wire(first + second), first + second);
}

// The second "ID\n" of the first write is never read: the next write replaces it.
TEST_F(HandlersTest, NewWriteDiscardsUnreadReplies) {
  server.answer("*IDN?", "ID\n");
  server.answer("*OPC?", "1\n");
  const auto a = link();
  write(a.lid, "*IDN?\n*IDN?\n");
  EXPECT_EQ(read(a.lid).data, "ID\n");
  write(a.lid, "*OPC?\n");
  EXPECT_EQ(read(a.lid).data, "1\n");
  EXPECT_EQ(read(a.lid).error, 15);
}

// With flag 8, a write without a trailing "\n" gets one added and a write that has one gets none,
// so the wire shows exactly two.
TEST_F(HandlersTest, EndFlagWithoutLineEndAddsOne) {
  server.answer("*IDN?", "ID\n");
  const auto a = link();
  write(a.lid, "*IDN?", 8);
  EXPECT_EQ(read(a.lid).data, "ID\n");
  write(a.lid, "*IDN?\n", 8);
  EXPECT_EQ(wire("*IDN?\n*IDN?\n"), "*IDN?\n*IDN?\n");
}

// The write must return within 900 ms, three times the 300 ms io_timeout, and report all 13 bytes.
// The following read gives 15 within 50 ms. After the next query, the fake server has seen a
// second connection.
TEST_F(HandlersTest, SilentQueryEndsWithinTheIoTimeoutAndTheNextReadTimesOutAtOnce) {
  server.answer("*IDN?", "ID\n");
  const auto a = link();
  const auto start = std::chrono::steady_clock::now();
  const auto w = write(a.lid, "NOT:A:QUERY?\n", 8, 300);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(w.error, 0);
  EXPECT_EQ(w.size, 13u);
  const auto r0 = std::chrono::steady_clock::now();
  EXPECT_EQ(read(a.lid).error, 15);
  EXPECT_LT(std::chrono::steady_clock::now() - r0, std::chrono::milliseconds(50));
  write(a.lid, "*IDN?\n");
  EXPECT_EQ(read(a.lid).data, "ID\n");
  EXPECT_EQ(server.connections(), 2);
}

// Clear empties the pending replies and closes the SCPI socket (-1); the next write opens a second
// connection.
TEST_F(HandlersTest, ClearEmptiesTheRepliesAndDropsTheConnection) {
  server.answer("*IDN?", "ID\n");
  const auto a = link();
  write(a.lid, "*IDN?\n");
  EXPECT_EQ(clear(a.lid), 0);
  EXPECT_EQ(read(a.lid).error, 15);
  EXPECT_EQ(m_connCtx.sock, -1);
  write(a.lid, "*IDN?\n");
  EXPECT_EQ(read(a.lid).data, "ID\n");
  EXPECT_EQ(server.connections(), 2);
}

// Every link call from b on a's link answers 4 and sends nothing, and the interrupt-channel calls
// answer 8. After 10000 + 5000 ms, b takes the link over, and a's calls are then refused.
TEST_F(HandlersTest, OtherConnectionsCallsOnTheLinkAreRefusedWithoutTrafficOrStamp) {
  server.answer("*IDN?", "ID\n");
  FakeConnection a("10.0.0.1");
  FakeConnection b("10.0.0.2");
  Device_Link lid = link(false, a.req()).lid;
  clock.advanceMs(10000);
  EXPECT_EQ(write(lid, "*IDN?\n", 8, 300, b.req()).error, 4);
  EXPECT_EQ(read(lid, 1000, b.req()).error, 4);
  EXPECT_EQ(clear(lid, b.req()), 4);
  Device_LockParms lp{};
  lp.lid = lid;
  EXPECT_EQ(device_lock_1_svc(&lp, b.req())->error, 4);
  EXPECT_EQ(device_unlock_1_svc(&lid, b.req())->error, 4);
  EXPECT_EQ(device_abort_1_svc(&lid, b.req())->error, 4);
  EXPECT_EQ(destroy_link_1_svc(&lid, b.req())->error, 4);
  EXPECT_EQ(create_intr_chan_1_svc(nullptr, b.req())->error, 8);
  EXPECT_EQ(destroy_intr_chan_1_svc(nullptr, b.req())->error, 8);
  EXPECT_EQ(link(false, b.req()).error, 29);
  EXPECT_EQ(server.receivedCount(), 0u);
  clock.advanceMs(5000);
  EXPECT_EQ(link(false, b.req()).error, 0);  // the idle time was not renewed by the refused calls
  EXPECT_EQ(write(lid, "*IDN?\n", 8, 300, a.req()).error, 4);
}

// Destroying and re-creating the link makes a's connection be watched a second time, yet closing
// it runs the counting destroy only once. The close also frees the lock, drops the SCPI socket and
// discards the old link's replies.
TEST_F(HandlersTest, ClosingTheOwnersConnectionEndsItsLinkAndLock) {
  server.answer("*IDN?", "ID\n");
  FakeConnection a("10.0.0.1");
  FakeConnection b("10.0.0.2");
  Device_Link lid = link(true, a.req()).lid;
  ASSERT_EQ(destroy_link_1_svc(&lid, a.req())->error, 0);
  lid = link(true, a.req()).lid;  // watched a second time
  write(lid, "*IDN?\n", 8, 300, a.req());
  EXPECT_EQ(link(true, b.req()).error, 11);
  const int before = FakeConnection::destroyed();
  a.close();
  EXPECT_EQ(FakeConnection::destroyed(), before + 1);  // libtirpc's own destroy ran, once
  EXPECT_EQ(m_connCtx.sock, -1);
  const auto next = link(true, b.req());
  EXPECT_EQ(next.error, 0);
  EXPECT_EQ(read(next.lid, 1000, b.req()).error, 15);  // the old link's replies are gone
}

// a's link was taken over by b, so closing a must leave b's link working.
TEST_F(HandlersTest, AConnectionWhoseLinkWasTakenOverClosesWithoutEndingTheNewOne) {
  FakeConnection a("10.0.0.1");
  FakeConnection b("10.0.0.2");
  ASSERT_EQ(link(false, a.req()).error, 0);
  clock.advanceMs(15000);
  const auto taken = link(false, b.req());
  ASSERT_EQ(taken.error, 0);
  a.close();
  EXPECT_EQ(write(taken.lid, "X\n", 8, 300, b.req()).error, 0);
}

// An abort from a different host answers 4. An abort from another connection on the link's host
// answers 8 and ends the link: a's write is then refused, and the stranger gets a locked link at
// once.
TEST_F(HandlersTest, AbortIsTakenFromTheLinksHostOnly) {
  FakeConnection a("10.0.0.1");
  FakeConnection abortChannel("10.0.0.1");
  FakeConnection stranger("10.0.0.2");
  Device_Link lid = link(true, a.req()).lid;
  EXPECT_EQ(device_abort_1_svc(&lid, stranger.req())->error, 4);
  EXPECT_EQ(write(lid, "X\n", 8, 300, a.req()).error, 0);
  EXPECT_EQ(device_abort_1_svc(&lid, abortChannel.req())->error, 8);
  EXPECT_EQ(write(lid, "X\n", 8, 300, a.req()).error, 4);
  EXPECT_EQ(link(true, stranger.req()).error, 0);
}

}  // namespace
