#pragma once
// The login page, the command page and the page with the PC control.
#include <string>

class IWebRequest;
struct WebResponse;

// Login page: mode 1 shows the "incorrect" message; originator 0 the LAN configuration,
// 1 the command page, 2 the page with the PC control.
void fcgi_login(const IWebRequest& request, WebResponse& response, int mode, int originator);

// The command page with the login's last reply and the login's form token.
void fcgi_remote_prog(const IWebRequest& request, WebResponse& response, const std::string& cmdResponse,
                      const std::string& formToken);

// The page with the PC control.
void fcgi_applet(const IWebRequest& request, WebResponse& response);

// The page for a form that could not be parsed.
void fcgi_parser_status(WebResponse& response);
