// The information and network-status pages through the request interface.
#include <gtest/gtest.h>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "services/scpilib/tests/fake/ScpiFixture.h"
#include "services/webresponder/InfoPages.h"
#include "services/webresponder/WebDispatch.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

// Each test gets the fixture's fake SCPI server as server, and a temporary instrument root that
// lives as long as the test.
class InfoPagesTest : public scpitest::ScpiFixture {
 protected:
  // Runs the full dispatch for a GET and keeps only the text after the header block, so the status
  // is not checked here.
  std::string page(const char* url) {
    TestRequest r(url);
    fcgi_perform_request(r);
    return r.body();
  }
  found3::ScopedRoot root;
};

TEST_F(InfoPagesTest, OptionCodes) {
  struct Case {
    const char* reply;
    const char* line;
  };
  // Each reply's first three characters appear as the code, even the newline in the two-character
  // reply "4" plus newline. The trailing D of 4032D does not change the 32M text.
  const Case cases[] = {
      {"4008\n", "400           4 channels, 8M points arbitrary memory"},
      {"4016\n", "401           4 channels, 16M points arbitrary memory"},
      {"4032D\n", "403           4 channels, 32M points arbitrary memory"},
      {"4064\n", "406           4 channels, 64M points arbitrary memory"},
      {"9999\n", "999           Option N/A"},
      {"4\n", "4\n           Option N/A"},
  };
  for (const auto& c : cases) {
    server.answer("*opt?", c.reply);
    EXPECT_NE(page("/infoLicense.fcgi").find(std::string("<pre>") + c.line + "</pre>"), std::string::npos) << c.reply;
  }
  // With an empty FakeAnswer the code is blank, while the page still shows Option N/A.
  server.answer("*opt?", scpitest::FakeAnswer{{}, 0, 0, false});
  EXPECT_NE(page("/infoLicense.fcgi").find("<pre>           Option N/A</pre>"), std::string::npos);
}

TEST_F(InfoPagesTest, VersionsAreFetchedByTheirOwnPage) {
  struct Case {
    const char* hard;
    std::array<const char*, 4> rows;
  };
  // The hardware reply is split at hyphens into at most four rows. The last part present keeps the
  // reply's newline, parts past the fourth are dropped, and missing rows are empty.
  const Case cases[] = {
      {"A\n", {"A\n", "", "", ""}},
      {"A-B-C\n", {"A", "B", "C\n", ""}},
      {"A-B-C-D-E\n", {"A", "B", "C", "D"}},
  };
  server.answer("SYST:VERS?", "2.25\n");
  for (const auto& c : cases) {
    server.answer("SYST:INF:HARD?", c.hard);
    const auto rows = fcgi_GetInstFwVersion();
    // The first row is the SYST:VERS? reply unchanged, newline included.
    EXPECT_EQ(rows[0], "2.25\n");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i) + 1], c.rows[static_cast<std::size_t>(i)]) << c.hard;
  }
  server.answer("SYST:INF:HARD?", "A-B-C\n");
  const std::string body = page("/infoVersion.fcgi");
  // On the page the third part sits under Ch.2, and the empty fourth row renders as a single space
  // before the cell ends.
  EXPECT_NE(body.find(">Main Board FPGA Core Ch.2 </td><td class=\"dataGray\">C\n </td>"), std::string::npos);
  EXPECT_NE(body.find(">Main Board Interface PLD Version </td><td class=\"dataWhite\"> </td>"), std::string::npos);
}

TEST_F(InfoPagesTest, CalibrationDate) {
  server.answer("SYST:INF:CAL?", "12/03/2025\n");
  EXPECT_NE(page("/infoCal.fcgi").find("<pre>Date:12/03/2025</pre>"), std::string::npos);
}

TEST_F(InfoPagesTest, NetworkStatusFromTheInterfaceFiles) {
  const auto empty = fcgi_configure_network_status_table();
  // With no statistics or module files, every count is 0 and the duplex reads Half Duplex.
  EXPECT_EQ(empty, (std::array<std::string, 6>{"0", "Half Duplex", "0", "0", "0", "0"}));
  root.tree().write("sys/class/net/eth0/statistics/rx_packets", "12345\n");
  root.tree().write("sys/class/net/eth0/statistics/rx_errors", "2\n");
  root.tree().write("sys/class/net/eth0/statistics/tx_packets", "678\n");
  root.tree().write("sys/class/net/eth0/statistics/tx_errors", "0\n");
  root.tree().write("sys/module/ax88180/parameters/speed", "100\n");
  // A duplex value of 1 shows as Full Duplex on the page below.
  root.tree().write("sys/module/ax88180/parameters/duplex", "1\n");
  const std::string body = page("/networkStatus.fcgi");
  // Values are searched as substrings, so their order on the page is not checked.
  for (const char* v : {">100<", ">Full Duplex<", ">12345<", ">2<", ">678<", ">0<", "Ethernet Packets Sent Since Power-on:"}) {
    EXPECT_NE(body.find(v), std::string::npos) << v;
  }
}

}  // namespace
