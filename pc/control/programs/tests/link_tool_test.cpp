// orlenta-link in-process against the fake SCPI server: the wire lines of its actions,
// what it prints and its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/control/programs/LinkTool.h"
#include "pc/control/tests/LinkFixture.h"

namespace {

using scpitest::FakeAnswer;

// Each test gets a fake SCPI server that answers the binding's queries and returns a "-222" error
// to :SYST:ERR?. run points the tool at that server with a 2000 ms time-out.
class LinkToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The binding answers are installed before any run so that the tool can bind before its
    // actions.
    pctest::answerBinding(server);
    server.answer(":SYST:ERR?", "-222, Data out of range\n");
  }

  int run(std::vector<std::string> args) {
    // Both streams are emptied, so each assertion after a run sees only that run's output.
    out.str("");
    err.str("");
    // The port and time-out go before the caller's arguments so that they precede the actions.
    // args is taken by value, so the caller's vector is untouched.
    args.insert(args.begin(), {"--port", std::to_string(server.port()), "--timeout", "2000"});
    return pc::RunLinkTool(args, out, err);
  }

  // The settings that reached the server (every message without a query mark).
  std::vector<std::string> settings() const {
    std::vector<std::string> s;
    for (const std::string& m : server.messages()) {
      // Any message with a question mark counts as a query and is left out.
      if (m.find('?') == std::string::npos) s.push_back(m);
    }
    return s;
  }

  pctest::TraceCapture trace;
  // Declared after trace, so it is built after it and destroyed before it.
  scpitest::FakeScpiServer server;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(LinkToolTest, SettingsGoOutAsOneLineEach) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> wire;
  };
  // Each case lists the exact setting lines it must send. A quote in a host name is doubled, and
  // "x;*RST" stays inside one quoted string. "a?b" and row 2003 with 3 exit 1 and send nothing.
  // Row 2003 with 2 exits 0 yet sends no setting.
  const std::vector<Case> cases = {
      {{"set", "1054", "1000000"}, 0, {":SOUR:FREQ:CW 1000000 HZ"}},
      {{"set", "1292", "a\"b"}, 0, {":SYST:IP:HOST \"a\"\"b\""}},
      {{"set", "1292", "x;*RST"}, 0, {":SYST:IP:HOST \"x;*RST\""}},
      {{"set", "1292", "a?b"}, 1, {}},
      {{"set", "1222", "0"}, 0, {":TRAC:DEL:ALL"}},
      {{"set", "1045", "ON"}, 0, {":OUTP:STAT ON"}},
      {{"set", "1045", "0"}, 0, {":OUTP:STAT OFF"}},
      {{"set", "2000", "2"}, 0, {":INIT:CONT:STATE OFF; :INIT:GATE:STATE ON"}},
      {{"set", "2120", "192.0.2.7"}, 0, {":SYST:IP:ADDR 192.0.2.7"}},
      {{"set", "2003", "3"}, 1, {}},
      {{"set", "2003", "2"}, 0, {}},
      {{"set", "1227", "3", "0x4"}, 0, {":TRAC:SEL:COUP 3,4"}},
  };
  // The trailing *OPC? must be answered, or the query would wait out its time-out.
  server.answer("*OPC?", "1\n");
  for (const Case& c : cases) {
    // Without clearing, settings() would also return the lines of earlier cases.
    server.clearReceived();
    // A query at the end: once it is answered, the server has taken every line before it.
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--then", "raw", "*OPC?"});
    EXPECT_EQ(run(args), c.status) << c.args[1] << " " << err.str();
    EXPECT_EQ(settings(), c.wire) << c.args[1];
  }
  EXPECT_EQ(run({"set", "1292", "a?b"}), 1);
  // A refused setting prints its row and the error text on standard error.
  EXPECT_EQ(err.str(), "row 18: Illegal parameter value\n");
}

TEST_F(LinkToolTest, AReplyInTwoPiecesIsReadWhole) {
  // The reply arrives as "1.2" and then "e+09". Read whole, it is 1.2e9, printed as 1200000000
  // after the tag 6.
  server.answer(":SOUR:FREQ:RAST ?", FakeAnswer{{"1.2", "e+09\n"}, 0, 300, false});
  EXPECT_EQ(run({"get", "1055"}), 0) << err.str();
  EXPECT_EQ(out.str(), "6 1200000000\n");
}

