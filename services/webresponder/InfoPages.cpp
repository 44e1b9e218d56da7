/*
 * Serves the instrument's information pages from SCPI queries and the Ethernet counters. ask sends
 * one query through scpi_setCommand and yields an empty string when no reply comes. Each getter
 * shapes that reply for one page: the option code, the five version rows or the calibration date.
 * fcgi_info picks the page by mode, and fcgi_network_status lays out the six counters for eth0;
 * each value is escaped or converted to text before it reaches the HTML.
 */
#include "services/webresponder/InfoPages.h"

#include "services/scpilib/scpiLib.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/PageParts.h"
#include "services/webresponder/WebResponse.h"
#include "services/webresponder/WebText.h"

namespace {

// Pairs an option code, as compared by optionText, with the text shown beside it.
struct OptionRow {
  const char* code;
  const char* text;
};

// The four-channel instrument's option texts: channel count 4, then the arbitrary
// memory's code 08, 16, 32 or 64.
constexpr OptionRow kOptions[] = {
    {"400", "4 channels, 8M points arbitrary memory"},
    {"401", "4 channels, 16M points arbitrary memory"},
    {"403", "4 channels, 32M points arbitrary memory"},
    {"406", "4 channels, 64M points arbitrary memory"},
};

// Index 0 labels the SYST:VERS? reply; indices 1 to 4 label the dash-separated parts of
// SYST:INF:HARD?.
const char* const kVersionLabels[5] = {"Firmware Version", "Main Board Hardware Version", "Main Board FPGA Core Ch.1",
                                       "Main Board FPGA Core Ch.2", "Main Board Interface PLD Version"};

std::string ask(const char* command) {
  // Zeroed so the buffer holds no stale bytes; a return of 0 or less counts as no reply.
  char reply[kScpiPerCallBufSize] = {};
  if (scpi_setCommand(command, reply) <= 0) return {};
  return fcgi_copy_data(reply);
}

}  // namespace

// Only the first three characters are kept. An empty reply gives an empty code, which optionText
// reports as "Option N/A".
std::string fcgi_GetOptionNumber() { return ask("*opt?").substr(0, 3); }

std::array<std::string, 5> fcgi_GetInstFwVersion() {
  std::array<std::string, 5> rows;
  rows[0] = ask("SYST:VERS?");
  const std::string hard = ask("SYST:INF:HARD?");
  std::size_t pos = 0;
  // For example, "1.2-3.4" fills rows 1 and 2 and leaves rows 3 and 4 empty. A fifth part after a
  // fourth dash is dropped, and an empty reply leaves all four rows empty.
  for (int i = 1; i <= 4 && pos <= hard.size() && !hard.empty(); ++i) {
    const std::size_t dash = hard.find('-', pos);
    rows[static_cast<std::size_t>(i)] = hard.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos);
    if (dash == std::string::npos) break;
    pos = dash + 1;
  }
  return rows;
}

std::string fcgi_GetCalibrationDate() { return rowValue(ask("SYST:INF:CAL?").c_str()); }

std::string optionText(const std::string& code) {
  for (const auto& o : kOptions) {
    // Exact match only, so a code outside the table gets the fallback text.
    if (code == o.code) return o.text;
  }
  return "Option N/A";
}

