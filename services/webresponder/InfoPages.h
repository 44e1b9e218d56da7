#pragma once
// The installed-options (mode 0), versions (mode 1) and calibration (mode 2) pages, and
// the network-status page. Each page fetches the values it shows.
#include <array>
#include <string>

class IWebRequest;
struct WebResponse;

// The first three characters of the option reply.
std::string fcgi_GetOptionNumber();
// Row 0 the firmware version (with its line end), rows 1-4 the first four "-" fields of
// the hardware versions (the last field keeps the reply's line end).
std::array<std::string, 5> fcgi_GetInstFwVersion();
// The calibration date, at most 99 characters, its final "\n" removed.
std::string fcgi_GetCalibrationDate();
// The text of an option code ("401" -> "4 channels, 16M points arbitrary memory"), or
// "Option N/A".
std::string optionText(const std::string& code);

WebResponse fcgi_info(const IWebRequest& request, int mode);

// The six rows of "eth0": speed, duplex text, received packets and errors, sent packets
// and errors.
std::array<std::string, 6> fcgi_configure_network_status_table();
WebResponse fcgi_network_status(const IWebRequest& request);
