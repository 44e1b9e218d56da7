// The pages through the request interface, against the fake SCPI server.
#include <gtest/gtest.h>

#include <filesystem>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/WebDispatch.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

class PagesTest : public scpitest::ScpiFixture {
 protected:
  // Each query that the table fill sends has a fixed answer, so the pages have known rows.
  void SetUp() override {
    ScpiFixture::SetUp();
    server.answer("SYST:INF:MODEL?", "RV5730D\n");
    server.answer("SYST:INF:SER?", "0000004711\n");
    server.answer("SYST:IP:HOST?", "myhost\n");
    server.answer("SYST:INF:DESC?", "KE AWG RV5730D 0000004711\n");
    server.answer("SYST:IP:ADDR?", "10.0.0.5\n");
    server.answer("SYST:INF:VISA:TCPIP?", "TCPIP::10.0.0.5::INSTR\n");
    server.answer("SYST:VERS?", "2.25\n");
    server.answer("SYST:IP:FIRM:PORT?", "5025\n");
    server.answer("SYST:IP:TELN:PORT?", "5024\n");
    server.answer("SYST:LXI:CLAS?", "C\n");
    server.answer("SYST:LXI:VERS?", "1.4\n");
    server.answer("SYST:LXI:MDIX?", "Yes\n");
    server.answer("XINS:FUNCA ?", "N/A\n");
    server.answer("SYST:IP:BOOTP?", "OFF\n");
    server.answer("*opt?", "4016\n");
    server.answer("SYST:INF:HARD?", "A-B\n");
    server.answer("SYST:INF:CAL?", "1/1/2025\n");
    server.answer("SYST:IP:MASK?", "255.0.0.0\n");
    server.answer("SYST:IP:GAT?", "10.0.0.1\n");
    server.answer("SYST:IP:KEEP:TIME?", "120\n");
    server.answer("SYST:IP:TELN:PROM?", ">>\n");
    server.answer("SYST:IP:TELN:WELC?", "Welcome\n");
    server.answer("SYST:ERR?", "0, No error\n");
  }
  TestRequest get(const std::string& url, const std::string& method = "GET", const std::string& body = "") {
    TestRequest r(url, method, body);
    fcgi_perform_request(r);
    return r;
  }
  found3::ScopedRoot root;
};

TEST_F(PagesTest, UrlTableAnswersEachNameAndRefusesOthers) {
  struct Row {
    const char* url;
    int get;
    // This is the status for a POST whose body has no token. Only the two _set pages refuse such a
    // post, with 403.
    int post;  // without a token
    const char* shows;
  };
  const Row rows[] = {
      {"/init_home.fcgi", 200, 200, "Web-Enabled AWG"},
      {"/home.fcgi", 200, 200, "Web-Enabled AWG"},
      {"/homeadv.fcgi", 200, 200, "Auto-MDIX Capable"},
      {"/home_set.fcgi", 200, 403, "Web-Enabled AWG"},
      {"/homeadv_set.fcgi", 200, 403, "Auto-MDIX Capable"},
      {"/applet.fcgi", 200, 200, "User Login"},
      {"/set_remote_prog.fcgi", 200, 200, "User Login"},
      {"/get_lan_config.fcgi", 200, 200, "Current Network Configuration"},
      {"/lan_config.fcgi", 200, 200, "User Login"},
      {"/infoLicense.fcgi", 200, 200, "Installed Options"},
      {"/infoVersion.fcgi", 200, 200, "Installed Firmware/Hardware Versions"},
      {"/infoCal.fcgi", 200, 200, "Calibration Status"},
      {"/networkStatus.fcgi", 200, 200, "Network Status"},
      {"/login_conf.fcgi", 200, 200, "User Login"},
      {"/login_remote_app.fcgi", 200, 200, "User Login"},
      {"/login_remote_com.fcgi", 200, 200, "User Login"},
  };
  // The row count must match the URL table, so every page that is served is checked here.
  ASSERT_EQ(webresponder_urls().size(), std::size(rows));
  for (const auto& row : rows) {
    const auto g = get(row.url, "GET");
    EXPECT_EQ(g.status(), row.get) << row.url;
    EXPECT_NE(g.body().find(row.shows), std::string::npos) << row.url;
    EXPECT_EQ(get(row.url, "POST", "a=1").status(), row.post) << row.url;
    EXPECT_NE(g.output.find("Content-type: text/html\r\n\r\n"), std::string::npos);
  }
  EXPECT_EQ(get("/nothing.fcgi").status(), 404);
  // Names must match exactly; a trailing slash gives 404.
  EXPECT_EQ(get("/home.fcgi/").status(), 404);
}

