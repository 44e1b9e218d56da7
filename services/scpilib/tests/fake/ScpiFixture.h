#pragma once
// A fake SCPI server with the library pointed at it, a short reply deadline and the
// persistent connection closed before and after each test.
#include <gtest/gtest.h>

#include "services/scpilib/scpiLib.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace scpitest {

class ScpiFixture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kDeadlineMs = 300;

  void SetUp() override {
    scpi_closeConn();
    savedVerbosity_ = scpiLib_GetLogVerbosLevel();
    scpiLib_SetLogVerbosLevel(0);
    scpiLib_SetScpiPort(server.port());
    scpiLib_SetReplyTimeoutMs(kDeadlineMs);
  }
  void TearDown() override {
    scpi_closeConn();
    scpiLib_SetReplyTimeoutMs(kScpiDefaultReplyTimeoutMs);
    scpiLib_SetScpiPort(scpi_port);
    scpiLib_SetLogVerbosLevel(savedVerbosity_);
  }

  // Waits until the server holds exactly `expected` and returns what it holds.
  std::string wire(const std::string& expected) {
    server.waitReceived(expected.size(), 2000);
    return server.received();
  }

  FakeScpiServer server;

 private:
  int savedVerbosity_ = 2;
};

}  // namespace scpitest
