// The per-call transport: one connection per command, replies within one second.
#include <chrono>
#include <string>

#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

using scpitest::FakeAnswer;

// Uses the shared fixture's fake server unchanged.
class PerCallTest : public scpitest::ScpiFixture {};

// A setting gets no reply of its own, so the call follows it with SYST:ERR? and returns that
// entry: 12 bytes for "0, No error\n".
TEST_F(PerCallTest, SettingIsFollowedByTheErrorQueryAndItsEntryIsTheReply) {
  server.answer("SYST:ERR?", "0, No error\n");
  char reply[256];
  EXPECT_EQ(scpi_setCommand("*ESE 8", reply), 12);
  EXPECT_STREQ(reply, "0, No error\n");
  EXPECT_EQ(wire("*ESE 8\nSYST:ERR?\n"), "*ESE 8\nSYST:ERR?\n");
}

// A query is answered directly, and no error query follows it.
TEST_F(PerCallTest, QueryReplyKeepsItsLineEnd) {
  server.answer("*IDN?", "Kavor Electronics,RV5730D,0000004711,2.25\n");
  char reply[256];
  EXPECT_GT(scpi_setCommand("*IDN?", reply), 0);
  EXPECT_STREQ(reply, "Kavor Electronics,RV5730D,0000004711,2.25\n");
  EXPECT_EQ(wire("*IDN?\n"), "*IDN?\n");
}

// The answer comes 1200 ms late. The call gives up after about one second, before 1150 ms, and
// clears the buffer; the later call given 3000 ms still receives "late\n" (5 bytes).
TEST_F(PerCallTest, ReplyAfterTheTimeOutLeavesTheBufferEmpty) {
  server.answer("SLOW?", FakeAnswer{{"late\n"}, 1200, 0, false});
  char reply[256] = "old";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_LT(scpi_setCommand("SLOW?", reply), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1150));
  EXPECT_STREQ(reply, "");
  // A caller that gives its own time waits that long; the one-second form is unchanged.
  EXPECT_EQ(scpilib::perCallCommand("SLOW?", reply, 3000), 5);
  EXPECT_STREQ(reply, "late\n");
}

// 255 characters plus the line end go out. 256 are refused before connecting, so the server still
// counts only the first call's connection.
TEST_F(PerCallTest, CommandOf255CharactersGoesOutAndOf256IsRefused) {
  server.answer("SYST:ERR?", "0, No error\n");
  const std::string ok(255, 'A');
  const std::string tooLong(256, 'A');
  char reply[256];
  EXPECT_GT(scpi_setCommand(ok.c_str(), reply), 0);
  EXPECT_EQ(wire(ok + "\nSYST:ERR?\n"), ok + "\nSYST:ERR?\n");
  server.clearReceived();
  EXPECT_LT(scpi_setCommand(tooLong.c_str(), reply), 0);
  EXPECT_STREQ(reply, "");
  EXPECT_EQ(server.connections(), 1);
}

// Null arguments fail at once. Port 1 has no server, so connecting fails and the reply is cleared.
TEST_F(PerCallTest, AbsentArgumentsAndNoServerAreFailures) {
  char reply[256];
  EXPECT_LT(scpi_setCommand(nullptr, reply), 0);
  EXPECT_LT(scpi_setCommand("*IDN?", nullptr), 0);
  scpiLib_SetScpiPort(1);
  EXPECT_LT(scpi_connect(), 0);
  EXPECT_LT(scpi_setCommand("*IDN?", reply), 0);
  EXPECT_STREQ(reply, "");
}

// The model query has no answer, so the call sends SYST:ERR? and returns its 23-byte entry. The
// next query on the same socket then fails with an empty buffer and sends nothing.
TEST_F(PerCallTest, FailedNamedQueryAsksForTheErrorThenGivesUpTheConnection) {
  server.answer("SYST:ERR?", "-113, Undefined header\n");
  server.answer("SYST:INF:SER?", "4711\n");
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  char buf[256];
  EXPECT_EQ(scpi_GetInstrument(buf, sock), 23);
  EXPECT_STREQ(buf, "-113, Undefined header\n");
  EXPECT_LT(scpi_GetSerialNumber(buf, sock), 0);
  EXPECT_STREQ(buf, "");
  scpi_close(sock);
  EXPECT_EQ(wire("SYST:INF:MODEL?\nSYST:ERR?\n"), "SYST:INF:MODEL?\nSYST:ERR?\n");
}

struct HostNameCase {
  const char* value;
  const char* wire;  // null: refused, nothing sent
};

// A host name goes out as a quoted string with each inner quote doubled, so semicolons and colons
// inside it stay part of the string. Line ends, query marks, DEL and null are refused without
// sending.
TEST_F(PerCallTest, HostNameGoesOutAsAStringAndControlCharactersOrQueryMarksAreRefused) {
  const HostNameCase cases[] = {
      {"bench", "SYST:IP:HOST \"bench\"\n"},
      {"a\"b", "SYST:IP:HOST \"a\"\"b\"\n"},
      {"x\";:SYST:LAN:RES;\"", "SYST:IP:HOST \"x\"\";:SYST:LAN:RES;\"\"\"\n"},
      {"a\nb", nullptr},
      {"a?b", nullptr},
      {"a\x7f", nullptr},
      {nullptr, nullptr},
  };
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  std::string expected;
  for (const auto& c : cases) {
    const int rc = scpi_SetHostName(c.value, sock);
    if (c.wire != nullptr) {
      EXPECT_EQ(rc, 0) << c.wire;
      expected += c.wire;
    } else {
      EXPECT_LT(rc, 0);
    }
  }
  scpi_close(sock);
  EXPECT_EQ(wire(expected), expected);
}

// Each bad value carries a separator, a quote, a hash, a query mark or a leading tab. None may
// reach the wire, which holds only the valid address.
TEST_F(PerCallTest, UnquotedValuesRefuseSeparatorsQuotesAndHashes) {
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  for (const char* bad : {"1.2.3.4;*RST", "1\"", "1'", "#15", "ON?", "\t1"}) {
    EXPECT_LT(scpi_SetIpAddress(bad, sock), 0) << bad;
  }
  EXPECT_EQ(scpi_SetIpAddress("10.1.2.3", sock), 0);
  scpi_close(sock);
  EXPECT_EQ(wire("SYST:IP:ADDR 10.1.2.3\n"), "SYST:IP:ADDR 10.1.2.3\n");
}

}  // namespace