TEST_F(PagesTest, HomePagesShowTheirRowsEscaped) {
  fcgi_lan_idn_status();
  const auto basic = get("/home.fcgi");
  EXPECT_NE(basic.body().find("<td class=\"labelBlue\" width=\"42%\">Instrument</td><td class=\"dataWhite\" "
                              "width=\"58%\">RV5730D</td>"),
            std::string::npos);
  EXPECT_NE(basic.body().find(">0000004711<"), std::string::npos);
  // Firmware Revision appears only on the advanced page.
  EXPECT_EQ(basic.body().find("Firmware Revision"), std::string::npos);
  EXPECT_NE(basic.body().find("Enable LAN Identifier"), std::string::npos);
  const auto adv = get("/homeadv.fcgi");
  EXPECT_NE(adv.body().find(">Firmware Revision</td><td class=\"dataWhite\" width=\"58%\">2.25<"), std::string::npos);
  EXPECT_NE(adv.body().find(">1.4\n - LXI Core 2011<"), std::string::npos);

  // A model answer holding markup must appear as entities, never as live script.
  server.answer("SYST:INF:MODEL?", "<script>window.__x=1</script>\"x\n");
  const auto hostile = get("/home.fcgi");
  EXPECT_EQ(hostile.body().find("<script>window"), std::string::npos);
  EXPECT_NE(hostile.body().find("&lt;script&gt;window.__x=1&lt;/script&gt;&quot;x"), std::string::npos);
}

TEST_F(PagesTest, TablesAreFilledInOrderOnOneConnection) {
  // Calls are checked in order. SYST:IP:HOST? is sent twice, once while the description is built
  // and once for the host row.
  fcgi_configure_tables(1);
  const auto m = server.messages();
  const std::vector<std::string> expected = {
      "SYST:INF:MODEL?", "SYST:INF:SER?",  "SYST:IP:HOST?",      "SYST:INF:DESC?", "SYST:IP:HOST?",
      "SYST:IP:ADDR?",   "SYST:INF:VISA:TCPIP?", "SYST:VERS?",   "SYST:IP:FIRM:PORT?", "SYST:IP:TELN:PORT?",
      "SYST:LXI:CLAS?",  "SYST:LXI:VERS?", "SYST:LXI:MDIX?"};
  EXPECT_EQ(m, expected);
  EXPECT_EQ(server.connections(), 2);  // the description's own command and the table's connection
  // With no description file written, row 2 takes the instrument's description answer.
  EXPECT_EQ(info_table[2].data, "KE AWG RV5730D 0000004711");
  EXPECT_EQ(info_table[3].data, "myhost");
}

TEST_F(PagesTest, SilentQueryLeavesItsRowAndTheLaterOnesEmpty) {
  root.tree().write("opt/kavor/devDescr.txt", "bench\n");
  // The late answer holds the server up past both per-call reads (the query's and the
  // error query's); the connection is then given up.
  server.answer("SYST:IP:ADDR?", scpitest::FakeAnswer{{"late\n"}, 2200, 0, false});
  fcgi_configure_tables(0);
  EXPECT_EQ(info_table[1].data, "0000004711");
  EXPECT_EQ(info_table[2].data, "bench");
  // Rows from the silent query onward stay empty, while the earlier rows and the description from
  // the file are kept.
  EXPECT_EQ(info_table[4].data, "");
  EXPECT_EQ(info_table[5].data, "");
}

