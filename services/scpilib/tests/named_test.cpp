// The named queries and settings: their exact wire bytes in both forms. The expected
// headers are the instrument's command table, not the library's.
#include <functional>
#include <string>

#include "services/scpilib/tests/fake/ScpiFixture.h"

namespace {

// Each row pairs one named query with its two call forms and the exact bytes each form must put on
// the wire; the per-call form takes a buffer and an open socket, the persistent form only a
// buffer.
struct NamedQuery {
  const char* name;
  std::function<int(char*, int)> perCall;  // null: no per-call form
  std::function<int(char*)> persistent;    // null: no persistent form
  // The per-call wire carries the short header without a leading colon; the persistent one starts
  // with a colon and may spell the header differently, as the telnet rows show (TELN against
  // TELNET).
  const char* perCallWire;
  const char* persistentWire;
};

// Q stringizes N for the row's name and pastes it onto scpi_Get, so Q(BootP, ...) wraps both
// scpi_GetBootP(b, s) and scpi_GetBootP(b).
#define Q(N, PC, PS) \
  NamedQuery { #N, [](char* b, int s) { return scpi_Get##N(b, s); }, [](char* b) { return scpi_Get##N(b); }, PC, PS }
// QPC leaves the persistent form null, so the persistent test skips the row and never reads its
// null wire text.
#define QPC(N, PC) \
  NamedQuery { #N, [](char* b, int s) { return scpi_Get##N(b, s); }, nullptr, PC, nullptr }

// The tests send the rows in this order and build the expected wire by concatenating their texts,
// so two rows may share a header: TcpIpPort goes out as FirmwarePort does, and ScilName as
// VisaTcpIp does.
const NamedQuery kQueries[] = {
    Q(Instrument, "SYST:INF:MODEL?\n", ":SYST:INF:MODEL?\n"),
    Q(SerialNumber, "SYST:INF:SER?\n", ":SYST:INF:SER?\n"),
    Q(Description, "SYST:INF:DESC?\n", ":SYST:INF:DESC?\n"),
    Q(HostName, "SYST:IP:HOST?\n", ":SYST:IP:HOST?\n"),
    Q(IpAddress, "SYST:IP:ADDR?\n", ":SYST:IP:ADDR?\n"),
    Q(SubnetMask, "SYST:IP:MASK?\n", ":SYST:IP:MASK?\n"),
    Q(DefaultGateway, "SYST:IP:GAT?\n", ":SYST:IP:GAT?\n"),
    Q(BootP, "SYST:IP:BOOTP?\n", ":SYST:IP:BOOTP?\n"),
    Q(KeepTime, "SYST:IP:KEEP:TIME?\n", ":SYST:IP:KEEP:TIME?\n"),
    Q(FirmwareRevision, "SYST:VERS?\n", ":SYST:VERS?\n"),
    Q(FirmwarePort, "SYST:IP:FIRM:PORT?\n", ":SYST:IP:FIRM:PORT?\n"),
    QPC(TcpIpPort, "SYST:IP:FIRM:PORT?\n"),
    Q(TelnetPort, "SYST:IP:TELN:PORT?\n", ":SYST:IP:TELNET:PORT?\n"),
    Q(TelnetPrompt, "SYST:IP:TELN:PROM?\n", ":SYST:IP:TELNET:PROMPT?\n"),
    Q(TelnetWelcome, "SYST:IP:TELN:WELC?\n", ":SYST:IP:TELNET:WELCOME?\n"),
    Q(VisaTcpIp, "SYST:INF:VISA:TCPIP?\n", ":SYST:INF:VISA:TCPIP?\n"),
    QPC(ScilName, "SYST:INF:VISA:TCPIP?\n"),
    Q(VisaUsb, "SYST:INF:VISA:USB?\n", ":SYST:INF:VISA:USB?\n"),
    QPC(LxiClass, "SYST:LXI:CLAS?\n"),
    QPC(LxiVersion, "SYST:LXI:VERS?\n"),
    QPC(LxiMdixCapable, "SYST:LXI:MDIX?\n"),
    Q(CalibDate, "SYST:INF:CAL?\n", ":SYST:INF:CAL?\n"),
};

// Unlike a query row, every setting row has both forms; value is passed unchanged to each, and the
// wire texts show how the library formats it.
struct NamedSetting {
  const char* name;
  std::function<int(const char*, int)> perCall;
  std::function<int(const char*)> persistent;
  const char* value;
  const char* perCallWire;
  const char* persistentWire;
};

#define S(N, V, PC, PS)                                                                                   \
  NamedSetting {                                                                                          \
    #N, [](const char* v, int s) { return scpi_Set##N(v, s); }, [](const char* v) { return scpi_Set##N(v); }, \
        V, PC, PS                                                                                         \
  }

// Only HostName goes out quoted: its inner double quote is doubled and the whole value wrapped, so
// my"host becomes "my""host"; the other values go out bare.
const NamedSetting kSettings[] = {
    S(BootP, "ON", "SYST:IP:BOOTP ON\n", ":SYST:IP:BOOTP ON\n"),
    S(SubnetMask, "255.255.0.0", "SYST:IP:MASK 255.255.0.0\n", ":SYST:IP:MASK 255.255.0.0\n"),
    S(KeepTime, "120", "SYST:IP:KEEP:TIME 120\n", ":SYST:IP:KEEP:TIME 120\n"),
    S(IpAddress, "10.0.0.5", "SYST:IP:ADDR 10.0.0.5\n", ":SYST:IP:ADDR 10.0.0.5\n"),
    S(HostName, "my\"host", "SYST:IP:HOST \"my\"\"host\"\n", ":SYST:IP:HOST \"my\"\"host\"\n"),
    S(DefaultGateway, "10.0.0.1", "SYST:IP:GAT 10.0.0.1\n", ":SYST:IP:GAT 10.0.0.1\n"),
};

// Every query gets the same four-byte reply "val\n", so each call's count and text can be checked
// against one known answer.
class NamedTest : public scpitest::ScpiFixture {
 protected:
  void SetUp() override {
    ScpiFixture::SetUp();
    server.answerAllQueries("val\n");
  }
};

// All per-call queries share one socket; the reply keeps its line end, so each returns 4, and the
// server must have received exactly the concatenated headers.
TEST_F(NamedTest, PerCallQueriesSendTheirHeadersAndKeepTheLineEnd) {
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  std::string expected;
  for (const auto& q : kQueries) {
    char buf[256];
    EXPECT_EQ(q.perCall(buf, sock), 4) << q.name;
    EXPECT_STREQ(buf, "val\n") << q.name;
    expected += q.perCallWire;
  }
  scpi_close(sock);
  EXPECT_EQ(wire(expected), expected);
}

// No socket is opened here because the persistent form uses the library's own connection. It
// returns 4, the bytes received, though the buffer holds only the 3 characters "val" after the
// line end is cut.
TEST_F(NamedTest, PersistentQueriesSendTheirHeadersAndCutTheLineEnd) {
  std::string expected;
  for (const auto& q : kQueries) {
    if (!q.persistent) continue;
    char buf[1024];
    EXPECT_EQ(q.persistent(buf), 4) << q.name;
    EXPECT_STREQ(buf, "val") << q.name;
    expected += q.persistentWire;
  }
  EXPECT_EQ(wire(expected), expected);
}

// The *IDN? call opens the persistent connection; the named query and get_cmd_value then reuse it,
// so the server counts one connection and sees all three lines in order, each ended by a line
// feed.
TEST_F(NamedTest, PersistentQueriesTravelOnTheOpenConnection) {
  ScpiReplyBuffer r;
  ASSERT_EQ(set_command("*IDN?\n", 6, r), 0);
  char buf[1024];
  EXPECT_EQ(scpi_GetBootP(buf), 4);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(get_cmd_value(":SYST:VERS?", buf, sizeof buf), 4);
  EXPECT_EQ(wire("*IDN?\n:SYST:IP:BOOTP?\n:SYST:VERS?\n"), "*IDN?\n:SYST:IP:BOOTP?\n:SYST:VERS?\n");
}

// Per-call lines come first on one socket, then the persistent ones on the library's connection;
// the expected wire appends them in that order.
TEST_F(NamedTest, SettingsSendTheirLinesInBothForms) {
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  std::string expected;
  for (const auto& s : kSettings) {
    EXPECT_EQ(s.perCall(s.value, sock), 0) << s.name;
    expected += s.perCallWire;
  }
  scpi_close(sock);
  for (const auto& s : kSettings) {
    EXPECT_EQ(s.persistent(s.value), 0) << s.name;
    expected += s.persistentWire;
  }
  EXPECT_EQ(wire(expected), expected);
}

// None of the failing calls may send a byte: the wire ends up holding only the bare setting header
// that set_cmd_value sends for an empty value.
TEST_F(NamedTest, CommandsTheInstrumentLacksSendNothingAndFail) {
  const int sock = scpi_connect();
  ASSERT_GE(sock, 0);
  // Starting with "x" shows that the per-call failure writes an empty string rather than leaving
  // the buffer untouched.
  char buf[1024] = "x";
  EXPECT_LT(scpi_GetCalibStatus(buf, sock), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_LT(scpi_SetDescription("bench", sock), 0);
  scpi_close(sock);
  // The persistent failure fills the buffer with the command error text instead of clearing it.
  EXPECT_LT(scpi_GetCalibStatus(buf), 0);
  EXPECT_STREQ(buf, "-100,Command error\n");
  EXPECT_LT(scpi_SetDescription("bench"), 0);
  // A value containing a separator is refused before anything is sent.
  EXPECT_LT(scpi_SetKeepTime("1;*RST"), 0);
  EXPECT_EQ(set_cmd_value(":SYST:IP:BOOTP", ""), 0);
  EXPECT_EQ(wire(":SYST:IP:BOOTP\n"), ":SYST:IP:BOOTP\n");
}

}  // namespace