TEST_F(LinkToolTest, ResultsPrintByTheirTags) {
  server.answer("*OPT?", "4032D\n");
  server.answer(":SYST:INF:FIRM:SVN ?", "7132:7140\n");
  server.answer(":SYST:INF:MOD ?", "RV5730D\n");
  server.answer(":TRAC:SEL:COUP ?", "3,4\n");
  server.answer(":SYST:VERS ?", "2.25\n");
  // With --results 2, the two values of "3,4" print as two lines tagged 4. "7132:7140" prints as
  // 0x00001BDC and 0x00001BE4, the same two numbers in hexadecimal.
  EXPECT_EQ(run({"get", "1333", "--then", "get", "1281", "--then", "get", "1274", "--then", "get", "1227",
                 "--results", "2", "--then", "get", "1272"}),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "7 100\n11 0x00001BDC 0x00001BE4\n9 RV5730D\n4 3\n4 4\n5 2.25\n");
}

TEST_F(LinkToolTest, RawTextsAndTheErrorReadBack) {
  server.answer("*IDN?", "Kavor Electronics,RV5730D,0000004711,2.25\n");
  // A raw query prints its reply as received. A raw text without a question mark goes out as a
  // setting. error prints the read-back code, here "17" for the fixture's -222, with its text.
  EXPECT_EQ(run({"raw", "*IDN?", "--then", "raw", "*CLS", "--then", "error"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Kavor Electronics,RV5730D,0000004711,2.25\n17 Data out of range\n");
  EXPECT_EQ(settings(), (std::vector<std::string>{"*CLS"}));
}

TEST_F(LinkToolTest, ActionsThatFailReportTheirRowAndTheOthersRun) {
  // The failing first action reports row 1, and the actions after it still run: the frequency
  // setting reaches the server and the error read-back follows.
  EXPECT_EQ(run({"set", "4003", "1", "--then", "set", "1054", "5", "--then", "error"}), 1);
  EXPECT_EQ(err.str(), "row 1: Command error\n");
  EXPECT_EQ(settings(), (std::vector<std::string>{":SOUR:FREQ:CW 5 HZ"}));
  // An answer the generic parser refuses.
  server.answer(":SOUR:FREQ:CW ?", "N/A\n");
  // An answer the parser refuses makes a get fail with exit 1 and row 115.
  EXPECT_EQ(run({"get", "1054"}), 1);
  EXPECT_EQ(err.str(), "row 115: undefined error\n");
}

TEST_F(LinkToolTest, VerboseRunsShowTheGuiCommandsAndChannelLeds) {
  server.answer(pctest::kDevStateQuery, "AAABAA==\n");
  // With -v, standard error also carries the GUI commands the setting produces and the channel-LED
  // mask taken from the device-state answer.
  EXPECT_EQ(run({"-v", "set", "1045", "1"}), 0);
  const std::string e = err.str();
  EXPECT_NE(e.find("gui command 107 0\n"), std::string::npos) << e;
  EXPECT_NE(e.find("gui command 110 0\n"), std::string::npos) << e;
  EXPECT_NE(e.find("channel leds 0x0001\n"), std::string::npos) << e;
}

TEST_F(LinkToolTest, BadUsageAndNoConnection) {
  // Covers a missing action or value, a value out of range, a bad option value, a port of 0, 70000
  // or text, and an unknown option.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"nothing"},
      {"set"},
      {"set", "x"},
      {"set", "1045", "MAYBE"},
      {"set", "1096", "ab"},
      {"set", "1093", "40000"},
      {"get", "1055", "--results", "x"},
      {"raw"},
      {"error", "x"},
      {"error", "--then"},
      {"--timeout", "x", "error"},
      {"--bogus", "error"},
      {"--port", "abc", "error"},
      {"--port", "0", "error"},
      {"--port", "70000", "error"},
      {"--port"},
  };
  for (const auto& args : bad) {
    std::ostringstream o, e;
    EXPECT_EQ(pc::RunLinkTool(args, o, e), 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(e.str().find("usage:"), std::string::npos);
  }
  // Every bad command line was refused before any message reached the server.
  EXPECT_TRUE(server.messages().empty());

  int port = 0;
  {
    // The port of a server destroyed at the end of this block, so the connection that follows is
    // refused and the run exits 3.
    scpitest::FakeScpiServer gone;
    port = gone.port();
  }
  std::ostringstream o, e;
  EXPECT_EQ(pc::RunLinkTool({"--port", std::to_string(port), "error"}, o, e), 3);
  EXPECT_EQ(e.str(), "orlenta-link: cannot connect to 127.0.0.1 port " + std::to_string(port) +
                         ": Connection refused\n");
}

TEST_F(LinkToolTest, TablesFromAndIntoFiles) {
  server.answer(":SYST:ERR?", "0, No error\n");
  // Three 8-byte rows, the byte count written as "#2" then "24". The whole block is expected
  // between two :SYST:ERR? queries.
  const std::string rows("\x64\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\x01\0\x01\0\0\0\x01\0\0\0", 24);
  const std::string path = ::testing::TempDir() + "orlenta_link_rows.bin";
  std::ofstream(path, std::ios::binary) << rows;
  EXPECT_EQ(run({"table-write", "2", path}), 0) << err.str();
  const std::string expected = ":SYST:ERR?\n:SEQ:DATA #224" + rows + ":SYST:ERR?\n";
  // The run can return before the server has read everything, so this waits up to 2000 ms for the
  // expected number of bytes.
  server.waitReceived(expected.size(), 2000);
  EXPECT_NE(server.received().find(expected), std::string::npos);

  std::ofstream(path, std::ios::binary) << rows.substr(0, 7);
  // A 7-byte file, table 7 and a missing file are each refused with exit 2.
  EXPECT_EQ(run({"table-write", "2", path}), 2);
  EXPECT_EQ(run({"table-write", "7", path}), 2);
  EXPECT_EQ(run({"table-write", "2", path + ".none"}), 2);
  std::remove(path.c_str());

  server.answer(":TABL:LINE:READ 2,0?", "2\n");
  server.answer(":TABL:LINE:READ 2,1?", "1,100,0\n");
  server.answer(":TABL:LINE:READ 2,2?", "3,2,1\n");
  // The answer to ":TABL:LINE:READ 2,0?" gives the row count. Rows 1 and 2 are printed as
  // hexadecimal bytes, eight per row. With --size 8 only the first row's bytes are printed, while
  // the header still says two rows.
  EXPECT_EQ(run({"table-read", "2"}), 0) << err.str();
  EXPECT_EQ(out.str(), "rows 2 rowsize 8\n6400000001000000\n0200000003000100\n");
  EXPECT_EQ(run({"table-read", "2", "--size", "8"}), 0);
  EXPECT_EQ(out.str(), "rows 2 rowsize 8\n6400000001000000\n");

  server.clearReceived();
  server.answer(":TABL:LINE:READ 7,3?", "AAECAw==\n");
  EXPECT_EQ(run({"table-read", "7", "--offset", "3"}), 0) << err.str();
  EXPECT_EQ(out.str(), "rows 0 rowsize 4\n00010203\n");
  const std::vector<std::string> m = server.messages();
  const auto offs = std::find(m.begin(), m.end(), ":DIG:OFFS 3");
  ASSERT_NE(offs, m.end());
  EXPECT_EQ(*(offs + 1), ":TABL:LINE:READ 7,3?");
  EXPECT_EQ(run({"table-read", "10"}), 2);
}

TEST_F(LinkToolTest, IdentityAndInterfaces) {
  server.answer(":TABL:LINE:READ 25,73?", "RV5730D\n");
  server.answer(":TABL:LINE:READ 27,0?", "B1\n");
  server.answer(":SYST:IP:MAC?", "00:11:22:33:44:55\n");
  server.answer(":SYST:GPIB:ADDR?", "7\n");
  server.answer("*OPC?", "1\n");
  EXPECT_EQ(run({"flash", "I", "--then", "hwversion", "--then", "hwvers", "--then", "mac", "--then", "gpib", "--then",
                 "lan"}),
            0)
      << err.str();
  EXPECT_EQ(out.str(),
            "RV5730D\nB1\n0 1\n00:11:22:33:44:55\n7\n"
            "dhcp 1 ip 192.0.2.10 mask 255.255.255.0 gateway 0.0.0.0 status 0x0\n");
  server.clearReceived();
  // gpib with a value sets the address; the *OPC? after it makes sure the setting has reached the
  // server.
  EXPECT_EQ(run({"gpib", "9", "--then", "raw", "*OPC?"}), 0);
  EXPECT_EQ(settings(), (std::vector<std::string>{":SYST:GPIB:ADDR 9"}));
  // An empty hardware version: -1.
  server.answer(":TABL:LINE:READ 27,0?", "\n");
  // An empty answer to the hardware-version read makes hwvers exit 1 and report -1.
  EXPECT_EQ(run({"hwvers"}), 1);
  EXPECT_EQ(err.str(), "orlenta-link: no answer (-1)\n");
  EXPECT_EQ(run({"flash", "IX"}), 2);
}

TEST_F(LinkToolTest, ALostConnectionEndsTheRunWithOneLine) {
  // The instrument goes away in the second action (it closes the connection, or a query
  // is not answered within the time-out, which ends the connection too): nothing after
  // it is tried.
  const std::string lost = "orlenta-link: the connection to 127.0.0.1 port " + std::to_string(server.port()) +
                           " was lost\n";
  // The raster query of the second action gets no reply and the connection is closed. The 50
  // further settings added below must never reach the server.
  server.answer(":SOUR:FREQ:RAST ?", FakeAnswer{{}, 0, 0, true});
  std::vector<std::string> args = {"set", "1054", "5", "--then", "get", "1055"};
  for (int i = 0; i < 50; ++i) args.insert(args.end(), {"--then", "set", "1054", "7"});
  EXPECT_EQ(run(args), 3);
  EXPECT_EQ(err.str(), lost);
  EXPECT_EQ(settings(), (std::vector<std::string>{":SOUR:FREQ:CW 5 HZ"}));
  // A query without a reply is told apart from a connection that went.
  EXPECT_EQ(run({"--timeout", "100", "flash", "T", "--then", "hwversion"}), 3);
  EXPECT_EQ(err.str(), "orlenta-link: flash T: no reply from 127.0.0.1 port " + std::to_string(server.port()) +
                           " within 100 ms; the run ends here\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(LinkToolTest, AConnectionClosedBeforeAnyAnswerNamesTheSessionLimit) {
  // The instrument turns a connection over its session limit away at once; a connection
  // that answered before and then went keeps its own line.
  const std::string where = "127.0.0.1 port " + std::to_string(server.port());
  const std::string busy = "orlenta-link: " + where +
                           ": the instrument closed the connection before answering: it serves 3 SCPI sessions at a "
                           "time and all may be in use\n";
  const std::string lost = "orlenta-link: the instrument does not answer: the connection to " + where + " was lost\n";
  const struct {
    const char* name;
    scpitest::Refusal refusal;
    const char* closingQuery;  // null: none
    std::string expected;
  } cases[] = {
      {"turned away with a close", scpitest::Refusal::Close, nullptr, busy},
      {"turned away with a reset", scpitest::Refusal::Reset, nullptr, busy},
      {"the binding's first query closes", scpitest::Refusal::None, ":SYST:IP:BOOT?", busy},
      {"a later query of the binding closes", scpitest::Refusal::None, pctest::kDevStateQuery, lost},
  };
  for (const auto& c : cases) {
    // The binding answers are installed again before each case adds its own refusal or closing
    // query.
    pctest::answerBinding(server);
    server.refuseConnections(c.refusal);
    if (c.closingQuery != nullptr) server.answer(c.closingQuery, FakeAnswer{{}, 0, 0, true});
    EXPECT_EQ(run({"raw", "*IDN?"}), 3) << c.name;
    EXPECT_EQ(err.str(), c.expected) << c.name;
    EXPECT_EQ(out.str(), "") << c.name;
  }
}

TEST_F(LinkToolTest, AReadWithoutSizeTakesWhatTheFrontPanelsDraftHolds) {
  // The predefined pattern has no draft of its own: the whole draft's bytes.
  server.answer(":TABL:LINE:READ 6,0?", "3\n");
  server.answer(":TABL:LINE:READ 6,1?", "1\n");
  server.answer(":TABL:LINE:READ 6,2?", "0\n");
  server.answer(":TABL:LINE:READ 6,3?", "2\n");
  EXPECT_EQ(run({"table-read", "6"}), 0) << err.str();
  // The draft holds three one-byte rows. With --size 2 only the first two bytes print, while the
  // header still reports three rows.
  EXPECT_EQ(out.str(), "rows 3 rowsize 1\n01\n00\n02\n");
  EXPECT_EQ(run({"table-read", "6", "--size", "2"}), 0) << err.str();
  EXPECT_EQ(out.str(), "rows 3 rowsize 1\n01\n00\n");
}

}  // namespace
