// The VXI-11 procedures called directly (no portmapper), with the fake SCPI server and
// the virtual clock.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcState.h"
#include "services/rpcserver/vxi11.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

class HandlersTest : public scpitest::ScpiFixture {
 protected:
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

  Create_LinkResp link(bool lock = false) {
    Create_LinkParms p{};
    p.lockDevice = lock;
    p.device = const_cast<char*>("inst0");
    return *create_link_1_svc(&p, nullptr);
  }

  Device_WriteResp write(Device_Link lid, const std::string& data, long flags = 0, unsigned long ioTimeout = 300) {
    Device_WriteParms p{};
    p.lid = lid;
    p.io_timeout = ioTimeout;
    p.flags = flags;
    p.data.data_len = static_cast<u_int>(data.size());
    p.data.data_val = const_cast<char*>(data.data());
    return *device_write_1_svc(&p, nullptr);
  }

  struct Read {
    long error;
    long reason;
    std::string data;
  };
  Read read(Device_Link lid, unsigned long size = 1000) {
    Device_ReadParms p{};
    p.lid = lid;
    p.requestSize = size;
    const Device_ReadResp* r = device_read_1_svc(&p, nullptr);
    return {r->error, r->reason, std::string(r->data.data_val == nullptr ? "" : r->data.data_val, r->data.data_len)};
  }

  long clear(Device_Link lid) {
    Device_GenericParms p{};
    p.lid = lid;
    return device_clear_1_svc(&p, nullptr)->error;
  }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
};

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

TEST_F(HandlersTest, LockedLinkIsNotTakenOver) {
  ASSERT_EQ(link(true).error, 0);
  clock.advanceMs(60000);
  EXPECT_EQ(link().error, 29);
  EXPECT_EQ(link(true).error, 11);
}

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

TEST_F(HandlersTest, ConfigurationReloadRestartsTheLinkIds) {
  ASSERT_EQ(link().lid, 1);
  init_rpcserver_conf(false);
  EXPECT_EQ(link().lid, 1);
}

TEST_F(HandlersTest, NoAbortPortIsDeviceNotAccessible) {
  setAbortPortLookup([] { return static_cast<unsigned short>(0); });
  EXPECT_EQ(link().error, 3);
}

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

TEST_F(HandlersTest, UnsupportedProceduresAnswer8) {
  const auto a = link();
  Device_GenericParms g{};
  g.lid = a.lid;
  EXPECT_EQ(device_readstb_1_svc(&g, nullptr)->error, 8);
  EXPECT_EQ(device_remote_1_svc(&g, nullptr)->error, 8);
  EXPECT_EQ(device_local_1_svc(&g, nullptr)->error, 8);
}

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

TEST_F(HandlersTest, EndFlagWithoutLineEndAddsOne) {
  server.answer("*IDN?", "ID\n");
  const auto a = link();
  write(a.lid, "*IDN?", 8);
  EXPECT_EQ(read(a.lid).data, "ID\n");
  write(a.lid, "*IDN?\n", 8);
  EXPECT_EQ(wire("*IDN?\n*IDN?\n"), "*IDN?\n*IDN?\n");
}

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

}  // namespace