TEST_F(PagesTest, DescriptionFileGivesItsFirst30CharactersWithoutLineEnd) {
  root.tree().write("opt/kavor/devDescr.txt", std::string(40, 'D') + "\nsecond\n");
  fcgi_configure_tables(0);
  // 40 D's with a later line give exactly 30 D's; the second line is ignored.
  EXPECT_EQ(info_table[2].data, std::string(30, 'D'));
}

struct SuffixCase {
  // A null title means no process title is written for the DNS-SD daemon.
  const char* title;  // null: no daemon
  const char* home;
  const char* desc;
};

TEST_F(PagesTest, HostNameSuffixOfTheDnsSdDaemon) {
  root.tree().write("opt/kavor/devDescr.txt", "bench\n");
  // A "-N" suffix in the daemon's host name appears on the description as "#N", for example
  // myhost-2.local gives bench#2. Any other title gives the plain host with ".local", and with no
  // daemon the host stays bare.
  const SuffixCase cases[] = {
      {nullptr, "myhost", "bench"},
      {"avahi-daemon: running [myhost.local]", "myhost.local", "bench"},
      {"avahi-daemon: running [myhost-2.local]", "myhost-2.local", "bench#2"},
      {"avahi-daemon: running [myhost-12.local]", "myhost-12.local", "bench#12"},
      {"avahi-daemon: running [myhostX.local]", "myhostX.local", "bench"},
      {"avahi-daemon: running [other.local]", "myhost.local", "bench"},
      {"avahi-daemon: starting up", "myhost.local", "bench"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(root.tree().path("proc"));
    if (c.title != nullptr) root.tree().write("proc/4321/cmdline", c.title);
    fcgi_configure_tables(0);
    EXPECT_EQ(info_table[3].data, c.home) << (c.title ? c.title : "none");
    EXPECT_EQ(info_table[2].data, c.desc) << (c.title ? c.title : "none");
    // With no connection (handle -1) the host name lookup gives "".
    EXPECT_EQ(fcgi_get_hostname(-1, 2), "") << "no connection";
  }
}

TEST_F(PagesTest, LanIdentifierTogglesOnlyOnAPostWithTheToken) {
  fcgi_lan_idn_status();
  server.clearReceived();
  EXPECT_EQ(get("/home_set.fcgi").status(), 200);
  // A GET of the set page never toggles the identifier.
  EXPECT_EQ(server.received().find("XINS:FUNCA 1"), std::string::npos);

  const auto page = get("/home.fcgi");
  const std::string cookie = page.setCookie("awgToken");
  ASSERT_FALSE(cookie.empty());
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  // Skips "awgToken=" (9 characters) and keeps the 32-character token, which the page also embeds
  // in its form.
  const std::string token = cookie.substr(9, 32);
  EXPECT_NE(page.body().find("name=\"token\" value=\"" + token + "\""), std::string::npos);

  server.clearReceived();
  TestRequest bad("/home_set.fcgi", "POST", "token=" + std::string(32, '0'));
  bad.params["HTTP_COOKIE"] = "awgToken=" + token;
  fcgi_perform_request(bad);
  EXPECT_EQ(bad.status(), 403);
  EXPECT_EQ(server.received(), "");

  TestRequest good("/home_set.fcgi", "POST", "token=" + token);
  // The token cookie is found even after another cookie in the header.
  good.params["HTTP_COOKIE"] = "other=1; awgToken=" + token;
  fcgi_perform_request(good);
  EXPECT_EQ(good.status(), 200);
  // The toggle is sent first, followed by its error query and then a query of the new state.
  EXPECT_EQ(server.received().rfind("XINS:FUNCA 1\nSYST:ERR?\nXINS:FUNCA ?\n", 0), 0u);
  EXPECT_NE(good.body().find("Enable LAN Identifier"), std::string::npos);
}

TEST_F(PagesTest, LargeBodyIsRefused) {
  // A 20000-byte body is refused with 413.
  EXPECT_EQ(get("/home_set.fcgi", "POST", std::string(20000, 'a')).status(), 413);
}

}  // namespace