WebResponse fcgi_info(const IWebRequest&, int mode) {
  WebResponse r;
  std::string& p = r.body;
  // Mode 0 shows the options, mode 1 the versions, and any other value the calibration page.
  if (mode == 0) {
    const std::string code = fcgi_GetOptionNumber();
    p += pageHead("infoLicense", "../style/style.css");
    p += "<script type=\"text/javascript\">\n" + helpScript("help/helpInfoVersion.htm") + "</script>\n" + pageHeadEnd();
    p += "<body>\n<table width=\"100%\" border=\"0\"><tr><td><h1>Installed Options</h1></td>" + lxiLogoCell() +
         "</tr></table>\n";
    p += "<pre>" + escapeHtml(code + std::string(11, ' ') + optionText(code)) + "</pre>\n</body>\n</html>";
  } else if (mode == 1) {
    const auto rows = fcgi_GetInstFwVersion();
    p += pageHead("infoVersion", "../style/style.css");
    p += "<script type=\"text/javascript\">\n" + helpScript("help/helpInfoVersion.htm") + "</script>\n" + pageHeadEnd();
    p += "<body>\n<table width=\"100%\" border=\"0\"><tr><td><h1>Installed Firmware/Hardware Versions</h1></td>" +
         lxiLogoCell() + "</tr></table>\n";
    p += "<table border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n"
         "<tr><td class=\"labelGray\">Component</td><td class=\"labelGray\">Version</td></tr>\n";
    for (int i = 0; i < 5; ++i) {
      // A blank is appended to each label and value before escaping, so an empty version still
      // yields a non-empty cell.
      p += "<tr><td class=\"labelBlue\">" + escapeHtml(std::string(kVersionLabels[i]) + " ") + "</td><td class=\"" +
           valueCellClass(i) + "\">" + escapeHtml(rows[static_cast<std::size_t>(i)] + " ") + "</td></tr>\n";
    }
    p += "</table>\n</body>\n</html>";
  } else {
    const std::string date = fcgi_GetCalibrationDate();
    p += pageHead("cal info", "../style/style.css") + pageHeadEnd();
    p += "<body>\n<table width=\"100%\" border=\"0\"><tr><td><h1>Calibration Status</h1></td>" + lxiLogoCell() +
         "</tr></table>\n<pre>Date:" + escapeHtml(date) + "</pre>\n</body>\n</html>";
  }
  return r;
}

std::array<std::string, 6> fcgi_configure_network_status_table() {
  // The counters start at 0, which is what the page shows for any getter that leaves its value
  // untouched.
  int speed = 0;
  int duplex = 0;
  int rxPackets = 0;
  int rxErrors = 0;
  int txPackets = 0;
  int txErrors = 0;
  os_GetEthernetSpeed("eth0", &speed);
  os_GetEthernetDuplexMode("eth0", &duplex);
  os_GetEthernetRxPackets("eth0", &rxPackets);
  os_GetEthernetRxErrors("eth0", &rxErrors);
  os_GetEthernetTxPackets("eth0", &txPackets);
  os_GetEthernetTxErrors("eth0", &txErrors);
  return {std::to_string(speed),     os_GetEthernetDuplexModeStr(duplex), std::to_string(rxPackets),
          std::to_string(rxErrors),  std::to_string(txPackets),           std::to_string(txErrors)};
}

WebResponse fcgi_network_status(const IWebRequest&) {
  static const char* const labels[6] = {"Ethernet Speed", "Ethernet Duplex Mode", "Total Packets",
                                        "Packets with errors", "Total Packets", "Packets with errors"};
  const auto rows = fcgi_configure_network_status_table();
  WebResponse r;
  std::string& p = r.body;
  p += pageHead("Status of the RV5730D") + pageHeadEnd();
  p += "<body>\n" + bannerRow() + "<h1>Network Status</h1>\n";
  p += "<form name=\"statusForm\" method=\"post\" action=\"networkStatus.fcgi\">\n"
       "<table border=\"0\" cellspacing=\"1\" cellpadding=\"3\">\n";
  // Labels 2 to 5 repeat in pairs; the gray heading rows between them tell received packets from
  // sent ones.
  p += nameValueRow(0, labels[0], rows[0]) + nameValueRow(1, labels[1], rows[1]);
  p += "<tr><td colspan=\"2\" class=\"labelGray\">Ethernet Packets Received Since Power-on:</td></tr>\n";
  p += nameValueRow(0, labels[2], rows[2]) + nameValueRow(1, labels[3], rows[3]);
  p += "<tr><td colspan=\"2\" class=\"labelGray\">Ethernet Packets Sent Since Power-on:</td></tr>\n";
  p += nameValueRow(0, labels[4], rows[4]) + nameValueRow(1, labels[5], rows[5]);
  p += "</table>\n<p><input type=\"button\" name=\"RefreshStat\" value=\"Refresh\" "
       "onclick=\"window.location.reload()\" />\n"
       "<input type=\"button\" name=\"CloseStat\" value=\"Close\" onclick=\"window.close()\" /></p>\n"
       "</form>\n</body>\n</html>";
  return r;
}
